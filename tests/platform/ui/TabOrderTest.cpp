#include "platform/ui/TabOrder.h"

#include "platform/ui/Forms.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A form with three frames made in the order A, D, B and a field made last: A and B take the
// focus themselves (as the selector frames do) and hold an edit and a button; D takes none and
// holds a check box and an empty date edit (as the date frame does).
class TabOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        a = Frame("A", Qt::TabFocus);
        a1 = Edit(a, "a1");
        a2 = Button(a, "a2");
        d = Frame("D", Qt::NoFocus);
        d1 = new QCheckBox("Date", d);
        d1->setObjectName("d1");
        auto* date = new QDateEdit(d);
        date->setDisplayFormat("dd/MM/yyyy");
        date->setMinimumDate(QDate(100, 1, 1));
        date->setSpecialValueText(" ");
        date->setDate(QDate(100, 1, 1));
        date->setObjectName("d2");
        d2 = date;
        b = Frame("B", Qt::TabFocus);
        b1 = Edit(b, "b1");
        b2 = Button(b, "b2");
        e = Edit(form.Client(), "e");
        form.resize(300, 200);
        form.Show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    QWidget* Frame(const char* name, Qt::FocusPolicy policy) {
        auto* f = new QWidget(form.Client());
        f->setObjectName(name);
        f->setFocusPolicy(policy);
        return f;
    }
    QWidget* Edit(QWidget* parent, const char* name) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(name);
        return edit;
    }
    QWidget* Button(QWidget* parent, const char* name) {
        auto* button = new QPushButton(name, parent);
        button->setObjectName(name);
        button->setFocusPolicy(Qt::StrongFocus);
        return button;
    }
    // Where the focus goes from the first control on each press until it is back.
    std::string Round(QWidget* first, bool forward) {
        first->setFocus();
        QCoreApplication::processEvents();
        std::string names = first->objectName().toStdString();
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                            forward ? Qt::NoModifier : Qt::ShiftModifier);
            QWidget* now = QApplication::focusWidget();
            names += " " + (now ? now->objectName().toStdString() : std::string("none"));
            if (now == first)
                break;
        }
        return names;
    }

    TForm form;
    QWidget *a, *a1, *a2, *d, *d1, *d2, *b, *b1, *b2, *e;
};

TEST_F(TabOrderTest, FramesMoveWholeAndAreNeverStopsThemselves) {
    // Set one after the other on the same form: each order rearranges whole frames again.
    struct TCase {
        std::vector<QWidget*> order;
        QWidget* first;
        const char* tab;
        const char* shiftTab;
    } cases[] = {
        {{e, b, d, a}, e, "e b1 b2 d1 d2 a1 a2 e", "e a2 a1 d2 d1 b2 b1 e"},
        {{a, d, b, e}, a1, "a1 a2 d1 d2 b1 b2 e a1", "a1 e b2 b1 d2 d1 a2 a1"},
        {{d, e, a, b}, d1, "d1 d2 e a1 a2 b1 b2 d1", "d1 b2 b1 a2 a1 e d2 d1"},
    };
    for (const auto& c : cases) {
        SetTabOrder(c.order);
        EXPECT_EQ(Round(c.first, true), c.tab);
        EXPECT_EQ(Round(c.first, false), c.shiftTab);
    }
    EXPECT_EQ(TabStopsOf(b), (std::vector<QWidget*>{b1, b2}));
    EXPECT_EQ(TabStopsOf(d), (std::vector<QWidget*>{d1, d2}));
}

TEST_F(TabOrderTest, HiddenAndDisabledStopsKeepTheirPlace) {
    SetTabOrder({e, b, d, a});
    b->hide();
    a2->setEnabled(false);
    EXPECT_EQ(Round(e, true), "e d1 d2 a1 e");
    b->show();
    a2->setEnabled(true);
    EXPECT_EQ(Round(e, true), "e b1 b2 d1 d2 a1 a2 e");
}

} // namespace
