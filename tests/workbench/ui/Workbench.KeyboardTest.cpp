/*
 * Checks that SendTab moves the focus forward and back through three line edits in an active form,
 * leaves Alt up, and does nothing once the system keyboard is removed.
 */
#include "framework/SystemEx.h"
#include "platform/ui/Forms.h"
#include "workbench/Workbench.Keyboard.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(KeyboardTest, SendTabMovesTheFocusBothWays) {
    InstallSystemKeyboard();
    TForm form;
    auto* layout = new QVBoxLayout(form.Client());
    auto* a = new QLineEdit;
    auto* b = new QLineEdit;
    auto* c = new QLineEdit;
    for (QWidget* w : {a, b, c})
        layout->addWidget(w);
    form.Show();
    form.activateWindow();
    // Focus moves only inside the active window, so the test stops if the form never activates.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    a->setFocus();
    SendTab(true);
    // The sent keys take effect only when the event loop runs.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), b);
    SendTab(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), c);
    // False tabs backward, from c to b.
    SendTab(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), b);
    EXPECT_FALSE(IsAltDown());
    RemoveSystemKeyboard();
    SendTab(true); // no keyboard: nothing happens
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), b);
}

} // namespace
