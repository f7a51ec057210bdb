/*
 * Checks the platform dialog helpers against real Qt dialogs. The error box is driven from a
 * zero-delay timer that fires inside the modal loop ShowError runs; the timer reads the box's
 * geometry and text and then closes it with a key. DialogStartPath is checked as a pure function
 * over a table of folder and name pairs. The save and open file dialogs are driven through a
 * listing, a detail view and a name completion while an inotify watch records every file opened in
 * the folder. The modal service is swapped for the Qt one with SetModalService, which hands back
 * the previous service so it can be restored.
 */
#include "platform/ui/Dialogs.h"
#include "tests/support/RealFileDialogs.h"
#include "tests/support/TempFolder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace {

// The error box with a file name far longer than a line: it wraps and stays within the work area
// of its screen, and Enter closes it.
TEST(DialogsTest, TheErrorBoxWrapsLongTextsWithinTheScreensWorkArea) {
    // 300 repeated characters make one unbroken word far wider than any line, so the box can only
    // stay on screen by breaking inside a word. The second text puts a 600-character run after a
    // short word.
    const std::string longName = "/tmp/" + std::string(300, 'n') + ".zip";
    const std::string texts[] = {
        "Could not write file \"" + longName + "\": File name too long",
        std::string(40, 'w') + " " + std::string(600, 'x'),
    };
    // The previous service is kept so the swap can be undone after the loop.
    const auto old = SetModalService(MakeQtModalService());
    for (const std::string& text : texts) {
        int seen = 0, boxWidth = 0, areaWidth = 0;
        QString shown;
        // A zero-delay timer fires only once an event loop runs, and here that is the modal loop
        // ShowError enters, so the box is already the active modal widget when the lambda looks
        // for it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // An ASSERT inside the lambda only leaves the lambda; the seen count checked after
            // ShowError is what fails the test if no box came up.
            ASSERT_NE(box, nullptr);
            ++seen;
            boxWidth = box->frameGeometry().width();
            areaWidth = box->screen()->availableGeometry().width();
            shown = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        ShowError(text);
        ASSERT_EQ(seen, 1) << "the box was shown and Enter closed it";
        EXPECT_GT(boxWidth, 0);
        // frameGeometry includes the window frame, so the whole box, not just its contents, must
        // fit the screen's available width.
        EXPECT_LE(boxWidth, areaWidth) << text.size() << " characters";
        QString plain = shown;
        // The shown text may carry U+200B characters that the input lacks; once they are removed
        // it must equal the input exactly.
        plain.remove(QChar(0x200B));
        EXPECT_EQ(plain.toStdString(), text) << "nothing of the text is lost";
    }
    SetModalService(old);
}

// The save dialog opens in the folder of the path it starts from: a whole path in the file name
// stands for itself, whatever folder the caller proposed.
TEST(DialogsTest, StartPathJoinsAFileNameToTheInitialFolderButNotAWholePath) {
    // Cases: an absolute name wins over any folder, and a relative one is joined with a single
    // slash, with none added when the folder already ends in one. An empty folder leaves the name
    // as it is, and an empty name leaves the folder.
    struct {
        const char *dir, *name, *want;
    } cases[] = {
        {".", "/home/u/exports/out.zip", "/home/u/exports/out.zip"},
        {"/data", "/home/u/out.zip", "/home/u/out.zip"},
        {".", "exports/out.zip", "./exports/out.zip"},
        {"/data/", "out.zip", "/data/out.zip"},
        {"/data", "out.zip", "/data/out.zip"},
        {"", "exports/out.zip", "exports/out.zip"},
        {".", "", "."},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialogStartPath(c.dir, c.name), c.want) << "\"" << c.dir << "\" + \"" << c.name << "\"";
}

// Qt's own dialog reads the start of a file to tell its type; here nothing a dialog lists is
// opened, in list or detail view or through the name's completion. The kernel reports every open
// of a file in the folder.
TEST(DialogsTest, TheFileDialogsListAFolderWithoutOpeningItsFiles) {
    TTempFolder folder("qx-dialog-listing");
    const std::string dir = folder.Path();
    // The explicit length keeps the trailing zero byte as part of the 16-byte header; each file
    // then gets 4096 zero bytes, so any content sniffing would have something to read.
    const std::string header("SQLite format 3\0", 16);
    for (const char* name : {"company.db", "company.db-wal", "company.db-shm", "out.zip", "notes"})
        std::ofstream(dir + "/" + name, std::ios::binary) << header << std::string(4096, '\0');
    std::filesystem::create_directory(dir + "/sub");
    std::filesystem::create_symlink("company.db", dir + "/link.db");
    // Five files, the sub folder and the symbolic link.
    const int shownEntries = 7;
    // Non-blocking, so that draining the events at the end stops when none are left instead of
    // waiting.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // IN_OPEN on a directory reports opens of the directory itself and of each file in it; only
    // the latter carry a name.
    ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_OPEN), 0);

    struct TCase {
        const char* name;
        std::function<std::optional<std::string>(IModalService&, const TFileDialogOptions&)> show;
    } cases[] = {
        {"save", [](IModalService& s, const TFileDialogOptions& o) { return s.SaveFileName(o); }},
        {"open", [](IModalService& s, const TFileDialogOptions& o) { return s.OpenFileName(o); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFileDialogOptions options;
        options.InitialDir = dir;
        options.Filter = "All|*.*";
        std::set<std::string> types;
        bool shown = false;
        // Switches to detail view, which shows the type column, and waits until the model lists
        // every entry. It then types a partial path into the name field so the completer lists the
        // folder too, before pressing Cancel.
        const auto listAndComplete = [&](QFileDialog& d) {
            auto* model = d.findChild<QFileSystemModel*>();
            auto* name = d.findChild<QLineEdit*>("fileNameEdit");
            auto* detail = d.findChild<QToolButton*>("detailModeButton");
            auto* buttons = d.findChild<QDialogButtonBox*>("buttonBox");
            ASSERT_TRUE(model && name && name->completer() && detail && buttons);
            QTest::mouseClick(detail, Qt::LeftButton);
            const QModelIndex listed = model->index(QString::fromStdString(dir));
            // QFileSystemModel fills its rows in asynchronously, so the test waits for them for up
            // to ten seconds.
            shown = QTest::qWaitFor([&] { return model->rowCount(listed) == shownEntries; }, 10000);
            for (int row = 0; row < model->rowCount(listed); ++row)
                types.insert(model->index(row, 2, listed).data().toString().toStdString());
            // The name field only takes key clicks and shows its completion popup while its window
            // is active.
            QApplication::setActiveWindow(&d);
            QTest::mouseClick(name, Qt::LeftButton);
            name->clear();
            QTest::keyClicks(name, QString::fromStdString(dir) + "/comp");
            EXPECT_TRUE(QTest::qWaitFor([&] { return name->completer()->popup()->isVisible(); }, 10000));
            // A short pause lets any work the completer started finish before the dialog closes,
            // so any opens it causes are still reported.
            QTest::qWait(200);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        };
        TWhenModal<QFileDialog> dialog([&](QFileDialog& d) {
            listAndComplete(d);
            // If an assertion in the lambda returned early, Cancel was never clicked and the
            // dialog would keep its modal loop running.
            if (d.isVisible()) // a step failed before Cancel
                d.reject();
        });
        // Cancel yields no file name.
        EXPECT_EQ(c.show(*MakeQtModalService(), options), std::nullopt);
        EXPECT_TRUE(dialog.Seen());
        EXPECT_TRUE(shown);
        // Each listed with a type of its own name and kind.
        EXPECT_EQ(types, (std::set<std::string>{"DB File", "DB-WAL File", "DB-SHM File", "ZIP File", "File",
                                                "Folder", "DB File Link"}));
    }
    std::set<std::string> opened;
    alignas(inotify_event) char buffer[4096];
    // read returns -1 once the non-blocking queue is empty, which ends the loop.
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // Events for the folder itself have no name and are skipped, so the listing may open
            // the folder but not the files in it.
            if (event->len > 0)
                opened.insert(event->name);
            // Events vary in length: each is the fixed header followed by len bytes of padded
            // name, and the next event starts after them.
            p += sizeof(inotify_event) + event->len;
        }
    close(watch);
    EXPECT_TRUE(opened.empty()) << *opened.begin();
}

} // namespace
