#include "platform/ui/ActnList.h"

#include "platform/rtl/Scope.h"
#include "platform/ui/AppEvents.h"
#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

// ---- actions

TAction::TAction(TComponent* owner) : TComponent(owner), action_(std::make_unique<QAction>()) {
    action_->setMenuRole(QAction::NoRole);
    QObject::connect(action_.get(), &QAction::triggered, action_.get(), [this] {
        // A checkable entry toggles itself in Qt; the action's handler decides the check mark.
        if (action_->isCheckable())
            action_->setChecked(!action_->isChecked());
        Execute();
    });
    QObject::connect(action_.get(), &QAction::hovered, action_.get(),
                     [this] { Application().SetHint(Hint()); });
}

TAction::~TAction() {
    if (list_)
        list_->Remove(this);
}

std::string TAction::Caption() const {
    return action_->text().toStdString();
}
void TAction::SetCaption(const std::string& caption) {
    action_->setText(QString::fromStdString(caption));
}

std::string TAction::Hint() const {
    return action_->statusTip().toStdString();
}
void TAction::SetHint(const std::string& hint) {
    action_->setStatusTip(QString::fromStdString(hint));
    action_->setToolTip(QString::fromStdString(hint));
}

bool TAction::Enabled() const {
    return action_->isEnabled();
}
void TAction::SetEnabled(bool enabled) {
    action_->setEnabled(enabled);
}
bool TAction::Visible() const {
    return action_->isVisible();
}
void TAction::SetVisible(bool visible) {
    action_->setVisible(visible);
}
bool TAction::Checked() const {
    return action_->isChecked();
}
void TAction::SetChecked(bool checked) {
    if (checked)
        action_->setCheckable(true);
    action_->setChecked(checked);
}

bool TAction::Execute() {
    Update();
    // An action that runs a modal loop must not run again from inside it.
    if (!Enabled() || executing_)
        return false;
    executing_ = true;
    TScopeExit reset([this] { executing_ = false; });
    DoExecute();
    return true;
}

void TAction::Update() {
    if (OnUpdate)
        OnUpdate(*this);
    else
        DoUpdate();
}

void TAction::DoExecute() {
    if (OnExecute)
        OnExecute(*this);
}

void TAction::SetActionList(TActionList* list) {
    if (list == list_)
        return;
    if (list_)
        list_->Remove(this);
    list_ = list;
    if (list_)
        list_->Add(this);
}

// ---- action lists

TActionList::TActionList(TComponent* owner)
    : TComponent(owner), idle_(std::make_unique<TApplicationEvents>()) {
    idle_->OnIdle = [this] { UpdateActions(); };
}

TActionList::~TActionList() {
    for (TAction* a : actions_)
        a->list_ = nullptr;
}

TAction* TActionList::Actions(int index) const {
    if (index < 0 || index >= ActionCount())
        throw EListError(Format(SListIndexError, index));
    return actions_[static_cast<size_t>(index)];
}

TAction* TActionList::FindAction(std::string_view name) const {
    for (TAction* a : actions_)
        if (SameText(a->Name(), name))
            return a;
    return nullptr;
}

void TActionList::UpdateActions() {
    // A copy: an update handler may free an action.
    std::vector<TAction*> list = actions_;
    for (TAction* a : list)
        if (std::find(actions_.begin(), actions_.end(), a) != actions_.end())
            a->Update();
}

void TActionList::Add(TAction* action) {
    actions_.push_back(action);
}

void TActionList::Remove(TAction* action) {
    actions_.erase(std::remove(actions_.begin(), actions_.end(), action), actions_.end());
}

// ---- standard window actions

TWindowAction::TWindowAction(TComponent* owner, TWindowCommand command, TForm* frame)
    : TAction(owner), command_(command), frame_(frame) {
    SetEnabled(false);
}

void TWindowAction::DoUpdate() {
    SetEnabled(frame_ && !frame_->MDIChildren().empty());
}

void TWindowAction::DoExecute() {
    if (!frame_ || !frame_->MDIArea())
        return;
    QMdiArea* area = frame_->MDIArea();
    QList<QMdiSubWindow*> open;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::StackingOrder))
        if (sub->isVisible() && !sub->isMinimized())
            open.push_back(sub);
    const QRect client = area->viewport()->rect();
    switch (command_) {
    case TWindowCommand::Cascade: {
        // Each window keeps its own size, one title bar lower and to the right than the one below
        // it; the active one ends on top. A window that would leave the client area starts again at
        // the top left.
        int step = 0, slot = 0;
        QMdiSubWindow* active = area->activeSubWindow();
        for (QMdiSubWindow* sub : open) {
            if (sub->isMaximized())
                sub->showNormal();
            if (step == 0)
                step = std::max(1, sub->widget() ? sub->widget()->geometry().top() : sub->height() / 4);
            QRect r(QPoint(slot * step, slot * step), sub->size());
            if (slot > 0 && !client.contains(r)) {
                slot = 0;
                r.moveTopLeft({0, 0});
            }
            sub->move(r.topLeft());
            sub->raise();
            ++slot;
        }
        if (active)
            area->setActiveSubWindow(active);
        break;
    }
    case TWindowCommand::MinimizeAll:
        for (QMdiSubWindow* sub : area->subWindowList())
            sub->showMinimized();
        break;
    case TWindowCommand::Arrange: {
        // Minimised windows in rows from the bottom edge up, left to right, as many to a row as the
        // client area is wide; rows that would pass the top start again at the bottom.
        int x = 0, y = client.height();
        for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
            if (!sub->isMinimized())
                continue;
            if (x > 0 && x + sub->width() > client.width()) {
                x = 0;
                y -= sub->height();
                if (y - sub->height() < 0)
                    y = client.height();
            }
            sub->move(x, std::max(0, y - sub->height()));
            x += sub->width();
        }
        break;
    }
    case TWindowCommand::TileHorizontal:
    case TWindowCommand::TileVertical: {
        // Horizontal tiling stacks the windows one above another, each the full width.
        const int n = static_cast<int>(open.size());
        for (int i = 0; i < n; ++i) {
            QMdiSubWindow* sub = open[i];
            sub->showNormal();
            if (command_ == TWindowCommand::TileHorizontal) {
                const int h = client.height() / n;
                sub->setGeometry(0, i * h, client.width(), h);
            } else {
                const int w = client.width() / n;
                sub->setGeometry(i * w, 0, w, client.height());
            }
        }
        break;
    }
    }
}
