/*
 * Keeps the options editor's rules apart from its widgets. A fixed table maps each TYPE text to a
 * content editor and its repository name, and free functions turn CONTENT text into whole numbers,
 * dates, display text and decoded pictures, and back. TOptionsEditorState owns cdsOptions, the
 * dataset the grid is bound to. Load has to run first, because most members return early or raise
 * while cdsOptions is closed. The row Append makes is tracked through newSeq_ and newValues_, and
 * it is dropped when the cursor, a close or a refresh leaves it untouched. Dataset events give
 * each new row its SEQ and write the whole store after each post that changes something.
 */
#include "workbench/options/fmOptionsState.h"

#include "framework/GraphicTester.h"
#include "platform/data/ControlsDisabled.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "workbench/options/Workbench.Options.h"

#include <filesystem>
#include <system_error>

namespace {

// One row of the type table: the TYPE text, the editor it selects, and the edit-repository name
// that ContentEditorName hands back for that editor.
struct TEditorEntry {
    const char* Type;
    TContentEditor Editor;
    const char* Name;
};

// In the order the types are compared; the first match wins.
const TEditorEntry EditorTable[] = {
    {"Integer", TContentEditor::Integer, "cxEditRepositoryInteger"},
    {"Date", TContentEditor::Date, "cxEditRepositoryDate"},
    {"String", TContentEditor::String, "cxEditRepositoryString"},
    {"Memo", TContentEditor::Memo, "cxEditRepositoryMemo"},
    {"Icon", TContentEditor::Icon, "cxEditRepositoryIcon"},
    {"Bitmap", TContentEditor::Bitmap, "cxEditRepositoryBitmap"},
    {"JPG", TContentEditor::JPG, "cxEditRepositoryJPG"},
    {"GIF", TContentEditor::GIF, "cxEditRepositoryGIF"},
    {"Blob", TContentEditor::Blob, "cxEditRepositoryBlob"},
};

// ReadStore needs all four of these fields before it accepts a file; if any one is absent, the
// file is reported as not an options store.
const char* const StoreFields[] = {"SEQ", "TYPE", "DESCRIPTION", "CONTENT"};

// The word used in picture error messages. LoadPictureIntoContent also compares it with
// RecognisedPictureKind's result, so "bitmap", "JPEG" and "GIF" must be spelled the same way in
// both places, or a file of the right kind would be reported as a different one.
const char* PictureKindName(TContentEditor editor) {
    switch (editor) {
    case TContentEditor::Icon:
        return "icon";
    case TContentEditor::Bitmap:
        return "bitmap";
    case TContentEditor::JPG:
        return "JPEG";
    case TContentEditor::GIF:
        return "GIF";
    default:
        return "";
    }
}

// This overload takes an error_code and does not throw; when the check itself fails, it returns
// false, so Load treats the path as having no store.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// The file as an options store, or EOptionsFileError saying why it is not one.
void ReadStore(const std::string& fileName, TClientDataSet& into) {
    // The file is loaded first into a throwaway dataset, so a failing or foreign file raises
    // before the caller's dataset is touched. The target is loaded only after all four fields are
    // confirmed. That is why Load leaves cdsOptions closed on failure and Refresh keeps its rows.
    TClientDataSet probe;
    try {
        probe.LoadFromFile(fileName);
    } catch (const std::exception& e) {
        throw EOptionsFileError(
            Format("The options file \"%s\" cannot be read; it is left as it is. %s", fileName, e.what()));
    }
    for (const char* name : StoreFields)
        if (!probe.FindField(name))
            throw EOptionsFileError(
                Format("The file \"%s\" is not an options store (it has no field %s); it is left as it is.",
                       fileName, name));
    into.LoadFromFile(fileName);
}

} // namespace

// The list the TYPE combo box offers, in this order. Its order differs from EditorTable's, which
// only decides matching, so reordering one does not change the other.
const std::vector<std::string>& OptionTypes() {
    static const std::vector<std::string> types = {"String", "Integer", "Date", "Memo", "Icon",
                                                   "Bitmap", "JPG",     "GIF",  "Blob"};
    return types;
}

// The comparison is exact and case-sensitive: "string" or " String" falls through to Default,
// which gives the column's plain text editor.
TContentEditor ContentEditorFor(std::string_view type) {
    for (const TEditorEntry& e : EditorTable)
        if (type == e.Type)
            return e.Editor;
    return TContentEditor::Default;
}

// A reverse lookup through the same table. Default has no entry, so it yields empty text, and the
// content delegate then leaves the widget unnamed.
const char* ContentEditorName(TContentEditor editor) {
    for (const TEditorEntry& e : EditorTable)
        if (e.Editor == editor)
            return e.Name;
    return "";
}

bool IsPictureEditor(TContentEditor editor) {
    return editor == TContentEditor::Icon || editor == TContentEditor::Bitmap ||
           editor == TContentEditor::JPG || editor == TContentEditor::GIF;
}

// Each filter is made of "description|pattern" pairs; JPEG offers two pairs, one for each
// extension.
std::string PictureFileFilter(TContentEditor editor) {
    switch (editor) {
    case TContentEditor::Icon:
        return "Icons (*.ico)|*.ico";
    case TContentEditor::Bitmap:
        return "Bitmaps (*.bmp)|*.bmp";
    case TContentEditor::JPG:
        return "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg";
    case TContentEditor::GIF:
        return "GIF Image (*.gif)|*.gif";
    default:
        return {};
    }
}

// Each picture editor is decoded only by its own decoder. A decoder's EInvalidGraphic is raised
// again with the kind named: a JPEG file in a bitmap row gives "Not a valid bitmap picture (...)".
// A non-picture editor leaves the switch and reaches the final raise.
TRGBAImage DecodeContentPicture(TContentEditor editor, std::string_view bytes) {
    try {
        switch (editor) {
        case TContentEditor::Icon:
            return DecodeICO(PictureBytes(bytes));
        case TContentEditor::Bitmap:
            return DecodeBMP(PictureBytes(bytes));
        case TContentEditor::JPG:
            return DecodeJPEG(PictureBytes(bytes));
        case TContentEditor::GIF:
            return DecodeGIF(PictureBytes(bytes));
        default:
            break;
        }
    } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic(Format("Not a valid %s picture (%s).", PictureKindName(editor), e.what()));
    }
    throw EInvalidGraphic("Not a picture editor");
}

// Asks each registered tester in turn and returns the first match whose class is one of the three
// checked. A tester that matches with any other class is passed over and the loop goes on, so this
// never names an icon.
std::string RecognisedPictureKind(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (const IGraphicTesterPtr& tester : TGraphicTester::Testers()) {
        if (!tester->Test(data, bytes.size()))
            continue;
        TClass graphic = tester->GraphicClass();
        if (graphic == &TBitmapImage::StaticClass())
            return "bitmap";
        if (graphic == &TJPEGImage::StaticClass())
            return "JPEG";
        if (graphic == &TGIFImage::StaticClass())
            return "GIF";
    }
    return {};
}

// The text is trimmed before it is parsed, so " 42 " reads as 42. Any text TryStrToInt rejects
// gives nullopt.
std::optional<int32_t> IntegerFromContent(std::string_view content) {
    int32_t value = 0;
    if (!TryStrToInt(Trim(content), value))
        return std::nullopt;
    return value;
}

std::string IntegerContent(int32_t value) {
    return std::to_string(value);
}

// Blank or whitespace-only text becomes NullDate before any parse is tried. Otherwise the
// untrimmed text goes to TryStrToDate, and a failed parse also gives NullDate, so callers cannot
// tell "no date" from "unreadable date".
TDateTime DateFromContent(std::string_view content) {
    TDateTime value = NullDate;
    if (Trim(content).empty() || !TryStrToDate(content, value))
        return NullDate;
    return value;
}

// NullDate round-trips to empty content, matching DateFromContent, so leaving the date unchosen
// does not count as a change.
std::string DateContent(TDateTime value) {
    return value == NullDate ? std::string() : DateToStr(value);
}

// Blob rows show "(BLOB)" for any non-empty content. Memo rows show the text up to the first CR or
// LF, followed by " ...", so "a\r\nb" shows as "a ...". Every other type shows the content as it
// is.
std::string ContentDisplayText(TContentEditor editor, std::string_view content) {
    switch (editor) {
    case TContentEditor::Blob:
        return content.empty() ? std::string() : std::string("(BLOB)");
    case TContentEditor::Memo: {
        size_t end = content.find_first_of("\r\n");
        if (end == std::string_view::npos)
            return std::string(content);
        return std::string(content.substr(0, end)) + " ...";
    }
    default:
        return std::string(content);
    }
}

// ---------------------------------------------------------------------------------------------

TOptionsEditorState::TOptionsEditorState() : nextSeq_(Variant::Null()) {
    cdsOptions.SetName("cdsOptions");
    // These events tie the dataset to this object. BeforeInsert counts the next free SEQ,
    // OnNewRecord writes it into the row, and AfterPost saves the store. The lambdas capture this,
    // so a copy would still call back into the original object.
    cdsOptions.BeforeInsert = [this](TClientDataSet&) { cdsOptionsBeforeInsert(); };
    cdsOptions.OnNewRecord = [this](TClientDataSet&) { cdsOptionsNewRecord(); };
    cdsOptions.AfterPost = [this](TClientDataSet&) { cdsOptionsAfterPost(); };
    // A new row the user leaves untouched is dropped, as the grid drops a new row left unchanged.
    cdsOptions.AfterScroll = [this](TClientDataSet&) {
        // The moves DropNewRow makes fire this handler as well. Because DropNewRow clears newSeq_
        // before it moves, the handler does not call it again.
        if (newSeq_ && !IsNewRowCurrent())
            DropNewRow();
    };
}

// The new row counts as current only in browse mode, with the cursor's SEQ equal to newSeq_. An
// open edit or insert, an empty or closed dataset, or a null SEQ all give false.
bool TOptionsEditorState::IsNewRowCurrent() const {
    return newSeq_ && Loaded() && !cdsOptions.IsEmpty() && cdsOptions.State() == TDataSetState::dsBrowse &&
           !cdsOptions.FieldByName("SEQ")->IsNull() && cdsOptions.FieldByName("SEQ")->AsInteger() == *newSeq_;
}

bool TOptionsEditorState::IsNewRowUntouched() const {
    if (!IsNewRowCurrent())
        return false;
    // Text emptied again, or an editor opened and left empty, is no change.
    auto empty = [](const TCell& c) {
        return CellIsNull(c) || (std::holds_alternative<std::string>(c) && std::get<std::string>(c).empty());
    };
    // RecNo is 1-based. newValues_ holds the cells in field order, so the cells are compared
    // position by position. For example, a CONTENT that was null at Append and is now "" still
    // counts as untouched, while "x" counts as a change.
    const int row = cdsOptions.RecNo() - 1;
    for (size_t i = 0; i < newValues_.size(); ++i) {
        const TCell& now = cdsOptions.RecordCell(row, static_cast<int>(i));
        if (now != newValues_[i] && !(empty(now) && empty(newValues_[i])))
            return false;
    }
    return true;
}

void TOptionsEditorState::DropNewRow() {
    if (!newSeq_)
        return;
    // newSeq_ is cleared before any move, so the AfterScroll these moves fire finds no new row and
    // does not come back here.
    const int32_t seq = *newSeq_;
    newSeq_.reset();
    // The cursor may already have left the new row, so target is the cursor's row and the row to
    // delete is found by its SEQ.
    const int target = cdsOptions.RecNo() - 1;
    int at = -1;
    const int seqField = cdsOptions.FieldByName("SEQ")->Index();
    for (int row = 0; row < cdsOptions.RecordCount() && at < 0; ++row)
        if (cdsOptions.RecordCell(row, seqField) == TCell(int64_t(seq)))
            at = row;
    if (at < 0)
        return;
    // The grid hears of it once, with the cursor on the row it was moved to.
    TControlsDisabled quiet(cdsOptions);
    cdsOptions.SetRecNo(at + 1);
    cdsOptions.Delete();
    // After row at is deleted, the rows below it move up by one. With the cursor on row 5 and the
    // new row at 2, the cursor is set to 4, which is the same record. When the cursor was on the
    // new row itself, no move is made.
    if (target != at)
        cdsOptions.SetRecNo((target > at ? target - 1 : target) + 1);
}

// Runs after Load reads or creates the store and after Refresh replaces the data, so the labels,
// the order by SEQ and TYPE's default "String" apply to whatever was loaded.
void TOptionsEditorState::PrepareFields() {
    cdsOptions.SetIndexFieldNames("SEQ");
    cdsOptions.FieldByName("TYPE")->SetDisplayLabel("Type");
    cdsOptions.FieldByName("TYPE")->SetDefaultExpression("'String'");
    cdsOptions.FieldByName("DESCRIPTION")->SetDisplayLabel("Description");
    cdsOptions.FieldByName("CONTENT")->SetDisplayLabel("Content");
}

void TOptionsEditorState::Load() {
    // Paints after the first successful load come through here and do nothing.
    if (Loaded())
        return;
    if (!FileExists(fileName_)) {
        // First use: an empty store, on disk at once.
        CreateOptionsDataSet(cdsOptions);
        PrepareFields();
        // Written at once, so the file exists when Refresh later reads it back through ReadStore.
        SaveClientDataSetXML(cdsOptions, fileName_);
        return;
    }
    // A bad file makes ReadStore raise EOptionsFileError before cdsOptions is loaded, so Loaded
    // stays false and Save, Post and the rest do nothing.
    ReadStore(fileName_, cdsOptions);
    PrepareFields();
}

void TOptionsEditorState::Save() {
    if (!Loaded())
        return;
    TDataSetState state = cdsOptions.State();
    // Posting fires AfterPost, which saves and clears newSeq_, unless the post was the untouched
    // new row. Only in that case does newSeq_ remain set, and the method goes on to drop the row
    // and write the store.
    if (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) {
        cdsOptions.Post(); // the post writes the whole store, unless it left the new row untouched
        if (!newSeq_)
            return;
    }
    // Closing leaves the new row as well.
    DropNewRow();
    SaveClientDataSetXML(cdsOptions, fileName_);
}

void TOptionsEditorState::Edit() {
    if (Loaded() && !cdsOptions.IsEmpty())
        cdsOptions.Edit();
}

void TOptionsEditorState::Post() {
    if (!Loaded())
        return;
    // Posting keeps the new row, changed or not.
    const bool newRow = newSeq_.has_value();
    // Clearing newSeq_ first makes the AfterPost of the post below write the row even when nothing
    // in it changed. In browse mode there is nothing to post, so a new row is written directly;
    // without one, nothing is written.
    newSeq_.reset();
    if (cdsOptions.State() == TDataSetState::dsBrowse) {
        if (newRow)
            SaveClientDataSetXML(cdsOptions, fileName_);
        return;
    }
    cdsOptions.Post();
}

void TOptionsEditorState::Cancel() {
    if (!Loaded())
        return;
    cdsOptions.Cancel();
    // Checked after the cancel, once the dataset is back in browse mode. The new row's file was
    // never written for it, so deleting it here leaves the store as it was.
    if (IsNewRowCurrent()) {
        newSeq_.reset();
        cdsOptions.Delete();
    }
}

void TOptionsEditorState::Refresh() {
    if (!Loaded()) {
        Load();
        return;
    }
    // A pending edit is posted here, and its AfterPost may write the store before the steps below.
    cdsOptions.CheckBrowseMode();
    // Reading the file back leaves the new row. A deletion is written only by a save: write it
    // before reading the file back.
    DropNewRow();
    // Deletions made by DeleteRow exist only in the change log. Without this write, reading the
    // file back would bring those rows back.
    if (cdsOptions.ChangeCount() > 0)
        SaveClientDataSetXML(cdsOptions, fileName_);
    // The file is read into a separate dataset, so a read failure raises with cdsOptions's rows
    // unchanged. Its XML is copied over only when the read succeeds.
    TClientDataSet fresh;
    ReadStore(fileName_, fresh);
    cdsOptions.SetXMLData(fresh.XMLData());
    PrepareFields();
    cdsOptions.First();
}

int TOptionsEditorState::AppendRow() {
    // Counting the free numbers moves the cursor: an untouched new row goes first, as the next
    // one leaves it anyway.
    DropNewRow();
    // Append fires BeforeInsert and OnNewRecord, which find and set the SEQ. appending_ makes
    // AfterPost skip writing for this first post, and it is reset on failure too, so later posts
    // still write.
    cdsOptions.Append();
    appending_ = true;
    try {
        cdsOptions.Post();
    } catch (...) {
        appending_ = false;
        throw;
    }
    appending_ = false;
    TField* seq = cdsOptions.FieldByName("SEQ");
    // A null SEQ (no number from 1 to 99999 was free) leaves newSeq_ empty, and the row is then
    // treated as an ordinary posted row.
    newSeq_ = seq->IsNull() ? std::nullopt : std::optional<int32_t>(seq->AsInteger());
    const int row = cdsOptions.RecNo() - 1;
    // The row's cells just after the post become the baseline that IsNewRowUntouched compares
    // against.
    newValues_.clear();
    for (int i = 0; i < cdsOptions.FieldCount(); ++i)
        newValues_.push_back(cdsOptions.RecordCell(row, i));
    return row;
}

void TOptionsEditorState::DeleteRow(int row) {
    // GoToRow raises for a row outside the range. The deletion stays in the change log until
    // something writes the store.
    GoToRow(row);
    cdsOptions.Delete();
}

const TCell& TOptionsEditorState::RowCell(int row, const char* fieldName) const {
    static const TCell none;
    // A closed store or an out-of-range row gets the static empty cell.
    if (!Loaded() || row < 0 || row >= cdsOptions.RecordCount())
        return none;
    TField* field = cdsOptions.FieldByName(fieldName);
    // For the row being edited, the value is read from the edit buffer, so a TYPE changed but not
    // yet posted already picks that row's editor.
    if (cdsOptions.State() == TDataSetState::dsEdit && cdsOptions.RecNo() - 1 == row)
        return cdsOptions.CurrentCell(field->Index());
    return cdsOptions.RecordCell(row, field->Index());
}

std::string TOptionsEditorState::RowType(int row) const {
    const TCell& cell = RowCell(row, "TYPE");
    // A null cell gives empty text; any other cell is read with std::get, which throws
    // bad_variant_access if it does not hold a string.
    return CellIsNull(cell) ? std::string() : std::get<std::string>(cell);
}

std::string TOptionsEditorState::RowContent(int row) const {
    const TCell& cell = RowCell(row, "CONTENT");
    return CellIsNull(cell) ? std::string() : std::get<std::string>(cell);
}

TContentEditor TOptionsEditorState::EditorOfRow(int row) const {
    return ContentEditorFor(RowType(row));
}

void TOptionsEditorState::GoToRow(int row) {
    // Rows here are 0-based and the dataset's are 1-based, so the message uses the 1-based number:
    // row 7 is reported as "no row 8".
    if (!Loaded() || row < 0 || row >= cdsOptions.RecordCount())
        throw EOptionsFileError(Format("The options store has no row %d", row + 1));
    // The row being edited stays in edit mode; any other pending row is posted by the move.
    if (cdsOptions.RecNo() - 1 != row)
        cdsOptions.SetRecNo(row + 1);
}

void TOptionsEditorState::LoadFileIntoContent(int row, const std::string& fileName) {
    GoToRow(row);
    // Edit mode is entered before the file is read, so a read failure leaves the row in edit mode
    // with its old content. Nothing is posted here.
    cdsOptions.Edit();
    std::string bytes = ReadFileBytes(fileName);
    cdsOptions.FieldByName("CONTENT")->SetAsString(bytes);
}

void TOptionsEditorState::LoadPictureIntoContent(int row, const std::string& fileName) {
    TContentEditor editor = EditorOfRow(row);
    std::string bytes = ReadFileBytes(fileName);
    try {
        // The bytes are decoded with the row's own class before anything is stored, and the
        // decoded image is thrown away. On failure, the kind the file really holds is added when
        // it differs: a GIF file in a JPG row ends with " The file holds a GIF picture.".
        DecodeContentPicture(editor, bytes);
    } catch (const EInvalidGraphic& e) {
        std::string message = Format("Cannot load \"%s\": %s", fileName, e.what());
        std::string found = RecognisedPictureKind(bytes);
        if (!found.empty() && found != PictureKindName(editor))
            message += Format(" The file holds a %s picture.", found);
        throw EInvalidGraphic(message);
    }
    SetRowContent(row, bytes);
}

void TOptionsEditorState::SetRowContent(int row, std::string_view content) {
    GoToRow(row);
    cdsOptions.Edit();
    cdsOptions.FieldByName("CONTENT")->SetAsString(content);
    // The post fires AfterPost, which decides whether the store is written.
    cdsOptions.Post();
}

void TOptionsEditorState::ClearRowContent(int row) {
    GoToRow(row);
    cdsOptions.Edit();
    cdsOptions.FieldByName("CONTENT")->Clear();
    cdsOptions.Post();
}

void TOptionsEditorState::cdsOptionsBeforeInsert() {
    // Counting moves the cursor: the grid hears nothing of it and the cursor comes back.
    const int recNo = cdsOptions.RecNo();
    // recNo is 0 when there is no current record, and then there is nothing to return to.
    TControlsDisabled disabled(cdsOptions);
    // nextSeq_ is nulled before counting, so when every number is taken and NextFreeNumber leaves
    // it unchanged, OnNewRecord clears SEQ instead of reusing an older number.
    nextSeq_ = Variant::Null();
    NextFreeNumber(cdsOptions, "Seq", nextSeq_);
    if (recNo > 0)
        cdsOptions.SetRecNo(recNo);
}

void TOptionsEditorState::cdsOptionsNewRecord() {
    TField* seq = cdsOptions.FieldByName("SEQ");
    if (nextSeq_.IsClear())
        seq->Clear();
    else
        seq->SetAsVariant(nextSeq_);
}

void TOptionsEditorState::cdsOptionsAfterPost() {
    // A post that changed nothing in the new row (the cursor leaving it) writes nothing.
    if (appending_ || IsNewRowUntouched())
        return;
    // Once a post writes the store, the row is no longer treated as new, so a later untouched
    // check cannot drop a row the file already holds.
    newSeq_.reset();
    SaveClientDataSetXML(cdsOptions, fileName_);
}
