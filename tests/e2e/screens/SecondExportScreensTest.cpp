// A second window's Export pressed while an export runs, on a real X display: the user is told in
// front of the progress box, and the running export goes on meanwhile and completes.

#include "tests/workbench/ui/WindowTestSupport.h"
#include "workbench/export/Export.Pipeline.h"
#include "workbench/export/fmProgressBarUnit.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/windows/fmExportBaseUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The messages as the user meets them, the Qt boxes; the save dialog answered from the script.
class TRealMessages : public TScriptedModalService {
public:
    void ShowMessage(TMsgDlgType type, const std::string& text) override {
        TScriptedModalService::ShowMessage(type, text);
        qt_->ShowMessage(type, text);
    }
    void ShowNotice(TMsgDlgType type, const std::string& text) override {
        TScriptedModalService::ShowNotice(type, text);
        qt_->ShowNotice(type, text);
    }

private:
    std::shared_ptr<IModalService> qt_ = MakeQtModalService();
};

// The shown message box with this text, modal or not; null when there is none.
QMessageBox* MessageBoxWith(const std::string& text) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box && box->isVisible() && box->text().toStdString() == text)
            return box;
    return nullptr;
}

class SecondExportScreens : public TAllWindowsFixture {
protected:
    // Enough invoices that the export is still going a few records after the second click.
    SecondExportScreens() : TAllWindowsFixture(true) { company_.documents = 37 * 40; }
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "no virtual X display";
        TAllWindowsFixture::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
    }
    // A sales documents window on its invoices, every date.
    TfmARAPSLPH* OpenInvoices() {
        auto* fm = OpenBy<TfmARAPSLPH>(&TfmMain::actSLExecute);
        if (fm) {
            fm->frDateSelector->SetDateSelected(false);
            fm->edDocType->setCurrentIndex(3);
        }
        return fm;
    }
};

TEST_F(SecondExportScreens, ExportInAnotherWindowTellsTheUserWhileTheRunningExportGoesOn) {
    WriteStore(OptionsStore(true));
    auto messages = std::make_shared<TRealMessages>();
    struct TPutBack {
        std::shared_ptr<IModalService> previous;
        ~TPutBack() { SetModalService(previous); }
    } putBack{SetModalService(messages)};
    TfmARAPSLPH* running = OpenInvoices();
    TfmARAPSLPH* second = OpenInvoices();
    ASSERT_NE(running, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(running->edDocType->currentText().toStdString(), "Invoice");
    ASSERT_TRUE(second->btnExportFile->isEnabled());
    const int64_t unexported = Count("SELECT COUNT(*) FROM SL_IV WHERE UDF_Exported='F'");
    ASSERT_GE(unexported, 10);
    const std::set<std::string> expected =
        ArchiveOf("SELECT 'SL_IV.' || DocNo || '.' || CODE || '.xml' FROM SL_IV WHERE UDF_Exported='F'");

    // Each step acts between two records, as the running export lets the messages through.
    TfmProgressBar& progress = SharedProgressBar();
    enum { Waiting, Clicked, Answered } step = Waiting;
    QString captionAtClick;
    bool movedWhileShown = false, inFront = false, blocked = false;
    QObject::connect(&progress, &QWidget::windowTitleChanged, &progress, [&](const QString& caption) {
        if (step == Waiting) {
            step = Clicked;
            captionAtClick = caption;
            QTimer::singleShot(0, second->btnExportFile,
                               [&] { QTest::mouseClick(second->btnExportFile, Qt::LeftButton); });
        } else if (step == Clicked && caption != captionAtClick) {
            QMessageBox* notice = MessageBoxWith(SExportRunning);
            if (!notice)
                return;
            movedWhileShown = true;
            const QRect both = notice->frameGeometry() & progress.frameGeometry();
            inFront = !both.isEmpty() && QApplication::topLevelAt(both.center()) == notice;
            step = Answered;
            QTimer::singleShot(
                0, notice, [notice] { QTest::mouseClick(notice->button(QMessageBox::Ok), Qt::LeftButton); });
        }
    });
    // The boxes that wait for their OK: the end of the export's, and a notice that held it up.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (box->text().toStdString() == SExportRunning)
            blocked = true;
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    answer.start(20);

    const std::string archive = dir_ + "/invoices.zip";
    messages->AnswerFileDialog(archive);
    QTest::mouseClick(running->btnExportFile, Qt::LeftButton);
    answer.stop();

    EXPECT_FALSE(blocked) << "the notice waited for its OK and the export stood still";
    EXPECT_TRUE(movedWhileShown);
    EXPECT_TRUE(inFront) << "the notice is behind the progress box";
    EXPECT_EQ(MessageBoxWith(SExportRunning), nullptr);
    EXPECT_EQ(messages->Texts(), (std::vector<std::string>{SExportRunning, SExportSucceeded}));
    EXPECT_EQ(messages->FileDialogs().size(), 1u); // the second window asked for no archive
    EXPECT_EQ(ArchiveNames(archive), expected);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SL_IV WHERE UDF_Exported='F'"), 0);
    EXPECT_FALSE(running->ExportRunning());
    EXPECT_FALSE(second->ExportRunning());
    EXPECT_FALSE(TExportRun::AnyRunning());
}

} // namespace
