// The options editor window offscreen, over store files in a temporary folder.

#include "workbench/options/fmOptionsUnit.h"

#include "framework/App.Events.h"
#include "framework/FWCommon.h"
#include "framework/SystemEx.h"
#include "framework/VirtualKey.DevEx.h"
#include "framework/VirtualKey.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrids.h"
#include "tests/host/HostTestSupport.h"
#include "tests/platform/graphics/PictureFixtures.h"
#include "tests/support/KeyboardNavigation.h"
#include "tests/support/RealFileDialogs.h"
#include "tests/support/ScriptedModalService.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/options/Workbench.Options.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/windows/fmMainUnit.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

// Copies a picture fixture's bytes into a string so it can be stored as a row's content and
// compared.
std::string Bytes(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// One row of the store, with the four columns SEQ, TYPE, DESCRIPTION and CONTENT.
struct TRow {
    int seq;
    std::string type;
    std::string description;
    std::string content;
};

// Builds a dataset with the options layout, appends the rows in the given order and saves it as
// XML, replacing any file already there.
void WriteStore(const std::string& file, const std::vector<TRow>& rows) {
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
    SaveClientDataSetXML(ds, file);
}

// The file's rows as a fresh reader sees them, in SEQ order.
std::vector<TRow> FileRows(const std::string& file) {
    TClientDataSet ds;
    ds.LoadFromFile(file);
    // The SEQ index makes the walk follow SEQ order rather than the order of storage.
    ds.SetIndexFieldNames("SEQ");
    std::vector<TRow> rows;
    for (ds.First(); !ds.Eof(); ds.Next())
        rows.push_back({ds.FieldByName("SEQ")->AsInteger(), ds.FieldByName("TYPE")->AsString(),
                        ds.FieldByName("DESCRIPTION")->AsString(), ds.FieldByName("CONTENT")->AsString()});
    return rows;
}

// Returns the first row with that description; when none has it, a non-fatal failure is recorded
// and a value-initialised row is returned.
TRow FileRow(const std::string& file, const std::string& description) {
    for (const TRow& r : FileRows(file))
        if (r.description == description)
            return r;
    ADD_FAILURE() << description << " not in the file";
    return {};
}

// Runs check on the shown editor once it has loaded its store (or failed to), then lets it close.
void WhenShown(const std::function<void(TfmOptions&)>& check, bool* ran) {
    // The checks run from a timer firing every 10 ms, because ShowOptionsEditor runs the editor
    // modally and does not return until it closes.
    auto* poll = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* fm = dynamic_cast<TfmOptions*>(w); fm && fm->isVisible() && fm->State().Loaded()) {
                poll->stop();
                *ran = true;
                check(*fm);
                // Commit closes the editor, which ends the modal run and lets ShowOptionsEditor
                // return.
                fm->BtnCommit->click();
            }
        // After five seconds the poll stops and any visible editor is closed without the check, so
        // ran stays false and the caller's assertion fails.
        if (clock->elapsed() > 5000) {
            poll->stop();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* fm = dynamic_cast<TfmOptions*>(w); fm && fm->isVisible())
                    fm->BtnCommit->click();
        }
        if (!poll->isActive()) {
            // The timer is the sender of this slot, so it is deleted later, while the clock can be
            // deleted at once.
            poll->deleteLater();
            delete clock;
        }
    });
    poll->start(10);
}

class OptionsWindow : public ::testing::Test {
protected:
    // The store path sits inside a Common folder of a fresh temporary directory; the file itself
    // is not created.
    void SetUp() override {
        InitializeFWCommon();
        dir_ = CreateTempFolder("");
        std::filesystem::create_directories(dir_ + "/Common");
        file_ = dir_ + "/Common/QuorvelExportOptions";
    }
    void TearDown() override {
        RegisterOptionsEditor({});
        DeleteDirectory(dir_);
        FinalizeFWCommon();
    }
    // The window shown (not modal) and painted once, as the user first sees it.
    std::unique_ptr<TfmOptions> Open() {
        // The file name is only set here; the store is read once the window is shown.
        auto fm = MakeComponent<TfmOptions>();
        fm->SetFileName(file_);
        fm->show();
        QApplication::processEvents();
        // The grab paints the window once, and events are processed again for what the paint
        // queued.
        fm->grab();
        QApplication::processEvents();
        return fm;
    }
    // Makes the cell current and starts editing it; the result is the cell's editor widget, or
    // null when no editor opened.
    static QWidget* OpenEditor(TfmOptions& fm, int row, int column) {
        QTableView* table = fm.cxTVOptions->Table();
        QModelIndex index = table->model()->index(row, column);
        table->setCurrentIndex(index);
        table->edit(index);
        return table->indexWidget(index);
    }
    // Emits the signals the delegate sends when an edit ends. Committing puts the editor's value
    // into the model before the editor closes, and processing events lets the view destroy the
    // editor.
    static void CloseEditor(TfmOptions& fm, QWidget* editor, int column, bool commit) {
        QAbstractItemDelegate* delegate = fm.cxTVOptions->Table()->itemDelegateForColumn(column);
        if (commit)
            emit delegate->commitData(editor);
        emit delegate->closeEditor(editor);
        QApplication::processEvents();
    }
    std::string WriteFile(const std::string& name, const std::string& bytes) {
        std::string path = dir_ + "/" + name;
        WriteFileBytes(path, bytes);
        return path;
    }

    // Scripts the modal dialogs and records the messages shown; tests check that it stays empty
    // unless an error is expected.
    TScopedModalScript script_;
    std::string dir_;
    std::string file_;
};

// An instance that is set up but never shown creates no file, leaves an unreadable file untouched
// and shows no message.
TEST_F(OptionsWindow, AnInstanceNeverShownReadsAndWritesNothing) {
    {
        auto fm = MakeComponent<TfmOptions>();
        fm->SetFileName(file_);
    }
    EXPECT_FALSE(std::filesystem::exists(file_));
    WriteFileBytes(file_, "not a store");
    {
        auto fm = MakeComponent<TfmOptions>();
        fm->SetFileName(file_);
        EXPECT_FALSE(fm->State().Loaded());
    }
    EXPECT_EQ(ReadFileBytes(file_), "not a store");
    EXPECT_TRUE(script_->Shown().empty());
}

// On a missing store the check sees an empty grid with the caption "Options", and the file already
// exists by then. After the modal run the file holds four fields and no records, and no editor
// window remains.
TEST_F(OptionsWindow, FirstUseShowsAnEmptyGridAndLeavesAnEmptyStore) {
    bool ran = false;
    int rows = -1;
    bool existed = false;
    std::string caption;
    WhenShown(
        [&](TfmOptions& fm) {
            rows = fm.cxTVOptions->Model().rowCount();
            existed = std::filesystem::exists(file_);
            caption = fm.Caption();
        },
        &ran);
    ShowOptionsEditor(file_);
    ASSERT_TRUE(ran);
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(existed);
    EXPECT_EQ(caption, "Options");
    TClientDataSet written;
    written.LoadFromFile(file_);
    EXPECT_EQ(written.FieldCount(), 4);
    EXPECT_EQ(written.RecordCount(), 0);
    EXPECT_TRUE(script_->Shown().empty());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(dynamic_cast<TfmOptions*>(w)) << "the editor outlived its modal run";
}

// Each type gets its own named editor. String and Memo both use a plain-text editor, but only Memo
// turns wrapping off, and the picture types offer a load button. A type outside the list keeps the
// column's default editor, whose object name is empty.
TEST_F(OptionsWindow, EachRowEditsItsContentWithItsTypesEditor) {
    WriteStore(file_, {{1, "String", "DefaultPath", "/old/out.zip"},
                       {2, "Integer", "Copies", "2"},
                       {3, "Date", "Since", "05/01/2026"},
                       {4, "Icon", "AppIcon", Bytes(kIco)},
                       {5, "JPG", "Logo", Bytes(kJpeg)},
                       {6, "Memo", "Notes", "a\r\nb"},
                       {7, "GIF", "Banner", Bytes(kGif)},
                       {8, "Other", "Free", "x"}});
    auto fm = Open();
    ASSERT_TRUE(fm->State().Loaded());
    ASSERT_EQ(fm->cxTVOptions->Model().rowCount(), 8);
    const char* headers[] = {"SEQ", "TYPE", "DESCRIPTION", "CONTENT"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(fm->cxTVOptions->Model().headerData(c, Qt::Horizontal).toString().toStdString(),
                  headers[c]);

    struct TCase {
        int row;
        std::string editor;
        std::function<bool(QWidget*)> kind;
    } cases[] = {
        {0, "cxEditRepositoryString", [](QWidget* w) { return qobject_cast<QPlainTextEdit*>(w) != nullptr; }},
        {1, "cxEditRepositoryInteger", [](QWidget* w) { return qobject_cast<QSpinBox*>(w) != nullptr; }},
        {2, "cxEditRepositoryDate", [](QWidget* w) { return qobject_cast<TDateEdit*>(w) != nullptr; }},
        {3, "cxEditRepositoryIcon",
         [](QWidget* w) { return w->findChild<QToolButton*>("btnLoad") != nullptr; }},
        {4, "cxEditRepositoryJPG",
         [](QWidget* w) { return w->findChild<QToolButton*>("btnLoad") != nullptr; }},
        {5, "cxEditRepositoryMemo",
         [](QWidget* w) {
             auto* memo = qobject_cast<QPlainTextEdit*>(w);
             return memo && memo->lineWrapMode() == QPlainTextEdit::NoWrap;
         }},
        {6, "cxEditRepositoryGIF",
         [](QWidget* w) { return w->findChild<QToolButton*>("btnLoad") != nullptr; }},
        // A type outside the list keeps the column's own editor.
        {7, "", [](QWidget* w) { return w->objectName().isEmpty(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editor);
        QWidget* editor = OpenEditor(*fm, c.row, TfmOptions::ColCONTENT);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->objectName().toStdString(), c.editor);
        EXPECT_TRUE(c.kind(editor));
        // Closed without commit, so these probes write nothing.
        CloseEditor(*fm, editor, TfmOptions::ColCONTENT, false);
    }
    // The editors show the content they edit.
    auto* spin = qobject_cast<QSpinBox*>(OpenEditor(*fm, 1, TfmOptions::ColCONTENT));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 2);
    spin->setValue(7);
    CloseEditor(*fm, spin, TfmOptions::ColCONTENT, true);
    // A committed value reaches the file at once; ReadOptionText reads it from there.
    EXPECT_EQ(ReadOptionText(file_, "Copies"), "7");

    auto* date = qobject_cast<TDateEdit*>(OpenEditor(*fm, 2, TfmOptions::ColCONTENT));
    ASSERT_NE(date, nullptr);
    // The stored "05/01/2026" reads as 5 January 2026, and 4 March 2027 is written back as
    // "04/03/2027", day first.
    EXPECT_EQ(TfrDateSelector::EditDate(*date), EncodeDate(2026, 1, 5));
    TfrDateSelector::SetEditDate(*date, EncodeDate(2027, 3, 4));
    CloseEditor(*fm, date, TfmOptions::ColCONTENT, true);
    EXPECT_EQ(ReadOptionText(file_, "Since"), "04/03/2027");

    auto* memo = qobject_cast<QPlainTextEdit*>(OpenEditor(*fm, 0, TfmOptions::ColCONTENT));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText().toStdString(), "/old/out.zip");
    memo->setPlainText("/home/u/new.zip");
    CloseEditor(*fm, memo, TfmOptions::ColCONTENT, true);
    EXPECT_EQ(ReadOptionText(file_, "DefaultPath"), "/home/u/new.zip");

    // Opening and leaving an editor without a change writes nothing new.
    auto before = std::filesystem::last_write_time(file_);
    QWidget* untouched = OpenEditor(*fm, 1, TfmOptions::ColCONTENT);
    CloseEditor(*fm, untouched, TfmOptions::ColCONTENT, true);
    EXPECT_EQ(std::filesystem::last_write_time(file_), before);
    EXPECT_TRUE(script_->Shown().empty());
}

// Loading a GIF into a JPG row shows one error that names the file and leaves the stored JPEG as
// it was. The dialog is filtered to jpg and jpeg. A BMP loaded into a Bitmap row is written at
// once with the dataset back in browse state, and Clear writes an empty content.
TEST_F(OptionsWindow, ABadPictureIsRefusedWithAClearErrorAndTheRowKeepsItsPicture) {
    WriteStore(file_, {{1, "JPG", "Logo", Bytes(kJpeg)}, {2, "Bitmap", "Banner", ""}});
    auto fm = Open();
    const std::string gif = WriteFile("logo.gif", Bytes(kGif));
    const std::string bmp = WriteFile("banner.bmp", Bytes(kBmp24));

    QWidget* editor = OpenEditor(*fm, 0, TfmOptions::ColCONTENT);
    ASSERT_NE(editor, nullptr);
    script_->AnswerFileDialog(gif);
    editor->findChild<QToolButton*>("btnLoad")->click();
    ASSERT_EQ(script_->Shown().size(), 1u);
    EXPECT_EQ(script_->Shown()[0].Type, TMsgDlgType::mtError);
    EXPECT_NE(script_->Shown()[0].Text.find("Not a valid JPEG picture"), std::string::npos)
        << script_->Shown()[0].Text;
    EXPECT_NE(script_->Shown()[0].Text.find(gif), std::string::npos);
    EXPECT_EQ(FileRow(file_, "Logo").content, Bytes(kJpeg));
    EXPECT_EQ(script_->FileDialogs().back().Filter,
              "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg");
    CloseEditor(*fm, editor, TfmOptions::ColCONTENT, false);

    // A picture of the row's class is taken and written at once.
    editor = OpenEditor(*fm, 1, TfmOptions::ColCONTENT);
    script_->AnswerFileDialog(bmp);
    editor->findChild<QToolButton*>("btnLoad")->click();
    EXPECT_EQ(FileRow(file_, "Banner").content, Bytes(kBmp24));
    EXPECT_EQ(fm->cdsOptions().State(), TDataSetState::dsBrowse);
    editor->findChild<QToolButton*>("btnClear")->click();
    EXPECT_EQ(FileRow(file_, "Banner").content, "");
    CloseEditor(*fm, editor, TfmOptions::ColCONTENT, false);
    EXPECT_EQ(script_->Shown().size(), 1u);
    EXPECT_EQ(script_->Unexpected(), 0);
}

TEST_F(OptionsWindow, PictureRowsShowTheirPictureStretchedOverTheCell) {
    // kJpeg is a plain rgb(200, 40, 40) square; the third row's bytes are no JPEG.
    WriteStore(file_, {{1, "JPG", "Logo", Bytes(kJpeg)},
                       {2, "String", "Text", "plain"},
                       {3, "JPG", "Broken", Bytes(kJpeg).substr(0, 90)}});
    auto fm = Open();
    // A fixed size gives the cells known geometry before the viewport is grabbed.
    fm->resize(494, 368);
    QTableView* table = fm->cxTVOptions->Table();
    QImage shot = table->viewport()->grab().toImage();
    // Samples the single grab at fractions of a cell's width and height, so later repaints cannot
    // change what is compared.
    auto colourAt = [&](int row, double fx, double fy) {
        QRect cell = table->visualRect(table->model()->index(row, TfmOptions::ColCONTENT));
        return shot.pixelColor(cell.left() + int(cell.width() * fx), cell.top() + int(cell.height() * fy));
    };
    // Points at 10, 50 and 90 percent across the cell all show the picture's colour within 8, so
    // the picture fills the cell's width.
    for (double fx : {0.1, 0.5, 0.9}) {
        QColor c = colourAt(0, fx, 0.5);
        EXPECT_NEAR(c.red(), 200, 8) << fx;
        EXPECT_NEAR(c.green(), 40, 8) << fx;
        EXPECT_NEAR(c.blue(), 40, 8) << fx;
    }
    // The broken row does not show the picture's colour at 90 percent across.
    QColor broken = colourAt(2, 0.9, 0.5);
    EXPECT_FALSE(std::abs(broken.red() - 200) < 8 && std::abs(broken.green() - 40) < 8);
    // Drawing a broken picture changes nothing in the row.
    EXPECT_EQ(FileRow(file_, "Broken").content, Bytes(kJpeg).substr(0, 90));
    EXPECT_TRUE(script_->Shown().empty());
}

// The type editor is a fixed list of nine entries, and changing Icon to Blob is written at once
// and switches the content editor. A file loaded through the blob button leaves the row in edit
// state with the old icon still in the file, until F3 posts the new bytes.
TEST_F(OptionsWindow, AnIconRowChangedToBlobLoadsAnyFileAndF3PostsIt) {
    WriteStore(file_, {{1, "Icon", "AppIcon", Bytes(kIco)}});
    auto fm = Open();
    QWidget* editor = OpenEditor(*fm, 0, TfmOptions::ColCONTENT);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName().toStdString(), "cxEditRepositoryIcon");
    CloseEditor(*fm, editor, TfmOptions::ColCONTENT, false);

    auto* combo = qobject_cast<QComboBox*>(OpenEditor(*fm, 0, TfmOptions::ColTYPE));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 9);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->currentText().toStdString(), "Icon");
    combo->setCurrentText("Blob");
    CloseEditor(*fm, combo, TfmOptions::ColTYPE, true);
    EXPECT_EQ(FileRow(file_, "AppIcon").type, "Blob");

    editor = OpenEditor(*fm, 0, TfmOptions::ColCONTENT);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName().toStdString(), "cxEditRepositoryBlob");
    // The explicit length of 14 is needed because the text holds a zero byte, where a plain C
    // string would end.
    const std::string bytes("\x00\x01\xfe\xff any bytes", 14);
    script_->AnswerFileDialog(WriteFile("any.bin", bytes));
    editor->findChild<QToolButton*>("btnBlob")->click();
    const TFileDialogOptions& dialog = script_->FileDialogs().back();
    EXPECT_EQ(dialog.Filter, "All File|*.*");
    EXPECT_EQ(dialog.DefaultExt, "*.*");
    EXPECT_EQ(dialog.Title, "Save As...");
    EXPECT_EQ(dialog.InitialDir, ".");
    // Loaded into the row in edit mode; the file gets it when the row is posted.
    EXPECT_EQ(fm->cdsOptions().State(), TDataSetState::dsEdit);
    EXPECT_EQ(FileRow(file_, "AppIcon").content, Bytes(kIco));
    CloseEditor(*fm, editor, TfmOptions::ColCONTENT, false);
    fm->cxTVOptions->Table()->setFocus();
    QTest::keyClick(fm->cxTVOptions->Table(), Qt::Key_F3);
    EXPECT_EQ(fm->cdsOptions().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(FileRow(file_, "AppIcon").content, bytes);
    EXPECT_TRUE(script_->Shown().empty());
}

// Real file dialogs run with key navigation on: the file name is typed into the dialog's name
// field and Return is sent, and the chosen file's bytes must land in the row. One Blob row and one
// JPG row take this path.
TEST_F(OptionsWindow, EnterInTheOpenDialogsFileNameLoadsTheFileWithKeyNavigationOn) {
    TKeyboardNavigationOn navigation;
    TRealFileDialogsInPlace dialogs;
    WriteStore(file_, {{1, "Blob", "Data", "old"}, {2, "JPG", "Logo", Bytes(kJpeg)}});
    struct TCase {
        int row;
        const char* button; // the editor's button that opens the dialog
        const char* file;
        std::string bytes;
    } cases[] = {
        {0, "btnBlob", "any.bin", std::string("\x00\x01\xfe\xff any bytes", 14)},
        {1, "btnLoad", "gray.jpg", Bytes(kJpegGray)},
    };
    auto fm = Open();
    fm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fm.get()));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(c.file, c.bytes);
        QWidget* editor = OpenEditor(*fm, c.row, TfmOptions::ColCONTENT);
        ASSERT_NE(editor, nullptr);
        bool accepted = false;
        // Runs when the file dialog comes up modally, while the button click below is still in
        // progress.
        TWhenModal<QFileDialog> dialog([&](QFileDialog& d) {
            d.setDirectory(QString::fromStdString(dir_));
            auto* name = d.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            QApplication::setActiveWindow(&d);
            QTest::mouseClick(name, Qt::LeftButton);
            name->clear();
            QTest::keyClicks(name, c.file);
            // Sent as the system does; when the completion list shows, it takes the first Enter.
            for (int i = 0; i < 2 && d.isVisible(); ++i)
                QTest::keyClick(d.windowHandle(), Qt::Key_Return);
            // The dialog counts as accepted once it hides; otherwise it is rejected so that the
            // click can return.
            accepted = !d.isVisible();
            if (!accepted)
                d.reject();
        });
        QTest::mouseClick(editor->findChild<QToolButton*>(c.button), Qt::LeftButton);
        EXPECT_TRUE(dialog.Seen());
        EXPECT_TRUE(accepted);
        EXPECT_EQ(fm->State().RowContent(c.row), c.bytes);
        CloseEditor(*fm, editor, TfmOptions::ColCONTENT, false);
    }
    EXPECT_TRUE(dialogs.Script().Shown().empty());
}

// Append takes the free SEQ 3 and shows it between 2 and 4, and setting its description through
// the model posts it. Delete asks each time; a Yes removes the row from the grid but not from the
// file until the close writes SEQs 1, 3 and 4. ReadOptionText then returns an empty text for the
// deleted WithStatus.
TEST_F(OptionsWindow, NavigatorAppendsAndDeletesAndTheCloseWritesWhatIsLeft) {
    WriteStore(file_, {{1, "String", "DefaultPath", "/a.zip"},
                       {2, "String", "WithStatus", "False"},
                       {4, "Integer", "Copies", "2"}});
    auto fm = Open();
    fm->btnNavAppend->click();
    // The new row takes the free number 3 and shows between 2 and 4; its first post writes it.
    EXPECT_EQ(fm->cxTVOptions->FocusedRow(), 2);
    EXPECT_EQ(fm->cdsOptions().FieldByName("SEQ")->AsInteger(), 3);
    EXPECT_EQ(fm->cdsOptions().FieldByName("TYPE")->AsString(), "String");
    EXPECT_EQ(FileRows(file_).size(), 3u);

    QAbstractItemModel* model = fm->cxTVOptions->Table()->model();
    // Setting data through the model posts the new row, so the file grows to four rows with SEQ 3
    // third.
    EXPECT_TRUE(model->setData(model->index(2, TfmOptions::ColDESCRIPTION), "Added"));
    ASSERT_EQ(FileRows(file_).size(), 4u);
    EXPECT_EQ(FileRows(file_)[2].seq, 3);
    EXPECT_EQ(FileRows(file_)[2].description, "Added");

    // Deleting asks first, and waits for the close to reach the file.
    fm->cxTVOptions->SetFocusedRow(1);
    script_->AnswerConfirm(false);
    fm->btnNavDelete->click();
    EXPECT_EQ(fm->cxTVOptions->Model().rowCount(), 4);
    script_->AnswerConfirm(true);
    fm->btnNavDelete->click();
    EXPECT_EQ(fm->cxTVOptions->Model().rowCount(), 3);
    // The deletion has not reached the file yet, which still holds four rows.
    EXPECT_EQ(FileRows(file_).size(), 4u);
    EXPECT_EQ(script_->Texts(), (std::vector<std::string>{"Delete record?", "Delete record?"}));
    fm->Close();
    fm.reset();

    std::vector<int> seqs;
    for (const TRow& r : FileRows(file_))
        seqs.push_back(r.seq);
    EXPECT_EQ(seqs, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(ReadOptionText(file_, "WithStatus"), "");

    // Opened again, the window shows what was saved.
    auto again = Open();
    ASSERT_EQ(again->cxTVOptions->Model().rowCount(), 3);
    EXPECT_EQ(again->State().RowContent(0), "/a.zip");
    EXPECT_EQ(
        again->cxTVOptions->Model().data(again->cxTVOptions->Model().index(1, 2)).toString().toStdString(),
        "Added");
    EXPECT_EQ(again->State().RowContent(2), "2");
}

TEST_F(OptionsWindow, AppendThenCancelLeavesTheStoreAsItWasAndPostKeepsTheRow) {
    struct TCase {
        const char* name;
        // Pointers to the window's navigator buttons, clicked in order after Append.
        std::vector<QToolButton * TfmOptions::*> clicks; // after Append
        std::vector<int> shown, written;                 // SEQs in the grid and in the file
    } cases[] = {
        {"cancel", {&TfmOptions::btnNavCancel}, {1, 2, 4}, {1, 2, 4}},
        {"post", {&TfmOptions::btnNavPost}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"post then cancel",
         {&TfmOptions::btnNavPost, &TfmOptions::btnNavCancel},
         {1, 2, 3, 4},
         {1, 2, 3, 4}},
        // Leaving the new row untouched drops it; Cancel then has nothing to drop.
        {"leave then cancel", {&TfmOptions::btnNavFirst, &TfmOptions::btnNavCancel}, {1, 2, 4}, {1, 2, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStore(file_, {{1, "String", "DefaultPath", "/a.zip"},
                           {2, "String", "WithStatus", "False"},
                           {4, "Integer", "Copies", "2"}});
        const std::string before = ReadFileBytes(file_);
        auto fm = Open();
        // Append alone changes nothing in the file.
        QTest::mouseClick(fm->btnNavAppend, Qt::LeftButton);
        ASSERT_EQ(fm->cxTVOptions->Model().rowCount(), 4);
        EXPECT_EQ(ReadFileBytes(file_), before);
        for (QToolButton* TfmOptions::*button : c.clicks)
            QTest::mouseClick(fm.get()->*button, Qt::LeftButton);

        std::vector<int> shown, written;
        TGridDataModel& model = fm->cxTVOptions->Model();
        for (int row = 0; row < model.rowCount(); ++row)
            shown.push_back(model.data(model.index(row, TfmOptions::ColSEQ)).toInt());
        for (const TRow& r : FileRows(file_))
            written.push_back(r.seq);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(written, c.written);
        // When the new row was not kept, the file must be byte for byte as it was.
        if (c.written.size() == 3) {
            EXPECT_EQ(ReadFileBytes(file_), before);
        }
        EXPECT_EQ(script_->Shown().size(), 0u);
    }
}

// Keyboard navigation on, as the program runs, and the window active, as the user has it.
class OptionsWindowInput : public OptionsWindow {
protected:
    // A message handler collects Qt's warnings for the tests to check, and the list starts empty.
    void SetUp() override {
        OptionsWindow::SetUp();
        InitializeKeyboardNavigation();
        SetVirtualKeysEnabled(true);
        previousHandler_ = qInstallMessageHandler(&OptionsWindowInput::Note);
        warnings_.clear();
    }
    void TearDown() override {
        // The earlier handler is restored before key navigation ends and the base teardown runs.
        qInstallMessageHandler(previousHandler_);
        FinalizeKeyboardNavigation();
        OptionsWindow::TearDown();
    }
    std::unique_ptr<TfmOptions> OpenActive() {
        auto fm = Open();
        fm->activateWindow();
        // A non-fatal check, so a window that fails to activate still lets the test go on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(fm.get()));
        return fm;
    }
    // Double-clicks a shown cell and types into the editor that opened there.
    static void TypeIntoCell(TfmOptions& fm, int row, int column, const char* text) {
        QTableView* table = fm.cxTVOptions->Table();
        QRect cell = table->visualRect(table->model()->index(row, column));
        // Qt's test double-click is the second press alone; a user's begins with a click.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QApplication::processEvents();
        QWidget* editor = QApplication::focusWidget();
        // Both checks are fatal, so typing never goes to a widget outside the cell.
        ASSERT_TRUE(fm.cxTVOptions->IsEditing());
        ASSERT_TRUE(editor && table->viewport()->isAncestorOf(editor))
            << "the keys would not reach the editor";
        QTest::keyClicks(editor, text);
        auto* memo = qobject_cast<QPlainTextEdit*>(editor);
        // The editor is either a plain-text editor or a line edit, and the typed text must have
        // arrived in it.
        ASSERT_TRUE((memo ? memo->toPlainText() : qobject_cast<QLineEdit*>(editor)->text()).contains(text));
    }
    static std::vector<std::string> ShownDescriptions(TfmOptions& fm) {
        std::vector<std::string> rows;
        QAbstractItemModel* model = fm.cxTVOptions->Table()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            rows.push_back(model->index(row, TfmOptions::ColDESCRIPTION).data().toString().toStdString());
        return rows;
    }
    std::vector<std::string> WrittenDescriptions() const {
        std::vector<std::string> rows;
        for (const TRow& r : FileRows(file_))
            rows.push_back(r.description);
        return rows;
    }
    // Qt's warnings, but the offscreen platform's notes on what it lacks.
    static void Note(QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Debug and info messages and lines with that prefix are dropped; any other message counts
        // as a warning, and the tests expect none.
        if (type != QtDebugMsg && type != QtInfoMsg && !text.startsWith("This plugin does not support"))
            warnings_.push_back(text.toStdString());
    }
    // Static because a Qt message handler is a plain function without an object.
    static inline std::vector<std::string> warnings_;
    QtMessageHandler previousHandler_ = nullptr;
};

// Each case types "My Note" into a description cell, then acts while the editor is still open; the
// editor must end before the action runs. Cancel drops the text and a new row with it, while Post
// on WithStatus's row writes the changed description. Append posts the typed row and adds an empty
// one that is shown but not written, ending on SEQ 4, and F5 posts and goes to the first row.
TEST_F(OptionsWindowInput, NavigatorButtonsAndKeysEndTheCellEditorFirst) {
    using TStrings = std::vector<std::string>;
    const TStrings stored = {"DefaultPath", "WithStatus"}, added = {"DefaultPath", "WithStatus", "My Note"};
    // Builds an action that clicks the given navigator button of the window it is handed.
    auto click = [](QToolButton* TfmOptions::*button) {
        return [button](TfmOptions& fm) { QTest::mouseClick(fm.*button, Qt::LeftButton); };
    };
    auto key = [](Qt::Key k) {
        // The key goes to the focused widget, which is the open cell editor.
        return [k](TfmOptions&) { QTest::keyClick(QApplication::focusWidget(), k); };
    };
    struct TCase {
        const char* name;
        bool append; // typed into the row Append made, else into WithStatus's
        std::function<void(TfmOptions&)> act;
        TStrings shown, written;
        int seq; // the current row's afterwards
    } cases[] = {
        {"Cancel on the new row", true, click(&TfmOptions::btnNavCancel), stored, stored, 2},
        {"Cancel on a stored row", false, click(&TfmOptions::btnNavCancel), stored, stored, 2},
        {"Post on a stored row",
         false,
         click(&TfmOptions::btnNavPost),
         {"DefaultPath", "My Note"},
         {"DefaultPath", "My Note"},
         2},
        {"Post", true, click(&TfmOptions::btnNavPost), added, added, 3},
        {"First", true, click(&TfmOptions::btnNavFirst), added, added, 1},
        {"Prior", true, click(&TfmOptions::btnNavPrior), added, added, 2},
        {"Append",
         true,
         click(&TfmOptions::btnNavAppend),
         {"DefaultPath", "WithStatus", "My Note", ""},
         added,
         4},
        {"Delete answered No", true,
         [this](TfmOptions& fm) {
             script_->AnswerConfirm(false);
             QTest::mouseClick(fm.btnNavDelete, Qt::LeftButton);
         },
         added, added, 3},
        {"F3", true, key(Qt::Key_F3), added, added, 3},
        {"F5", true, key(Qt::Key_F5), added, added, 1},
        {"closing the window", true, [](TfmOptions& fm) { fm.close(); }, added, added, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStore(file_, {{1, "String", "DefaultPath", "/a.zip"}, {2, "String", "WithStatus", "True"}});
        const std::string before = ReadFileBytes(file_);
        warnings_.clear();
        auto fm = OpenActive();
        if (c.append) {
            QTest::mouseClick(fm->btnNavAppend, Qt::LeftButton);
            ASSERT_EQ(fm->cxTVOptions->ShownRowCount(), 3);
        }
        // Row 2 is the row Append made, and row 1 is WithStatus.
        ASSERT_NO_FATAL_FAILURE(TypeIntoCell(*fm, c.append ? 2 : 1, TfmOptions::ColDESCRIPTION, "My Note"));
        c.act(*fm);
        QApplication::processEvents();

        EXPECT_FALSE(fm->cxTVOptions->IsEditing());
        EXPECT_EQ(fm->cdsOptions().State(), TDataSetState::dsBrowse);
        EXPECT_EQ(ShownDescriptions(*fm), c.shown);
        EXPECT_EQ(fm->cdsOptions().RecordCount(), static_cast<int>(c.shown.size()));
        EXPECT_EQ(WrittenDescriptions(), c.written);
        EXPECT_EQ(fm->cdsOptions().FieldByName("SEQ")->AsInteger(), c.seq);
        // A dropped text stays dropped when the window closes.
        fm->close();
        fm.reset();
        // When nothing new was written, the file must be unchanged down to its bytes.
        if (c.written == stored) {
            EXPECT_EQ(ReadFileBytes(file_), before);
        }
        // The stored rows keep their contents: the export status is still remembered.
        std::vector<TRow> rows = FileRows(file_);
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[0].content, "/a.zip");
        EXPECT_EQ(rows[1].content, "True");
        EXPECT_EQ(warnings_, TStrings{});
        EXPECT_EQ(script_->Unexpected(), 0);
    }
}

// A new row left by a click on another row is posted when something was typed into it and dropped
// when nothing was; closing the window leaves it too.
TEST_F(OptionsWindowInput, ANewRowLeftUntouchedIsDroppedAndOneTypedIntoIsWritten) {
    using TStrings = std::vector<std::string>;
    const TStrings stored = {"DefaultPath", "WithStatus", "Copies"};
    const TStrings added = {"DefaultPath", "WithStatus", "My Note", "Copies"};
    // Row 2 is the new row (SEQ 3 between 2 and 4); the click goes to the row below it.
    auto clickCopies = [](TfmOptions& fm) {
        QTableView* table = fm.cxTVOptions->Table();
        const QRect cell = table->visualRect(table->model()->index(3, TfmOptions::ColDESCRIPTION));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    };
    // Opens the new row's description editor with a click and a double click and leaves it empty.
    auto openEmptyEditor = [](TfmOptions& fm) {
        QTableView* table = fm.cxTVOptions->Table();
        const QRect cell = table->visualRect(table->model()->index(2, TfmOptions::ColDESCRIPTION));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QApplication::processEvents();
        ASSERT_TRUE(fm.cxTVOptions->IsEditing());
    };
    // Each case does something to the new row, then leaves it by a click on Copies or by closing
    // the window. Only typed text keeps the row; an untouched row, an emptied editor or F2 without
    // a change drops it.
    struct TCase {
        const char* name;
        std::function<void(TfmOptions&)> before; // on the new row, before it is left
        bool close;                              // the window closed instead of a click
        TStrings shown, written;
    } cases[] = {
        {"untouched", [](TfmOptions&) {}, false, stored, stored},
        {"typed into", [](TfmOptions& fm) { TypeIntoCell(fm, 2, TfmOptions::ColDESCRIPTION, "My Note"); },
         false, added, added},
        {"its editor opened and left empty", openEmptyEditor, false, stored, stored},
        {"F2 without a change", [](TfmOptions&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2); },
         false, stored, stored},
        {"untouched, the window closed", [](TfmOptions&) {}, true, stored, stored},
        {"typed into, the window closed",
         [](TfmOptions& fm) { TypeIntoCell(fm, 2, TfmOptions::ColDESCRIPTION, "My Note"); }, true, added,
         added},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStore(file_, {{1, "String", "DefaultPath", "/a.zip"},
                           {2, "String", "WithStatus", "True"},
                           {4, "Integer", "Copies", "2"}});
        const std::string before = ReadFileBytes(file_);
        warnings_.clear();
        auto fm = OpenActive();
        QTest::mouseClick(fm->btnNavAppend, Qt::LeftButton);
        ASSERT_EQ(fm->cxTVOptions->ShownRowCount(), 4);
        ASSERT_EQ(fm->cdsOptions().FieldByName("SEQ")->AsInteger(), 3);
        ASSERT_NO_FATAL_FAILURE(c.before(*fm));
        if (c.close) {
            fm->close();
        } else {
            clickCopies(*fm);
            QApplication::processEvents();
            EXPECT_EQ(ShownDescriptions(*fm), c.shown);
            EXPECT_EQ(WrittenDescriptions(), c.written);
            // The cursor, and the grid's selection, are on the row the click went to.
            EXPECT_EQ(fm->cdsOptions().FieldByName("SEQ")->AsInteger(), 4);
            // Copies is the last shown row: index 2 when the new row was dropped and 3 when it was
            // kept.
            const int clicked = static_cast<int>(c.shown.size()) - 1;
            EXPECT_EQ(fm->cxTVOptions->Table()->currentIndex().row(), clicked);
            EXPECT_EQ(fm->cxTVOptions->SelectedRows(), std::vector<int>{clicked});
            fm->close();
        }
        fm.reset();
        EXPECT_EQ(WrittenDescriptions(), c.written);
        if (c.written == stored) {
            EXPECT_EQ(ReadFileBytes(file_), before);
        } else {
            // The kept row is written with SEQ 3 and type String.
            EXPECT_EQ(FileRow(file_, "My Note").seq, 3);
            EXPECT_EQ(FileRow(file_, "My Note").type, "String");
        }
        EXPECT_EQ(warnings_, TStrings{});
        EXPECT_EQ(script_->Unexpected(), 0);
        EXPECT_TRUE(script_->Shown().empty());
    }
}

// The content column has an editor of its own per row; Cancel drops its text all the same.
TEST_F(OptionsWindowInput, TheContentMemoIsDroppedByCancelAndWrittenByPost) {
    using TStrings = std::vector<std::string>;
    // The content column's editor is typed into, and then Cancel or Post is clicked. Cancel drops
    // the text from both the new row and a stored row, while Post on the new row adds the typed
    // content as a third entry.
    struct TCase {
        const char* name;
        bool append; // typed into the row Append made, else into WithStatus's
        QToolButton* TfmOptions::*button;
        TStrings written; // the file's contents
    } cases[] = {
        {"Cancel on the new row", true, &TfmOptions::btnNavCancel, {"/a.zip", "True"}},
        {"Cancel on a stored row", false, &TfmOptions::btnNavCancel, {"/a.zip", "True"}},
        {"Post on the new row", true, &TfmOptions::btnNavPost, {"/a.zip", "True", "/b/out.zip"}},
    };
    // The file's contents in SEQ order.
    auto contents = [this] {
        TStrings out;
        for (const TRow& r : FileRows(file_))
            out.push_back(r.content);
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStore(file_, {{1, "String", "DefaultPath", "/a.zip"}, {2, "String", "WithStatus", "True"}});
        warnings_.clear();
        auto fm = OpenActive();
        if (c.append)
            QTest::mouseClick(fm->btnNavAppend, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(TypeIntoCell(*fm, c.append ? 2 : 1, TfmOptions::ColCONTENT, "/b/out.zip"));
        QTest::mouseClick(fm.get()->*c.button, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(fm->cxTVOptions->IsEditing());
        EXPECT_EQ(contents(), c.written);
        fm->close();
        fm.reset();
        // The close writes nothing beyond what the button left.
        EXPECT_EQ(contents(), c.written);
        EXPECT_EQ(warnings_, TStrings{});
    }
}

// The grid allows row sizing and column customising and shows no filter box. Hints give a cut text
// in full, or every line of a memo, and nothing for pictures and blobs. A descending sort from the
// SEQ header menu reorders the rows, while each shown row still opens its own row's editor and the
// navigator walks them as shown.
TEST_F(OptionsWindow, TheGridHintsCutTextsSizesRowsAndSortsFromItsHeaderMenu) {
    const std::string path = "/a/folder/deep/enough/that/the/content/column/cannot/show/it/whole/out.zip";
    WriteStore(file_, {{1, "String", "Short", "a"},
                       {2, "Memo", "Notes", "line one\r\nline two"},
                       {3, "JPG", "Logo", Bytes(kJpeg)},
                       {4, "String", "DefaultPath", path},
                       {5, "Blob", "Data", std::string(400, 'x')}});
    auto fm = Open();
    fm->resize(494, 368);
    QApplication::processEvents();
    TGridTableView& grid = *fm->cxTVOptions;
    EXPECT_TRUE(grid.RowSizing());
    EXPECT_TRUE(grid.ColumnsCustomizable());
    EXPECT_FALSE(grid.FilterBox()->isVisible());

    // The designed widths share the grid's width.
    QHeaderView* header = grid.Table()->horizontalHeader();
    int total = 0;
    for (int c = 0; c < 4; ++c)
        total += header->sectionSize(c);
    // The four sections fill the viewport exactly.
    EXPECT_EQ(total, grid.Table()->viewport()->width());
    // The content column stays about 273/30, roughly 9.1, times as wide as SEQ.
    EXPECT_NEAR(header->sectionSize(TfmOptions::ColCONTENT) * 30.0 / header->sectionSize(TfmOptions::ColSEQ),
                273, 12);

    // Hints: the whole text of what the cell cuts, every line of a memo, nothing for pictures and blobs.
    struct {
        int row;
        std::string hint;
    } hints[] = {{0, ""}, {1, "line one\r\nline two"}, {2, ""}, {3, path}, {4, ""}};
    for (const auto& h : hints)
        EXPECT_EQ(grid.CellHint(grid.ShownRowOf(h.row), TfmOptions::ColCONTENT), h.hint) << h.row;
    EXPECT_EQ(grid.FilterModel().headerData(0, Qt::Vertical).toString().toStdString(),
              TGridDataModel::IndicatorBrowse);

    // Sorted from the header menu, each shown row still edits its own content.
    std::unique_ptr<QMenu> menu = grid.HeaderMenu(TfmOptions::ColSEQ);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->findChild<QMenu*>("QuickCustomization"), nullptr);
    auto* descending = menu->findChild<QAction*>("SortDescending");
    ASSERT_NE(descending, nullptr);
    ASSERT_TRUE(descending->isEnabled());
    descending->trigger();
    QTableView* table = grid.Table();
    // After the descending sort the first shown row is SEQ 5, the Blob row, whose editor opens
    // next.
    EXPECT_EQ(table->model()->index(0, TfmOptions::ColSEQ).data().toString().toStdString(), "5");
    QWidget* editor = OpenEditor(*fm, 0, TfmOptions::ColCONTENT);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName().toStdString(), "cxEditRepositoryBlob");
    CloseEditor(*fm, editor, TfmOptions::ColCONTENT, false);
    // The navigator walks the rows as shown.
    struct {
        QToolButton* button;
        int seq;
    } steps[] = {{fm->btnNavFirst, 5}, {fm->btnNavNext, 4}, {fm->btnNavNext, 3},  {fm->btnNavPrior, 4},
                 {fm->btnNavLast, 1},  {fm->btnNavNext, 1}, {fm->btnNavFirst, 5}, {fm->btnNavPrior, 5}};
    for (const auto& s : steps) {
        s.button->click();
        EXPECT_EQ(fm->cdsOptions().FieldByName("SEQ")->AsInteger(), s.seq)
            << s.button->objectName().toStdString();
    }
    // Shown row 3 is SEQ 2, the Notes memo; the explicit Post writes it and leaves DefaultPath as
    // it was.
    auto* memo = qobject_cast<QPlainTextEdit*>(OpenEditor(*fm, 3, TfmOptions::ColCONTENT));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->objectName().toStdString(), "cxEditRepositoryMemo");
    memo->setPlainText("changed");
    CloseEditor(*fm, memo, TfmOptions::ColCONTENT, true);
    fm->State().Post();
    EXPECT_EQ(FileRow(file_, "Notes").content, "changed");
    EXPECT_EQ(FileRow(file_, "DefaultPath").content, path);
    EXPECT_TRUE(script_->Shown().empty());
}

// Return moves across the row and then wraps: from DESCRIPTION on row 0 to CONTENT, then to SEQ
// and TYPE on row 1.
TEST_F(OptionsWindow, EnterOnTheGridMovesToTheNextCell) {
    WriteStore(file_, {{1, "String", "A", "a"}, {2, "String", "B", "b"}});
    auto fm = Open();
    QTableView* table = fm->cxTVOptions->Table();
    table->setFocus();
    table->setCurrentIndex(table->model()->index(0, TfmOptions::ColDESCRIPTION));
    struct TStep {
        int row, column;
    } steps[] = {{0, TfmOptions::ColCONTENT}, {1, TfmOptions::ColSEQ}, {1, TfmOptions::ColTYPE}};
    for (const auto& s : steps) {
        QTest::keyClick(table, Qt::Key_Return);
        EXPECT_EQ(table->currentIndex().row(), s.row);
        EXPECT_EQ(table->currentIndex().column(), s.column);
    }
    // The last cell of the last row stays where it is.
    table->setCurrentIndex(table->model()->index(1, TfmOptions::ColCONTENT));
    // On the last cell Enter keeps the position and opens no edit, so the dataset stays in browse
    // state.
    QTest::keyClick(table, Qt::Key_Enter);
    EXPECT_EQ(table->currentIndex().row(), 1);
    EXPECT_EQ(table->currentIndex().column(), TfmOptions::ColCONTENT);
    EXPECT_EQ(fm->cdsOptions().State(), TDataSetState::dsBrowse);
}

// A truncated packet is reported once, even across three more paints, with an error naming the
// file and an empty grid. Append, F3 and the close then leave the file's bytes as they were.
TEST_F(OptionsWindow, ADamagedStoreIsReportedOnceAndNeverOverwritten) {
    WriteFileBytes(file_, "<DATAPACKET Version=\"2.0\"><METADATA>");
    auto fm = Open();
    for (int i = 0; i < 3; ++i) {
        fm->grab();
        QApplication::processEvents();
    }
    ASSERT_EQ(script_->Shown().size(), 1u);
    EXPECT_EQ(script_->Shown()[0].Type, TMsgDlgType::mtError);
    EXPECT_NE(script_->Shown()[0].Text.find(file_), std::string::npos) << script_->Shown()[0].Text;
    EXPECT_EQ(fm->cxTVOptions->Model().rowCount(), 0);
    // Keys and navigator on the closed store do nothing, and the close writes nothing.
    fm->btnNavAppend->click();
    QTest::keyClick(fm.get(), Qt::Key_F3);
    fm->Close();
    fm.reset();
    EXPECT_EQ(ReadFileBytes(file_), "<DATAPACKET Version=\"2.0\"><METADATA>");
    EXPECT_EQ(script_->Shown().size(), 1u);
}

class OptionsCommand : public THostFixture {
protected:
    void SetUp() override {
        THostFixture::SetUp();
        InitializeFWCommon();
        // The store lies in a Common folder beside the running executable, found through
        // /proc/self/exe. Any store already there is saved for TearDown to restore.
        store_ =
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Common" / "QuorvelExportOptions";
        existed_ = std::filesystem::exists(store_);
        if (existed_)
            saved_ = ReadFileBytes(store_.string());
        std::filesystem::create_directories(store_.parent_path());
        WriteStore(store_.string(), {{1, "String", "DefaultPath", "/x.zip"}});
    }
    void TearDown() override {
        RegisterOptionsEditor({});
        if (existed_)
            WriteFileBytes(store_.string(), saved_);
        else
            std::filesystem::remove(store_);
        FinalizeFWCommon();
        THostFixture::TearDown();
    }
    std::filesystem::path store_;
    bool existed_ = false;
    std::string saved_;
};

// The Options action is disabled until the options window is registered. Executing it opens the
// store beside the executable modally, and the check reads the file name and first row while the
// window is up.
TEST_F(OptionsCommand, TheMainWindowsOptionsCommandOpensTheStoreBesideTheProgram) {
    TScopedModalScript script;
    auto main = std::make_unique<TfmMain>(nullptr, EditionV5);
    main->ActionList1->UpdateActions();
    EXPECT_FALSE(main->actOptions->Enabled());
    RegisterOptionsWindow();
    main->ActionList1->UpdateActions();
    EXPECT_TRUE(main->actOptions->Enabled());

    bool ran = false;
    std::string fileName;
    std::string content;
    WhenShown(
        [&](TfmOptions& fm) {
            fileName = fm.FileName();
            content = fm.State().RowContent(0);
        },
        &ran);
    main->actOptionsExecute();
    ASSERT_TRUE(ran);
    EXPECT_EQ(std::filesystem::path(fileName), store_);
    EXPECT_EQ(content, "/x.zip");
    EXPECT_EQ(ReadOptionText(store_.string(), "DefaultPath"), "/x.zip");
    EXPECT_TRUE(script->Shown().empty()) << script->Shown()[0].Text;
}

TEST_F(OptionsWindow, NumberAndDateCellEditorsKeepUpDownAndEnterWithKeyNavigationOn) {
    struct TNavigation {
        // Turns the virtual keys on for this test only; the destructor ends them when the test
        // returns.
        TNavigation() {
            InitializeVirtualKey();
            InitializeVirtualKeyDevEx();
            SetVirtualKeysEnabled(true);
        }
        ~TNavigation() {
            FinalizeVirtualKey();
            FinalizeAppEvents();
        }
    } navigation;
    WriteStore(file_, {{1, "Integer", "Copies", "2"}, {2, "Date", "Since", "05/01/2026"}});
    auto fm = Open();
    fm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fm.get()));
    auto press = [](QWidget* editor, Qt::Key key) {
        QTest::keyClick(editor, key);
        QApplication::processEvents();
    };
    QWidget* spin = OpenEditor(*fm, 0, TfmOptions::ColCONTENT);
    ASSERT_NE(qobject_cast<QSpinBox*>(spin), nullptr);
    spin->setFocus();
    QApplication::processEvents();
    // From 2, two Ups and one Down give 3, and the editor keeps the focus throughout; Return then
    // commits 3 to the file.
    press(spin, Qt::Key_Up);
    press(spin, Qt::Key_Up);
    press(spin, Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), spin) << "an arrow closed the editor";
    EXPECT_EQ(static_cast<QSpinBox*>(spin)->value(), 3);
    press(spin, Qt::Key_Return);
    EXPECT_EQ(ReadOptionText(file_, "Copies"), "3");

    QWidget* date = OpenEditor(*fm, 1, TfmOptions::ColCONTENT);
    ASSERT_NE(qobject_cast<TDateEdit*>(date), nullptr);
    date->setFocus();
    QApplication::processEvents();
    // Up moves the date a day on, from 5 to 6 January, and Return writes it.
    press(date, Qt::Key_Up);
    ASSERT_EQ(QApplication::focusWidget(), date) << "an arrow closed the editor";
    press(date, Qt::Key_Return);
    EXPECT_EQ(ReadOptionText(file_, "Since"), "06/01/2026");
}

} // namespace
