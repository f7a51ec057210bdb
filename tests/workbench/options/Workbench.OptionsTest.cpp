/*
 * Tests the option store, an XML data packet of SEQ, TYPE, DESCRIPTION and CONTENT rows, kept in a
 * fresh temporary folder for each test. The fixture writes stores with the same field layout that
 * CreateOptionsDataSet gives the code under test. The tests then read them back through
 * ReadOption, ReadOptionText and ReadOptionBool, or change them through WriteOption. They check
 * exact-case lookup by description, the empty and false answers for a missing store, and that each
 * failure to read or write names the file and its cause while leaving the path as it was. They
 * also check how a write replaces or appends a row, and the helpers for free numbers, store paths
 * and XML text.
 */
#include "workbench/options/Workbench.Options.h"

#include "framework/FWCommon.h"
#include "framework/SystemEx.h"
#include "platform/rtl/Classes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/resource.h>

namespace {

// Returns a file's bytes as they are, read in binary mode so CRLF line ends are compared
// unchanged.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One row for a test store; WriteStore writes every row with TYPE String.
struct TRow {
    int seq;
    std::string description;
    std::string content;
};

class OptionsStoreTest : public ::testing::Test {
protected:
    // Each test gets its own temporary folder with an empty Common subfolder, so the store's
    // folder exists but the store file does not until a test writes it.
    void SetUp() override {
        InitializeFWCommon();
        dir_ = CreateTempFolder("");
        store_ = dir_ + "/Common/QuorvelExportOptions";
        std::filesystem::create_directories(dir_ + "/Common");
    }
    // Removes the whole folder, with any store a test wrote, before the framework is shut down.
    void TearDown() override {
        DeleteDirectory(dir_);
        FinalizeFWCommon();
    }
    // Appends rows in the order given and saves them as XML at store_, so duplicate descriptions
    // keep their file order for the lookup tests.
    void WriteStore(const std::vector<TRow>& rows) {
        TClientDataSet ds;
        CreateOptionsDataSet(ds);
        for (const auto& r : rows) {
            ds.Append();
            ds.FieldByName("SEQ")->SetAsInteger(r.seq);
            ds.FieldByName("TYPE")->SetAsString("String");
            ds.FieldByName("DESCRIPTION")->SetAsString(r.description);
            ds.FieldByName("CONTENT")->SetAsString(r.content);
            ds.Post();
        }
        SaveClientDataSetXML(ds, store_);
    }
    std::string dir_;
    std::string store_;
};

// Lookup matches DESCRIPTION exactly and with case, takes the first matching row in file order,
// and gives an empty value when no row matches; the apostrophe row checks that a quote in the
// description does not disturb the match.
TEST_F(OptionsStoreTest, ReadsRowByExactDescription) {
    WriteStore({{1, "DefaultPath", "/home/u/out.zip"},
                {2, "O'Brien", "quoted"},
                {3, "withstatus", "lower"},
                {4, "WithStatus", "True"},
                {5, "WithStatus", "second"}});
    struct {
        std::string description;
        std::string expected;
    } cases[] = {
        {"DefaultPath", "/home/u/out.zip"},
        {"O'Brien", "quoted"},
        {"WithStatus", "True"}, // first in file order, and not the one differing in case
        {"WITHSTATUS", ""},
        {"Nothing", ""},
    };
    for (const auto& c : cases) {
        Variant v;
        ReadOption(store_, c.description, v);
        EXPECT_EQ(VarToStr(v), c.expected) << c.description;
    }
}

// A store that does not exist reads as empty text and as false.
TEST_F(OptionsStoreTest, MissingStoreReadsEmptyAndFalse) {
    std::string missing = dir_ + "/none/QuorvelExportOptions";
    EXPECT_EQ(ReadOptionText(missing, "DefaultPath"), "");
    EXPECT_FALSE(ReadOptionBool(missing, "WithStatus"));
    // The store now exists but has no WithStatus row, which also reads as false.
    WriteStore({{1, "DefaultPath", ""}});
    EXPECT_FALSE(ReadOptionBool(store_, "WithStatus"));
}

// A half-written packet makes both reading and writing throw, and the failed write must not
// replace the damaged bytes.
TEST_F(OptionsStoreTest, DamagedStoreRaisesAndIsKept) {
    const std::string damaged = "<DATAPACKET Version=\"2.0\"><METADATA>";
    WriteFileBytes(store_, damaged);
    EXPECT_THROW(ReadOptionText(store_, "DefaultPath"), Exception);
    EXPECT_THROW(WriteOption(store_, "WithStatus", Variant(true)), Exception);
    EXPECT_EQ(ReadAll(store_), damaged);
}

// Every way the store cannot be read or written is told with the store's name and the cause, and
// loses nothing: what stands at the store's path is left as it was.
TEST_F(OptionsStoreTest, AStoreThatCannotBeReadOrWrittenIsNamedWithItsCause) {
    // A plain file at this path blocks any store below it, since the store's folder would have to
    // be that file.
    const std::string plain = dir_ + "/Plain";
    const std::string underPlain = plain + "/QuorvelExportOptions";
    // The exact cause the XML reader gives for the damaged packet used below; 36 is the packet's
    // whole length, where the input ends with METADATA still open.
    const std::string damagedCause =
        "Invalid data packet: not well-formed XML (the element <METADATA> is not closed at offset 36)";
    struct TCase {
        const char* what;
        std::string store;
        std::function<void()> make;
        std::string readError; // empty: the store reads
        std::string writeError;
        bool limitFileSize = false; // the new store cannot be written whole, as on a full disk
    } cases[] = {
        {"a folder at the store's path", store_, [&] { std::filesystem::create_directory(store_); },
         "Cannot open file \"" + store_ + "\". Is a directory",
         "Cannot open file \"" + store_ + "\". Is a directory"},
        {"a file where the store's folder belongs", underPlain, [&] { WriteFileBytes(plain, "a file"); },
         "Cannot open file \"" + underPlain + "\". Not a directory",
         "Cannot open file \"" + underPlain + "\". Not a directory"},
        {"a damaged store", store_, [&] { WriteFileBytes(store_, "<DATAPACKET Version=\"2.0\"><METADATA>"); },
         "File \"" + store_ + "\": " + damagedCause, "File \"" + store_ + "\": " + damagedCause},
        {"a store that cannot take its new content", store_,
         [&] {
             // A valid one-row store, so the read succeeds and only the write under the size limit
             // fails.
             WriteStore({{1, "WithStatus", "True"}});
         },
         "", "Cannot create file \"" + store_ + "\". File too large", true},
    };
    // Runs a call and returns the text of the std::exception it throws, or an empty string when it
    // returns normally.
    auto errorOf = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    // What stands in the folders the cases use, with the bytes of each file.
    auto snapshot = [&] {
        std::map<std::string, std::string> found;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
            found[e.path().string()] = e.is_regular_file() ? ReadAll(e.path().string()) : "<folder>";
        return found;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same layout, an empty Common folder and no Plain entry, so one
        // case's leftovers cannot change the next.
        std::filesystem::remove_all(dir_ + "/Common");
        std::filesystem::remove_all(plain);
        std::filesystem::create_directories(dir_ + "/Common");
        c.make();
        // Taken after make, so the final comparison checks only what the read and the write did.
        const auto before = snapshot();
        EXPECT_EQ(errorOf([&] { ReadOptionText(c.store, "WithStatus"); }), c.readError);
        std::string writeError;
        {
            // The current file-size limit is kept so it can be put back after the write.
            rlimit old{};
            getrlimit(RLIMIT_FSIZE, &old);
            if (c.limitFileSize) {
                // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default;
                // ignored, the write fails with an error instead, reported as File too large.
                std::signal(SIGXFSZ, SIG_IGN);
                // A soft limit of 64 bytes is below the size of the new store, while the hard
                // limit stays as it was so the old limit can be restored.
                rlimit low{64, old.rlim_max};
                setrlimit(RLIMIT_FSIZE, &low);
            }
            writeError = errorOf([&] { WriteOption(c.store, "WithStatus", Variant(false)); });
            // Restored straight after the write, so the snapshot and the later cases run without
            // the limit.
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, SIG_DFL);
        }
        EXPECT_EQ(writeError, c.writeError);
        // Nothing at the store's path or elsewhere in the folder changed, so a failed write leaves
        // no partial or extra file.
        EXPECT_EQ(snapshot(), before);
    }
}

// Writing an existing description replaces its content in place, and writing a new one appends a
// row with type String that takes the smallest free SEQ, here 3 between 2 and 4.
TEST_F(OptionsStoreTest, WriteReplacesOrAppendsWholeRow) {
    WriteStore({{1, "DefaultPath", ""}, {2, "WithStatus", "True"}, {4, "Other", "x"}});
    WriteOption(store_, "WithStatus", Variant(false));
    EXPECT_FALSE(ReadOptionBool(store_, "WithStatus"));
    // A false Variant is stored as the text False, which ReadOptionBool reads back as false.
    EXPECT_EQ(ReadOptionText(store_, "WithStatus"), "False");

    WriteOption(store_, "New'Key", Variant("v1"));
    EXPECT_EQ(ReadOptionText(store_, "New'Key"), "v1");

    TClientDataSet ds;
    ds.LoadFromFile(store_);
    ASSERT_EQ(ds.RecordCount(), 4);
    ASSERT_TRUE(ds.Locate("DESCRIPTION", "New'Key"));
    EXPECT_EQ(ds.FieldByName("SEQ")->AsInteger(), 3);
    EXPECT_EQ(ds.FieldByName("TYPE")->AsString(), "String");
    // The saved packet carries no unmerged changes, so a reader sees plain rows.
    EXPECT_EQ(ds.ChangeCount(), 0);
    // Nothing but the store itself is left in the folder.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir_ + "/Common")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// Writing to a store whose folder does not exist creates both the folder and the file, and the
// file uses CRLF line ends.
TEST_F(OptionsStoreTest, WriteMakesMissingStore) {
    std::string fresh = dir_ + "/Fresh/QuorvelExportOptions";
    WriteOption(fresh, "WithStatus", Variant(true));
    EXPECT_TRUE(ReadOptionBool(fresh, "WithStatus"));
    std::string text = ReadAll(fresh);
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    // The last two bytes are CRLF, so the file ends with a line break.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// NextFreeNumber gives the smallest positive value missing from the field, whatever the row order:
// {3,1,2} gives 4, {2,3} gives 1 and no rows gives 1.
TEST_F(OptionsStoreTest, NextFreeNumberTakesSmallestGap) {
    struct {
        std::vector<int> values;
        int expected;
    } cases[] = {{{1, 2, 4}, 3}, {{}, 1}, {{2, 3}, 1}, {{3, 1, 2}, 4}};
    for (const auto& c : cases) {
        TClientDataSet ds;
        CreateOptionsDataSet(ds);
        for (int v : c.values) {
            ds.Append();
            ds.FieldByName("SEQ")->SetAsInteger(v);
            ds.Post();
        }
        Variant value(int32_t(-1));
        // The field is named in lower case, so the lookup ignores case; the -1 start value shows
        // the result is written into value.
        NextFreeNumber(ds, "seq", value);
        EXPECT_EQ(VarToStr(value), std::to_string(c.expected));
        // The scan leaves the data set at its end.
        EXPECT_TRUE(ds.Eof());
    }
}

// A relative name with backslashes goes under the program's folder with forward slashes; an
// absolute path comes back unchanged.
TEST(OptionsStorePathTest, RelativeNamesLiveBesideProgram) {
    EXPECT_EQ(OptionsStorePath("Common\\QuorvelExportOptions"),
              GetAppFolder() + "Common/QuorvelExportOptions");
    EXPECT_EQ(OptionsStorePath("/tmp/x/Opt"), "/tmp/x/Opt");
}

// FieldValuesAsLines ends every value with CRLF, empty ones too, finds the field without regard to
// case and throws for an unknown field; SaveXMLText indents by two spaces with CRLF ends.
TEST(DataSetHelpersTest, LinesPacketAndXMLText) {
    TClientDataSet ds;
    ds.FieldDefs().Add("Code", TFieldType::ftString, 10);
    ds.CreateDataSet();
    for (const char* code : {"A", "", "C&D"}) {
        ds.Append();
        ds.FieldByName("Code")->SetAsString(code);
        ds.Post();
    }
    EXPECT_EQ(FieldValuesAsLines(ds, "CODE"), "A\r\n\r\nC&D\r\n");
    EXPECT_THROW(FieldValuesAsLines(ds, "Missing"), Exception);

    std::string packet;
    DataSetToDataPacket(ds, packet);
    // No RowState attribute means the rows are written as plain data, so the packet loads back
    // with the same values.
    EXPECT_EQ(packet.find("RowState"), std::string::npos);
    TClientDataSet back;
    back.SetXMLData(packet);
    EXPECT_EQ(FieldValuesAsLines(back, "Code"), "A\r\n\r\nC&D\r\n");

    std::string dir = CreateTempFolder("");
    std::string file = dir + "/x.xml";
    SaveXMLText("<a><b>t</b></a>", file);
    EXPECT_EQ(ReadAll(file), "<a>\r\n  <b>t</b>\r\n</a>\r\n");
    // Malformed XML throws before the file is touched, so the earlier content is still there.
    EXPECT_THROW(SaveXMLText("<a><b>", file), Exception);
    EXPECT_EQ(ReadAll(file), "<a>\r\n  <b>t</b>\r\n</a>\r\n");
    DeleteDirectory(dir);
}

// An empty or blank name does not write over the running program; the data set is saved beside it,
// at the program's path with .xml added.
TEST_F(OptionsStoreTest, SaveWithoutANameGoesBesideTheProgramFile) {
    // The running test binary's own path, read through the /proc/self/exe link.
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto exeSize = std::filesystem::file_size(exe);
    const std::string beside = exe + ".xml";
    for (const char* name : {"", "  "}) {
        SCOPED_TRACE(std::string("name '") + name + "'");
        std::filesystem::remove(beside);
        TClientDataSet ds;
        CreateOptionsDataSet(ds);
        ds.Append();
        ds.FieldByName("DESCRIPTION")->SetAsString("DefaultPath");
        ds.Post();
        SaveClientDataSetXML(ds, name);
        // The program file keeps its size, so it was not written over.
        EXPECT_EQ(std::filesystem::file_size(exe), exeSize);
        ASSERT_TRUE(std::filesystem::exists(beside));
        TClientDataSet back;
        back.LoadFromFile(beside);
        EXPECT_EQ(back.RecordCount(), 1);
        EXPECT_EQ(back.FieldByName("DESCRIPTION")->AsString(), "DefaultPath");
    }
    std::filesystem::remove(beside);
}

} // namespace
