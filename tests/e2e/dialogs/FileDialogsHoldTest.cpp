// The file dialogs as a user browses with them to the open company's folder: listed, shown in
// detail, typed into the name so that the completion lists it. The host keeps its hold on the
// company all the while, so another program that opens and closes the company afterwards leaves
// its log in place, the host sees that program's change, and a mark saved after it stays.

#include "platform/ui/Dialogs.h"
#include "tests/host/HostTestSupport.h"
#include "tests/support/OtherCompanyUser.h"
#include "tests/support/RealFileDialogs.h"
#include "tests/support/WindowManager.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace {

// Whether this process holds a record lock on the file: what the kernel lists in /proc/locks.
bool ThisProcessLocks(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    std::ifstream locks("/proc/locks");
    // "1: POSIX  ADVISORY  READ 1234 08:01:5678 1073741826 1073742335"
    for (std::string line; std::getline(locks, line);) {
        std::istringstream in(line);
        std::string number, kind, advisory, mode, device;
        long pid = 0;
        in >> number >> kind;
        if (kind == "->") // a waiter
            in >> kind;
        in >> advisory >> mode >> pid >> device;
        const std::string::size_type colon = device.rfind(':');
        if (kind == "POSIX" && pid == ::getpid() && colon != std::string::npos &&
            std::stoull(device.substr(colon + 1)) == st.st_ino)
            return true;
    }
    return false;
}

class FileDialogsHold : public THostFixture {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "no virtual X display";
        const char* display = std::getenv("DISPLAY");
        if (!display || !WindowManagerManages(display)) {
            const char* ci = std::getenv("CI");
            if (ci && std::string(ci) == "true")
                FAIL() << "no window manager manages the virtual display: openbox is needed (tools/setup)";
            GTEST_SKIP() << "no window manager (openbox) manages the virtual display";
        }
        THostFixture::SetUp();
    }
};

// The user's steps in the shown dialog over the company's folder: the folder's path typed into
// the name until the completion lists it, Enter to go there, the list view, the detail view, and
// Cancel. Each step waits until the dialog has read and shown what it lists.
void BrowseToTheCompany(QFileDialog& d, const std::string& folder, bool& done) {
    auto* model = d.findChild<QFileSystemModel*>();
    auto* name = d.findChild<QLineEdit*>("fileNameEdit");
    auto* list = d.findChild<QToolButton*>("listModeButton");
    auto* detail = d.findChild<QToolButton*>("detailModeButton");
    auto* buttons = d.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_TRUE(model && name && list && detail && buttons);
    // The completion lists from the dialog's own model, so it takes the dialog's icons and types.
    ASSERT_NE(name->completer(), nullptr);
    ASSERT_EQ(name->completer()->model(), model);
    std::set<QString> loaded;
    QObject::connect(model, &QFileSystemModel::directoryLoaded,
                     [&](const QString& path) { loaded.insert(path); });
    const QString companyFolder = QString::fromStdString(folder);
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));

    QTest::mouseClick(name, Qt::LeftButton);
    name->clear();
    QTest::keyClicks(name, companyFolder + "/");
    QAbstractItemView* popup = name->completer()->popup();
    // The list comes once the dialog has read the folder; until then the user types on.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (!popup->isVisible()) {
                QTest::keyClick(name, Qt::Key_Backspace);
                QTest::keyClick(name, Qt::Key_Slash);
            }
            return popup->isVisible();
        },
        10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return loaded.count(companyFolder) > 0; }, 10000));
    QTest::qWait(300);
    QTest::keyClick(popup, Qt::Key_Escape);
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.directory().absolutePath() == companyFolder; }, 5000));

    QTest::mouseClick(list, Qt::LeftButton);
    EXPECT_EQ(d.viewMode(), QFileDialog::List);
    QTest::qWait(500);
    QTest::mouseClick(detail, Qt::LeftButton);
    EXPECT_EQ(d.viewMode(), QFileDialog::Detail);
    QTest::qWait(500);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    done = true;
}

TEST_F(FileDialogsHold, BrowsingToTheCompanyInAFileDialogKeepsTheHostsHoldOnIt) {
    struct TCase {
        const char* name;
        std::function<std::optional<std::string>(IModalService&, const TFileDialogOptions&)> show;
        const char* filter;
    } cases[] = {
        // The export's save dialog lists zip archives only; the company's files are read all the same.
        {"save", [](IModalService& s, const TFileDialogOptions& o) { return s.SaveFileName(o); },
         "Zip files (*.zip)|*.ZIP"},
        {"open", [](IModalService& s, const TFileDialogOptions& o) { return s.OpenFileName(o); },
         "All File|*.*"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        tempCompany_.emplace(company_, "qx-dialogs");
        const std::string folder = tempCompany_->Folder().Path();
        const std::string company = tempCompany_->Path();
        THostSettings settings;
        settings.companyDatabase = company;
        SetHostSettings(settings);
        std::string key;
        {
            TAutoObject app = App();
            TAutoObject biz = app.Get("BizObjects").Call("Find", {"AR_IV"});
            ASSERT_TRUE(std::filesystem::exists(company + "-wal"));
            ASSERT_TRUE(ThisProcessLocks(company));

            const std::string start = folder + "/exports";
            std::filesystem::create_directory(start);
            TFileDialogOptions options;
            options.Title = "Save As";
            options.InitialDir = start;
            options.FileName = "out.zip";
            options.Filter = c.filter;
            options.DefaultExt = "zip";
            bool browsed = false;
            TWhenModal<QFileDialog> dialog([&](QFileDialog& d) {
                BrowseToTheCompany(d, folder, browsed);
                if (d.isVisible()) // a step failed before Cancel
                    d.reject();
            });
            EXPECT_EQ(c.show(*MakeQtModalService(), options), std::nullopt);
            ASSERT_TRUE(browsed);
            EXPECT_TRUE(ThisProcessLocks(company)) << "the dialog ended the host's hold on the company";

            key = OtherProgramChangesAnInvoice(company, "CHANGED ELSEWHERE");
            ASSERT_FALSE(key.empty());
            EXPECT_TRUE(std::filesystem::exists(company + "-wal"));
            EXPECT_TRUE(std::filesystem::exists(company + "-shm"));

            // The host reads the other program's change, and marks the invoice as an export does.
            biz.Get("Params").Call("Find", {"DocKey"}).Put("Value", key);
            biz.Call("Open");
            TAutoObject main = biz.Get("DataSets").Call("Find", {"MainDataSet"});
            EXPECT_EQ(main.Call("FindField", {"DESCRIPTION"}).Get("AsString").AsString(),
                      "CHANGED ELSEWHERE");
            biz.Call("Edit");
            main.Call("FindField", {"UDF_Exported"}).Put("AsString", "T");
            EXPECT_NO_THROW(biz.Call("Save"));
        }
        // The host has closed the company; another program finds the mark there.
        const TInvoiceSeen seen = OtherProgramReadsInvoice(company, key);
        EXPECT_EQ(seen.Check, "ok");
        EXPECT_EQ(seen.Description, "CHANGED ELSEWHERE");
        EXPECT_EQ(seen.Exported, "T");
    }
}

} // namespace
