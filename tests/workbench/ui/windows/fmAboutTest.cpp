#include "workbench/windows/fmAboutUnit.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/ui/Application.h"
#include "tests/support/KeyboardNavigation.h"
#include "tests/support/ScriptedModalService.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QTextBrowser>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

TEST(AboutBox, TitleYearsAndHistory) {
    struct TCase {
        std::string title;
        std::string shown;
    } cases[] = {
        {"Quorvel Export V5", "Quorvel Export V5"},
        {std::string(38, 'a'), std::string(38, 'a')},
        {"Quorvel Export V5 with a title far longer than the label",
         "Quorvel Export V5...ger than the label"},
    };
    // Each case sets the global title before making the box, because the label is filled when the
    // box is built.
    for (const auto& c : cases) {
        Application().SetTitle(c.title);
        auto box = MakeComponent<TfmAbout>(EncodeDate(2030, 6, 1));
        EXPECT_EQ(box->lbAppName->text().toStdString(), c.shown);
        // The label holds at most 38 characters, and the long case shows how: a 17-character head,
        // "..." and an 18-character tail make exactly 38.
        EXPECT_LE(box->lbAppName->text().size(), 38);
        EXPECT_EQ(box->lbAppName->toolTip().toStdString(), c.title);
        EXPECT_EQ(box->edHistory->toolTip().toStdString(), c.title + " History");
        EXPECT_NE(box->lbCopyright->text().toStdString().find("2000-2030"), std::string::npos);
    }
    Application().SetTitle("Quorvel Export V5");
    auto box = MakeComponent<TfmAbout>();
    box->LoadHistory(QX_HISTORY_V5_FILE);
    const std::string text = box->edHistory->toPlainText().toStdString();
    // Checking rfind at position 0 means the history must begin with the title line.
    EXPECT_EQ(text.rfind("Quorvel Export V5\n", 0), 0u) << text;
    // Backslashes and a font name must not appear, so the file's formatting codes are read, not
    // shown as raw text.
    EXPECT_EQ(text.find('\\'), std::string::npos) << text;
    EXPECT_EQ(text.find("Arial"), std::string::npos) << text;
    EXPECT_EQ(box->lbAbout->text().toStdString().rfind("Version ", 0), 0u);
}

// Each edition's history tells how that edition writes its records, and not the other's way.
TEST(AboutBox, EachHistorySaysHowItsEditionWritesRecords) {
    struct TCase {
        const char* file;
        const char* says;
        const char* never;
    } cases[] = {
        {QX_HISTORY_V5_FILE, "Each record is written as a data packet on one line.", "own XML"},
        {QX_HISTORY_FILE, "Records are written as the accounting application's own XML, indented.",
         "data packet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto box = MakeComponent<TfmAbout>();
        box->LoadHistory(c.file);
        const std::string text = box->edHistory->toPlainText().toStdString();
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_EQ(text.find(c.never), std::string::npos) << text;
    }
}

TEST(AboutBox, ColoursAndTheProgramsIcon) {
    auto box = MakeComponent<TfmAbout>();
    // The designed colours, turned from their blue-green-red numbers: navy around a pale green panel.
    EXPECT_EQ(box->palette().color(QPalette::Window), QColor(0, 7, 147));
    EXPECT_EQ(box->Panel1->palette().color(QPalette::Window), QColor(242, 253, 242));
    const QIcon icon = ApplicationIcon();
    ASSERT_FALSE(icon.availableSizes().isEmpty()) << "the icon is not built into the program";
    const QImage source = icon.pixmap(icon.availableSizes().front()).toImage();
    const QImage shown = box->AppImg->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    // The image keeps a 100 by 80 canvas and the icon is drawn only inside part of it.
    EXPECT_EQ(shown.size(), QSize(100, 80));
    // Stretched into (10, 11)-(80, 80): its corners hold the icon's corners, nothing outside it.
    auto same = [](QRgb a, QRgb b) { return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                                                std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b)) <
                                            40; };
    // Pixel (45, 45) is the middle of the stretched rectangle, since (10 + 80) / 2 = 45, so it
    // should match the source's centre.
    EXPECT_TRUE(same(shown.pixel(45, 45), source.pixel(source.width() / 2, source.height() / 2)));
    // A sixteenth of the way into a 70-pixel-wide area lands about 4 pixels right of x = 10, which
    // gives x = 14.
    EXPECT_TRUE(same(shown.pixel(14, 40), source.pixel(source.width() / 16, source.height() / 2)));
    // Both points lie outside the stretched rectangle, so they must stay fully transparent.
    EXPECT_EQ(qAlpha(shown.pixel(5, 5)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(90, 45)), 0);
}

TEST(AboutBox, MissingHistoryFileRaisesBeforeAnythingShows) {
    const std::string name = "NoSuchHistory.rtf";
    // Guards the test's premise: the name must really be absent from the program folder.
    ASSERT_FALSE(std::filesystem::exists(std::filesystem::path(ProgramDirectory()) / name));
    EXPECT_THROW(ShowAboutBox(name), EFOpenError);
    // No box may remain as a top-level window once the open has failed.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(dynamic_cast<TfmAbout*>(w)) << "a box outlived its failure";
}

TEST(AboutBox, ShownModallyUntilOk) {
    bool seen = false;
    // ShowAboutBox blocks in its modal loop, so this timer fires only while the box is up.
    // Clicking OK there is what lets the call return.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = dynamic_cast<TfmAbout*>(w); box && box->isVisible()) {
                seen = !box->edHistory->toPlainText().isEmpty();
                box->BtnOk->click();
            }
    });
    // An absolute name stands on its own beside any program folder.
    ShowAboutBox(QX_HISTORY_V5_FILE);
    // This stays false if the box never appeared or appeared with an empty history.
    EXPECT_TRUE(seen);
}

TEST(AboutBox, EnterAndEscapeAreItsOk) {
    TKeyboardNavigationOn navigation;
    struct TCase {
        const char* name;
        Qt::Key key;
        bool inHistory; // the user clicked into the history first
    } cases[] = {
        {"Enter", Qt::Key_Return, false},
        {"Escape", Qt::Key_Escape, false},
        {"Enter in the history", Qt::Key_Enter, true},
        {"Escape in the history", Qt::Key_Escape, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false, closed = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = dynamic_cast<TfmAbout*>(w); box && box->isVisible()) {
                    seen = true;
                    // The click moves focus into the text browser, to check that the key still
                    // reaches OK from there.
                    if (c.inHistory)
                        QTest::mouseClick(box->edHistory->viewport(), Qt::LeftButton);
                    // Sent as the system does: to the window, for its focused control.
                    QTest::keyClick(box->windowHandle(), c.key);
                    // If the key did not set the result, OK is clicked anyway, so the modal call
                    // returns and the next case can run.
                    closed = box->ModalResult() == mrOk;
                    if (!closed)
                        box->BtnOk->click();
                }
        });
        ShowAboutBox(QX_HISTORY_V5_FILE);
        EXPECT_TRUE(seen);
        EXPECT_TRUE(closed);
    }
}

} // namespace
