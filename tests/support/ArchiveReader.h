#pragma once
// Reads back the archives an export wrote. Header-only: the programs that include it link libzip
// through the export road, the shared test library does not.

#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <memory>
#include <set>
#include <string>

struct TZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using TZipReader = std::unique_ptr<zip_t, TZipDiscard>;

// Opens an archive for reading; a file that is missing or no archive fails the test.
inline TZipReader OpenArchive(const std::string& path) {
    int error = 0;
    TZipReader z(zip_open(path.c_str(), ZIP_RDONLY, &error));
    EXPECT_TRUE(z) << path << " error " << error;
    return z;
}

// Entry name -> content of every entry of the archive.
inline std::map<std::string, std::string> ReadArchive(const std::string& path) {
    std::map<std::string, std::string> entries;
    TZipReader z = OpenArchive(path);
    if (!z)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z.get(), 0); ++i) {
        zip_stat_t st;
        if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0) {
            ADD_FAILURE() << path << " entry " << i;
            continue;
        }
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z.get(), static_cast<zip_uint64_t>(i), 0);
        EXPECT_NE(f, nullptr) << path << " entry " << st.name;
        if (!f)
            continue;
        EXPECT_EQ(zip_fread(f, data.data(), st.size), static_cast<zip_int64_t>(st.size)) << st.name;
        zip_fclose(f);
        entries[st.name] = data;
    }
    return entries;
}

inline std::set<std::string> Names(const std::map<std::string, std::string>& entries) {
    std::set<std::string> names;
    for (const auto& [name, content] : entries)
        names.insert(name);
    return names;
}

// The entry names alone, without reading the contents.
inline std::set<std::string> ArchiveNames(const std::string& path) {
    std::set<std::string> names;
    TZipReader z = OpenArchive(path);
    if (!z)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z.get(), 0); ++i)
        names.insert(zip_get_name(z.get(), static_cast<zip_uint64_t>(i), 0));
    return names;
}
