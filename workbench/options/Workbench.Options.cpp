/*
 * An option store kept as a client dataset file with SEQ, TYPE, DESCRIPTION and CONTENT fields,
 * one row per option matched by description. Every read and every write loads the whole file. A
 * write edits the first matching row or appends a new one, then saves the whole packet as
 * formatted XML. A relative store name resolves under the application folder. A store that does
 * not exist reads as unset, and a write then starts from an empty dataset.
 */
#include "workbench/options/Workbench.Options.h"

#include "framework/FWCommon.h"
#include "framework/StrUtilsEx.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/StrHelpers.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XMLDoc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <system_error>

namespace {

// The row filter shared by reading and writing; the trailing blank is the store's own habit.
std::string RowFilter(std::string_view description) {
    return "Description=" + QuotedStr(description) + " ";
}

// Only a store that is not there is a first run; anything else in the way (a file where its folder
// belongs, say) is reported as the platform's load would.
bool StoreExists(const std::string& path) {
    // Any stat failure other than ENOENT is thrown, for example ENOTDIR when a file stands where a
    // folder belongs.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    throw EFOpenError(Format("Cannot open file \"%s\". %s", path, std::strerror(errno)));
}

} // namespace

// Backslashes become slashes first, so "cfg\opts.xml" ends up as the application folder followed
// by "cfg/opts.xml". A name starting with '/' is used as it is.
std::string OptionsStorePath(std::string_view storeName) {
    std::string name(storeName);
    std::replace(name.begin(), name.end(), '\\', '/');
    if (!name.empty() && name.front() == '/')
        return name;
    return GetAppFolder() + name;
}

// The dataset is closed before its field definitions are cleared; the result is an empty in-memory
// dataset.
void CreateOptionsDataSet(TClientDataSet& dataSet) {
    dataSet.Close();
    dataSet.FieldDefs().Clear();
    dataSet.FieldDefs().Add("SEQ", TFieldType::ftInteger);
    dataSet.FieldDefs().Add("TYPE", TFieldType::ftString, 10);
    dataSet.FieldDefs().Add("DESCRIPTION", TFieldType::ftString, 200);
    dataSet.FieldDefs().Add("CONTENT", TFieldType::ftBlob);
    dataSet.CreateDataSet();
}

void ReadOption(std::string_view storeName, std::string_view description, Variant& value) {
    value = Variant(ReadOptionText(storeName, description));
}

// Only the first matching row's content is returned; when no row matches, the result is an empty
// string.
std::string ReadOptionText(std::string_view storeName, std::string_view description) {
    std::string path = OptionsStorePath(storeName);
    // A first run has no store yet: every option reads as unset.
    if (!StoreExists(path))
        return {};
    TClientDataSet store;
    store.LoadFromFile(path);
    store.SetFilter(RowFilter(description));
    store.SetFiltered(true);
    store.First();
    std::string text;
    if (!store.Eof())
        text = store.FieldByName("Content")->AsString();
    store.SetFilter({});
    store.SetFiltered(false);
    return text;
}

// Empty or blank text gives false without reaching StrToBool.
bool ReadOptionBool(std::string_view storeName, std::string_view description) {
    std::string text = ReadOptionText(storeName, description);
    if (Trim(text).empty())
        return false;
    return StrToBool(text);
}

void WriteOption(std::string_view storeName, std::string_view description, const Variant& value) {
    std::string path = OptionsStorePath(storeName);
    TClientDataSet store;
    if (StoreExists(path))
        store.LoadFromFile(path);
    else
        CreateOptionsDataSet(store);
    std::string text = VarToStr(value);
    store.SetFilter(RowFilter(description));
    store.SetFiltered(true);
    store.First();
    // Only the first matching row is changed; later duplicates are left as they are.
    bool found = !store.Eof();
    if (found) {
        store.Edit();
        store.FieldByName("Content")->SetAsString(text);
        store.Post();
    }
    store.SetFilter({});
    store.SetFiltered(false);
    // The row is appended after the filter is cleared, so NextFreeNumber sees every row's SEQ and
    // not just the filtered ones.
    if (!found) {
        // A whole row, so that the next read finds the value again.
        Variant seq(int32_t(0));
        NextFreeNumber(store, "SEQ", seq);
        store.Append();
        store.FieldByName("SEQ")->SetAsVariant(seq);
        store.FieldByName("TYPE")->SetAsString("String");
        store.FieldByName("DESCRIPTION")->SetAsString(description);
        store.FieldByName("Content")->SetAsString(text);
        store.Post();
    }
    // Any error from making the folder is only collected in ec, so a folder that cannot be made
    // comes to light, if at all, through the save.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    SaveClientDataSetXML(store, path);
}

// The change log is merged first, so the saved packet holds plain rows. A blank file name saves
// beside the program file, found through /proc/self/exe.
void SaveClientDataSetXML(TClientDataSet& dataSet, const std::string& fileName) {
    dataSet.MergeChangeLog();
    TStringList lines;
    lines.SetText(dataSet.XMLData());
    std::string target = fileName;
    if (Trim(target).empty()) {
        std::error_code ec;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec)
            throw Exception("Could not find the program's own path: " + ec.message());
        // The program file has no extension to drop here: the packet goes beside it, never over it.
        target = exe.string() + ".xml";
    }
    SaveXMLText(lines.Text(), target);
}

// Finds the smallest number from 1 to 99999 whose text is not already a value of the field. With
// values "1", "2" and "4" the result is 3. If every number is taken, value keeps what the caller
// passed. The dataset's cursor is left at its end.
void NextFreeNumber(TClientDataSet& dataSet, std::string_view fieldName, Variant& value) {
    TStringList taken;
    taken.SetText(FieldValuesAsLines(dataSet, fieldName));
    std::set<std::string> used;
    for (int i = 0; i < taken.Count(); ++i)
        used.insert(taken.Get(i));
    for (int32_t n = 1; n <= 99999; ++n) {
        if (!used.count(std::to_string(n))) {
            value = Variant(n);
            return;
        }
    }
}

void SaveXMLText(std::string_view xml, const std::string& fileName) {
    std::string formatted = FormatXMLData(xml);
    SaveStringToFile(formatted, fileName);
}

// Working on a copy leaves the original's change log and cursor untouched.
void DataSetToDataPacket(TClientDataSet& dataSet, std::string& packet) {
    TClientDataSet copy;
    copy.SetXMLData(dataSet.XMLData());
    copy.MergeChangeLog();
    packet = copy.XMLData();
}

// Walks from the first row to Eof, so the cursor ends past the last row. Each value is followed by
// CR LF, which TStringList splits again in NextFreeNumber.
std::string FieldValuesAsLines(TClientDataSet& dataSet, std::string_view fieldName) {
    TField* field = dataSet.FieldByName(fieldName);
    std::string lines;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        lines += field->AsString() + "\r\n";
    return lines;
}
