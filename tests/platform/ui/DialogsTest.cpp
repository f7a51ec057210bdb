#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace {

// The error box with a file name far longer than a line: it wraps and stays within the work area
// of its screen, and Enter closes it.
TEST(DialogsTest, TheErrorBoxWrapsLongTextsWithinTheScreensWorkArea) {
    const std::string longName = "/tmp/" + std::string(300, 'n') + ".zip";
    const std::string texts[] = {
        "Could not write file \"" + longName + "\": File name too long",
        std::string(40, 'w') + " " + std::string(600, 'x'),
    };
    const auto old = SetModalService(MakeQtModalService());
    for (const std::string& text : texts) {
        int seen = 0, boxWidth = 0, areaWidth = 0;
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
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
        EXPECT_LE(boxWidth, areaWidth) << text.size() << " characters";
        QString plain = shown;
        plain.remove(QChar(0x200B));
        EXPECT_EQ(plain.toStdString(), text) << "nothing of the text is lost";
    }
    SetModalService(old);
}

// The save dialog opens in the folder of the path it starts from: a whole path in the file name
// stands for itself, whatever folder the caller proposed.
TEST(DialogsTest, StartPathJoinsAFileNameToTheInitialFolderButNotAWholePath) {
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

} // namespace
