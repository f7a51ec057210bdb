#include "platform/ui/TabOrder.h"

#include "platform/ui/Forms.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>

#include <algorithm>

namespace {

const char* const TabFilterName = "TabToNextControl";
// Marks a frame whose own focus SetTabOrder took away.
const char* const FrameProperty = "qxTabOrderFrame";

bool IsTabStop(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// Controls that use Tab for themselves: a grid walking its cells, an editor typing tabs.
bool KeepsTab(const QWidget* w) {
    if (auto* view = qobject_cast<const QAbstractItemView*>(w))
        return view->tabKeyNavigation();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(w))
        return !edit->tabChangesFocus();
    if (auto* edit = qobject_cast<const QTextEdit*>(w))
        return !edit->tabChangesFocus();
    return false;
}

// Tab moves on by the form's own walk, the one Enter and the arrows take too. Qt's walk would also
// stop at widgets that stand in for their children (a lookup combo for its edit, a date edit's
// text for the date edit) where they lay before the order was set, and a date edit would take Tab
// to step through its sections (with its empty-date text shown it never lets the focus go).
class TTabToNextControl : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        const bool back = key->key() == Qt::Key_Backtab ||
                          (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (!back && key->key() != Qt::Key_Tab)
            return false;
        if (KeepsTab(static_cast<QWidget*>(watched)))
            return false;
        for (QObject* p = watched; p; p = p->parent())
            if (auto* form = dynamic_cast<TForm*>(p)) {
                form->SelectNext(!back);
                return true;
            }
        return false;
    }
};

void TabToNextControl(QWidget* stop) {
    if (stop->findChild<QObject*>(TabFilterName, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new TTabToNextControl(stop);
    filter->setObjectName(TabFilterName);
    stop->installEventFilter(filter);
}

} // namespace

std::vector<QWidget*> TabStopsOf(QWidget* control) {
    std::vector<QWidget*> stops;
    // The focus chain is a ring over the whole window; a frame's stops follow the frame in it.
    QWidget* w = control;
    do {
        if ((w == control || control->isAncestorOf(w)) && IsTabStop(w))
            stops.push_back(w);
        w = w->nextInFocusChain();
    } while (w && w != control);
    return stops;
}

void SetTabOrder(const std::vector<QWidget*>& controls) {
    // A frame holding controls is entered, never rested on, so it takes no focus itself. While the
    // ring is rearranged it is a stop again and goes just before its controls: Qt's setTabOrder
    // leaves a pair alone when only widgets without focus lie between them, so a frame left behind
    // would end up between its own controls the next time the order is set.
    std::vector<QWidget*> order, frames;
    for (QWidget* control : controls) {
        if (!control)
            continue;
        if (control->property(FrameProperty).toBool())
            control->setFocusPolicy(Qt::TabFocus);
        std::vector<QWidget*> stops = TabStopsOf(control);
        if (stops.size() > 1 && stops.front() == control)
            frames.push_back(control);
        order.insert(order.end(), stops.begin(), stops.end());
    }
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    for (QWidget* frame : frames) {
        frame->setProperty(FrameProperty, true);
        frame->setFocusPolicy(Qt::NoFocus);
    }
    for (QWidget* stop : order)
        if (std::find(frames.begin(), frames.end(), stop) == frames.end())
            TabToNextControl(stop);
}
