/*
 * Tests the options editor in two parts. The first part is the free rules that map a row's TYPE to
 * a content editor, decode pictures and convert content text. The second is TOptionsEditorState,
 * which holds the store's rows in cdsOptions and writes the file. The fixture points a state at a
 * store file in a fresh temporary folder, writes the file with WriteStore, calls Load before any
 * row operation and reads the outcome back through a separate data set in FileRows. The tests
 * check that each post rewrites the file while a deletion waits for Save or Refresh, that a file
 * that is no store is reported and never written over, how new rows are numbered, and how blob and
 * picture content is loaded.
 */
#include "workbench/options/fmOptionsState.h"

#include "framework/FWCommon.h"
#include "framework/GraphicTester.h"
#include "framework/SystemEx.h"
#include "platform/rtl/Classes.h"
#include "tests/platform/graphics/PictureFixtures.h"
#include "workbench/options/Workbench.Options.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Turns a byte fixture into a string, so it can be stored as content or compared with a file's
// bytes.
std::string Bytes(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// ContentEditorFor matches the type name exactly, case and spaces included, and any other name,
// the empty one too, gives Default, whose editor name is empty.
TEST(OptionsEditorRules, ContentEditorPerType) {
    struct TCase {
        std::string type;
        TContentEditor editor;
        std::string name;
    } cases[] = {
        {"Integer", TContentEditor::Integer, "cxEditRepositoryInteger"},
        {"Date", TContentEditor::Date, "cxEditRepositoryDate"},
        {"String", TContentEditor::String, "cxEditRepositoryString"},
        {"Memo", TContentEditor::Memo, "cxEditRepositoryMemo"},
        {"Icon", TContentEditor::Icon, "cxEditRepositoryIcon"},
        {"Bitmap", TContentEditor::Bitmap, "cxEditRepositoryBitmap"},
        {"JPG", TContentEditor::JPG, "cxEditRepositoryJPG"},
        {"GIF", TContentEditor::GIF, "cxEditRepositoryGIF"},
        {"Blob", TContentEditor::Blob, "cxEditRepositoryBlob"},
        // Compared exactly: anything else keeps the column's own editor.
        {"string", TContentEditor::Default, ""},
        {"JPEG", TContentEditor::Default, ""},
        {" Blob", TContentEditor::Default, ""},
        {"", TContentEditor::Default, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContentEditorFor(c.type), c.editor) << c.type;
        EXPECT_EQ(ContentEditorName(ContentEditorFor(c.type)), c.name) << c.type;
    }
    // Every type the TYPE column offers has an editor of its own, in the list's order.
    EXPECT_EQ(OptionTypes(), (std::vector<std::string>{"String", "Integer", "Date", "Memo", "Icon", "Bitmap",
                                                       "JPG", "GIF", "Blob"}));
    for (const std::string& type : OptionTypes())
        EXPECT_NE(ContentEditorFor(type), TContentEditor::Default) << type;
}

// DecodeContentPicture accepts only bytes of the editor's own format and throws EInvalidGraphic
// for another format, cut-short data, no data or a non-picture editor such as Blob; the width
// check shows the picture was really read.
TEST(OptionsEditorRules, PicturesDecodeOnlyByTheirRowsClass) {
    struct TCase {
        TContentEditor editor;
        std::string bytes;
        bool valid;
        uint32_t width;
    } cases[] = {
        {TContentEditor::Bitmap, Bytes(kBmp24), true, 4},
        {TContentEditor::Icon, Bytes(kIco), true, 4},
        {TContentEditor::JPG, Bytes(kJpeg), true, 16},
        {TContentEditor::GIF, Bytes(kGif), true, 4},
        // A picture of another format is not one of the row's class.
        {TContentEditor::Bitmap, Bytes(kJpeg), false, 0},
        {TContentEditor::JPG, Bytes(kGif), false, 0},
        {TContentEditor::GIF, Bytes(kBmp24), false, 0},
        {TContentEditor::Icon, Bytes(kBmp24), false, 0},
        // Cut short, or no picture at all.
        {TContentEditor::JPG, Bytes(kJpeg).substr(0, 120), false, 0},
        {TContentEditor::GIF, "GIF89a", false, 0},
        {TContentEditor::Bitmap, "", false, 0},
        {TContentEditor::Blob, Bytes(kBmp24), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ContentEditorName(c.editor));
        if (c.valid) {
            EXPECT_EQ(DecodeContentPicture(c.editor, c.bytes).Width, c.width);
        } else {
            EXPECT_THROW(DecodeContentPicture(c.editor, c.bytes), EInvalidGraphic);
        }
    }
    // The message names the class that was expected, here bitmap, and not the format the bytes
    // hold.
    try {
        DecodeContentPicture(TContentEditor::Bitmap, Bytes(kJpeg));
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_NE(std::string(e.what()).find("Not a valid bitmap picture"), std::string::npos) << e.what();
    }
    // A picture editor has an open-dialog filter in description|pattern form; Blob has none.
    EXPECT_EQ(PictureFileFilter(TContentEditor::GIF), "GIF Image (*.gif)|*.gif");
    EXPECT_EQ(PictureFileFilter(TContentEditor::Blob), "");
}

// Content is kept as text: integers parse with surrounding spaces but fail on trailing text or a
// value past int32, so 2147483648 gives no value; dates are day/month/year, and an impossible date
// such as 31/02 gives NullDate.
TEST(OptionsEditorRules, ContentTexts) {
    struct TIntCase {
        std::string content;
        std::optional<int32_t> value;
    } ints[] = {{"42", 42},         {"-7", -7},           {" 12 ", 12},
                {"", std::nullopt}, {"4x", std::nullopt}, {"2147483648", std::nullopt}};
    for (const auto& c : ints)
        EXPECT_EQ(IntegerFromContent(c.content), c.value) << c.content;
    // The smallest int32 is written out in full; it is built as -2147483647 - 1 because the
    // literal 2147483648 is not an int.
    EXPECT_EQ(IntegerContent(-2147483647 - 1), "-2147483648");

    struct TDateCase {
        std::string content;
        TDateTime value;
    } dates[] = {{"31/12/2026", EncodeDate(2026, 12, 31)},
                 {"05/01/2026", EncodeDate(2026, 1, 5)},
                 {"", NullDate},
                 {"not a date", NullDate},
                 {"31/02/2026", NullDate}};
    for (const auto& c : dates)
        EXPECT_EQ(DateFromContent(c.content), c.value) << c.content;
    EXPECT_EQ(DateContent(EncodeDate(2026, 1, 5)), "05/01/2026");
    // The null date writes as empty text, which reads back as NullDate.
    EXPECT_EQ(DateContent(NullDate), "");
    // A round trip through text keeps the date.
    EXPECT_EQ(DateFromContent(DateContent(EncodeDate(1999, 7, 14))), EncodeDate(1999, 7, 14));

    // Blob content shows as (BLOB) unless it is empty, memo content shows its first line and an
    // ellipsis only when more lines follow, and other editors show the text as it is, line breaks
    // included.
    struct TShowCase {
        TContentEditor editor;
        std::string content;
        std::string shown;
    } shows[] = {
        {TContentEditor::Blob, std::string("\0\xff", 2), "(BLOB)"},
        {TContentEditor::Blob, "", ""},
        {TContentEditor::Memo, "first\r\nsecond", "first ..."},
        {TContentEditor::Memo, "one line", "one line"},
        {TContentEditor::String, "a\r\nb", "a\r\nb"},
        {TContentEditor::Integer, "42", "42"},
    };
    for (const auto& c : shows)
        EXPECT_EQ(ContentDisplayText(c.editor, c.content), c.shown) << c.content;
}

// One store row; TYPE is set per row because the editor chosen for a row follows it.
struct TRow {
    int seq;
    std::string type;
    std::string description;
    std::string content;
};

class OptionsEditorStore : public ::testing::Test {
protected:
    // The state is only pointed at the file here; nothing is read or created until a test calls
    // Load.
    void SetUp() override {
        InitializeFWCommon();
        dir_ = CreateTempFolder("");
        file_ = dir_ + "/QuorvelExportOptions";
        state_.SetFileName(file_);
    }
    void TearDown() override {
        DeleteDirectory(dir_);
        FinalizeFWCommon();
    }
    void WriteStore(const std::vector<TRow>& rows) {
        TClientDataSet ds;
        CreateOptionsDataSet(ds);
        for (const auto& r : rows) {
            ds.Append();
            ds.FieldByName("SEQ")->SetAsInteger(r.seq);
            ds.FieldByName("TYPE")->SetAsString(r.type);
            ds.FieldByName("DESCRIPTION")->SetAsString(r.description);
            ds.FieldByName("CONTENT")->SetAsString(r.content);
            ds.Post();
        }
        SaveClientDataSetXML(ds, file_);
    }
    // The file's rows as a fresh reader sees them, in SEQ order.
    std::vector<TRow> FileRows() {
        TClientDataSet ds;
        ds.LoadFromFile(file_);
        ds.SetIndexFieldNames("SEQ");
        std::vector<TRow> rows;
        for (ds.First(); !ds.Eof(); ds.Next())
            rows.push_back({ds.FieldByName("SEQ")->AsInteger(), ds.FieldByName("TYPE")->AsString(),
                            ds.FieldByName("DESCRIPTION")->AsString(),
                            ds.FieldByName("CONTENT")->AsString()});
        return rows;
    }
    std::vector<int> FileSeqs() {
        std::vector<int> seqs;
        for (const TRow& r : FileRows())
            seqs.push_back(r.seq);
        return seqs;
    }
    // Gives a row's position in the state's data set by reading each row's DESCRIPTION cell by
    // index, not by moving through the data set, or -1 when no row has that description.
    int RowOf(const std::string& description) {
        TClientDataSet& ds = state_.cdsOptions;
        for (int row = 0; row < ds.RecordCount(); ++row)
            if (std::get<std::string>(ds.RecordCell(row, ds.FieldByName("DESCRIPTION")->Index())) ==
                description)
                return row;
        return -1;
    }
    std::string dir_;
    std::string file_;
    // Shared by tests that load one store once; tests that load in a loop or use another path make
    // their own state.
    TOptionsEditorState state_;
};

// Loading a missing store creates it empty with SEQ, TYPE, DESCRIPTION and CONTENT in that order,
// TYPE 10 and DESCRIPTION 200 wide, and the file then reads through ReadOptionText like any other
// store.
TEST_F(OptionsEditorStore, FirstUseWritesAnEmptyStoreWithTheFourFields) {
    ASSERT_FALSE(std::filesystem::exists(file_));
    state_.Load();
    ASSERT_TRUE(state_.Loaded());
    EXPECT_TRUE(state_.cdsOptions.IsEmpty());
    ASSERT_TRUE(std::filesystem::exists(file_));
    TClientDataSet written;
    written.LoadFromFile(file_);
    ASSERT_EQ(written.FieldCount(), 4);
    const char* names[] = {"SEQ", "TYPE", "DESCRIPTION", "CONTENT"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(written.Fields(i)->FieldName(), names[i]);
    EXPECT_EQ(written.Fields(1)->Size(), 10);
    EXPECT_EQ(written.Fields(2)->Size(), 200);
    EXPECT_EQ(written.RecordCount(), 0);
    // The store the rest of the program reads.
    EXPECT_EQ(ReadOptionText(file_, "DefaultPath"), "");
}

// When the store's folder does not exist, Load throws but the state still counts as loaded with an
// empty data set; the post of a new row throws too but keeps the row, and neither attempt creates
// the folder.
TEST_F(OptionsEditorStore, AStoreThatCannotBeWrittenReachesTheCallerButStaysOpen) {
    TOptionsEditorState state;
    state.SetFileName(dir_ + "/NoSuchFolder/QuorvelExportOptions");
    EXPECT_THROW(state.Load(), Exception);
    // The empty store is shown; the next post tries the file again.
    EXPECT_TRUE(state.Loaded());
    state.AppendRow();
    EXPECT_THROW(state.Post(), Exception);
    EXPECT_EQ(state.cdsOptions.RecordCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/NoSuchFolder"));
}

// Plain text, a cut-short packet and a packet with other fields each make Load throw
// EOptionsFileError and leave the state unloaded; Save then leaves the file alone, Refresh throws
// again, and a folder at the path gives the open error with the path.
TEST_F(OptionsEditorStore, AFileThatIsNoStoreIsReportedAndLeftAlone) {
    struct TCase {
        const char* name;
        std::string contents;
    } cases[] = {
        {"text", "this is no data packet"},
        {"truncated packet", "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"},
        {"foreign packet", "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA>"
                           "<FIELDS><FIELD attrname=\"CODE\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS>"
                           "<PARAMS/></METADATA><ROWDATA><ROW CODE=\"A\"/></ROWDATA></DATAPACKET>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(file_, c.contents);
        TOptionsEditorState state;
        state.SetFileName(file_);
        EXPECT_THROW(state.Load(), EOptionsFileError);
        EXPECT_FALSE(state.Loaded());
        // Neither the close's save nor a second attempt writes over it.
        state.Save();
        EXPECT_THROW(state.Refresh(), EOptionsFileError);
        EXPECT_EQ(ReadFileBytes(file_), c.contents);
    }
    std::filesystem::remove(file_);
    std::filesystem::create_directory(file_);
    try {
        state_.Load();
        FAIL();
    } catch (const EOptionsFileError& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot open file \"" + file_ + "\". Is a directory"),
                  std::string::npos)
            << e.what();
    }
    // The folder stays where it was, not replaced by a new store.
    EXPECT_TRUE(std::filesystem::is_directory(file_));
}

// AppendRow gives a new row the smallest unused SEQ and type String and returns its index, which
// equals RecNo - 1; the file gains the row only at the post, so with {1,2,4} the file goes from
// 1,2,4 to 1,2,3,4.
TEST_F(OptionsEditorStore, AppendedRowsTakeTheSmallestFreeSeqAndAreWrittenByThePost) {
    struct TCase {
        std::vector<int> seqs;
        int next;
    } cases[] = {{{1, 2, 4}, 3}, {{}, 1}, {{2, 3}, 1}, {{1, 2, 3}, 4}};
    for (const auto& c : cases) {
        std::vector<TRow> rows;
        for (int s : c.seqs)
            rows.push_back({s, "Integer", "Row" + std::to_string(s), std::to_string(s)});
        WriteStore(rows);
        TOptionsEditorState state;
        state.SetFileName(file_);
        state.Load();
        // With rows, the cursor stands on the last one before the append; for {1,2,4} it is on 4,
        // and the new row still gets the gap 3, not 5.
        if (!c.seqs.empty())
            state.cdsOptions.Last();
        int row = state.AppendRow();
        TClientDataSet& ds = state.cdsOptions;
        EXPECT_EQ(ds.FieldByName("SEQ")->AsInteger(), c.next);
        EXPECT_EQ(ds.FieldByName("TYPE")->AsString(), "String");
        EXPECT_EQ(ds.RecNo() - 1, row);
        EXPECT_EQ(state.EditorOfRow(row), TContentEditor::String);
        // Before the post, the file still holds only the old numbers.
        EXPECT_EQ(FileSeqs(), c.seqs);
        state.Post();
        std::vector<int> expected = c.seqs;
        expected.push_back(c.next);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FileSeqs(), expected);
    }
}

// SetRowContent is written to the file at once, a deleted row stays in the file until Save, and
// Save posts an edit that is still open and leaves the data set browsing.
TEST_F(OptionsEditorStore, EveryPostRewritesTheFileButADeletionWaitsForTheClose) {
    WriteStore({{1, "String", "DefaultPath", "/old/out.zip"},
                {2, "String", "WithStatus", "False"},
                {3, "Integer", "Copies", "2"}});
    state_.Load();
    state_.SetRowContent(RowOf("DefaultPath"), "/home/u/new.zip");
    EXPECT_EQ(ReadOptionText(file_, "DefaultPath"), "/home/u/new.zip");

    state_.DeleteRow(RowOf("Copies"));
    // SEQ 3 is still in the file after DeleteRow.
    EXPECT_EQ(FileSeqs(), (std::vector<int>{1, 2, 3}));
    state_.Save();
    EXPECT_EQ(FileSeqs(), (std::vector<int>{1, 2}));
    EXPECT_EQ(ReadOptionText(file_, "WithStatus"), "False");

    // A pending edit is posted by the close's save.
    state_.Edit();
    state_.cdsOptions.FieldByName("CONTENT")->SetAsString("True");
    state_.Save();
    EXPECT_EQ(state_.cdsOptions.State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(ReadOptionBool(file_, "WithStatus"));
}

// Content loaded from a file keeps every byte through the saved XML, zero, high and XML-special
// bytes and CRLF among them; the row is left in edit mode and reaches the file only at the post.
TEST_F(OptionsEditorStore, AnyFileIntoABlobRowKeepsEveryByteOnceItIsPosted) {
    WriteStore({{1, "Blob", "Logo", "old"}});
    state_.Load();
    // The length 16 is given because the data starts with a zero byte, which would end a plain C
    // string.
    std::string bytes("\0\x01\xff\xfe<ROW a=\"&\"/>\r\n", 16);
    const std::string source = dir_ + "/any.bin";
    WriteFileBytes(source, bytes);

    state_.LoadFileIntoContent(0, source);
    EXPECT_EQ(state_.cdsOptions.State(), TDataSetState::dsEdit);
    EXPECT_EQ(state_.RowContent(0), bytes);
    EXPECT_EQ(FileRows()[0].content, "old") << "the row is saved when it is posted";
    state_.Post();
    EXPECT_EQ(FileRows()[0].content, bytes);

    // An unreadable file: the platform's file error, the row in edit mode with its content.
    EXPECT_THROW(state_.LoadFileIntoContent(0, dir_ + "/missing.bin"), EFOpenError);
    EXPECT_EQ(state_.cdsOptions.State(), TDataSetState::dsEdit);
    EXPECT_EQ(state_.RowContent(0), bytes);
    // Save posts the edit left open by the failed load, so the file still gets the earlier bytes.
    state_.Save();
    EXPECT_EQ(FileRows()[0].content, bytes);
}

// LoadPictureIntoContent refuses a picture of another format, a cut-short one or a missing file
// with an error naming the file, and leaves the content as it was; a bitmap for the Bitmap row is
// taken, and the row is browsing again either way.
TEST_F(OptionsEditorStore, APictureRowTakesOnlyAPictureOfItsClass) {
    WriteStore({{1, "JPG", "Logo", Bytes(kJpeg)}, {2, "Bitmap", "Banner", ""}});
    state_.Load();
    const std::string gif = dir_ + "/logo.gif", bmp = dir_ + "/banner.bmp", cut = dir_ + "/cut.jpg";
    WriteFileBytes(gif, Bytes(kGif));
    WriteFileBytes(bmp, Bytes(kBmp24));
    WriteFileBytes(cut, Bytes(kJpeg).substr(0, 100));

    struct TCase {
        std::string description;
        std::string file;
        bool taken;
    } cases[] = {
        {"Logo", gif, false},
        {"Logo", cut, false},
        {"Logo", dir_ + "/missing.jpg", false},
        {"Banner", bmp, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        int row = RowOf(c.description);
        std::string before = state_.RowContent(row);
        if (c.taken) {
            state_.LoadPictureIntoContent(row, c.file);
            EXPECT_EQ(state_.RowContent(row), ReadFileBytes(c.file));
        } else {
            try {
                state_.LoadPictureIntoContent(row, c.file);
                ADD_FAILURE() << "taken";
            } catch (const Exception& e) {
                EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
            }
            EXPECT_EQ(state_.RowContent(row), before);
        }
        EXPECT_EQ(state_.cdsOptions.State(), TDataSetState::dsBrowse);
    }
    // The file holds the Logo row unchanged and the Banner row with the bitmap, so the accepted
    // picture was posted with no separate Post.
    std::vector<TRow> rows = FileRows();
    EXPECT_EQ(rows[0].content, Bytes(kJpeg));
    EXPECT_EQ(rows[1].content, Bytes(kBmp24));
}

// A refused picture's message starts with the file and the expected class, and ends with a
// sentence naming the file's own format only when the graphic tester recognises one.
TEST_F(OptionsEditorStore, ARefusedPictureNamesWhatTheFileHolds) {
    WriteStore({{1, "JPG", "Logo", ""}});
    state_.Load();
    // The tester recognises the file's own format for the message, and only until it is finalised.
    InitializeGraphicTester();
    struct TCase {
        std::string name;
        std::string bytes;
        std::string told; // the sentence about the file's own picture; empty for none
    } cases[] = {
        {"a.gif", Bytes(kGif), " The file holds a GIF picture."},
        {"a.bmp", Bytes(kBmp24), " The file holds a bitmap picture."},
        // A JPEG cut short is still recognised as one: no sentence that says otherwise.
        {"cut.jpg", Bytes(kJpeg).substr(0, 60), ""},
        {"a.txt", "plain text", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir_ + "/" + c.name;
        WriteFileBytes(file, c.bytes);
        try {
            state_.LoadPictureIntoContent(0, file);
            ADD_FAILURE() << "taken";
        } catch (const EInvalidGraphic& e) {
            std::string text = e.what();
            // rfind from position 0 checks that the text starts with this prefix.
            EXPECT_EQ(text.rfind("Cannot load \"" + file + "\": Not a valid JPEG picture", 0), 0u) << text;
            EXPECT_EQ(text.find("The file holds") != std::string::npos, !c.told.empty()) << text;
            if (!c.told.empty()) {
                EXPECT_EQ(text.substr(text.size() - c.told.size()), c.told);
            }
        }
    }
    FinalizeGraphicTester();
    // Once the tester is finalised, even a GIF is not recognised, so the kind is empty.
    EXPECT_EQ(RecognisedPictureKind(Bytes(kGif)), "");
}

// EditorOfRow follows the row's TYPE, including a type changed in an edit not yet posted, and
// gives Default for a row index past the end.
TEST_F(OptionsEditorStore, ARowsEditorFollowsItsType) {
    WriteStore({{1, "Icon", "AppIcon", Bytes(kIco)}});
    state_.Load();
    EXPECT_EQ(state_.EditorOfRow(0), TContentEditor::Icon);
    state_.Edit();
    state_.cdsOptions.FieldByName("TYPE")->SetAsString("Blob");
    // The row being edited counts with its new type, before it is posted.
    EXPECT_EQ(state_.EditorOfRow(0), TContentEditor::Blob);
    state_.Post();
    EXPECT_EQ(state_.EditorOfRow(0), TContentEditor::Blob);
    EXPECT_EQ(FileRows()[0].type, "Blob");
    EXPECT_EQ(state_.EditorOfRow(5), TContentEditor::Default);
}

// Refresh first writes pending changes such as a deletion, then reloads the file, which picks up
// changes made outside the state; after a reload a new row still takes the smallest free SEQ, 2
// between 1 and 7, and type String.
TEST_F(OptionsEditorStore, RefreshWritesWhatIsPendingThenReadsTheFileBack) {
    WriteStore({{1, "String", "DefaultPath", "a"}, {2, "String", "WithStatus", "False"}});
    state_.Load();
    state_.DeleteRow(RowOf("WithStatus"));
    state_.Refresh();
    EXPECT_EQ(state_.cdsOptions.RecordCount(), 1);
    EXPECT_EQ(FileSeqs(), (std::vector<int>{1}));

    // Someone else's change to the file is picked up.
    WriteStore({{1, "String", "DefaultPath", "b"}, {7, "String", "Extra", "x"}});
    state_.Refresh();
    ASSERT_EQ(state_.cdsOptions.RecordCount(), 2);
    EXPECT_EQ(state_.RowContent(RowOf("DefaultPath")), "b");
    // New rows still get the next free number and the default type after a reload.
    state_.AppendRow();
    EXPECT_EQ(state_.cdsOptions.FieldByName("SEQ")->AsInteger(), 2);
    EXPECT_EQ(state_.cdsOptions.FieldByName("TYPE")->AsString(), "String");
    state_.Post(); // written, so nothing is pending below

    // A file damaged meanwhile is reported; the rows shown stay as they were.
    WriteFileBytes(file_, "garbage");
    EXPECT_THROW(state_.Refresh(), EOptionsFileError);
    EXPECT_EQ(state_.cdsOptions.RecordCount(), 3);
}

} // namespace
