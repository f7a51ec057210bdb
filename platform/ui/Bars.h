#pragma once
// The bar manager: commands grouped in categories, a main menu bar and tool bars built from them
// (sub-menus with separators, a window list), status-bar items, and a run-time customisation that
// lets a user put any category's command on a bar, also one that stands on no menu.

#include "platform/rtl/Classes.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QWidget;
class QWidgetAction;
class TAction;
class TBar;
class TBarManager;
class TForm;

QX_EXCEPTION(EBarError, Exception)

// One entry of bars and menus. Items are owned by their bar manager.
class TBarItem : public TComponent {
    QX_CLASS(TBarItem, TComponent)
public:
    // owner: the bar manager.
    explicit TBarItem(TComponent* owner);
    ~TBarItem() override;
    TBarManager* Manager() const { return manager_; }
    const std::string& Category() const { return category_; }
    void SetCategory(const std::string& category) { category_ = category; }
    virtual std::string Caption() const = 0;
    // Adds the entry's Qt actions to a menu, menu bar or tool bar.
    virtual void AddTo(QWidget* container) = 0;

private:
    TBarManager* manager_;
    std::string category_;
};

// A command: the menu entry or button of an action.
class TBarButton : public TBarItem {
    QX_CLASS(TBarButton, TBarItem)
public:
    TBarButton(TComponent* owner, TAction* action);
    TAction* Action() const { return action_; }
    std::string Caption() const override;
    void AddTo(QWidget* container) override;

private:
    TAction* action_;
};

// A sub-menu: its entries in order, each optionally preceded by a separator.
class TBarSubItem : public TBarItem {
    QX_CLASS(TBarSubItem, TBarItem)
public:
    TBarSubItem(TComponent* owner, const std::string& caption);
    ~TBarSubItem() override;
    std::string Caption() const override { return caption_; }
    void AddItem(TBarItem* item, bool beginGroup = false);
    struct TLink {
        TBarItem* Item;
        bool BeginGroup;
    };
    const std::vector<TLink>& Links() const { return links_; }
    void AddTo(QWidget* container) override;
    QMenu* Menu() const { return menu_.get(); }
    // Rebuilds the menu from the links; runs before the menu drops down.
    void Rebuild();

private:
    friend class TBarManager;
    std::string caption_;
    std::vector<TLink> links_;
    std::vector<std::unique_ptr<QAction>> separators_;
    std::unique_ptr<QMenu> menu_;
};

// A list of entries with a text and an object each (the window list); the chosen entry's index
// is ItemIndex when OnClick runs.
class TBarListItem : public TBarItem {
    QX_CLASS(TBarListItem, TBarItem)
public:
    TBarListItem(TComponent* owner, const std::string& caption);
    ~TBarListItem() override;
    std::string Caption() const override { return caption_; }
    TStringList& Items() { return items_; }
    int ItemIndex() const { return itemIndex_; }
    // -1 checks no entry.
    void SetItemIndex(int index) { itemIndex_ = index >= 0 && index < items_.Count() ? index : -1; }
    bool ShowCheck = true;
    // Before the list is shown, so that the handler can set ItemIndex.
    std::function<void(TBarListItem& sender)> OnGetData;
    std::function<void(TBarListItem& sender)> OnClick;
    void AddTo(QWidget* container) override;
    // Chooses the entry at index as a click would.
    void Choose(int index);

private:
    std::string caption_;
    TStringList items_;
    int itemIndex_ = -1;
    std::vector<std::unique_ptr<QAction>> entries_;
};

enum class TTextAlignment { taLeftJustify, taRightJustify, taCenter };

// A static text of a bar (status texts and indicators); a disabled one is drawn greyed.
class TBarStatic : public TBarItem {
    QX_CLASS(TBarStatic, TBarItem)
public:
    TBarStatic(TComponent* owner, const std::string& caption, int width = 0,
               TTextAlignment alignment = TTextAlignment::taLeftJustify);
    ~TBarStatic() override;
    std::string Caption() const override;
    void SetCaption(const std::string& caption);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    void AddTo(QWidget* container) override;
    QLabel* Label() const { return label_; }

private:
    std::unique_ptr<QWidgetAction> widgetAction_;
    QLabel* label_;
};

// A date box with a caption and a calendar drop-down. Text is what the user typed or picked;
// OnChange runs when typing ends and when a date is picked.
class TBarDateCombo : public TBarItem {
    QX_CLASS(TBarDateCombo, TBarItem)
public:
    TBarDateCombo(TComponent* owner, const std::string& caption);
    ~TBarDateCombo() override;
    std::string Caption() const override;
    std::string Text() const;
    void SetText(const std::string& text);
    // Shows a date in the program-wide short date format.
    void SetDate(double date);
    std::function<void(TBarDateCombo& sender)> OnChange;
    void AddTo(QWidget* container) override;
    QLineEdit* Edit() const { return edit_; }
    // Picks a date as the calendar drop-down does (year, month, day).
    void PickDate(int year, int month, int day);

private:
    std::unique_ptr<QWidgetAction> widgetAction_;
    QLabel* caption_;
    QLineEdit* edit_;
};

enum class TBarKind { MainMenu, ToolBar };
enum class TBarDock { Top, Bottom };

// A bar: the main menu or a tool bar, docked in the frame above or below its client.
class TBar {
public:
    TBar(TBarManager& manager, std::string name, TBarKind kind, TBarDock dock, bool customizable);
    ~TBar();
    TBar(const TBar&) = delete;
    TBar& operator=(const TBar&) = delete;
    const std::string& Name() const { return name_; }
    TBarKind Kind() const { return kind_; }
    bool Customizable() const { return customizable_; }
    void AddItem(TBarItem* item, bool beginGroup = false);
    bool Contains(const TBarItem* item) const;
    const std::vector<TBarSubItem::TLink>& Links() const { return links_; }
    QWidget* Widget() const { return widget_; }
    void Rebuild();

private:
    friend class TBarManager;
    TBarManager& manager_;
    std::string name_;
    TBarKind kind_;
    TBarDock dock_;
    bool customizable_;
    std::vector<TBarSubItem::TLink> links_;
    std::vector<std::unique_ptr<QAction>> separators_;
    QPointer<QWidget> widget_;
};

class TBarManager : public TComponent {
    QX_CLASS(TBarManager, TComponent)
public:
    // The bars dock in the frame layout of owner, a form.
    explicit TBarManager(TComponent* owner);
    ~TBarManager() override;

    void AddCategory(const std::string& name);
    const std::vector<std::string>& Categories() const { return categories_; }
    // The commands of a category, in the order they were made.
    std::vector<TBarItem*> CategoryItems(const std::string& category) const;

    TBarButton* AddButton(TAction* action, const std::string& category);
    TBarSubItem* AddSubItem(const std::string& caption, const std::string& category);
    TBarListItem* AddListItem(const std::string& caption, const std::string& category);
    TBarStatic* AddStatic(const std::string& caption, const std::string& category, int width = 0,
                          TTextAlignment alignment = TTextAlignment::taLeftJustify);
    TBarDateCombo* AddDateCombo(const std::string& caption, const std::string& category);

    TBar& AddBar(const std::string& name, TBarKind kind, TBarDock dock, bool customizable);
    TBar* FindBar(const std::string& name) const;
    const std::vector<std::unique_ptr<TBar>>& Bars() const { return bars_; }

    // Whether a user can reach the item: on a bar, or in a menu that is.
    bool IsOnBar(const TBarItem* item) const;
    // The customisation step: puts item on bar (at its end). Raises EBarError for a bar that is
    // not customisable or an item already on it.
    void PlaceOnBar(TBarItem* item, TBar& bar);
    // The customisation dialog, modal.
    void Customize();
    // The dialog itself, for callers that show it their own way (tests).
    std::unique_ptr<QDialog> MakeCustomizeDialog();

    TForm* Form() const { return form_; }

private:
    friend class TBarItem;
    void ItemDestroyed(TBarItem* item);
    TForm* form_;
    std::vector<std::string> categories_;
    std::vector<TBarItem*> items_;
    std::vector<std::unique_ptr<TBar>> bars_;
};
