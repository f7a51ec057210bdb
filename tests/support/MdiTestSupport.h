#pragma once
// Where an MDI sub-window's title bar draws its buttons, and a click on one as the user makes it.

#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>

// The centre of a title-bar part (SC_TitleBarMaxButton, SC_TitleBarSysMenu, ...) as the
// sub-window's style places it.
inline QPoint TitleBarPartCentre(QMdiSubWindow& sub, QStyle::SubControl part) {
    QStyle* style = sub.style();
    QStyleOptionTitleBar option;
    option.initFrom(&sub);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = sub.windowFlags();
    option.titleBarState = sub.windowState();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &sub);
    const int height = style->pixelMetric(QStyle::PM_TitleBarHeight, &option, &sub);
    option.rect = QRect(border, border, sub.width() - 2 * border, height);
    return style->subControlRect(QStyle::CC_TitleBar, &option, part, &sub).center();
}

// The pointer comes over the part first: the sub-window acts on the part it was pressed over.
inline void ClickTitleBarPart(QMdiSubWindow& sub, QStyle::SubControl part) {
    const QPoint at = TitleBarPartCentre(sub, part);
    QTest::mouseMove(&sub, at);
    QTest::mouseClick(&sub, Qt::LeftButton, Qt::NoModifier, at);
}
