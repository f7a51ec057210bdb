/*
 * Checks the string and file helpers through table-driven gtest cases: word joining, path
 * delimiters and extensions, delimited-list items, hex conversion, and saving text or XML to disk.
 * Each row is passed to the helper and the result compared with the expected text, with the input
 * streamed into the failure message where a bare mismatch would not name the row. The file tests
 * share a fixture that writes into a temporary folder.
 */
#include "framework/StrUtilsEx.h"

#include "platform/rtl/Classes.h"
#include "platform/xml/XMLDoc.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The rows fix the rule: a blank goes before each non-empty word except the first element, and
// empty words add nothing, so {"", "a"} gives " a" while {"SELECT", "", "*"} gives "SELECT *".
TEST(JoinWordsTest, JoinsWithSingleBlanks) {
    struct Case {
        std::vector<std::string> words;
        const char* text;
    } cases[] = {
        {{"SELECT", "", "*"}, "SELECT *"},
        {{"", "a"}, " a"},
        {{"a", " b"}, "a b"},
        {{"a ", "b"}, "a  b"}, // no word is trimmed
        {{}, ""},
        {{""}, ""},
        {{"x", "", "", "y", "  z"}, "x y  z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinWords(c.words), c.text);
    EXPECT_EQ(JoinWords({"FROM", "T"}), "FROM T");
}

TEST(PathTextTest, TrailingDelimiterAndExtension) {
    struct Delim {
        const char* path;
        char delimiter;
        const char* result;
    } delims[] = {
        {"C:\\a", '\0', "C:\\a\\"},
        {"C:/a", '\0', "C:/a/"},
        {"C:\\a/b", '\0', "C:\\a/b/"},
        {"C:\\a\\", '\0', "C:\\a\\"},
        {"/tmp/", '\0', "/tmp/"},
        {"", '\\', ""},
        {"", '\0', ""},
        {"x", '/', "x/"},
        {"name", '\0', "name/"},
        {"x/", '\\', "x/\\"},
    };
    // With '\0' the delimiter already last in the path is used, or '/' if there is none, so
    // "C:\\a/b" gets '/'. An explicit delimiter only matches itself, so "x/" with '\\' becomes
    // "x/\\". An empty path stays empty.
    for (const auto& d : delims)
        EXPECT_EQ(IncludeTrailingDelimiter(d.path, d.delimiter), d.result) << d.path;
    struct Ext {
        const char* name;
        const char* ext;
        const char* result;
    } exts[] = {
        {"backup", "gbk", "backup.gbk"},
        {"backup.zip", "gbk", "backup.zip"},
        {"dir.x\\backup", "gbk", "dir.x\\backup.gbk"},
        {"dir.x/backup", "gbk", "dir.x/backup.gbk"},
        {"C:backup", "gbk", "C:backup.gbk"},
        {"backup.", "gbk", "backup."},
        {"backup", "", "backup."},
    };
    // A dot counts as an extension only after the last '\\', '/' or ':', so "dir.x\\backup" still
    // gets ".gbk". An empty extension still adds the dot.
    for (const auto& e : exts)
        EXPECT_EQ(AddFileExt(e.name, e.ext), e.result) << e.name;
}

TEST(DelimitedItemTest, SplitsByTheListRules) {
    struct Case {
        const char* text;
        int index;
        char delimiter;
        const char* item;
    } cases[] = {
        {"Customer.IV.RO;AR_IV;", 0, ';', "Customer.IV.RO"},
        {"Customer.IV.RO;AR_IV;", 1, ';', "AR_IV"},
        {"Customer.IV.RO;AR_IV;", 2, ';', ""},
        {"Customer.IV.RO;AR_IV;", 3, ';', ""},
        {"a b;c", 1, ';', "b"},
        {"a b;c", 2, ';', "c"},
        {"a;;b", 1, ';', ""},
        {"a;;b", 2, ';', "b"},
        {"\"x;y\";z", 0, ';', "x;y"},
        {"\"x \"\"q\"\"\";z", 0, ';', "x \"q\""},
        {"  lead", 0, ';', "lead"},
        {"", 0, ';', ""},
        {"a,b", 1, ',', "b"},
        {"a,b", 0, ';', "a,b"},
    };
    // A blank splits items too ("a b;c" @1 is "b"), quotes group text with "" standing for one
    // quote, and an index past the end gives "" instead of throwing.
    for (const auto& c : cases) {
        EXPECT_EQ(GetDelimitedItem(c.text, c.index, c.delimiter), c.item) << c.text << " @" << c.index;
        if (c.delimiter == ';') {
            EXPECT_EQ(GetSemicolonItem(c.text, c.index), c.item);
        }
    }
    // A negative index throws, unlike an index past the end.
    try {
        GetSemicolonItem("a;b", -1);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (-1)");
    }
}

TEST(HexTextTest, ConvertsBothWays) {
    struct Case {
        std::string text;
        std::string hex;
    } cases[] = {
        {std::string("\x00\xAB", 2), "00AB"},
        {"A", "41"},
        {"", ""},
        {"\xFF\x10", "FF10"},
    };
    // Each row is checked both ways, so StrToHex must emit upper-case digits.
    for (const auto& c : cases) {
        EXPECT_EQ(StrToHex(c.text), c.hex);
        EXPECT_EQ(HexToStr(c.hex), c.text);
    }
    EXPECT_EQ(HexToStr("41a"), "A");   // an odd last digit is dropped
    EXPECT_EQ(HexToStr("4a6B"), "Jk"); // either case
    // Any non-hex character throws, even in the last full pair or as a sign.
    for (const char* bad : {"G0", "0G", "41G", "4 ", "-1"}) {
        try {
            HexToStr(bad);
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Invalid Hex character.") << bad;
        }
    }
}

class SaveFileTest : public ::testing::Test {
protected:
    std::string Read(const std::string& name) {
        // Reading in binary mode keeps "\r\n" and '\0' intact for the byte-exact comparison.
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    TTempFolder folder_{"save"};
    // dir_ must be declared after folder_, because members are initialised in declaration order
    // and it reads folder_.Path().
    std::string dir_ = folder_.Path();
};

TEST_F(SaveFileTest, WritesExactBytesAndKeepsOldFilesOnFailure) {
    std::string bytes("a\0b\r\n\xC3\xA9", 7);
    SaveStringToFile(bytes, dir_ + "/f.bin");
    EXPECT_EQ(Read("f.bin"), bytes);
    SaveStringToFile("x", dir_ + "/f.bin"); // replaced and truncated
    EXPECT_EQ(Read("f.bin"), "x");
    SaveStringToFile("", dir_ + "/empty");
    EXPECT_EQ(fs::file_size(dir_ + "/empty"), 0u);
    try {
        // A missing parent folder is not created; the error appends the system's cause to the
        // quoted path.
        SaveStringToFile("x", dir_ + "/none/f.txt");
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + dir_ + "/none/f.txt\". No such file or directory");
    }
}

TEST_F(SaveFileTest, SaveXMLIndentsAndRefusesIllFormedXML) {
    SaveXMLToFile("<?xml version=\"1.0\" standalone=\"yes\"?><a><b x=\"1\">t</b><c/></a>", dir_ + "/x.xml");
    std::string text = Read("x.xml");
    EXPECT_EQ(text, FormatXMLData("<?xml version=\"1.0\" standalone=\"yes\"?><a><b x=\"1\">t</b><c/></a>"));
    EXPECT_NE(text.find("standalone=\"yes\""), std::string::npos);
    EXPECT_NE(text.find("\n  <b x=\"1\">t</b>"), std::string::npos);
    SaveStringToFile("old", dir_ + "/bad.xml");
    // Ill-formed XML throws before the file is opened, so "old" survives and no new file appears.
    EXPECT_THROW(SaveXMLToFile("<a><b></a>", dir_ + "/bad.xml"), EXMLDocError);
    EXPECT_EQ(Read("bad.xml"), "old");
    EXPECT_THROW(SaveXMLToFile("<a>", dir_ + "/new.xml"), EXMLDocError);
    EXPECT_FALSE(fs::exists(dir_ + "/new.xml"));
}

} // namespace
