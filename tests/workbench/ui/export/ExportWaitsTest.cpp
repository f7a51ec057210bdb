// The windows answer while export folders and the leftovers of crashed runs are removed, and what
// the user gives while a box makes them wait goes nowhere, then or afterwards.

#include "tests/support/TempFolder.h"
#include "tests/workbench/ui/WindowTestSupport.h"
#include "workbench/Workbench.Start.h"
#include "workbench/export/Export.Pipeline.h"
#include "workbench/export/Workbench.Popups.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/windows/fmARAPSLPHUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Holds the removal thread before each folder until released: at the latest when it goes, or
// after a while, so that no test can hang on it.
class THeldRemovals {
public:
    THeldRemovals() {
        SetFolderRemovalHook([this](const std::string& folder) {
            std::unique_lock lock(mutex_);
            const size_t index = reached_.size();
            reached_.push_back(folder);
            changed_.notify_all();
            changed_.wait_for(lock, 60s, [&] { return released_ || passes_ > index; });
        });
    }
    ~THeldRemovals() {
        Release();
        WaitForFolderRemovals();
        SetFolderRemovalHook(nullptr);
    }
    THeldRemovals(const THeldRemovals&) = delete;
    THeldRemovals& operator=(const THeldRemovals&) = delete;

    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Lets the thread remove one more folder, and holds it before the next.
    void ReleaseOne() {
        std::lock_guard lock(mutex_);
        ++passes_;
        changed_.notify_all();
    }
    // The folders the thread has come to, once there are count of them (or after a while).
    std::vector<std::string> Reached(size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 30s, [&] { return reached_.size() >= count; });
        return reached_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> reached_;
    bool released_ = false;
    size_t passes_ = 0;
};

// Paint events that reach the widget while the event loop runs a few rounds after an update.
int PaintsOf(QWidget* widget) {
    struct TCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    widget->installEventFilter(&counter);
    widget->update();
    for (int round = 0; round < 20 && counter.paints == 0; ++round)
        QCoreApplication::processEvents();
    widget->removeEventFilter(&counter);
    return counter.paints;
}

// A folder as an export leaves it when its program ends before it is removed.
std::string MakeLeftover(const std::string& temp, const std::string& owner, const std::string& name,
                         int files) {
    const std::string folder = temp + "/qx-export-" + owner + "-" + name;
    fs::create_directories(folder + "/sub");
    for (int i = 0; i < files; ++i)
        WriteFileBytes(folder + "/AR_IV.IV-" + std::to_string(i) + ".C1.xml", "<rec/>");
    WriteFileBytes(folder + "/sub/Profile.txt", "Demo");
    return folder;
}

// Not a running process's: pid 1 did not start at tick 1.
const char* const kEndedOwner = "1-1";

class ExportWaits : public TKeyboardWindowsFixture {
protected:
    void SetUp() override {
        TKeyboardWindowsFixture::SetUp();
        temp_ = dir_ + "/tmp";
        fs::create_directories(temp_);
        tmp_.emplace("TMPDIR", temp_);
        WriteStore(OptionsStore(false));
    }
    void TearDown() override {
        FreeWaitMessage();
        FreeProgressPopup();
        WaitForFolderRemovals();
        tmp_.reset();
        TKeyboardWindowsFixture::TearDown();
    }

    // The customer documents window, opened from the menu, its first type chosen over every date.
    TfmARAPSLPH* OpenDocuments() {
        const size_t before = main_->MDIChildren().size();
        ChooseFromMenu(main_.get(), "&Customer", "Customer &Documents");
        QCoreApplication::processEvents();
        auto children = main_->MDIChildren();
        EXPECT_EQ(children.size(), before + 1);
        auto* fm = children.size() > before ? dynamic_cast<TfmARAPSLPH*>(children.back()) : nullptr;
        if (fm) {
            fm->frDateSelector->SetDateSelected(false);
            fm->edDocType->setCurrentIndex(0);
        }
        return fm;
    }

    std::string temp_;
    std::optional<TEnvGuard> tmp_;
};

TEST_F(ExportWaits, TheWindowsAnswerWhileAnExportsFolderIsRemoved) {
    TfmARAPSLPH* fm = OpenDocuments();
    ASSERT_NE(fm, nullptr);
    THeldRemovals held;
    const std::string archive = dir_ + "/out.zip";
    script_->AnswerFileDialog(archive);
    QTest::mouseClick(fm->btnExportFile, Qt::LeftButton);

    // The export has ended and said so; its folder is still there, and no box stands for it.
    EXPECT_EQ(script_->Texts(), std::vector<std::string>{SExportSucceeded});
    EXPECT_TRUE(fs::exists(archive));
    const std::vector<std::string> reached = held.Reached(1);
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_EQ(reached[0].rfind(temp_ + "/qx-export-", 0), 0u) << reached[0];
    EXPECT_TRUE(fs::exists(reached[0] + "/Profile.txt"));
    EXPECT_TRUE(FolderRemovalsRunning());
    EXPECT_EQ(WaitMessageBox(), nullptr);

    // Meanwhile the windows are painted, a window opens from the menu and takes a key.
    EXPECT_GT(PaintsOf(main_.get()), 0);
    EXPECT_GT(PaintsOf(fm), 0);
    TfmARAPSLPH* second = OpenDocuments();
    ASSERT_NE(second, nullptr);
    const bool status = second->cxCBStatus->isChecked();
    second->cxCBStatus->setFocus();
    QTest::keyClick(second->cxCBStatus, Qt::Key_Space);
    EXPECT_NE(second->cxCBStatus->isChecked(), status);
    EXPECT_TRUE(fs::exists(reached[0]));

    held.Release();
    WaitForFolderRemovals();
    EXPECT_FALSE(fs::exists(reached[0]));
    EXPECT_FALSE(FolderRemovalsRunning());
}

// Each input is given once without a box, where it takes effect, and then while a box stands: it
// goes nowhere, neither then nor once the box has gone, also when it was still pending then.
TEST_F(ExportWaits, WhatTheUserGivesDuringAWaitIsDroppedNotRunAfterwards) {
    TfmARAPSLPH* fm = OpenDocuments();
    ASSERT_NE(fm, nullptr);
    QCheckBox* status = fm->cxCBStatus;
    QComboBox* types = fm->edDocType;
    auto* bar = main_->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* customer = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == "&Customer")
            customer = a;
    ASSERT_NE(customer, nullptr);

    struct TInput {
        const char* name;
        std::function<void()> give;
        std::function<bool()> tookEffect;
    };
    bool checked = false;
    const TInput inputs[] = {
        {"Space typed on the status box",
         [&] {
             checked = status->isChecked();
             status->setFocus();
             QTest::keyClick(status, Qt::Key_Space);
         },
         [&] { return status->isChecked() != checked; }},
        {"Space pending for the status box when the box goes",
         [&] {
             checked = status->isChecked();
             status->setFocus();
             QCoreApplication::postEvent(status,
                                         new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
             QCoreApplication::postEvent(
                 status, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
         },
         [&] { return status->isChecked() != checked; }},
        {"a click on the status box",
         [&] {
             checked = status->isChecked();
             QTest::mouseClick(status, Qt::LeftButton);
         },
         [&] { return status->isChecked() != checked; }},
        {"Enter, which moves to the next control",
         [&] {
             types->setFocus();
             QTest::keyClick(types, Qt::Key_Return);
         },
         [&] { return main_->focusWidget() != types; }},
        {"the wheel on the types",
         [&] {
             types->setFocus();
             types->setCurrentIndex(0);
             const QPointF at(types->width() / 2.0, types->height() / 2.0);
             QWheelEvent wheel(at, types->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(types, &wheel);
         },
         [&] { return types->currentIndex() != 0; }},
        {"a click on the menu",
         [&] { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(customer).center()); },
         [&] {
             QWidget* popup = QApplication::activePopupWidget();
             if (popup)
                 popup->close();
             return popup != nullptr;
         }},
    };
    struct TBox {
        const char* name;
        std::function<void()> show;
        std::function<void()> free;
        std::function<QWidget*()> box;
    } boxes[] = {
        {"wait box", [] { ShowWaitMessage("Please wait...", "Getting Information..."); },
         [] { FreeWaitMessage(); }, [] { return WaitMessageBox(); }},
        {"progress pop-up", [] { ShowProgressPopup("Update Status", 10, 1); }, [] { FreeProgressPopup(); },
         [] { return ProgressPopupBox(); }},
    };
    for (const TInput& input : inputs) {
        SCOPED_TRACE(input.name);
        main_->activateWindow();
        fm->BringToFront();
        QCoreApplication::processEvents();
        input.give();
        QCoreApplication::processEvents();
        ASSERT_TRUE(input.tookEffect()) << "the input does nothing even without a box";
        for (const TBox& b : boxes) {
            SCOPED_TRACE(b.name);
            main_->activateWindow();
            fm->BringToFront();
            QCoreApplication::processEvents();
            b.show();
            ASSERT_NE(b.box(), nullptr);
            // The windows and the box are painted meanwhile.
            EXPECT_GT(PaintsOf(b.box()), 0);
            EXPECT_GT(PaintsOf(fm), 0);
            input.give();
            EXPECT_FALSE(input.tookEffect()) << "taken while the box stood";
            b.free();
            QCoreApplication::processEvents();
            EXPECT_FALSE(input.tookEffect()) << "run once the box had gone";
        }
    }
    EXPECT_EQ(main_->MDIChildren().size(), 1u);
}

// Leftovers of crashed runs are removed behind the shown main window, which answers meanwhile; a
// partly removed folder is one of them, while a running program's folder and the one a failure
// kept stay.
TEST_F(ExportWaits, LeftoversOfCrashedRunsGoBehindTheShownMainWindow) {
    const std::string full = MakeLeftover(temp_, kEndedOwner, "AAAAAA", 50);
    const std::string partly = MakeLeftover(temp_, kEndedOwner, "BBBBBB", 0);
    fs::remove_all(partly + "/sub");
    const std::string running = MakeLeftover(temp_, ProcessOwnerTag(), "CCCCCC", 3);
    const std::string kept = temp_ + "/quorvel-export-kept-2026-01-02-030405";
    fs::create_directories(kept);
    WriteFileBytes(kept + "/Profile.txt", "Demo");

    THeldRemovals held;
    EXPECT_EQ(PrepareStart(), "");
    EXPECT_TRUE(fs::exists(full + "/sub/Profile.txt")) << "removed before the main window showed";
    ASSERT_TRUE(main_->isVisible());
    AfterMainWindowShown();
    const std::vector<std::string> reached = held.Reached(1);
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_TRUE(reached[0] == full || reached[0] == partly) << reached[0];

    // The main window is painted and opens a window while the leftovers wait.
    EXPECT_GT(PaintsOf(main_.get()), 0);
    ASSERT_NE(OpenDocuments(), nullptr);
    EXPECT_TRUE(fs::exists(reached[0]));
    EXPECT_TRUE(FolderRemovalsRunning());

    held.Release();
    WaitForFolderRemovals();
    EXPECT_FALSE(fs::exists(full));
    EXPECT_FALSE(fs::exists(partly));
    EXPECT_TRUE(fs::exists(running + "/sub/Profile.txt"));
    EXPECT_TRUE(fs::exists(kept + "/Profile.txt"));
}

// At the program's end, a removal still going is finished under the wait box, which says so: it
// is painted and timers run, and what the user gives meanwhile reaches no window afterwards.
TEST_F(ExportWaits, AtTheEndARemovalStillGoingIsFinishedUnderABoxThatSaysSo) {
    TfmARAPSLPH* fm = OpenDocuments();
    ASSERT_NE(fm, nullptr);
    QCheckBox* status = fm->cxCBStatus;
    status->setFocus();
    const bool checked = status->isChecked();
    const std::string leftover = MakeLeftover(temp_, kEndedOwner, "DDDDDD", 20);
    THeldRemovals held;
    AfterMainWindowShown();
    ASSERT_EQ(held.Reached(1), std::vector<std::string>{leftover});

    std::string text;
    bool visible = false;
    int paints = 0;
    bool stillThere = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* box = WaitMessageBox()) {
            visible = box->isVisible();
            text = WaitMessageText();
            paints = PaintsOf(box);
        }
        stillThere = fs::exists(leftover);
        QTest::keyClick(status, Qt::Key_Space);
        QCoreApplication::postEvent(status,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
        QCoreApplication::postEvent(status,
                                    new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
        held.Release();
    });
    BeforeProgramEnd();

    EXPECT_TRUE(visible);
    EXPECT_EQ(text, "Removing the export's files...");
    EXPECT_GT(paints, 0);
    EXPECT_TRUE(stillThere);
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_FALSE(FolderRemovalsRunning());
    EXPECT_EQ(WaitMessageBox(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(status->isChecked(), checked);
}

// The removal at the program's end shows how far it has got: below the box's text, the files
// removed since the wait began, the first folder's while the second one is held back.
TEST_F(ExportWaits, AtTheEndTheRemovalBoxCountsTheFilesRemoved) {
    MakeLeftover(temp_, kEndedOwner, "EEEEEE", 30);
    MakeLeftover(temp_, kEndedOwner, "FFFFFF", 30);
    THeldRemovals held;
    AfterMainWindowShown();
    ASSERT_EQ(held.Reached(1).size(), 1u);

    const std::string first = "Removing the export's files...";
    const std::string counted = first + "\nFiles removed: 31"; // 30 records and a Profile.txt
    std::vector<std::string> texts;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!WaitMessageBox())
            return;
        const std::string text = WaitMessageText();
        if (texts.empty())
            held.ReleaseOne();
        if (texts.empty() || texts.back() != text)
            texts.push_back(text);
        if (text == counted)
            held.Release();
    });
    watch.start(5);
    // However the count goes, the removal is let go in the end.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [&] { held.Release(); });
    giveUp.start(20000);
    BeforeProgramEnd();

    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], first);
    EXPECT_EQ(texts[1], counted);
    EXPECT_FALSE(FolderRemovalsRunning());
    EXPECT_EQ(WaitMessageBox(), nullptr);
}

} // namespace
