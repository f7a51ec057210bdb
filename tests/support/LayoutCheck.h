#pragma once
// The faults of a window's layout as it stands on screen: a visible control outside its parent, a
// caption that does not fit its control, two captions over each other. Shared by the layout tests
// on the offscreen platform and under a real X display.

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QWidget>

#include <string>
#include <vector>

// A control by its names from the form down; unnamed levels are left out.
inline std::string LayoutPathOf(const QWidget* w, const QWidget* form) {
    std::string name;
    for (const QWidget* p = w; p && p != form; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            name = p->objectName().toStdString() + (name.empty() ? "" : "/" + name);
    return name;
}

// The controls the window itself made: named ones, not the inner parts of Qt's own widgets.
inline std::vector<QWidget*> LayoutOwnControls(QWidget* form) {
    std::vector<QWidget*> controls;
    for (QWidget* w : form->findChildren<QWidget*>())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_") && w->isVisibleTo(form))
            controls.push_back(w);
    return controls;
}

inline QString LayoutCaptionOf(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w); l && !l->pixmap().isNull())
        return {};
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    return {};
}

// The room a caption takes: a label's or a check box's own size hint (text, indicator, margins); a
// button's text alone, as a button's hint asks for padding beyond what shows the text.
inline QSize LayoutCaptionSize(const QWidget* w) {
    if (qobject_cast<const QLabel*>(w) || qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return w->sizeHint();
    QString text = LayoutCaptionOf(w);
    text.remove('&');
    return {w->fontMetrics().horizontalAdvance(text), w->fontMetrics().height()};
}

// The faults of the window's layout, one line each; empty when it is sound.
inline std::vector<std::string> LayoutFaults(QWidget* form) {
    std::vector<std::string> faults;
    std::vector<QWidget*> captions;
    for (QWidget* w : LayoutOwnControls(form)) {
        const std::string name = LayoutPathOf(w, form);
        if (QWidget* parent = w->parentWidget(); parent && !parent->rect().contains(w->geometry()))
            faults.push_back(name + " lies outside its parent");
        if (LayoutCaptionOf(w).isEmpty())
            continue;
        captions.push_back(w);
        const QSize wanted = LayoutCaptionSize(w);
        if (wanted.width() > w->width() || wanted.height() > w->height())
            faults.push_back(name + " clips its caption \"" + LayoutCaptionOf(w).toStdString() + "\": needs " +
                             std::to_string(wanted.width()) + "x" + std::to_string(wanted.height()) +
                             ", has " + std::to_string(w->width()) + "x" + std::to_string(w->height()));
    }
    for (size_t i = 0; i < captions.size(); ++i)
        for (size_t j = i + 1; j < captions.size(); ++j) {
            const QRect a(captions[i]->mapTo(form, QPoint(0, 0)), captions[i]->size());
            const QRect b(captions[j]->mapTo(form, QPoint(0, 0)), captions[j]->size());
            if (a.intersects(b))
                faults.push_back(LayoutPathOf(captions[i], form) + " overlaps " + LayoutPathOf(captions[j], form));
        }
    return faults;
}
