/*
 * Tests reading the version block that the build stores in an ELF section named .qx_version. The
 * block is read from the sample program, from the running test program, from hand-built ELF images
 * of both classes and byte orders, from damaged copies of a real program, and as raw block text.
 * MakeElf lays out a header, a section name table, the block and three section headers, writing
 * fields in either byte order with Put; Get reads little-endian fields back from a real file. A
 * file without the section gives no block, while an unreadable or malformed one throws
 * EVersionInfoError.
 */
#include "platform/version/VersionBlock.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Reads a whole file into bytes; if the file cannot be opened the result is empty.
std::vector<uint8_t> ReadAll(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the low width bytes of v, putting byte i at at+i for little-endian or mirrored at
// at+width-1-i for big-endian. For example, v=0x0102 with width 2 in big-endian gives b[at]=0x01
// and b[at+1]=0x02.
void Put(std::vector<uint8_t>& b, size_t at, size_t width, uint64_t v, bool big) {
    for (size_t i = 0; i < width; ++i)
        b[at + (big ? width - 1 - i : i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads little-endian only, which matches the 64-bit little-endian program the damage test uses.
uint64_t Get(const std::vector<uint8_t>& b, size_t at, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(b[at + i]) << (8 * i);
    return v;
}

// Block text is four magic bytes and a format byte, then each key and each value ended by a zero
// byte, then one more zero byte ending the list; {{"A","B"}} gives the magic followed by A\0B\0\0.
std::string BlockBytes(const std::vector<std::pair<std::string, std::string>>& strings) {
    std::string b("QXVB\x01", 5);
    for (const auto& [k, v] : strings) {
        b += k;
        b += '\0';
        b += v;
        b += '\0';
    }
    b += '\0';
    return b;
}

// A minimal ELF file: header, section name table, block, then the section headers.
std::vector<uint8_t> MakeElf(bool is64, bool big, const std::string& block, bool extendedCounts = false,
                             const char* sectionName = ".qx_version") {
    // The name table has an empty name at offset 0, .shstrtab at offset 1 and the given section
    // name at offset 11, which are the name offsets used for sections 1 and 2 below.
    std::string names = std::string("\0.shstrtab\0", 11) + sectionName + '\0';
    size_t ehsize = is64 ? 64 : 52, shentsize = is64 ? 64 : 40;
    // For a 64-bit file with the default name, the table is 23 bytes, so the block starts at 87
    // and the section headers follow right after the block.
    size_t namesAt = ehsize, blockAt = namesAt + names.size(), shoff = blockAt + block.size();
    // Room for three section headers; section 0 stays all zero unless extended counts need it.
    std::vector<uint8_t> b(shoff + 3 * shentsize, 0);
    b[0] = 0x7F, b[1] = 'E', b[2] = 'L', b[3] = 'F';
    // ELF ident: class 1 or 2 for 32 or 64 bits, data 1 or 2 for little or big endian, and version
    // 1.
    b[4] = is64 ? 2 : 1, b[5] = big ? 2 : 1, b[6] = 1;
    std::copy(names.begin(), names.end(), b.begin() + static_cast<long>(namesAt));
    std::copy(block.begin(), block.end(), b.begin() + static_cast<long>(blockAt));
    // e_shoff, e_shentsize, e_shnum and e_shstrndx are written at their standard offsets for each
    // class.
    Put(b, is64 ? 40 : 32, is64 ? 8 : 4, shoff, big);
    Put(b, is64 ? 58 : 46, 2, shentsize, big);
    // With extended counts the header holds 0 sections and 0xFFFF (SHN_XINDEX) as the name table
    // index, so the reader must take the real count and index from section 0.
    Put(b, is64 ? 60 : 48, 2, extendedCounts ? 0 : 3, big);
    Put(b, is64 ? 62 : 50, 2, extendedCounts ? 0xFFFF : 1, big);
    auto section = [&](size_t index, uint32_t name, uint32_t type, uint64_t offset, uint64_t size,
                       uint32_t link) {
        size_t at = shoff + index * shentsize;
        Put(b, at, 4, name, big);
        Put(b, at + 4, 4, type, big);
        Put(b, at + (is64 ? 24 : 16), is64 ? 8 : 4, offset, big);
        Put(b, at + (is64 ? 32 : 20), is64 ? 8 : 4, size, big);
        Put(b, at + (is64 ? 40 : 24), 4, link, big);
    };
    // Section 0's size field carries the count 3 and its link field carries the name table index
    // 1.
    if (extendedCounts)
        section(0, 0, 0, 0, 3, 1);
    // Section 1 is the string table (type 3) and section 2 holds the block as file data (type 1).
    section(1, 1, 3, namesAt, names.size(), 0);
    section(2, 11, 1, blockAt, block.size(), 0);
    return b;
}

TEST(VersionBlockTest, ReadsTheBlockTheBuildEmbedded) {
    auto block = ReadVersionBlock(QX_SAMPLE_EXE);
    ASSERT_TRUE(block);
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"InternalName", "QuorvelExportSE.exe"},
        {"FileVersion", "5.3.0.11"},
        {"productname", "Quorvel Export"},
        {"PRODUCTEDITION", "Standard Edition"},
        {"CompanyName", "Quorvel \"Test\" Ltd"},
        {"FileDescription", "Line one\nC:\\Path\\x41"},
        {"Custom", "custom value"},
        {"Empty", ""},
        {"AppRegistryPath", ""},
        {"LegalCopyright", ""},
    };
    // Keys match regardless of case. Value gives an empty string both for an absent key and for
    // one stored empty, and Find tells the two apart.
    for (const auto& c : cases)
        EXPECT_EQ(block->Value(c.key), c.value) << c.key;
    EXPECT_NE(block->Find("Empty"), nullptr);
    EXPECT_EQ(block->Find("AppRegistryPath"), nullptr);
    // Eight stored entries means AppRegistryPath and LegalCopyright are not stored at all and only
    // read back as empty.
    EXPECT_EQ(block->Strings.size(), 8u);
}

TEST(VersionBlockTest, TheRunningProgramReadsItsOwnBlock) {
    // Both paths are canonicalised so that links or relative parts in either one do not affect the
    // comparison.
    EXPECT_EQ(fs::canonical(CurrentExecutableFileName()), fs::canonical(QX_TEST_EXE));
    auto own = CurrentVersionBlock();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->Value("InternalName"), "test_version");
    EXPECT_EQ(own->Value("FileVersion"), "1.2.3.4");
    EXPECT_EQ(own->Value("ProductName"), "Version Test");
}

class VersionFileTest : public ::testing::Test {
protected:
    // Writes the bytes as a file in the test's own temporary folder and returns its path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string p = (dir_ / name).string();
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    TTempFolder folder_{"qx-version"};
    fs::path dir_ = folder_.Path();
};

TEST_F(VersionFileTest, FilesWithoutABlockGiveNoBlockAndUnreadableOnesAnError) {
    // A program built without the section, an empty file, a text file and an ELF file whose only
    // extra section has a different name all give no block rather than an error.
    EXPECT_FALSE(ReadVersionBlock(QX_PLAIN_EXE));
    EXPECT_FALSE(ReadVersionBlock(Write("empty", {})));
    EXPECT_FALSE(ReadVersionBlock(Write("text", {'#', '!', '/', 'b', 'i', 'n'})));
    EXPECT_FALSE(ReadVersionBlock(
        Write("other-section", MakeElf(true, false, BlockBytes({{"A", "B"}}), false, ".qx_versionX"))));
    // A missing file and a directory are errors, not an absent block.
    EXPECT_THROW(ReadVersionBlock((dir_ / "missing").string()), EVersionInfoError);
    EXPECT_THROW(ReadVersionBlock(dir_.string()), EVersionInfoError);
    // A FIFO is refused at once rather than waited on.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer appears, so the test would hang if the
    // reader tried to open it.
    EXPECT_THROW(ReadVersionBlock((dir_ / "fifo").string()), EVersionInfoError);
}

TEST_F(VersionFileTest, BothClassesAndByteOrdersAndExtendedCountsAreRead) {
    std::string block = BlockBytes({{"InternalName", "QuorvelExportV5.exe"}, {"FileVersion", "5.0"}});
    for (bool is64 : {false, true})
        for (bool big : {false, true})
            for (bool extended : {false, true}) {
                // Eight images in all, each read both from memory and from a file.
                auto image = MakeElf(is64, big, block, extended);
                auto b = ReadVersionBlockFromImage(image.data(), image.size());
                ASSERT_TRUE(b) << is64 << big << extended;
                EXPECT_EQ(b->Value("InternalName"), "QuorvelExportV5.exe");
                EXPECT_EQ(ReadVersionBlock(Write("elf", image))->Value("FileVersion"), "5.0");
            }
}

TEST_F(VersionFileTest, DamagedElfFilesGiveAnErrorNeverACrash) {
    // Each case damages a copy of a real program, so every other part of the file stays valid and
    // only one fault is tested at a time.
    const std::vector<uint8_t> real = ReadAll(QX_SAMPLE_EXE);
    ASSERT_GT(real.size(), 64u);
    ASSERT_EQ(real[4], 2); // the build makes 64-bit little-endian programs
    const uint64_t shoff = Get(real, 40, 8);
    const uint64_t shnum = Get(real, 60, 2);
    const uint64_t shstrndx = Get(real, 62, 2);
    // Offset of the section header with the given index; headers in this 64-bit file are 64 bytes
    // each.
    auto header = [&](uint64_t index) { return static_cast<size_t>(shoff + index * 64); };
    // The version section's header, found through the section names.
    const size_t namesAt = static_cast<size_t>(Get(real, header(shstrndx) + 24, 8));
    size_t versionHeader = 0;
    for (uint64_t i = 0; i < shnum; ++i)
        if (std::string(reinterpret_cast<const char*>(&real[namesAt + Get(real, header(i), 4)])) ==
            ".qx_version")
            versionHeader = header(i);
    // The value stays zero only if no section had the name, since section headers follow the ELF
    // header and cannot start at offset 0.
    ASSERT_NE(versionHeader, 0u);
    // sh_offset and sh_size of the version section.
    const size_t blockAt = static_cast<size_t>(Get(real, versionHeader + 24, 8));
    const size_t blockSize = static_cast<size_t>(Get(real, versionHeader + 32, 8));

    // Each case breaks one thing: a size cut short, an unknown ident value, offsets or sizes that
    // overflow or point past the end, section type 8 (no data in the file), the magic or format
    // byte, or a block size that drops the closing zero bytes. Size 12, for example, keeps only
    // the first 12 bytes, leaving the list unterminated.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"truncated header", [](auto& b) { b.resize(40); }},
        {"truncated ident", [](auto& b) { b.resize(10); }},
        {"section headers cut off", [&](auto& b) { b.resize(header(shnum) - 1); }},
        {"unknown class", [](auto& b) { b[4] = 3; }},
        {"unknown byte order", [](auto& b) { b[5] = 0; }},
        {"section headers far away", [](auto& b) { Put(b, 40, 8, UINT64_MAX - 10, false); }},
        {"too many sections", [](auto& b) { Put(b, 60, 2, 0xFFFE, false); }},
        {"tiny section headers", [](auto& b) { Put(b, 58, 2, 8, false); }},
        {"name table index out of range", [&](auto& b) { Put(b, 62, 2, shnum + 1, false); }},
        {"name table outside", [&](auto& b) { Put(b, header(shstrndx) + 24, 8, UINT64_MAX - 1, false); }},
        {"name table huge", [&](auto& b) { Put(b, header(shstrndx) + 32, 8, UINT64_MAX, false); }},
        {"block outside", [&](auto& b) { Put(b, versionHeader + 24, 8, b.size(), false); }},
        {"block huge", [&](auto& b) { Put(b, versionHeader + 32, 8, UINT64_MAX / 2, false); }},
        {"block without data", [&](auto& b) { Put(b, versionHeader + 4, 4, 8, false); }},
        {"block magic", [&](auto& b) { b[blockAt] = 'X'; }},
        {"block format", [&](auto& b) { b[blockAt + 4] = 2; }},
        {"block unterminated", [&](auto& b) { Put(b, versionHeader + 32, 8, 12, false); }},
        {"block end cut", [&](auto& b) { Put(b, versionHeader + 32, 8, blockSize - 1, false); }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = real;
        c.damage(bytes);
        // Every case must be refused both from memory and from a file, and the file route must
        // also put the file's path in its message.
        EXPECT_THROW(ReadVersionBlockFromImage(bytes.data(), bytes.size()), EVersionInfoError) << c.what;
        try {
            ReadVersionBlock(Write("damaged", bytes));
            ADD_FAILURE() << "accepted: " << c.what;
        } catch (const EVersionInfoError& e) {
            EXPECT_NE(e.Message().find(dir_.string()), std::string::npos) << e.Message();
        }
    }
}

TEST(VersionBlockTest, BlockTextsParseStrictly) {
    auto parse = [](const std::string& s) {
        return ParseVersionBlock(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    // Keys that differ only in case are both kept, the first one wins on lookup, and bytes after
    // the closing zero are ignored.
    TVersionBlock b = parse(BlockBytes({{"Key", "first"}, {"KEY", "second"}, {"Other", ""}}) + "padding");
    ASSERT_EQ(b.Strings.size(), 3u);
    EXPECT_EQ(b.Value("key"), "first");
    EXPECT_EQ(parse(BlockBytes({})).Strings.size(), 0u);
    // Refused, in order: no data, magic only, format 2, magic and format with no closing zero, an
    // unterminated value, an unterminated key, and the magic in lower case.
    for (const std::string& bad :
         {std::string(""), std::string("QXVB"), std::string("QXVB\x02\0", 6), std::string("QXVB\x01", 5),
          std::string("QXVB\x01Key\0value", 14), std::string("QXVB\x01Key", 8), std::string("qxvb\x01\0", 6)})
        EXPECT_THROW(parse(bad), EVersionInfoError) << bad;
}

} // namespace
