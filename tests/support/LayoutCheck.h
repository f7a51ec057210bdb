#pragma once
// The faults of a window's layout as it stands on screen: a visible control outside its parent, a
// caption that does not fit its control, a list entry, column header, cell, footer or edit text
// that its room cuts, two captions over each other. Shared by the layout tests on the offscreen
// platform and under a real X display.

#include "platform/ui/DBGrids.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTableView>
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
    if (qobject_cast<const QLabel*>(w) || qobject_cast<const QCheckBox*>(w) ||
        qobject_cast<const QRadioButton*>(w))
        return w->sizeHint();
    QString text = LayoutCaptionOf(w);
    text.remove('&');
    return {w->fontMetrics().horizontalAdvance(text), w->fontMetrics().height()};
}

inline std::string LayoutCut(const std::string& what, const QString& text, QSize wanted, QSize has) {
    return what + " cuts \"" + text.toStdString() + "\": needs " + std::to_string(wanted.width()) + "x" +
           std::to_string(wanted.height()) + ", has " + std::to_string(has.width()) + "x" +
           std::to_string(has.height());
}

// The room an entry's text, check box and icon take, as the style lays them out; a size the
// item itself claims (a fixed row height) is left out, as it is what is checked.
class TLayoutItemMeasure : public QStyledItemDelegate {
public:
    QSize Needed(const QAbstractItemView& view, const QModelIndex& index) const {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.widget = &view;
        option.font = view.font();
        option.fontMetrics = view.fontMetrics();
        option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(16, 16);
        initStyleOption(&option, index);
        return view.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &view);
    }
};

// The shown entries (rows and columns in sight) of an item view whose text does not fit its cell.
inline void ItemViewFaults(const QAbstractItemView& view, const std::string& name,
                           std::vector<std::string>& faults) {
    const QAbstractItemModel* model = view.model();
    if (!model)
        return;
    const QRect viewport = view.viewport()->rect();
    const TLayoutItemMeasure measure;
    // Rows run from the top down: the first one below the viewport ends the rows in sight.
    bool below = false;
    for (int r = 0; r < model->rowCount(view.rootIndex()) && !below; ++r)
        for (int c = 0; c < model->columnCount(view.rootIndex()); ++c) {
            const QModelIndex index = model->index(r, c, view.rootIndex());
            const QRect cell = view.visualRect(index);
            below = below || cell.top() > viewport.bottom();
            if (cell.isEmpty() || !cell.intersects(viewport) || index.data().toString().isEmpty())
                continue;
            const QSize wanted = measure.Needed(view, index);
            const QSize has((cell & viewport).width(), cell.height());
            if (wanted.width() > has.width() || wanted.height() > has.height())
                faults.push_back(
                    LayoutCut(name + " row " + std::to_string(r) + " column " + std::to_string(c),
                              index.data().toString(), wanted, has));
        }
}

// The column headers of a table whose caption does not fit the part of the section in sight.
inline void HeaderFaults(const QTableView& table, const std::string& name, std::vector<std::string>& faults) {
    const QHeaderView* header = table.horizontalHeader();
    if (!header->isVisible() || !table.model())
        return;
    for (int c = 0; c < header->count(); ++c) {
        const QString text = table.model()->headerData(c, Qt::Horizontal).toString();
        const int at = header->sectionViewportPosition(c);
        if (header->isSectionHidden(c) || text.isEmpty() || at >= header->viewport()->width())
            continue;
        QStyleOptionHeader option;
        option.initFrom(header);
        option.text = text;
        option.section = c;
        option.fontMetrics = header->fontMetrics();
        const QSize wanted =
            header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
        const int shown =
            std::min(at + header->sectionSize(c), header->viewport()->width()) - std::max(at, 0);
        if (wanted.width() > shown)
            faults.push_back(
                LayoutCut(name + " header " + std::to_string(c), text, wanted, {shown, header->height()}));
    }
}

// The footer cells of a grid whose summary does not fit inside the cell's text margins.
inline void FooterFaults(const TGridTableView& grid, const std::string& name,
                         std::vector<std::string>& faults) {
    if (!grid.FooterVisible())
        return;
    const QHeaderView* header = grid.Table()->horizontalHeader();
    const QFontMetrics metrics = grid.Footer()->fontMetrics();
    for (int c = 0; c < static_cast<int>(grid.Columns().size()); ++c) {
        const QString text = QString::fromStdString(grid.FooterText(c));
        if (header->isSectionHidden(c) || text.isEmpty())
            continue;
        // The footer keeps three pixels on either side of its text.
        const QSize wanted(metrics.horizontalAdvance(text) + 6, metrics.height());
        const QSize has(header->sectionSize(c), grid.Footer()->height());
        if (wanted.width() > has.width() || wanted.height() > has.height())
            faults.push_back(LayoutCut(name + " footer " + std::to_string(c), text, wanted, has));
    }
}

// An edit whose text does not fit its text area, as the edit lays it out: it would scroll the
// text's start away and show only its end.
inline void LineEditFaults(const QLineEdit& edit, const std::string& name, std::vector<std::string>& faults) {
    if (edit.text().isEmpty() || edit.echoMode() != QLineEdit::Normal)
        return;
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.contentsRect();
    option.lineWidth =
        edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    // The edit keeps two pixels on either side of its text, and a pixel for the cursor.
    const QRect area = edit.style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
                           .marginsRemoved(edit.textMargins())
                           .adjusted(2, 0, -2, 0);
    const QFontMetrics metrics = edit.fontMetrics();
    const QSize wanted(std::max(0, -metrics.minLeftBearing()) + metrics.horizontalAdvance(edit.text()) + 1 +
                           std::max(0, -metrics.minRightBearing()),
                       metrics.height());
    if (wanted.width() > area.width() || wanted.height() > area.height())
        faults.push_back(LayoutCut(name, edit.text(), wanted, area.size()));
}

// The controls of a window that the window's own area does not show whole: a control inside its
// parent can still stand past the window's edge when a parent is larger than the window.
inline std::vector<std::string> ClientAreaFaults(QWidget* form) {
    std::vector<std::string> faults;
    for (QWidget* w : LayoutOwnControls(form)) {
        const QRect at(w->mapTo(form, QPoint(0, 0)), w->size());
        if (!form->rect().contains(at))
            faults.push_back(LayoutPathOf(w, form) + " at " + std::to_string(at.x()) + "," +
                             std::to_string(at.y()) + " " + std::to_string(at.width()) + "x" +
                             std::to_string(at.height()) + " stands past the window's " +
                             std::to_string(form->width()) + "x" + std::to_string(form->height()));
    }
    return faults;
}

// The faults of the window's layout, one line each; empty when it is sound.
inline std::vector<std::string> LayoutFaults(QWidget* form) {
    std::vector<std::string> faults;
    std::vector<QWidget*> captions;
    for (QWidget* w : LayoutOwnControls(form)) {
        const std::string name = LayoutPathOf(w, form);
        if (QWidget* parent = w->parentWidget(); parent && !parent->rect().contains(w->geometry()))
            faults.push_back(name + " lies outside its parent");
        if (auto* view = qobject_cast<const QAbstractItemView*>(w))
            ItemViewFaults(*view, name, faults);
        if (auto* table = qobject_cast<const QTableView*>(w))
            HeaderFaults(*table, name, faults);
        if (auto* grid = qobject_cast<const TGridTableView*>(w))
            FooterFaults(*grid, name, faults);
        if (auto* edit = qobject_cast<const QLineEdit*>(w))
            LineEditFaults(*edit, name, faults);
        if (LayoutCaptionOf(w).isEmpty())
            continue;
        captions.push_back(w);
        const QSize wanted = LayoutCaptionSize(w);
        if (wanted.width() > w->width() || wanted.height() > w->height())
            faults.push_back(name + " clips its caption \"" + LayoutCaptionOf(w).toStdString() +
                             "\": needs " + std::to_string(wanted.width()) + "x" +
                             std::to_string(wanted.height()) + ", has " + std::to_string(w->width()) + "x" +
                             std::to_string(w->height()));
    }
    for (size_t i = 0; i < captions.size(); ++i)
        for (size_t j = i + 1; j < captions.size(); ++j) {
            const QRect a(captions[i]->mapTo(form, QPoint(0, 0)), captions[i]->size());
            const QRect b(captions[j]->mapTo(form, QPoint(0, 0)), captions[j]->size());
            if (a.intersects(b))
                faults.push_back(LayoutPathOf(captions[i], form) + " overlaps " +
                                 LayoutPathOf(captions[j], form));
        }
    return faults;
}
