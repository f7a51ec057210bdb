/*
 * Builds forms on QWidget: a form is a top-level window, an MDI frame holding a QMdiArea, or a
 * child that Show docks into the main form's area as a QMdiSubWindow. A form's system menu is
 * refilled whenever the menu it belongs to changes, and its items send system commands through the
 * message handlers, as the sub-window filter does for maximising, so WndProc decides. Close
 * requests go through closeEvent, where OnCloseQuery, OnClose and the close action choose between
 * staying, minimising, hiding and freeing. ShowModal runs its own loop until the form hides or
 * gets a result. TScreen follows focus to report the active form.
 */
#include "platform/ui/Forms.h"

#include "platform/ui/AppEvents.h"
#include "platform/ui/Application.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace {

// Returns the first item whose data equals command; separators and items without data never match.
QAction* FindCommand(QMenu* menu, int command) {
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->data().isValid() && a->data().toInt() == command)
            return a;
    return nullptr;
}

// Moves a window back into area as far as it fits; one larger than the area keeps its top left
// corner in it.
void KeepInside(QWidget& window, const QRect& area) {
    const QRect r = window.geometry();
    // Example: area 0..799 and a window at 700, 200 wide: min(700, 600) = 600. At 1000 wide:
    // min(700, -200) = -200, which max lifts to the area's left edge, 0.
    const int x = std::max(area.left(), std::min(r.left(), area.right() + 1 - r.width()));
    const int y = std::max(area.top(), std::min(r.top(), area.bottom() + 1 - r.height()));
    if (QPoint(x, y) != r.topLeft())
        window.move(x, y);
}

bool SendSystemCommand(QMenu* menu, int command) {
    // The message goes to the top-level window holding the menu, or to none when the menu has no
    // parent; the result is what the dispatch reports.
    TMsg msg{menu->parentWidget() ? menu->parentWidget()->window() : nullptr, WM_SYSCOMMAND, command, 0, 0};
    return TApplicationEvents::DispatchMessage(msg);
}

} // namespace

// ---- system menu

bool TSystemMenu::HasCommand(int command) const {
    return FindCommand(Menu(), command) != nullptr;
}

QMenu* TSystemMenu::Menu() const {
    // Asked on every call, since the menu in use changes when a child docks into a sub-window with
    // its own menu.
    QMenu* menu = menuOf_();
    if (menu != filled_) {
        // The menu left behind (a top-level form's own one stays) gives up the items.
        for (const QPointer<QAction>& a : actions_)
            delete a.data();
        actions_.clear();
        // Every item recorded so far is put on the new menu in order, so the items follow a form
        // into and out of its sub-window.
        filled_ = menu;
        for (const TItem& item : items_)
            actions_.emplace_back(Put(menu, item));
    }
    return menu;
}

QAction* TSystemMenu::Put(QMenu* menu, const TItem& item) const {
    // Command 0 stands for a separator, as AppendSeparator records it.
    if (item.command == 0)
        return menu->addSeparator();
    QAction* a = menu->addAction(QString::fromStdString(item.caption));
    a->setData(item.command);
    a->setCheckable(item.checkable);
    a->setChecked(item.checked);
    // Choosing an item sends the system command through the message handlers; the check mark is
    // theirs to set, so a click does not toggle it by itself. The handler holds only the menu,
    // which takes the handler with it when it goes.
    QObject::connect(a, &QAction::triggered, menu, [menu, command = item.command, a](bool) {
        a->setChecked(!a->isChecked()); // undo Qt's own toggle
        SendSystemCommand(menu, command);
    });
    return a;
}

void TSystemMenu::AppendSeparator() {
    QMenu* menu = Menu(); // first: a menu newly taken gets the earlier items
    items_.push_back({0, {}, false, false});
    actions_.emplace_back(Put(menu, items_.back()));
}

void TSystemMenu::AppendItem(int command, const std::string& caption, bool checked, bool checkable) {
    QMenu* menu = Menu();
    items_.push_back({command, caption, checkable, checked});
    actions_.emplace_back(Put(menu, items_.back()));
}

void TSystemMenu::SetChecked(int command, bool checked) {
    // Every record with this command is updated, so a menu filled later shows the mark; on the
    // current menu only the first matching action is set.
    for (TItem& item : items_)
        if (item.command == command)
            item.checked = checked;
    if (QAction* a = FindCommand(Menu(), command))
        a->setChecked(checked);
}

bool TSystemMenu::IsChecked(int command) const {
    QAction* a = FindCommand(Menu(), command);
    return a && a->isChecked();
}

int TSystemMenu::ItemCount() const {
    // Counts every action on the current menu, separators and any items the menu has besides these
    // included.
    return static_cast<int>(Menu()->actions().size());
}

bool TSystemMenu::Choose(int command) {
    return SendSystemCommand(Menu(), command);
}

// ---- forms

// Sees an MDI child's sub-window going maximised, whichever way the user asked for it (the
// title-bar button, a double click on the title bar, the sub-window's own menu), before the
// sub-window acts on it. The state is put back unseen and the maximise command posted to the form,
// so that the form's handler decides, as for the posted command itself.
class TForm::TSubWindowFilter : public QObject {
public:
    // Parented to the form, so it goes with it; Show also deletes it before watching a new
    // sub-window.
    TSubWindowFilter(TForm* form, QMdiSubWindow* sub) : QObject(form), form_(form) {
        sub->installEventFilter(this);
    }
    // Set while the form's default handling maximises.
    bool passing = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::WindowStateChange)
            return false;
        // The state change that putting the old state back causes below is swallowed.
        if (restoring_)
            return true;
        auto* sub = static_cast<QWidget*>(watched);
        const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        // Passed on: the form's own maximise, a sub-window already maximised, and any change that
        // does not end maximised, such as minimising.
        if (passing || (old & Qt::WindowMaximized) || !(sub->windowState() & Qt::WindowMaximized))
            return false;
        restoring_ = true;
        sub->setWindowState(old);
        restoring_ = false;
        // Posted, not sent, so the form's handler runs from the loop after this change is over; it
        // reaches WndProc through event.
        TApplication::PostMessage(form_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        return true;
    }

private:
    TForm* form_;
    bool restoring_ = false;
};

TForm::TForm(TComponent* owner, TFormStyle style)
    : QWidget(nullptr), TComponent(owner), style_(style),
      systemMenu_(std::make_unique<TSystemMenu>([this] { return CurrentSystemMenu(); })) {
    // Closing never deletes the form by itself; closeEvent chooses through the close action
    // whether it is freed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    frameLayout_ = layout;
    if (style_ == TFormStyle::fsMDIForm) {
        mdiArea_ = new QMdiArea(this);
        mdiArea_->setObjectName("MDIClient");
        client_ = mdiArea_;
        layout->addWidget(mdiArea_, 1);
        // A child turning active inside the frame need not move the focus between windows, so the
        // screen is asked here.
        QObject::connect(mdiArea_, &QMdiArea::subWindowActivated, this, [] { Screen().CheckActiveForm(); });
    } else {
        client_ = new QWidget(this);
        client_->setObjectName("Client");
        layout->addWidget(client_, 1);
    }
    if (style_ == TFormStyle::fsStayOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

TForm::~TForm() {
    // Clears the screen's last active form, so it never keeps a pointer to this one.
    Screen().FormDestroyed(this);
}

void TForm::SetFormStyle(TFormStyle style) {
    if (style == style_)
        return;
    if (style == TFormStyle::fsMDIForm || style_ == TFormStyle::fsMDIForm)
        throw EInvalidOperation("Cannot change the style of an MDI frame");
    bool wasShown = isVisible();
    if (style_ == TFormStyle::fsMDIChild && subWindow_) {
        // Out of the frame: the form becomes a window of its own again.
        QMdiSubWindow* sub = subWindow_;
        // Cleared first, so the form no longer counts as docked; setParent(nullptr) makes it a
        // hidden top-level window and the sub-window is freed from the loop.
        subWindow_ = nullptr;
        sub->setWidget(nullptr);
        setParent(nullptr);
        sub->deleteLater();
    } else if (style == TFormStyle::fsMDIChild && wasShown) {
        // Hidden here; Show below then docks it into the frame.
        hide();
    }
    style_ = style;
    setWindowFlag(Qt::WindowStaysOnTopHint, style_ == TFormStyle::fsStayOnTop);
    if (wasShown)
        Show();
}

void TForm::BringToFront() {
    if (subWindow_) {
        if (auto* area = subWindow_->mdiArea())
            area->setActiveSubWindow(subWindow_);
        subWindow_->raise();
    } else {
        raise();
        activateWindow();
    }
}

std::string TForm::Caption() const {
    return windowTitle().toStdString();
}

void TForm::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
    if (subWindow_)
        subWindow_->setWindowTitle(windowTitle());
}

void TForm::SetColor(uint32_t rgb) {
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgb(rgb));
    setPalette(p);
    setAutoFillBackground(true);
}

void TForm::SetClientSize(int width, int height) {
    // The sub-window keeps its frame around the form: a 420x330 sub-window around a 400x300 form
    // and a new client of 500x400 give 520x430.
    if (subWindow_)
        subWindow_->resize(subWindow_->size() - size() + QSize(width, height));
    if (dialogBorder_)
        setFixedSize(width, height);
    else
        resize(width, height);
}

void TForm::SetDialogBorder() {
    dialogBorder_ = true;
    // Fixes the current size; later SetClientSize calls fix the new one.
    setFixedSize(size());
}

void TForm::Show() {
    bool docking = false;
    // The size the form was given before it went into the frame, which the sub-window keeps.
    QSize wanted = testAttribute(Qt::WA_Resized) ? size() : sizeHint();
    // A child docks once, and only when the main form is an MDI frame; otherwise it shows as a
    // top-level window.
    if (style_ == TFormStyle::fsMDIChild && !subWindow_) {
        auto* frame = dynamic_cast<TForm*>(Application().MainForm());
        if (frame && frame->MDIArea()) {
            // Sized before it goes into the area, so that the area places it by its real size.
            subWindow_ = new QMdiSubWindow();
            subWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
            subWindow_->setWidget(this);
            // Sub-window size = its hint minus the form's hint plus the wanted size, that is the
            // wanted form plus the sub-window's frame.
            if (wanted.isValid() && sizeHint().isValid())
                subWindow_->resize(subWindow_->sizeHint() - sizeHint() + wanted);
            frame->MDIArea()->addSubWindow(subWindow_);
            // A filter left from an earlier sub-window is dropped before the new one is watched.
            delete subWindowFilter_;
            subWindowFilter_ = new TSubWindowFilter(this, subWindow_);
            subWindow_->setWindowTitle(windowTitle());
            docking = true;
        }
    }
    if (subWindow_) {
        subWindow_->show();
        show();
        QMdiArea* area = subWindow_->mdiArea();
        // Shown, the form may have been laid out at another size; the sub-window changes by the
        // difference: wanted 400x300 and actual 380x290 add 20x10.
        if (docking && wanted.isValid() && size() != wanted)
            subWindow_->resize(subWindow_->size() + (wanted - size()));
        // Only on docking is the sub-window moved back inside the visible part of the frame's
        // client.
        if (docking && area)
            KeepInside(*subWindow_, area->viewport()->rect());
        if (area)
            area->setActiveSubWindow(subWindow_);
        // The control that had the focus gets it back; a new window's first control takes it.
        if (QWidget* control = ActiveControl(); control && control != this)
            control->setFocus(Qt::ActiveWindowFocusReason);
        else if (!SelectNext(true))
            setFocus(Qt::ActiveWindowFocusReason);
    } else {
        show();
        raise();
        activateWindow();
    }
    if (OnShow)
        OnShow();
    // Asked after OnShow, so focus the handler moves counts toward the active form.
    Screen().CheckActiveForm();
}

bool TForm::Close() {
    if (subWindow_)
        return subWindow_->close();
    return close();
}

TCloseAction TForm::DefaultCloseAction() const {
    // An MDI child minimises on close by default; any other form hides.
    return style_ == TFormStyle::fsMDIChild ? TCloseAction::caMinimize : TCloseAction::caHide;
}

void TForm::closeEvent(QCloseEvent* event) {
    if (OnCloseQuery && !OnCloseQuery()) {
        event->ignore();
        return;
    }
    TCloseAction action = DefaultCloseAction();
    // Inside ShowModal a close starts as a hide so the modal loop can end; OnClose may still
    // change it.
    if (inModal_)
        action = TCloseAction::caHide;
    if (OnClose)
        OnClose(action);
    switch (action) {
    case TCloseAction::caNone:
        event->ignore();
        return;
    case TCloseAction::caMinimize:
        event->ignore();
        if (subWindow_)
            subWindow_->showMinimized();
        else
            showMinimized();
        return;
    case TCloseAction::caHide:
        event->accept();
        // A modal form closed without a result, as from its title bar, reports mrCancel.
        if (inModal_ && modalResult_ == mrNone)
            modalResult_ = mrCancel;
        // The sub-window is hidden too, or its frame would stay in the area around the hidden
        // form.
        if (subWindow_)
            subWindow_->hide();
        return;
    case TCloseAction::caFree:
        event->accept();
        // Freed from the event loop, after the handler that asked to close has returned.
        if (subWindow_)
            subWindow_->deleteLater();
        else
            deleteLater();
        return;
    }
}

void TForm::SetModalResult(TModalResult result) {
    modalResult_ = result;
    // A result ends a modal form through close; if OnCloseQuery refuses, the result alone still
    // stops the loop in ShowModal, which then hides the form.
    if (inModal_ && result != mrNone)
        close();
}

TModalResult TForm::ShowModal() {
    modalResult_ = mrNone;
    inModal_ = true;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    if (OnShow)
        OnShow();
    QEventLoop loop;
    // Handlers run inside this loop, which waits for events until the form is hidden or has a
    // result.
    while (isVisible() && modalResult_ == mrNone)
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    hide();
    inModal_ = false;
    setWindowModality(Qt::NonModal);
    return modalResult_;
}

QWidget* TForm::ActiveControl() const {
    // The focused widget counts only if it lies inside this form; otherwise the form's last
    // focused child, or null.
    QWidget* focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus))
        return focus;
    QWidget* last = focusWidget();
    return last && isAncestorOf(last) ? last : nullptr;
}

bool TForm::SelectNext(bool forward) {
    QWidget* start = ActiveControl();
    auto takesTab = [this](QWidget* w) {
        return w != this && isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
               (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
    };
    QWidget* w = start ? start : this;
    // The focus chain is a ring over the whole top-level window; walk it once around.
    for (int guard = 0; guard < 100000; ++guard) {
        // The walk ends on a null link or on coming back around to its start; the guard also
        // bounds it.
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == (start ? start : this))
            break;
        // A control qualifies only as a visible, enabled descendant taking Tab focus and having no
        // focus proxy.
        if (takesTab(w)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

QMenu* TForm::CurrentSystemMenu() {
    // An MDI child's menu is its sub-window's, the one the user opens on the child's title bar.
    if (subWindow_ && subWindow_->systemMenu())
        return subWindow_->systemMenu();
    // A top-level form's own menu is made once and owned by the form.
    if (!ownSystemMenu_) {
        ownSystemMenu_ = new QMenu(this);
        ownSystemMenu_->setObjectName("SystemMenu");
    }
    return ownSystemMenu_;
}

TSystemMenu& TForm::SystemMenu() {
    return *systemMenu_;
}

std::vector<TForm*> TForm::MDIChildren() const {
    std::vector<TForm*> children;
    if (!mdiArea_)
        return children;
    // Creation order; sub-windows holding no form are skipped.
    for (QMdiSubWindow* sub : mdiArea_->subWindowList(QMdiArea::CreationOrder))
        if (auto* f = dynamic_cast<TForm*>(sub->widget()))
            children.push_back(f);
    return children;
}

TForm* TForm::ActiveMDIChild() const {
    if (!mdiArea_)
        return nullptr;
    // activeSubWindow is null while the frame is not active; the current sub-window still names
    // the last active child.
    QMdiSubWindow* sub = mdiArea_->activeSubWindow();
    if (!sub)
        sub = mdiArea_->currentSubWindow();
    return sub ? dynamic_cast<TForm*>(sub->widget()) : nullptr;
}

void TForm::WndProc(const TMsg& msg) {
    if (msg.Message == WM_NEXTDLGCTL) {
        // WParam 0 moves forward, any other value back.
        SelectNext(msg.WParam == 0);
    } else if (msg.Message == WM_SYSCOMMAND && (msg.WParam & 0xFFF0) == SC_MAXIMIZE && subWindow_ &&
               subWindowFilter_) {
        // The command is compared with its low four bits cleared; passing lets the filter see this
        // maximise through instead of posting it again.
        subWindowFilter_->passing = true;
        subWindow_->showMaximized();
        subWindowFilter_->passing = false;
    }
}

bool TForm::event(QEvent* event) {
    TMsg msg;
    if (PostedMessageOf(event, msg)) {
        WndProc(msg);
        return true;
    }
    if (event->type() == QEvent::WindowActivate) {
        if (OnActivate)
            OnActivate();
        Screen().CheckActiveForm();
    }
    return QWidget::event(event);
}

void TForm::SetDefaultButton(QPushButton* button) {
    if (defaultButton_)
        defaultButton_->setDefault(false);
    defaultButton_ = button;
    // Focused, the default button presses itself on Enter, and keyboard navigation leaves it so.
    if (button)
        button->setDefault(true);
}

void TForm::SetCancelButton(QPushButton* button) {
    cancelButton_ = button;
}

void TForm::keyPressEvent(QKeyEvent* event) {
    // Alt+Space opens the system menu at the form's top left; a docked form's sub-window has its
    // own.
    if (!subWindow_ && event->key() == Qt::Key_Space && event->modifiers() == Qt::AltModifier) {
        SystemMenu().Menu()->popup(mapToGlobal(QPoint(0, 0)));
        return;
    }
    // Only keys with no modifier but the keypad one press the default or cancel button.
    if (!(event->modifiers() & ~Qt::KeypadModifier)) {
        const int key = event->key();
        // Enter on another button is that button's.
        const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) &&
                           !qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        QPushButton* button = key == Qt::Key_Escape ? cancelButton_.data()
                              : enter               ? defaultButton_.data()
                                                    : nullptr;
        // A hidden or disabled button lets the key go on to normal handling.
        if (button && button->isVisible() && button->isEnabled()) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// ---- MDI keys

namespace {

// The MDI frame whose client holds receiver; null for other windows (dialogs, pop-ups).
TForm* FrameOf(QWidget* receiver) {
    auto* frame = receiver ? dynamic_cast<TForm*>(receiver->window()) : nullptr;
    return frame && frame->MDIArea() ? frame : nullptr;
}

} // namespace

bool HandleMDIKey(QWidget* receiver, const QKeyEvent& key) {
    // Only Ctrl+F4 and Ctrl+F6, the keypad flag allowed; any other key is left alone.
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier ||
        (key.key() != Qt::Key_F4 && key.key() != Qt::Key_F6))
        return false;
    TForm* frame = FrameOf(receiver);
    TForm* child = frame ? frame->ActiveMDIChild() : nullptr;
    // False without a frame or an active child, so the key goes on to its receiver.
    if (!child)
        return false;
    if (key.key() == Qt::Key_F4)
        child->Close();
    else
        frame->MDIArea()->activateNextSubWindow();
    return true;
}

QAbstractButton* ChildMnemonicButton(QWidget* receiver, const QKeyEvent& key) {
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
        return nullptr;
    TForm* frame = FrameOf(receiver);
    TForm* child = frame ? frame->ActiveMDIChild() : nullptr;
    // Only a receiver inside the active child, or the child itself, looks for its buttons.
    if (!child || (child != receiver && !child->isAncestorOf(receiver)))
        return nullptr;
    // The key is rebuilt as Alt plus its code and matched against each button's mnemonic; the
    // first visible enabled match wins.
    const QKeySequence letter(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(key.key())));
    for (QPushButton* button : child->findChildren<QPushButton*>())
        if (button->isVisible() && button->isEnabled() && QKeySequence::mnemonic(button->text()) == letter)
            return button;
    return nullptr;
}

// ---- screen

TScreen& TScreen::Instance() {
    static TScreen screen;
    return screen;
}

TScreen::TScreen() = default;

TForm* TScreen::ActiveForm() const {
    // Walks up from the focused widget to the first form; an MDI frame gives its active child
    // instead, when it has one.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* f = dynamic_cast<TForm*>(w))
            return f->FormStyle() == TFormStyle::fsMDIForm && f->ActiveMDIChild() ? f->ActiveMDIChild() : f;
    // With no focused widget inside a form, the active window is tried the same way.
    if (auto* f = dynamic_cast<TForm*>(QApplication::activeWindow()))
        return f->FormStyle() == TFormStyle::fsMDIForm && f->ActiveMDIChild() ? f->ActiveMDIChild() : f;
    return nullptr;
}

QWidget* TScreen::ActiveControl() const {
    return QApplication::focusWidget();
}

void TScreen::SetCursor(TCursor cursor) {
    if (cursor == cursor_)
        return;
    // The override cursor is undone only when the previous cursor had set one.
    if (cursor_ != crDefault && QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    cursor_ = cursor;
    // Only crHourGlass and crSQLWait set an override; any other value leaves the normal cursor.
    if (cursor_ == crHourGlass)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else if (cursor_ == crSQLWait)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
}

void TScreen::CheckActiveForm() {
    // Connected once, on the first call made with an application present; focus changes then call
    // back here.
    if (!watching_ && qApp) {
        watching_ = true;
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [this] { CheckActiveForm(); });
    }
    TForm* now = ActiveForm();
    // OnActiveFormChange fires only when the active form changes.
    if (now == lastActive_)
        return;
    lastActive_ = now;
    if (OnActiveFormChange)
        OnActiveFormChange();
}

void TScreen::FormDestroyed(TForm* form) {
    if (lastActive_ == form)
        lastActive_ = nullptr;
}

namespace {
TRect ToRect(const QRect& r) {
    return TRect{r.left(), r.top(), r.width(), r.height()};
}
QScreen* ScreenOf(const QWidget* window) {
    QScreen* s = window ? window->screen() : nullptr;
    // With no window or no screen the primary screen is used; with none at all the rects below
    // come back empty.
    return s ? s : QGuiApplication::primaryScreen();
}
} // namespace

TRect TScreen::MonitorBounds(const QWidget* window) const {
    QScreen* s = ScreenOf(window);
    return s ? ToRect(s->geometry()) : TRect{};
}

TRect TScreen::WorkArea(const QWidget* window) const {
    QScreen* s = ScreenOf(window);
    return s ? ToRect(s->availableGeometry()) : TRect{};
}
