// Alt+E in the export windows: a window's own enabled "&Export" button takes the letter before the
// main menu's "Fast &Export...", which keeps it everywhere else.

#include "platform/ui/DBGrids.h"
#include "tests/workbench/ui/WindowTestSupport.h"
#include "workbench/windows/fmARAPSLPHUnit.h"
#include "workbench/windows/fmExportBaseUnit.h"
#include "workbench/windows/fmFastExportUnit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// An export window without a button of its own.
class TfmBare : public TfmExportBase {
public:
    // FormCreate runs straight from the constructor, so the window is set up before the test calls
    // Show on it, even though it has no Export button of its own.
    explicit TfmBare(TComponent* owner) : TfmExportBase(owner) { FormCreate(); }
};

class ExportWindowKeys : public TKeyboardWindowsFixture {
protected:
    // Counts the open Fast Export windows; a case compares this count before and after Alt+E, so
    // one more means the main menu's "Fast &Export..." took the letter.
    int FastExportWindows() {
        int n = 0;
        for (TForm* child : main_->MDIChildren())
            n += dynamic_cast<TfmFastExport*>(child) != nullptr;
        return n;
    }
};

TEST_F(ExportWindowKeys, AltEPressesTheWindowsEnabledExportElseTheMenuOpensFastExport) {
    // Each case opens one window and says who should take Alt+E: with pressesExport the window's
    // button runs, which opens exactly one file dialog and no Fast Export window; without it, no
    // dialog opens and exactly one new Fast Export window appears.
    struct TCase {
        const char* what;
        // Opens the window and returns the control that holds the focus when Alt+E comes.
        std::function<QWidget*()> open;
        bool pressesExport;
    } cases[] = {
        {"documents window, in its type box",
         [&]() -> QWidget* {
             auto* fm = Open<TfmARAPSLPH>(&TfmMain::actSLExecute);
             // Choosing type 3 enables the window's Export. The "not yet enabled" case leaves the
             // type as the window opens it.
             fm->edDocType->setCurrentIndex(3);
             return fm->edDocType;
         },
         true},
        {"documents window, in a text box",
         [&]() -> QWidget* {
             auto* fm = Open<TfmARAPSLPH>(&TfmMain::actSLExecute);
             fm->edDocType->setCurrentIndex(3);
             // The first visible, enabled and editable line edit in the window; when there is
             // none, the case returns null and the ASSERT after c.open() stops it.
             for (QLineEdit* edit : fm->findChildren<QLineEdit*>())
                 if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly())
                     return edit;
             return nullptr;
         },
         true},
        {"documents window, its Export not yet enabled",
         [&]() -> QWidget* {
             auto* fm = Open<TfmARAPSLPH>(&TfmMain::actSLExecute);
             // Null when Export is already enabled, so this case only runs while the button is
             // disabled.
             return fm->btnExportFile->isEnabled() ? nullptr : fm->edDocType;
         },
         false},
        {"Fast Export window",
         [&]() -> QWidget* {
             auto* fm = Open<TfmFastExport>(&TfmMain::actFastExportExecute);
             // Ticking the AGENT job alone is what enables Export here; if it stays disabled, the
             // case returns null and fails.
             TickOnlyJobs(*fm, {"AGENT"});
             return fm->btnExportFile->isEnabled() ? fm->gvGrid->Table() : nullptr;
         },
         true},
        {"a window without an Export button",
         [&]() -> QWidget* {
             main_->actSLExecute(); // stores the caption the window takes
             auto* fm = NewComponent<TfmBare>(main_.get());
             fm->Show();
             return fm;
         },
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* focus = c.open();
        ASSERT_NE(focus, nullptr);
        focus->setFocus();
        QCoreApplication::processEvents();
        TForm* window = main_->ActiveMDIChild();
        QWidget* target = QApplication::focusWidget(); // a date edit's text box is its edit's
        ASSERT_NE(window, nullptr);
        // Alt+E must go to a control inside the window that is now active, or the case would test
        // another window's keys.
        ASSERT_TRUE(target && (window == target || window->isAncestorOf(target)));
        auto* edit = qobject_cast<QLineEdit*>(focus);
        const QString text = edit ? edit->text() : QString();
        const size_t dialogs = script_->FileDialogs().size(); // each cancelled: no answer scripted
        const int fastExports = FastExportWindows();

        QTest::keyClick(target, Qt::Key_E, Qt::AltModifier);
        QCoreApplication::processEvents();

        EXPECT_EQ(script_->FileDialogs().size() - dialogs, c.pressesExport ? 1u : 0u);
        EXPECT_EQ(FastExportWindows() - fastExports, c.pressesExport ? 0 : 1);
        if (c.pressesExport) {
            EXPECT_EQ(QApplication::focusWidget(), target) << "the menu bar took the focus on Alt's release";
        }
        if (edit) {
            // Alt+E must not reach the edit as the letter E: its text has to be the same as before
            // the press.
            EXPECT_EQ(edit->text(), text) << "the letter was typed";
        }
        // Every child is closed and its deferred deletion delivered before the next case, so that
        // case starts with no windows and FastExportWindows counts only what it opens.
        for (TForm* child : main_->MDIChildren())
            child->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
