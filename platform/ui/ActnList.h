#pragma once
// Actions: a command with its caption ("&" marks the accelerator), category, hint and state, shown
// by every menu entry and bar button linked to it. An action list brings its actions' state up to
// date whenever the application goes idle, as the original action lists did.

#include "platform/rtl/Classes.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class TActionList;
class TApplicationEvents;
class TForm;

class TAction : public TComponent {
    QX_CLASS(TAction, TComponent)
public:
    explicit TAction(TComponent* owner = nullptr);
    ~TAction() override;

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    const std::string& Category() const { return category_; }
    void SetCategory(const std::string& category) { category_ = category; }
    std::string Hint() const;
    void SetHint(const std::string& hint);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Visible() const;
    void SetVisible(bool visible);
    bool Checked() const;
    void SetChecked(bool checked);

    std::function<void(TAction& sender)> OnExecute;
    std::function<void(TAction& sender)> OnUpdate;

    // Brings the state up to date, then runs the action when it is enabled; true when it ran.
    bool Execute();
    // OnUpdate when set, else the action's own update.
    void Update();

    TActionList* ActionList() const { return list_; }
    void SetActionList(TActionList* list);
    // The Qt action that menus and bars show.
    QAction* QtAction() const { return action_.get(); }

protected:
    virtual void DoExecute();
    // The state rule of actions that know their own (the standard window actions).
    virtual void DoUpdate() {}

private:
    friend class TActionList;
    std::unique_ptr<QAction> action_;
    std::string category_;
    TActionList* list_ = nullptr;
    bool executing_ = false;
};

class TActionList : public TComponent {
    QX_CLASS(TActionList, TComponent)
public:
    explicit TActionList(TComponent* owner = nullptr);
    ~TActionList() override;

    int ActionCount() const { return static_cast<int>(actions_.size()); }
    TAction* Actions(int index) const;
    // By name, ignoring ASCII case; null when none.
    TAction* FindAction(std::string_view name) const;
    void UpdateActions();

private:
    friend class TAction;
    void Add(TAction* action);
    void Remove(TAction* action);
    std::vector<TAction*> actions_;
    std::unique_ptr<TApplicationEvents> idle_;
};

// The standard MDI window actions of an MDI frame. They enable themselves exactly while the frame
// has MDI children.
enum class TWindowCommand { Arrange, Cascade, MinimizeAll, TileHorizontal, TileVertical };

class TWindowAction : public TAction {
    QX_CLASS(TWindowAction, TAction)
public:
    TWindowAction(TComponent* owner, TWindowCommand command, TForm* frame);
    TWindowCommand Command() const { return command_; }

protected:
    void DoExecute() override;
    void DoUpdate() override;

private:
    TWindowCommand command_;
    QPointer<TForm> frame_;
};
