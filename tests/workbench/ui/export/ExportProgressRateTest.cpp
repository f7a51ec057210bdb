// An export of thousands of records, run from its window with real clicks: its progress boxes and
// the Fast Export window's caption reach the window system at most ten times a second, and what
// they show is the record at hand.

#include "tests/workbench/ui/WindowTestSupport.h"
#include "workbench/export/Workbench.Popups.h"
#include "workbench/export/fmProgressBarStatusUnit.h"
#include "workbench/export/fmProgressBarUnit.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/windows/fmExportBaseUnit.h"
#include "workbench/windows/fmFastExportState.h"
#include "workbench/windows/fmMaintainUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// The changes of a widget's title and of a bar's value, and the titles it was given.
class TChangeCounter : public QObject {
public:
    explicit TChangeCounter(QWidget* titled, QProgressBar* bar = nullptr) {
        if (titled)
            titled->installEventFilter(this);
        if (bar)
            QObject::connect(bar, &QProgressBar::valueChanged, this, [this] { ++values; });
        titled_ = titled;
    }
    ~TChangeCounter() override {
        if (titled_)
            titled_->removeEventFilter(this);
    }
    int titles = 0;
    int values = 0;
    std::set<std::string> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::WindowTitleChange) {
            ++titles;
            shown.insert(static_cast<QWidget*>(watched)->windowTitle().toStdString());
        }
        return false;
    }

private:
    QWidget* titled_ = nullptr;
};

// At most ten a second by the clock, the first at once, the last when it falls due, and one at once
// each time a box is shown.
int Bound(qint64 ms, int showings) {
    return static_cast<int>(ms / 100) + 2 + showings;
}

bool AnyStartsWith(const std::set<std::string>& texts, const std::string& start) {
    for (const std::string& t : texts)
        if (t.rfind(start, 0) == 0)
            return true;
    return false;
}

class ExportProgressRate : public TKeyboardWindowsFixture {
protected:
    // Some thousand customer invoices among the documents of every family.
    ExportProgressRate() { company_.documents = 37 * kInvoicesWanted; }
    void PrepareCompany() override { Exec("UPDATE AR_IV SET UDF_Exported='F'"); }

    static constexpr int kInvoicesWanted = 3000;
};

// The documents window with export status: the record box while the records are written and while
// they are marked, and the zip box while the archive is finished.
TEST_F(ExportProgressRate, ADocumentsExportOfThousandsOfRecords) {
    const int64_t invoices = Count("SELECT COUNT(*) FROM AR_IV");
    ASSERT_GE(invoices, 2000);
    auto* fm = Open<TfmARAPSLPH>(&TfmMain::actARDocExecute);
    ASSERT_NE(fm, nullptr);
    fm->frDateSelector->SetDateSelected(false);
    fm->edDocType->setCurrentIndex(fm->edDocType->findText("Customer Invoice"));
    ASSERT_GE(fm->edDocType->currentIndex(), 0);
    ASSERT_TRUE(fm->cxCBStatus->isChecked());

    TfmProgressBar& records = SharedProgressBar();
    TfrmProgress& zip = SharedZipProgress();
    TChangeCounter recordBox(&records, records.gOverall);
    TChangeCounter zipBox(nullptr, zip.gOverall);
    const std::string archive = dir_ + "/invoices.zip";
    script_->AnswerFileDialog(archive);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(fm->btnExportFile, Qt::LeftButton);
    const qint64 ms = clock.elapsed();

    EXPECT_EQ(script_->Texts(), std::vector<std::string>{SExportSucceeded});
    EXPECT_EQ(ArchiveNames(archive).size(), static_cast<size_t>(invoices) + 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AR_IV WHERE UDF_Exported='T'"), invoices);
    // Shown twice: for the writing and for the marking.
    const int bound = Bound(ms, 2);
    std::printf("%lld records in %lld ms: %d title changes, %d bar moves of the record box, %d of the zip "
                "box (at most %d each)\n",
                static_cast<long long>(invoices), static_cast<long long>(ms), recordBox.titles,
                recordBox.values, zipBox.values, bound);
    EXPECT_LE(recordBox.titles, bound);
    EXPECT_LE(recordBox.values, bound);
    EXPECT_LE(zipBox.values, bound);
    EXPECT_TRUE(AnyStartsWith(recordBox.shown, "Export Customer Invoice No : ")) << recordBox.titles;
    // Shortened to 40 characters in its middle.
    EXPECT_TRUE(AnyStartsWith(recordBox.shown, "Update Status Cust...")) << recordBox.titles;
}

// The titles given to the wait box, whichever box it is while the export runs (it is made afresh
// when it was freed).
class TWaitBoxTitles : public QObject {
public:
    TWaitBoxTitles() { qApp->installEventFilter(this); }
    ~TWaitBoxTitles() override { qApp->removeEventFilter(this); }
    int titles = 0;
    std::set<std::string> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched->objectName() != "WaitMessage")
            return false;
        if (e->type() == QEvent::WindowTitleChange) {
            ++titles;
            shown.insert(static_cast<QWidget*>(watched)->windowTitle().toStdString());
        } else if (e->type() == QEvent::Paint && WaitMessageText() != painted_) {
            painted_ = WaitMessageText();
            ++texts;
            shown.insert(painted_);
        }
        return false;
    }

private:
    std::string painted_;

public:
    int texts = 0; // texts painted, each counted once until another comes
};

// The master files window's stock documents with export status: the wait box that names each
// document as it is marked stands for the whole pass and follows at the same pace.
TEST_F(ExportProgressRate, AStockDocumentsStatusPassOfThousandsOfRecords) {
    WriteStore();
    Exec("UPDATE ST_RC SET UDF_Exported='F'");
    const int64_t documents = Count("SELECT COUNT(*) FROM ST_RC");
    ASSERT_GE(documents, 1000);
    auto* fm = Open<TfmMaintain>(&TfmMain::actSTDocExecute);
    ASSERT_NE(fm, nullptr);
    ASSERT_TRUE(fm->cxCBStatus->isChecked());
    fm->frDateSelector->SetDateSelected(false);
    fm->ExportFilesListBox->item(0)->setCheckState(Qt::Checked);
    ASSERT_EQ(fm->TickedEntries().size(), 1u);

    TWaitBoxTitles wait;
    const std::string archive = dir_ + "/stock.zip";
    script_->AnswerFileDialog(archive);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(fm->btnGetFile, Qt::LeftButton);
    const qint64 ms = clock.elapsed();

    EXPECT_EQ(script_->Texts(), std::vector<std::string>{SExportSucceeded});
    EXPECT_EQ(ArchiveNames(archive).size(), static_cast<size_t>(documents) + 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ST_RC WHERE UDF_Exported='T'"), documents);
    // The report's wait box, then the pass's.
    const int bound = Bound(ms, 2);
    std::printf(
        "%lld documents in %lld ms: %d title changes and %d texts of the wait box (at most %d each)\n",
        static_cast<long long>(documents), static_cast<long long>(ms), wait.titles, wait.texts, bound);
    EXPECT_LE(wait.titles, bound);
    EXPECT_LE(wait.texts, bound);
    EXPECT_TRUE(wait.shown.count("ST_RC")) << wait.titles;
    EXPECT_TRUE(AnyStartsWith(wait.shown, "Update Status No : ")) << wait.texts;
    EXPECT_EQ(WaitMessageBox(), nullptr);
}

class FastExportCaptionRate : public TKeyboardWindowsFixture {};

// Every job of the Fast Export window over a range without documents: the jobs follow each other
// faster than a title should change, and the window's caption still ends as it was.
TEST_F(FastExportCaptionRate, TheJobsCaptionsReachTheWindowAtMostTenASecond) {
    auto* fm = Open<TfmFastExport>(&TfmMain::actFastExportExecute);
    ASSERT_NE(fm, nullptr);
    fm->MarkAll1Click();
    const size_t jobs = fm->TickedJobs().size();
    ASSERT_GE(jobs, 50u);
    fm->frDSDate->SetDateSelected(true);
    TfrDateSelector::SetEditDate(*fm->frDSDate->edDateFrom(), EncodeDate(2001, 1, 1));
    TfrDateSelector::SetEditDate(*fm->frDSDate->edDateTo(), EncodeDate(2001, 1, 1));
    fm->btnChangeClick();

    TChangeCounter caption(fm);
    script_->AnswerFileDialog(dir_ + "/fast.zip");
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(fm->btnExportFile, Qt::LeftButton);
    const qint64 ms = clock.elapsed();

    EXPECT_EQ(script_->Texts(), std::vector<std::string>{SExportSucceeded});
    const int bound = Bound(ms, 0);
    std::printf("%zu jobs in %lld ms: %d caption changes (at most %d)\n", jobs, static_cast<long long>(ms),
                caption.titles, bound);
    EXPECT_LE(caption.titles, bound);
    EXPECT_TRUE(AnyStartsWith(caption.shown, "Fast Export... - ")) << caption.titles;
    EXPECT_EQ(fm->Caption(), "Fast Export...");
}

} // namespace
