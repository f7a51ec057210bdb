#pragma once
// Forms: top-level windows, the MDI frame and its children, with the original forms' life cycle
// (close query, close action, free on close), a system menu, modal showing and the posted
// next-control message. A form is a QWidget and a component: it owns the components made with it
// as owner and is owned (and destroyed) by its own owner.

#include "platform/rtl/Classes.h"
#include "platform/ui/Messages.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QKeyEvent;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QVBoxLayout;

QX_EXCEPTION(EInvalidOperation, Exception)

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

using TModalResult = int;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                              mrYes = 6, mrNo = 7;

// A window's system menu: the MDI sub-window's own menu, or for a top-level form a popup that
// Alt+Space opens. Choosing an item sends the system-command message (274) with its command
// through the application's message handlers. The wrapper lives as long as its form and works on
// the menu the form has now: after a style change (into the MDI frame or out of it) the items
// appended so far move to the new menu.
class TSystemMenu {
public:
    explicit TSystemMenu(std::function<QMenu*()> menu) : menuOf_(std::move(menu)) {}
    bool HasCommand(int command) const;
    void AppendSeparator();
    void AppendItem(int command, const std::string& caption, bool checked = false, bool checkable = true);
    void SetChecked(int command, bool checked);
    bool IsChecked(int command) const;
    int ItemCount() const;
    // What choosing the item does; true when a handler took the message.
    bool Choose(int command);
    QMenu* Menu() const;

private:
    struct TItem {
        int command; // 0 for a separator
        std::string caption;
        bool checkable, checked;
    };
    QAction* Put(QMenu* menu, const TItem& item) const;

    std::function<QMenu*()> menuOf_;
    std::vector<TItem> items_;
    // The menu that holds the items, and the actions they are there.
    mutable QPointer<QMenu> filled_;
    mutable std::vector<QPointer<QAction>> actions_;
};

class TForm : public QWidget, public TComponent {
    QX_CLASS(TForm, TComponent)
public:
    explicit TForm(TComponent* owner = nullptr, TFormStyle style = TFormStyle::fsNormal);
    ~TForm() override;

    TFormStyle FormStyle() const { return style_; }
    // Between the styles of ordinary forms; the MDI frame keeps its style (EInvalidOperation).
    void SetFormStyle(TFormStyle style);
    // Raises the window (the MDI child within its frame) and activates it.
    void BringToFront();
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    void SetColor(uint32_t rgb);
    void SetClientSize(int width, int height);
    // A dialog border: the window keeps the client size it is given and the user cannot resize it,
    // so a window manager draws no resize frame along its edges.
    void SetDialogBorder();

    // Shows the form; an MDI child goes into the main form's MDI area on its first showing.
    void Show();
    // Asks the form to close: close query, close action, as a user's click on the close box.
    bool Close();
    // Runs the form modally until ModalResult is set (or it closes); returns the result.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result);

    // False refuses closing.
    std::function<bool()> OnCloseQuery;
    std::function<void(TCloseAction& action)> OnClose;
    std::function<void()> OnShow;
    std::function<void()> OnActivate;

    // The buttons the dialog keys press when the focused control leaves the key to the form, as
    // the original buttons' Default and Cancel: Enter the default button, Escape the cancel button.
    void SetDefaultButton(QPushButton* button);
    void SetCancelButton(QPushButton* button);

    // The widget in this form that has (or last had) the focus.
    QWidget* ActiveControl() const;
    // Moves the focus to the next (or previous) control of the tab order that takes it, round.
    bool SelectNext(bool forward);

    TSystemMenu& SystemMenu();
    // The MDI sub-window that holds this child form (null until shown, and for other forms).
    QMdiSubWindow* SubWindow() const { return subWindow_; }

    // The MDI frame's client area (fsMDIForm only) and the place for its menu and status bars.
    QMdiArea* MDIArea() const { return mdiArea_; }
    QVBoxLayout* FrameLayout() const { return frameLayout_; }
    std::vector<TForm*> MDIChildren() const;
    TForm* ActiveMDIChild() const;

    // The form's client: where a form lays out its controls (below the menu, above the status bar
    // for the MDI frame).
    QWidget* Client() { return client_; }

protected:
    // Posted messages of the form's own numbers; the default handles the next-control message and,
    // for an MDI child, maximises its sub-window on the maximise command. A child's maximise asked
    // for on its title bar or in its system menu arrives here as that posted command.
    virtual void WndProc(const TMsg& msg);
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class TSubWindowFilter;
    QMenu* CurrentSystemMenu();
    TCloseAction DefaultCloseAction() const;

    TFormStyle style_;
    TModalResult modalResult_ = mrNone;
    bool inModal_ = false;
    bool dialogBorder_ = false;
    QMdiSubWindow* subWindow_ = nullptr;
    TSubWindowFilter* subWindowFilter_ = nullptr;
    QMdiArea* mdiArea_ = nullptr;
    QVBoxLayout* frameLayout_ = nullptr;
    QWidget* client_ = nullptr;
    QMenu* ownSystemMenu_ = nullptr;
    QPointer<QPushButton> defaultButton_;
    QPointer<QPushButton> cancelButton_;
    std::unique_ptr<TSystemMenu> systemMenu_;
};

// The keys of an MDI frame that the message hook hands over before the focused control sees them,
// as the system's MDI accelerators: Ctrl+F4 closes the frame's active child as its close button
// does, Ctrl+F6 activates the next child. True when the key was taken; receiver is the widget the
// key is for.
bool HandleMDIKey(QWidget* receiver, const QKeyEvent& key);
// The push button that Alt+letter presses in the active MDI child holding receiver: shown, enabled
// and underlined with that letter. A child's own button comes before the frame's menu, which keeps
// the letter elsewhere. Null when there is none.
QAbstractButton* ChildMnemonicButton(QWidget* receiver, const QKeyEvent& key);

// Cursors as the program names them.
enum TCursor : int { crDefault = 0, crHourGlass = -11, crSQLWait = -17 };

struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

// What the screen knows: the active form and control, the cursor, monitors.
class TScreen {
public:
    static TScreen& Instance();
    // The form that holds the focus (the MDI child, not the frame), else the active window's form.
    TForm* ActiveForm() const;
    QWidget* ActiveControl() const;
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    // Called whenever ActiveForm changes; the screen's single event.
    std::function<void()> OnActiveFormChange;
    // The monitor a window lies on: its bounds and its work area (less docked bars).
    TRect MonitorBounds(const QWidget* window) const;
    TRect WorkArea(const QWidget* window) const;
    // Re-reads the active form and tells OnActiveFormChange when it changed (the focus watcher).
    void CheckActiveForm();
    // A form going away is forgotten.
    void FormDestroyed(TForm* form);

private:
    TScreen();
    TCursor cursor_ = crDefault;
    TForm* lastActive_ = nullptr;
    bool watching_ = false;
};

inline TScreen& Screen() {
    return TScreen::Instance();
}
