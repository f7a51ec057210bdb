#pragma once
// What the options editor decides without a display: the content editor of each row type, the
// text forms of whole-number and date contents, which picture a picture row holds, and the store
// itself: loading (an empty store on first use, a damaged file reported and left alone), new rows
// numbered with the next free SEQ, and the whole file written after every post and on close.

#include "platform/data/DBClient.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/DateUtils.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

QX_EXCEPTION(EOptionsFileError, Exception)

// The content editors, one per row type; Default is the column's own text editor.
enum class TContentEditor { Default, Integer, Date, String, Memo, Icon, Bitmap, JPG, GIF, Blob };

// The TYPE column's fixed list, in its order.
const std::vector<std::string>& OptionTypes();
// The first type (in the order of the list above, compared exactly) that matches picks the
// editor; any other text keeps the default editor.
TContentEditor ContentEditorFor(std::string_view type);
// The edit-repository item's name, e.g. "cxEditRepositoryJPG"; empty for Default.
const char* ContentEditorName(TContentEditor editor);
bool IsPictureEditor(TContentEditor editor);
// The open dialog's filter of a picture editor ("GIF Image (*.gif)|*.gif"); empty for others.
std::string PictureFileFilter(TContentEditor editor);
// The picture a picture row's content holds, decoded by that editor's class only (a JPEG in a
// bitmap row is not a bitmap). EInvalidGraphic names the class when the bytes are not one.
TRGBAImage DecodeContentPicture(TContentEditor editor, std::string_view bytes);
// The picture the registered graphic testers recognise in the bytes ("bitmap", "JPEG" or "GIF");
// empty when none does.
std::string RecognisedPictureKind(std::string_view bytes);

// Whole-number content is its decimal text; text that is not one reads as none.
std::optional<int32_t> IntegerFromContent(std::string_view content);
std::string IntegerContent(int32_t value);
// Date content is the date in the program's short date format; text that is not one, and the
// empty date, read as NullDate, and NullDate writes empty content.
TDateTime DateFromContent(std::string_view content);
std::string DateContent(TDateTime value);
// What the grid cell shows for content that is not a picture.
std::string ContentDisplayText(TContentEditor editor, std::string_view content);

// The options editor's dataset and its rules. The window holds one and binds its grid to
// cdsOptions.
class TOptionsEditorState {
public:
    TOptionsEditorState();
    TOptionsEditorState(const TOptionsEditorState&) = delete;
    TOptionsEditorState& operator=(const TOptionsEditorState&) = delete;

    TClientDataSet cdsOptions;

    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }

    // The first paint's load, when cdsOptions is not open. A missing file gives an empty store,
    // written at once. A file that exists but cannot be read, or holds something other than an
    // options store, raises EOptionsFileError and is left as it is; cdsOptions stays closed, so
    // nothing is written over it later.
    void Load();
    bool Loaded() const { return cdsOptions.Active(); }

    // The whole store to FileName, a pending edit posted first and an untouched new row dropped;
    // nothing while not loaded.
    void Save();
    // F2, F3 and F5. Post also writes a new row of Append, changed or not. Refresh posts a pending
    // edit, drops a new row left untouched, writes deletions, then reads the file again; a file
    // that cannot be read leaves the rows as they were.
    void Edit();
    void Post();
    void Refresh();
    // The navigator's Append: a new row with the next free SEQ and TYPE "String". The grid shows
    // only posted rows, so the row is posted at once, but the file is not written for it: the row is
    // new until something in it is changed (that post writes it) or Post keeps it. Left untouched,
    // by the cursor, the close or a refresh, it is dropped. Returns its row (0-based).
    int AppendRow();
    // The navigator's Cancel: drops a pending edit, and takes a new row that is still current away
    // again, so that Append then Cancel leaves the store as it was.
    void Cancel();
    // Deleting does not write the file; the close (or the next post) does.
    void DeleteRow(int row);

    // The editor of a row (0-based, grid order), by its TYPE; the edited record's buffer counts.
    TContentEditor EditorOfRow(int row) const;
    std::string RowType(int row) const;
    std::string RowContent(int row) const;

    // A blob row's file: the row goes into edit mode and takes the file's bytes; the row is saved
    // when it is posted. A file that cannot be read raises the file error; the row stays in edit
    // mode with its content as it was.
    void LoadFileIntoContent(int row, const std::string& fileName);
    // A picture row's file: only a picture of the row's class is taken, and posted at once. A file
    // that cannot be read or is not such a picture raises (naming the picture it does hold, when
    // the graphic testers know it); the row keeps its content.
    void LoadPictureIntoContent(int row, const std::string& fileName);
    // Text, whole-number and date editors: the content set and posted.
    void SetRowContent(int row, std::string_view content);
    // A picture editor's Clear: the content emptied and posted.
    void ClearRowContent(int row);

    // Dataset events, as the original handlers.
    void cdsOptionsBeforeInsert();
    void cdsOptionsNewRecord();
    void cdsOptionsAfterPost();

private:
    bool IsNewRowCurrent() const;
    // The new row is current and holds what Append gave it.
    bool IsNewRowUntouched() const;
    // Takes the new row away; the cursor stays on the row it was on, or the next one when that was
    // the new row.
    void DropNewRow();
    void PrepareFields();
    void GoToRow(int row);
    const TCell& RowCell(int row, const char* fieldName) const;

    std::string fileName_;
    Variant nextSeq_;
    // The SEQ of the row Append made, while it is new; its own post writes nothing.
    std::optional<int32_t> newSeq_;
    std::vector<TCell> newValues_; // the new row as Append made it
    bool appending_ = false;
};
