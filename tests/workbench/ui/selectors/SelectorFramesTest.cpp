/*
 * Drives the record selector frames, their multi-pick dialog and the date selector frame through
 * the widgets a user touches, using Qt's test events, and checks the keys, texts and dates they
 * hand back. A table-driven test builds each selector kind through one factory and checks its
 * settings and how typing and unticking feed the key list. A fixture puts an agent selector on a
 * form over a three-row in-memory dataset and opens the dialog through a static ready hook, whose
 * fetch-completed callback acts and then closes the dialog. Further tests cover the dropped-down
 * lookup list, a form's dialog-key handling, and the date edits' pop-up calendar and typing.
 */
#include "platform/rtl/SysUtils.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Forms.h"
#include "tests/support/KeyboardNavigation.h"
#include "tests/support/LayoutCheck.h"
#include "workbench/selectors/fmRecordSelectorUnit.h"
#include "workbench/selectors/frAPSupplierSelectorUnit.h"
#include "workbench/selectors/frARCustomerSelectorUnit.h"
#include "workbench/selectors/frAgentSelectorUnit.h"
#include "workbench/selectors/frAreaSelectorUnit.h"
#include "workbench/selectors/frCoCategorySelectorUnit.h"
#include "workbench/selectors/frCurrencySelectorUnit.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/selectors/frDocNoSelectorUnit.h"
#include "workbench/selectors/frGLJEDocNoSelectorUnit.h"
#include "workbench/selectors/frPaymentMethodSelectorUnit.h"
#include "workbench/selectors/frProjectSelectorUnit.h"
#include "workbench/selectors/frSTCategorySelectorUnit.h"
#include "workbench/selectors/frSTGroupSelectorUnit.h"
#include "workbench/selectors/frSTItemBOMSelectorUnit.h"
#include "workbench/selectors/frSTItemSelectorUnit.h"
#include "workbench/selectors/frSTLocationSelectorUnit.h"
#include "workbench/selectors/frSTPriceTagSelectorUnit.h"
#include "workbench/selectors/frTermsSelectorUnit.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Types over the combo's text as a user would.
void Type(TfrRecordSelector* frame, const QString& text) {
    // Selecting everything first makes the typed text replace whatever the combo showed, such as
    // "3 selected", instead of being inserted into it.
    frame->edCode()->Edit()->selectAll();
    QTest::keyClicks(frame->edCode()->Edit(), text);
}
// Overload so the table-driven test can pass its owning pointer straight through without calling
// get() at each use.
void Type(const std::unique_ptr<TfrRecordSelector>& frame, const QString& text) {
    Type(frame.get(), text);
}

// Returns a factory that builds a T and hands it back as a pointer to the common base, so one case
// table can hold every selector kind; release() moves ownership from MakeComponent's pointer into
// the new one, so it is freed only once.
template <class T> std::function<std::unique_ptr<TfrRecordSelector>()> Make() {
    return [] { return std::unique_ptr<TfrRecordSelector>(MakeComponent<T>().release()); };
}

TEST(SelectorFrames, EachKindSetsItsCaptionKeyPromptAndList) {
    // Twenty-five characters, longer than the 20-wide kinds and shorter than the 30-wide ones: a
    // 20-wide kind keeps "ABCDEFGHIJKLMNOPQRST", while a 30-wide kind keeps all 25.
    const std::string code25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    // One row per selector kind: its factory, the class name it reports, the check box caption,
    // the key field, the key width in characters, the dialog prompt and the lookup dataset's name.
    struct Case {
        std::function<std::unique_ptr<TfrRecordSelector>()> make;
        const char *className, *caption, *key;
        int width;
        const char *prompt, *lookup;
    } cases[] = {
        {Make<TfrProjectSelector>(), "TfrProjectSelector", "Doc Project", "Code", 20, "Select Project...",
         "cdsProject"},
        {Make<TfrCurrencySelector>(), "TfrCurrencySelector", "Currency", "Code", 20, "Select Currency...",
         "cdsCurrency"},
        {Make<TfrDocNoSelector>(), "TfrDocNoSelector", "DocNo", "DocNo", 20, "Select DocNo...", "cdsDocNo"},
        {Make<TfrARCustomerSelector>(), "TfrARCustomerSelector", "Customer", "Code", 20,
         "Select ARCustomer...", "cdsAR_Customer"},
        {Make<TfrAreaSelector>(), "TfrAreaSelector", "Area", "Code", 20, "Select Area...", "cdsArea"},
        {Make<TfrAgentSelector>(), "TfrAgentSelector", "Agent", "Code", 20, "Select Agent...", "cdsAgent"},
        {Make<TfrCoCategorySelector>(), "TfrCoCategorySelector", "Comp. Category", "Code", 20,
         "Select Company Category...", "cdsCompanyCategory"},
        {Make<TfrAPSupplierSelector>(), "TfrAPSupplierSelector", "Supplier", "Code", 20, "Select Supplier...",
         "cdsAP_Supplier"},
        {Make<TfrPaymentMethodSelector>(), "TfrPaymentMethodSelector", "Payment Method", "Code", 20,
         "Select Payment Method...", "cdsPMMethod"},
        {Make<TfrGLJEDocNoSelector>(), "TfrGLJEDocNoSelector", "DocNo", "DocNo", 20, "Select DocNo...",
         "cdsDocNo"},
        {Make<TfrSTGroupSelector>(), "TfrSTGroupSelector", "Stock Group", "Code", 20, "Select Stock Group...",
         "cdsSTGroup"},
        {Make<TfrSTItemSelector>(), "TfrSTItemSelector", "Stock Item", "Code", 30, "Select Stock Item...",
         "cdsSTItem"},
        {Make<TfrSTLocationSelector>(), "TfrSTLocationSelector", "Stock Location", "Code", 20,
         "Select Stock Location...", "cdsLocation"},
        {Make<TfrSTItemBOMSelector>(), "TfrSTItemBOMSelector", "Stock BOM Item", "Code", 30,
         "Select Stock BOM Item...", "cdsBOMItem"},
        {Make<TfrTermsSelector>(), "TfrTermsSelector", "Terms", "Code", 20, "Select Terms...", "cdsTerms"},
        {Make<TfrSTCategorySelector>(), "TfrSTCategorySelector", "Stock Category", "Code", 20,
         "Select Stock Category...", "cdsSTCategory"},
        {Make<TfrSTPriceTagSelector>(), "TfrSTPriceTagSelector", "Price Tag", "Code", 20,
         "Select Stock Price Tag...", "cdsSTPriceTag"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        // A fresh frame for each case, so a selection typed into one kind cannot carry over to the
        // next.
        auto frame = c.make();
        EXPECT_EQ(frame->ClassName(), c.className);
        // Each kind must also pass as the base class, since the dialog fixture and helpers reach
        // them only through TfrRecordSelector.
        EXPECT_TRUE(frame->InheritsFrom(&TfrRecordSelector::StaticClass()));
        EXPECT_EQ(frame->edSelect()->text().toStdString(), c.caption);
        EXPECT_EQ(frame->KeyFieldName(), c.key);
        EXPECT_EQ(frame->Prompt(), c.prompt);
        EXPECT_EQ(frame->LookupName(), c.lookup);
        // A newly made frame starts with nothing selected, which the typing checks below depend
        // on.
        EXPECT_FALSE(frame->IsSelected());

        // Typing in the combo ticks the box; the key is cut to the kind's width.
        Type(frame, QString::fromStdString(code25));
        EXPECT_TRUE(frame->edSelect()->isChecked());
        std::string keys;
        frame->GetSelectedKeys(keys);
        // GetSelectedKeys writes one line per key, each ended by CR LF, so a single typed code
        // yields the cut code plus "\r\n".
        EXPECT_EQ(keys, code25.substr(0, static_cast<size_t>(c.width)) + "\r\n");

        // Unticking empties the combo and the selection.
        frame->edSelect()->setChecked(false);
        EXPECT_EQ(frame->edCode()->EditValue(), "");
        // The same string is reused, so this also shows GetSelectedKeys overwrites the earlier
        // value instead of appending to it.
        frame->GetSelectedKeys(keys);
        EXPECT_EQ(keys, "");
        EXPECT_TRUE(frame->Selection().IsEmpty());
    }
}

// Puts a TfrAgentSelector on a form with a three-row Code/Description dataset as its lookup, and
// opens its dialog through the static OnDialogReady hook.
class TSelectorDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Code is 12 wide, which holds the codes used here, including the "A-%04d" codes of the
        // thousands test.
        list_.FieldDefs().Add("Code", TFieldType::ftString, 12);
        list_.FieldDefs().Add("Description", TFieldType::ftString, 40);
        list_.CreateDataSet();
        // Rows 0, 1 and 2 hold A-1, B-2 and C-3 in this order; the dialog tests tick rows by index
        // and expect these keys back.
        for (const char* code : {"A-1", "B-2", "C-3"}) {
            list_.Append();
            list_.FieldByName("Code")->SetAsString(code);
            list_.FieldByName("Description")->SetAsString(std::string("Agent ") + code);
            list_.Post();
        }
        // The form's caption becomes the first part of the dialog caption, as
        // OkHandsBackTheTickedKeysAndTicksThoseChosenBefore checks.
        window_ = MakeComponent<TForm>();
        window_->SetCaption("Sales Documents...");
        // The frame is parented to window_, which owns it, so frame_ stays a plain pointer and is
        // freed with the form.
        frame_ = NewComponent<TfrAgentSelector>(window_.get());
        frame_->SetLookupDataSet(&list_);
    }
    // OnDialogReady is static, so it is reset here; otherwise a later test's dialog would call a
    // handler whose captured fixture and locals are gone.
    void TearDown() override { TfrRecordSelector::OnDialogReady = nullptr; }

    // Opens the dialog; once its worker has reported, act runs and the dialog closes with result.
    void More(const std::function<void(TfmRecordSelector&)>& act, TModalResult result) {
        // The ready hook runs before rows arrive, so it only records the caption and the first
        // footer and hands the real work to OnFetchCompleted, which fires once the worker has
        // reported.
        TfrRecordSelector::OnDialogReady = [&](TfmRecordSelector& dialog) {
            caption_ = dialog.Caption();
            footerBefore_ = dialog.FooterText();
            // act and result are copied into the inner callback because it runs later, inside the
            // dialog's loop; the footer read here is the one shown once the fetch is done.
            dialog.OnFetchCompleted = [&dialog, act, result, this] {
                footerAfter_ = dialog.FooterText();
                act(dialog);
                // Setting the modal result closes the dialog; the tests read the frame's state
                // right after More, so they rely on btnMoreClick returning only once the dialog
                // has closed.
                dialog.SetModalResult(result);
            };
        };
        // Calls the handler directly instead of clicking, so these tests do not need the form
        // shown.
        frame_->btnMoreClick();
    }

    // Wraps GetSelectedKeys so a check can compare its CR LF separated key lines in one
    // expression.
    std::string Keys() {
        std::string keys;
        frame_->GetSelectedKeys(keys);
        return keys;
    }

    // The frame's combo shows the list in a grid view of these columns, named as the lookup form
    // names the agents' columns.
    void BindLookupView(const std::vector<std::string>& fields) {
        // Builds one grid column per field, named "gvAgent" plus the field, e.g. "gvAgentCode";
        // the filter test expects that name on the dialog's second column.
        std::vector<TGridColumn> columns;
        for (const std::string& field : fields) {
            TGridColumn column;
            column.Name = "gvAgent" + field;
            column.FieldName = field;
            columns.push_back(column);
        }
        // The view shows list_ through lookupSource_ and uses Code as its key, so a row picked
        // from the drop-down yields that row's Code as the selected key.
        lookupView_.SetDataSource(&lookupSource_);
        lookupView_.SetColumns(columns);
        lookupView_.SetKeyFieldNames("Code");
        frame_->SetLookupView(&lookupView_);
    }

    // Declared before lookupSource_, which points to it from its initializer, so the dataset is
    // built first and destroyed last.
    TClientDataSet list_;
    TDataSource lookupSource_{&list_};
    // Made after its source and before the frame's window, so it ends before the one, after the other.
    TGridTableView lookupView_;
    std::unique_ptr<TForm> window_;
    // Owned by window_; it is valid from SetUp until window_ is destroyed.
    TfrRecordSelector* frame_ = nullptr;
    // Filled by the handlers More installs and read by the checks after More returns.
    std::string caption_, footerBefore_, footerAfter_;
};

TEST_F(TSelectorDialogTest, OkHandsBackTheTickedKeysAndTicksThoseChosenBefore) {
    // Typing one code selects it before the dialog opens, so the dialog should start with that row
    // ticked.
    Type(frame_, "B-2");
    ASSERT_EQ(Keys(), "B-2\r\n");

    std::vector<std::string> tickedOnOpen;
    More(
        [&](TfmRecordSelector& dialog) {
            // Records the index of every row ticked on open; only row 1, which holds B-2, is
            // expected.
            for (int r = 0; r < dialog.cdsData().RecordCount(); ++r)
                if (dialog.Rows().IsChecked(r))
                    tickedOnOpen.push_back(std::to_string(r));
            // Ticking rows 0 and 2 as well leaves all three rows ticked when OK is pressed.
            dialog.Rows().ToggleRow(0);
            dialog.Rows().ToggleRow(2);
        },
        mrOk);
    // The dialog's caption joins the owning form's caption and the frame's prompt with " - ".
    EXPECT_EQ(caption_, "Sales Documents... - Select Agent...");
    // The footer reads "3 loaded" when the ready hook runs and just the row count once the fetch
    // has completed.
    EXPECT_EQ(footerBefore_, "3 loaded");
    EXPECT_EQ(footerAfter_, "3");
    EXPECT_EQ(tickedOnOpen, std::vector<std::string>{"1"});
    EXPECT_TRUE(frame_->edSelect()->isChecked());
    // With more than one key the combo shows a count instead of a code.
    EXPECT_EQ(frame_->edCode()->EditValue(), "3 selected");
    EXPECT_EQ(Keys(), "A-1\r\nB-2\r\nC-3\r\n");

    // Typing over "3 selected" leaves the three keys.
    Type(frame_, "Z-9");
    EXPECT_EQ(Keys(), "A-1\r\nB-2\r\nC-3\r\n");
}

TEST_F(TSelectorDialogTest, TheDialogOpensCentredOnTheScreen) {
    // The form must be shown for the dialog to be placed on a real screen whose geometry can be
    // read.
    window_->Show();
    QRect placed, screen;
    TfrRecordSelector::OnDialogReady = [&](TfmRecordSelector& dialog) {
        dialog.OnFetchCompleted = [&] {
            // Geometry is captured inside the callback, while the dialog is still open, since it
            // is closed right after.
            placed = dialog.frameGeometry();
            screen = dialog.screen()->geometry();
            dialog.SetModalResult(mrCancel);
        };
    };
    // A real mouse click on the More button, unlike btnMoreClick elsewhere, so the button's click
    // wiring is covered as well.
    QTest::mouseClick(frame_->btnMore(), Qt::LeftButton);
    ASSERT_TRUE(placed.isValid());
    // The Manhattan distance between the centres may be at most one pixel, which allows for
    // rounding when a size is odd.
    EXPECT_LE((placed.center() - screen.center()).manhattanLength(), 1)
        << "at " << placed.x() << "," << placed.y() << " on " << screen.width() << "x" << screen.height();
    EXPECT_TRUE(screen.contains(placed));
}

TEST_F(TSelectorDialogTest, KeysFromTheDialogStayWhenTheListIsDroppedAndClosedWithoutAPick) {
    // Binding a lookup view gives the combo a drop-down list over list_, keyed by Code.
    BindLookupView({"Code"});
    window_->Show();
    TLookupCombo& combo = *frame_->edCode();
    // The drop-down button is found by its object name, so renaming it breaks these lookups.
    auto* button = combo.findChild<QToolButton*>("DropDownButton");
    ASSERT_NE(button, nullptr);

    // Two ways to close the open list without picking a row: Escape in its table, or a second
    // click on the button.
    struct Case {
        const char* name;
        std::function<void()> close;
    } cases[] = {
        {"Escape", [&] { QTest::keyClick(combo.PopupView()->Table(), Qt::Key_Escape); }},
        {"the button again", [&] { QTest::mouseClick(button, Qt::LeftButton); }},
    };
    // Marking all rows and pressing OK puts three keys on the frame before the list is ever
    // opened.
    More([](TfmRecordSelector& dialog) { dialog.Rows().MarkAll(); }, mrOk);
    ASSERT_EQ(Keys(), "A-1\r\nB-2\r\nC-3\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(combo.DroppedDown());
        c.close();
        EXPECT_FALSE(combo.DroppedDown());
        // Closing without a pick must leave both the "3 selected" text and all three keys.
        EXPECT_EQ(combo.Text(), "3 selected");
        EXPECT_EQ(Keys(), "A-1\r\nB-2\r\nC-3\r\n");
    }

    // A key picked from the list replaces them.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(combo.DroppedDown());
    // Focus is put on row 0 so the Down press moves it to row 1, and Return picks B-2.
    combo.PopupView()->SetFocusedRow(0);
    QTest::keyClick(combo.PopupView()->Table(), Qt::Key_Down);
    QTest::keyClick(combo.PopupView()->Table(), Qt::Key_Return);
    EXPECT_FALSE(combo.DroppedDown());
    EXPECT_EQ(combo.Text(), "B-2");
    EXPECT_EQ(Keys(), "B-2\r\n");
}

TEST_F(TSelectorDialogTest, TheListDropsDownOnF4AndAltDownAndOneClickOrEnterPicksARow) {
    // Presumably turns keyboard navigation on for this test only, as in the program, so the key
    // presses go through the same paths.
    TKeyboardNavigationOn navigation;
    BindLookupView({"Code"});
    // Fixed geometry keeps the frame and the Export button apart so that a click on one cannot
    // land on the other.
    frame_->setGeometry(8, 8, 267, 25);
    // The Export button only counts clicks; it shows whether the first click after the list closes
    // reaches an ordinary control.
    auto* exportButton = new QPushButton("Export", window_->Client());
    exportButton->setGeometry(8, 40, 80, 23);
    int exports = 0;
    QObject::connect(exportButton, &QPushButton::clicked, [&] { ++exports; });
    window_->SetClientSize(300, 80);
    window_->Show();
    TLookupCombo& combo = *frame_->edCode();
    QTableView* table = combo.PopupView()->Table();
    auto* button = combo.findChild<QToolButton*>("DropDownButton");
    ASSERT_NE(button, nullptr);

    // Processing events after each key lets posted messages, such as the list closing, take effect
    // before the next check.
    auto press = [](QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(w, key, modifiers);
        QCoreApplication::processEvents();
    };
    // Clicks the centre of a row's first cell; the assertion makes sure the row is visible in the
    // viewport, so the click cannot fall outside the list.
    auto clickRow = [table](int row) {
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        ASSERT_TRUE(table->viewport()->rect().contains(cell.center()));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCoreApplication::processEvents();
    };
    // Each case opens the list one way and closes it one way; only the cases that pick a row
    // change the keys away from the typed A-1.
    struct Case {
        const char* name;
        std::function<void()> open;  // from the combo's edit
        std::function<void()> close; // in the open list
        const char* keys;            // the frame's key lines afterwards
    } cases[] = {
        {"F4, a click on the third row", [&] { press(combo.Edit(), Qt::Key_F4); }, [&] { clickRow(2); },
         "C-3\r\n"},
        {"Alt+Down, a click on the first row", [&] { press(combo.Edit(), Qt::Key_Down, Qt::AltModifier); },
         [&] { clickRow(0); }, "A-1\r\n"},
        {"the button, Down and Enter", [&] { QTest::mouseClick(button, Qt::LeftButton); },
         [&] {
             // Row 0 is focused before close runs, so Down moves to row 1 and Return picks B-2.
             press(table, Qt::Key_Down);
             press(table, Qt::Key_Return);
         },
         "B-2\r\n"},
        {"F4, Escape", [&] { press(combo.Edit(), Qt::Key_F4); }, [&] { press(table, Qt::Key_Escape); },
         "A-1\r\n"},
        {"F4, F4 again", [&] { press(combo.Edit(), Qt::Key_F4); }, [&] { press(table, Qt::Key_F4); },
         "A-1\r\n"},
        {"F4, Alt+Up", [&] { press(combo.Edit(), Qt::Key_F4); },
         [&] { press(table, Qt::Key_Up, Qt::AltModifier); }, "A-1\r\n"},
        {"Alt+Down, Alt+Down again", [&] { press(combo.Edit(), Qt::Key_Down, Qt::AltModifier); },
         [&] { press(table, Qt::Key_Down, Qt::AltModifier); }, "A-1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from A-1 typed in, so a case that closes without a pick is checked
        // against a known key.
        Type(frame_, "A-1");
        // Offscreen a closed pop-up leaves no window active.
        QApplication::setActiveWindow(window_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        QTest::mouseClick(combo.Edit(), Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), combo.Edit());
        c.open();
        ASSERT_TRUE(combo.DroppedDown());
        // Once the list drops down, the keyboard focus moves into its table, so the close keys are
        // sent there.
        EXPECT_EQ(QApplication::focusWidget(), table) << "the list takes the keys";
        combo.PopupView()->SetFocusedRow(0);
        c.close();
        EXPECT_FALSE(combo.DroppedDown());
        EXPECT_EQ(Keys(), c.keys);
        // The next click is the button's, not one that only closes the list.
        const int before = exports;
        // A pop-up that swallowed this click would leave the count unchanged.
        QTest::mouseClick(exportButton, Qt::LeftButton);
        EXPECT_EQ(exports, before + 1);
    }
}

TEST_F(TSelectorDialogTest, CancelKeepsTheSelectionAndOkWithNothingTickedEmptiesIt) {
    Type(frame_, "A-1");
    // Cancel discards the dialog's ticks, here every row marked, and leaves the frame as typed.
    More([](TfmRecordSelector& dialog) { dialog.Rows().MarkAll(); }, mrCancel);
    EXPECT_EQ(Keys(), "A-1\r\n");
    EXPECT_EQ(frame_->edCode()->EditValue(), "A-1");

    // OK with every tick cleared empties the selection and also unticks the frame's check box.
    More([](TfmRecordSelector& dialog) { dialog.Rows().ClearAll(); }, mrOk);
    EXPECT_FALSE(frame_->edSelect()->isChecked());
    EXPECT_EQ(Keys(), "");
    EXPECT_EQ(frame_->edCode()->EditValue(), "");
}

TEST_F(TSelectorDialogTest, EscapeIsTheDialogsCancelWhereverTheFocusIs) {
    // Presumably turns keyboard navigation on for this test only, as the program has it.
    TKeyboardNavigationOn navigation;
    // Escape is tried with the focus on the grid's table and on the Auto mark check box; neither
    // may swallow it.
    struct TCase {
        const char* name;
        std::function<QWidget*(TfmRecordSelector&)> focus;
    } cases[] = {
        {"grid", [](TfmRecordSelector& d) -> QWidget* { return d.gvRecord()->Table(); }},
        {"Auto mark", [](TfmRecordSelector& d) -> QWidget* { return d.edAutoMark(); }},
    };
    Type(frame_, "A-1");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool closed = false;
        // All rows are marked first so that, if Escape acted as OK, the three keys would show up
        // and the check on A-1 would fail.
        TfrRecordSelector::OnDialogReady = [&](TfmRecordSelector& dialog) {
            dialog.OnFetchCompleted = [&] {
                dialog.Rows().MarkAll();
                c.focus(dialog)->setFocus();
                // Sent as the system does: to the window, for its focused control.
                QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
                // Only a cancel caused by Escape counts; the test then closes the dialog itself if
                // needed so the modal loop ends and the next case can run.
                closed = dialog.ModalResult() == mrCancel;
                if (!closed)
                    dialog.SetModalResult(mrCancel);
            };
        };
        frame_->btnMoreClick();
        EXPECT_TRUE(closed);
        EXPECT_EQ(Keys(), "A-1\r\n");
    }
}

TEST_F(TSelectorDialogTest, GridFilterClearsTicksAndMarkAllTicksOnlyWhatPasses) {
    // With two lookup columns the dialog grid should show three: the Checked column it adds, then
    // Code and Description.
    BindLookupView({"Code", "Description"});

    std::vector<int> counts;
    More(
        [&](TfmRecordSelector& dialog) {
            TGridTableView& grid = *dialog.gvRecord();
            ASSERT_EQ(grid.Columns().size(), 3u);
            EXPECT_EQ(grid.Columns()[0].FieldName, "Checked");
            EXPECT_EQ(grid.Columns()[1].Name, "gvAgentCode");
            // The lookup columns come across read-only, so only the Checked column can be changed
            // in the grid.
            EXPECT_TRUE(grid.Columns()[1].ReadOnly);
            EXPECT_FALSE(dialog.GridMode());
            EXPECT_EQ(grid.FooterText(0), "3");

            // The pop-up menu's items.
            for (const char* item : {"SelectAll1", "DeselectAll1"}) {
                auto* action = grid.Table()->findChild<QAction*>(item);
                ASSERT_NE(action, nullptr) << item;
                action->trigger();
                counts.push_back(dialog.Rows().CheckedCount());
            }
            dialog.actSelectAllExecute();
            counts.push_back(dialog.Rows().CheckedCount());
            // Filtering to B-2 clears every tick, so Mark All afterwards ticks only the one row
            // that passes.
            grid.SetFilterText("B-2");
            counts.push_back(dialog.Rows().CheckedCount());
            dialog.actSelectAllExecute();
            counts.push_back(dialog.Rows().CheckedCount());
            // A plain click with Auto mark ticked toggles the row; without it nothing changes.
            dialog.gvRecordCellClick(0);
            counts.push_back(dialog.Rows().CheckedCount());
            dialog.edAutoMark()->setChecked(false);
            dialog.gvRecordCellClick(2);
            counts.push_back(dialog.Rows().CheckedCount());
        },
        mrOk);
    // The counts in order are Select All (3), Deselect All (0), Mark All (3), filter (0), Mark All
    // filtered (1), then click with Auto mark (2) and without it (2).
    EXPECT_EQ(counts, (std::vector<int>{3, 0, 3, 0, 1, 2, 2}));
    EXPECT_EQ(Keys(), "A-1\r\nB-2\r\n");
}

TEST_F(TSelectorDialogTest, AThousandsCountOfChosenKeysShowsWhole) {
    // Replaces the three rows with 4339 codes from "A-0000" to "A-4338", so marking all gives a
    // four-digit count.
    list_.EmptyDataSet();
    for (int i = 0; i < 4339; ++i) {
        list_.Append();
        list_.FieldByName("Code")->SetAsString(Format("A-%04d", i));
        list_.Post();
    }
    frame_->setGeometry(8, 8, 267, 25);
    window_->Show();
    // Mark All and OK, clicked as a user does once the rows are in.
    More(
        [](TfmRecordSelector& dialog) {
            // The Mark All and OK buttons are found by object name and clicked, as a user would,
            // once the rows are in.
            QTest::mouseClick(dialog.findChild<QToolButton*>("SpBtnCheckAllCmds"), Qt::LeftButton);
            QTest::mouseClick(dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton);
        },
        mrOk);
    // The count must appear whole in the combo, and LayoutFaults must report nothing for the form
    // at the frame's fixed size.
    ASSERT_EQ(frame_->edCode()->Text(), "4339 selected");
    EXPECT_EQ(LayoutFaults(window_.get()), std::vector<std::string>{});
}

// A resource form that records each tab direction it is asked to send instead of moving the focus,
// so the test can see what CMDialogKey asked for.
class TKeyRecordingForm : public TResourceForm {
public:
    using TResourceForm::TResourceForm;
    std::vector<bool> tabs;

protected:
    // true is recorded for a forward tab and false for a backward one.
    void SendTabKey(bool forward) override { tabs.push_back(forward); }
};

TEST(ResourceForm, UpAndDownWithoutAltMoveTheFocus) {
    struct Case {
        uint32_t vk;
        bool alt, handled;
    } cases[] = {
        {38, false, true}, {40, false, true}, {38, true, false}, {40, true, false}, {13, false, false}};
    auto form = MakeComponent<TKeyRecordingForm>();
    std::vector<bool> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vk);
        EXPECT_EQ(form->CMDialogKey(c.vk, c.alt), c.handled);
        // A handled key should send one tab, forward only for code 40, so the expected list gets
        // one entry per handled case.
        if (c.handled)
            expected.push_back(c.vk == 40);
    }
    EXPECT_EQ(form->tabs, expected);
    EXPECT_EQ(form->FormMode().DefaultWindow, "B");
}

TEST(DateSelector, GettersSettersAndTheEmptyTo) {
    const TDateTime march5 = 46086; // 5 March 2026
    auto frame = MakeComponent<TfrDateSelector>();
    // A new date frame starts unselected, with its From edit disabled and empty.
    EXPECT_FALSE(frame->IsDateSelected());
    EXPECT_FALSE(frame->edDateFrom()->isEnabled());
    EXPECT_EQ(TfrDateSelector::EditDate(*frame->edDateFrom()), NullDate);

    // Setting a From date ticks the selection and enables the edits, even when the date given is
    // 0.
    frame->SetDateFrom(0);
    EXPECT_TRUE(frame->IsDateSelected());
    EXPECT_TRUE(frame->edDateTo()->isEnabled());
    EXPECT_EQ(frame->GetDateFrom(), 0);

    // The fraction, three quarters of a day, is dropped: the getter returns the whole day and the
    // edit shows it as dd/MM/yyyy.
    frame->SetDateFrom(march5 + 0.75);
    EXPECT_EQ(frame->GetDateFrom(), march5);
    EXPECT_EQ(frame->edDateFrom()->text(), "05/03/2026");
    // To stays 0 until leaving From copies From into the empty To.
    EXPECT_EQ(frame->GetDateTo(), 0);
    frame->edDateFromExit();
    EXPECT_EQ(frame->GetDateTo(), march5);

    // A To already set stays.
    frame->SetDateTo(march5 + 10);
    frame->edDateFromExit();
    EXPECT_EQ(frame->GetDateTo(), march5 + 10);

    // Unticking the check box disables the edits and makes both getters return 0.
    frame->edSelectDate()->setChecked(false);
    EXPECT_FALSE(frame->edDateFrom()->isEnabled());
    EXPECT_EQ(frame->GetDateFrom(), 0);
    EXPECT_EQ(frame->GetDateTo(), 0);
}

TEST(DateSelector, TheDropDownsClearAndTodayAndTheDeleteKeySetTheEdits) {
    const TDateTime march5 = 46086, march20 = march5 + 15; // 2026
    auto window = MakeComponent<TForm>();
    auto* frame = NewComponent<TfrDateSelector>(window.get());
    // Today uses the working date set here, not the system clock, so the expected value does not
    // depend on when the test runs.
    frame->SetWorkingDate(march20);
    window->Show();
    // The drop-down button stands at the edit's right end.
    auto dropDown = [](TDateEdit* edit, const char* button) {
        // The point six pixels in from the right edge, halfway down, must be the drop-down button,
        // so a button that has moved fails here.
        QWidget* under = edit->childAt(edit->width() - 6, edit->height() / 2);
        ASSERT_EQ(under, edit->DropDownButton());
        QTest::mouseClick(under, Qt::LeftButton);
        auto* b = edit->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible());
        // Clicking Clear or Today in the pop-up closes it, so the button is hidden afterwards.
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_FALSE(b->isVisible());
    };
    struct Case {
        const char* name;
        bool to; // else From
        std::function<void(TDateEdit*)> act;
        TDateTime expected; // the getter's value; 0 for an empty edit
    } cases[] = {
        {"Clear on From", false, [&](TDateEdit* e) { dropDown(e, "btnClear"); }, 0},
        {"Clear on To", true, [&](TDateEdit* e) { dropDown(e, "btnClear"); }, 0},
        {"Today on From", false, [&](TDateEdit* e) { dropDown(e, "btnToday"); }, march20},
        {"Today on To", true, [&](TDateEdit* e) { dropDown(e, "btnToday"); }, march20},
        {"Delete on the whole To", true,
         [](TDateEdit* e) {
             // Ctrl+A selects the whole text so Delete or Backspace removes the whole date; an
             // edit emptied this way reads as 0.
             QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(e, Qt::Key_Delete);
         },
         0},
        {"erased From", false,
         [](TDateEdit* e) {
             QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(e, Qt::Key_Backspace);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ends are reset before each case, so each act starts from the same two dates.
        frame->SetDateFrom(march5);
        frame->SetDateTo(march5 + 10);
        TDateEdit* edit = c.to ? frame->edDateTo() : frame->edDateFrom();
        c.act(edit);
        EXPECT_EQ(c.to ? frame->GetDateTo() : frame->GetDateFrom(), c.expected);
        // EditDate gives NullDate for an empty edit, while the frame's getters give 0 for it.
        EXPECT_EQ(TfrDateSelector::EditDate(*edit), c.expected == 0 ? NullDate : c.expected);
        // The other end keeps its date.
        EXPECT_EQ(c.to ? frame->GetDateFrom() : frame->GetDateTo(), c.to ? march5 : march5 + 10);
    }
}

// The date frame on a shown form, with keyboard navigation on as the program has it, and a field
// after it for the focus to go to.
class DateEdits : public ::testing::Test {
protected:
    static constexpr TDateTime March20 = 46101; // 20 March 2026, the working date

    void SetUp() override {
        // Navigation and virtual keys are set up before the frame is made, and TearDown undoes
        // them, so they do not carry over to other tests.
        InitializeKeyboardNavigation();
        SetVirtualKeysEnabled(true);
        frame = NewComponent<TfrDateSelector>(&form);
        frame->SetWorkingDate(March20);
        // A field after the frame gives Tab somewhere to go past the To edit.
        after = new QLineEdit(form.Client());
        after->move(0, 40);
        form.SetClientSize(320, 80);
        form.Show();
        form.activateWindow();
        // The form must be active before keys are sent, since Press and Type send them to whatever
        // widget has the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        frame->SetDateSelected(true);
    }
    void TearDown() override { FinalizeKeyboardNavigation(); }

    // A key on the control that has the focus, and the posted messages let through.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Keys go to whatever has the focus at that moment, such as the calendar once it drops
        // down.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QCoreApplication::processEvents();
    }
    static void Type(const QString& text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        QCoreApplication::processEvents();
    }
    // Clicks into the edit's text, as a user does to start typing there.
    static void ClickInto(TDateEdit* edit) {
        // Eight pixels in from the left edge must be the edit itself and not a child, so the click
        // lands in the text and not on the button.
        const QPoint at(8, edit->height() / 2);
        ASSERT_EQ(edit->childAt(at), nullptr);
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    }
    // The drop-down button stands at the edit's right end.
    static void ClickDropDown(TDateEdit* edit) {
        QWidget* under = edit->childAt(edit->width() - 6, edit->height() / 2);
        ASSERT_EQ(under, edit->DropDownButton());
        QTest::mouseClick(under, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // The calendar sits in its own top-level pop-up window, and its visibility tells whether the
    // drop-down is open.
    static QWidget* Popup(TDateEdit* edit) { return edit->Calendar()->window(); }
    // Turns a QDate into the day count TDateTime uses, counted from the fixed base date written
    // here, so QDate values can be compared with EditDate.
    static TDateTime Serial(QDate date) { return static_cast<TDateTime>(QDate(1899, 12, 30).daysTo(date)); }

    TForm form;
    TfrDateSelector* frame = nullptr;
    QLineEdit* after = nullptr;
};

TEST_F(DateEdits, TheDropDownShowsTheLastWeekOfASixWeekMonthWholeAndItsDaysArePickedWithTheMouse) {
    TDateEdit* edit = frame->edDateFrom();
    // Each pick is a day near its month's end, where the calendar's bottom row sits at the
    // pop-up's lower edge.
    const QDate picks[] = {QDate(2019, 9, 30), QDate(2026, 12, 28), QDate(2026, 12, 29), QDate(2026, 12, 30),
                           QDate(2026, 12, 31)};
    for (const QDate& pick : picks) {
        SCOPED_TRACE(pick.toString(Qt::ISODate).toStdString());
        // Setting the edit to the first of the pick's month makes the calendar open on that month.
        TfrDateSelector::SetEditDate(*edit, Serial(QDate(pick.year(), pick.month(), 1)));
        ClickDropDown(edit);
        QWidget* popup = Popup(edit);
        ASSERT_TRUE(popup->isVisible());
        auto* view = edit->Calendar()->findChild<QTableView*>();
        ASSERT_NE(view, nullptr);
        // The day's cell in the month's last rows (the first rows may hold the month before).
        QModelIndex cell;
        // Rows are scanned from the bottom up and stop before row 0, because the early rows may
        // show days of the month before with the same day number.
        for (int row = view->model()->rowCount() - 1; row > 0 && !cell.isValid(); --row)
            for (int column = 0; column < view->model()->columnCount(); ++column) {
                QModelIndex i = view->model()->index(row, column);
                if (i.data().toInt() == pick.day())
                    cell = i;
            }
        ASSERT_TRUE(cell.isValid());
        // The whole cell is in the pop-up, and nothing stands over it: at each of its corners the
        // pop-up shows the month.
        const QRect rect = view->visualRect(cell).adjusted(1, 1, -1, -1);
        const QRect inPopup(view->viewport()->mapTo(popup, rect.topLeft()), rect.size());
        EXPECT_TRUE(popup->rect().contains(inPopup)) << "the cell is cut off by the pop-up's edge";
        for (const QPoint& corner :
             {inPopup.topLeft(), inPopup.topRight(), inPopup.bottomLeft(), inPopup.bottomRight()})
            EXPECT_EQ(popup->childAt(corner), view->viewport()) << "something covers the cell";
        // The buttons are shown whole too.
        for (const char* name : {"btnClear", "btnToday"}) {
            auto* button = popup->findChild<QPushButton*>(name);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(popup->rect().contains(QRect(button->mapTo(popup, QPoint()), button->size())))
                << name;
        }
        // A click where the cell shows: on whatever stands there.
        const QPoint at = inPopup.center();
        // The click goes to whatever widget is at the cell's centre, with the point mapped into
        // that widget's coordinates, so a widget covering the cell would take it.
        QWidget* under = popup->childAt(at);
        ASSERT_NE(under, nullptr);
        QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(popup, at));
        QCoreApplication::processEvents();
        // Picking a day closes the pop-up and writes the day into the edit.
        EXPECT_FALSE(popup->isVisible());
        EXPECT_EQ(TfrDateSelector::EditDate(*edit), Serial(pick));
    }
}

TEST_F(DateEdits, AltDownAndF4DropTheCalendarDownAndPlainDownMovesOn) {
    TDateEdit* edit = frame->edDateFrom();
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool dropsDown; // else the focus moves on to To
    } cases[] = {
        {"Alt+Down", Qt::Key_Down, Qt::AltModifier, true},
        {"F4", Qt::Key_F4, Qt::NoModifier, true},
        {"Down", Qt::Key_Down, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets both dates, so a key that changed the date would show up in the last
        // check.
        frame->SetDateFrom(46357); // 1 December 2026
        frame->SetDateTo(46357 + 30);
        ClickInto(edit);
        ASSERT_EQ(QApplication::focusWidget(), edit);
        Press(c.key, c.modifiers);
        QWidget* popup = Popup(edit);
        EXPECT_EQ(popup->isVisible(), c.dropsDown);
        if (c.dropsDown) {
            // The calendar's window gets the keyboard focus and opens on the edit's date.
            EXPECT_EQ(QApplication::focusWidget()->window(), popup) << "the calendar takes the keys";
            EXPECT_EQ(edit->Calendar()->selectedDate(), QDate(2026, 12, 1));
            Press(Qt::Key_Escape);
            EXPECT_FALSE(popup->isVisible());
        } else {
            // A plain Down moves the focus from From to To without dropping down.
            EXPECT_EQ(QApplication::focusWidget(), frame->edDateTo());
        }
        EXPECT_EQ(frame->GetDateFrom(), 46357) << "the key changed the date";
    }
}

TEST_F(DateEdits, ADateTypedIsKeptAndAWholeDateTypedOverTheSelectionReplacesIt) {
    struct Case {
        const char* name;
        std::function<void(TDateEdit*)> before; // leaves the focus in the edit
        const char* typed;
        QDate expected;
    } cases[] = {
        {"into an empty edit", [](TDateEdit* e) { ClickInto(e); }, "01/12/2026", QDate(2026, 12, 1)},
        {"after Clear",
         [](TDateEdit* e) {
             ClickDropDown(e);
             QTest::mouseClick(e->findChild<QPushButton*>("btnClear"), Qt::LeftButton);
             ClickInto(e);
         },
         "01/12/2026", QDate(2026, 12, 1)},
        {"after Delete",
         [](TDateEdit* e) {
             ClickInto(e);
             Press(Qt::Key_Delete);
         },
         "31/12/2026", QDate(2026, 12, 31)},
        {"a day and month of one digit", [](TDateEdit* e) { ClickInto(e); }, "5/3/2026", QDate(2026, 3, 5)},
        {"over the whole date selected",
         [](TDateEdit* e) {
             // Here the edit already holds a date, which Ctrl+A selects so the typed date replaces
             // it whole.
             TfrDateSelector::SetEditDate(*e, Serial(QDate(2026, 3, 5)));
             ClickInto(e);
             Press(Qt::Key_A, Qt::ControlModifier);
         },
         "31/10/2019", QDate(2019, 10, 31)},
        {"into a date reached with Tab",
         [this](TDateEdit* e) {
             TfrDateSelector::SetEditDate(*e, Serial(QDate(2026, 3, 5)));
             // Tabbing in from the check box tests reaching the edit by keyboard and not by a
             // click.
             frame->edSelectDate()->setFocus();
             Press(Qt::Key_Tab);
         },
         "01/12/2026", QDate(2026, 12, 1)},
    };
    TDateEdit* edit = frame->edDateFrom();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty edit before its own setup runs.
        TfrDateSelector::SetEditDate(*edit, NullDate);
        c.before(edit);
        ASSERT_EQ(QApplication::focusWidget(), edit);
        Type(c.typed);
        // Tab commits the typed text; the focus leaving the edit shows Tab was not swallowed.
        Press(Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), edit);
        EXPECT_EQ(TfrDateSelector::EditDate(*edit), Serial(c.expected)) << edit->text().toStdString();
        // The edit shows the date padded as dd/MM/yyyy, so a one-digit day and month come back
        // with two digits each.
        EXPECT_EQ(edit->text(), c.expected.toString("dd/MM/yyyy"));
    }
}

TEST_F(DateEdits, AnEmptyEditDropsDownAtTheWorkingDatesMonthAndStaysEmptyUntilADayIsPicked) {
    TDateEdit* edit = frame->edDateTo();
    struct Case {
        const char* name;
        std::function<void()> dropDown;
    } cases[] = {
        {"the drop-down button", [&] { ClickDropDown(edit); }},
        {"F4",
         [&] {
             ClickInto(edit);
             Press(Qt::Key_F4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The To edit is emptied first, so the month shown can only come from the working date set
        // in SetUp.
        TfrDateSelector::SetEditDate(*edit, NullDate);
        c.dropDown();
        QCalendarWidget* calendar = edit->Calendar();
        ASSERT_TRUE(Popup(edit)->isVisible());
        // An empty edit opens the calendar on the working date's year and month.
        EXPECT_EQ(calendar->yearShown(), 2026);
        EXPECT_EQ(calendar->monthShown(), 3);
        Press(Qt::Key_Escape);
        EXPECT_FALSE(Popup(edit)->isVisible());
        // Escape closes the calendar without a pick, and the edit stays empty.
        EXPECT_EQ(TfrDateSelector::EditDate(*edit), NullDate);
    }
}

} // namespace
