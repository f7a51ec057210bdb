/*
 * Builds a form's menu bar, tool bars and their items on Qt, under one bar manager that owns every
 * item and bar. Each item registers with the manager when it is constructed. Its destructor asks
 * the manager to drop it from every sub-menu and bar. Bars and sub-menus hold links (an item and a
 * begin-group flag) and turn them into QActions by asking each item to add itself. Sub-menus do
 * this each time they open; bars do it when built and as items are appended. The manager also
 * groups items by category and offers a Customize dialog that places buttons and sub-menus on
 * customizable bars.
 */
#include "platform/ui/Bars.h"

#include "platform/rtl/DateUtils.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Forms.h"

#include <QAction>
#include <QActionGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

namespace {

// The separator action lives only as long as the vector that owns it, so callers clear that vector
// when they rebuild the container.
void AddSeparatorTo(QWidget* container, std::vector<std::unique_ptr<QAction>>& owned) {
    auto sep = std::make_unique<QAction>();
    sep->setSeparator(true);
    container->addAction(sep.get());
    owned.push_back(std::move(sep));
}

// Captions without their accelerator marks, as lists show them ("&&" stays one "&").
QString PlainCaption(const std::string& caption) {
    // Each '&' followed by another character is dropped and that character kept. "&Open" gives
    // "Open", "Save && Exit" gives "Save & Exit", and a trailing lone '&' stays.
    QString s;
    const QString c = QString::fromStdString(caption);
    for (qsizetype i = 0; i < c.size(); ++i) {
        if (c[i] == '&' && i + 1 < c.size())
            ++i;
        s += c[i];
    }
    return s;
}

} // namespace

// ---- items

TBarItem::TBarItem(TComponent* owner) : TComponent(owner), manager_(dynamic_cast<TBarManager*>(owner)) {
    // The dynamic_cast gives null for any owner that is not a bar manager. The registration in
    // items_ is what CategoryItems, IsOnBar's callers and ItemDestroyed work from.
    Assert(manager_ != nullptr, "A bar item is owned by its bar manager");
    manager_->items_.push_back(this);
}

TBarItem::~TBarItem() {
    // The manager must still be alive here; its destructor destroys its items before it clears its
    // bars.
    manager_->ItemDestroyed(this);
}

TBarButton::TBarButton(TComponent* owner, TAction* action) : TBarItem(owner), action_(action) {
    Assert(action != nullptr, "A bar button needs its action");
}

std::string TBarButton::Caption() const {
    // Caption and placement both go through the action, so every bar or menu holding this button
    // shows the same shared QAction and its state.
    return action_->Caption();
}

void TBarButton::AddTo(QWidget* container) {
    container->addAction(action_->QtAction());
}

TBarSubItem::TBarSubItem(TComponent* owner, const std::string& caption)
    : TBarItem(owner), caption_(caption), menu_(std::make_unique<QMenu>()) {
    menu_->setTitle(QString::fromStdString(caption));
    // The menu is rebuilt just before each showing, so list items refill through OnGetData and
    // nested changes appear without any explicit refresh.
    QObject::connect(menu_.get(), &QMenu::aboutToShow, menu_.get(), [this] { Rebuild(); });
}

TBarSubItem::~TBarSubItem() = default;

void TBarSubItem::AddItem(TBarItem* item, bool beginGroup) {
    Assert(item != nullptr && item != this, "A sub-menu cannot hold itself");
    links_.push_back({item, beginGroup});
    // Rebuilt at once as well, so the menu is complete even if it is used before aboutToShow
    // fires.
    Rebuild();
}

void TBarSubItem::AddTo(QWidget* container) {
    container->addAction(menu_->menuAction());
}

void TBarSubItem::Rebuild() {
    // The menu is cleared before the old separators are freed, then links are re-added in order
    // with a separator ahead of each begin-group link.
    menu_->clear();
    separators_.clear();
    for (const TLink& link : links_) {
        if (link.BeginGroup)
            AddSeparatorTo(menu_.get(), separators_);
        link.Item->AddTo(menu_.get());
    }
}

TBarListItem::TBarListItem(TComponent* owner, const std::string& caption)
    : TBarItem(owner), caption_(caption) {}

TBarListItem::~TBarListItem() = default;

void TBarListItem::AddTo(QWidget* container) {
    // AddTo runs on every rebuild of its container. OnGetData lets the owner refresh items_ and
    // the index first, and the previous entry actions are freed before new ones are made.
    if (OnGetData)
        OnGetData(*this);
    entries_.clear();
    for (int i = 0; i < items_.Count(); ++i) {
        auto a = std::make_unique<QAction>(QString::fromStdString(items_[i]));
        a->setCheckable(ShowCheck);
        // Only the entry at itemIndex_ is checked, and only with ShowCheck. With items "A", "B",
        // "C" and index 1, just "B" shows a check.
        a->setChecked(ShowCheck && i == itemIndex_);
        // The lambda captures the position, not the text; it is resolved by Choose after the
        // click.
        QObject::connect(a.get(), &QAction::triggered, a.get(), [this, i] { Choose(i); });
        container->addAction(a.get());
        entries_.push_back(std::move(a));
    }
}

void TBarListItem::Choose(int index) {
    SetItemIndex(index);
    // OnClick depends on what SetItemIndex stored: it fires only if the resulting index is
    // non-negative.
    if (itemIndex_ >= 0 && OnClick)
        OnClick(*this);
}

TBarStatic::TBarStatic(TComponent* owner, const std::string& caption, int width, TTextAlignment alignment)
    : TBarItem(owner), widgetAction_(std::make_unique<QWidgetAction>(nullptr)), label_(new QLabel()) {
    label_->setText(QString::fromStdString(caption));
    label_->setContentsMargins(4, 0, 4, 0);
    // A width of zero or less leaves the label sized to its text.
    if (width > 0)
        label_->setFixedWidth(width);
    // Any alignment other than centre or right justify maps to left.
    Qt::Alignment a = alignment == TTextAlignment::taCenter         ? Qt::AlignHCenter
                      : alignment == TTextAlignment::taRightJustify ? Qt::AlignRight
                                                                    : Qt::AlignLeft;
    label_->setAlignment(a | Qt::AlignVCenter);
    widgetAction_->setDefaultWidget(label_); // the action owns the label
}

TBarStatic::~TBarStatic() = default;

std::string TBarStatic::Caption() const {
    return label_->text().toStdString();
}
void TBarStatic::SetCaption(const std::string& caption) {
    label_->setText(QString::fromStdString(caption));
}
bool TBarStatic::Enabled() const {
    return label_->isEnabled();
}
void TBarStatic::SetEnabled(bool enabled) {
    label_->setEnabled(enabled);
}
void TBarStatic::AddTo(QWidget* container) {
    container->addAction(widgetAction_.get());
}

TBarDateCombo::TBarDateCombo(TComponent* owner, const std::string& caption)
    : TBarItem(owner), widgetAction_(std::make_unique<QWidgetAction>(nullptr)) {
    // The box lays out the caption, a line edit fixed at 90 pixels and an arrow button whose
    // drop-down menu holds a calendar. The lambdas use edit_ as their context, so they are
    // disconnected once the edit is destroyed.
    auto* box = new QWidget();
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(4);
    caption_ = new QLabel(QString::fromStdString(caption), box);
    edit_ = new QLineEdit(box);
    edit_->setObjectName("DateEdit");
    edit_->setFixedWidth(90);
    auto* drop = new QToolButton(box);
    drop->setObjectName("DateDropDown");
    drop->setArrowType(Qt::DownArrow);
    drop->setPopupMode(QToolButton::InstantPopup);
    auto* popup = new QMenu(drop);
    auto* calendarAction = new QWidgetAction(popup);
    auto* calendar = new QCalendarWidget();
    calendarAction->setDefaultWidget(calendar);
    popup->addAction(calendarAction);
    drop->setMenu(popup);
    layout->addWidget(caption_);
    layout->addWidget(edit_);
    layout->addWidget(drop);
    // Typed dates report through editingFinished, which Qt emits on Return or focus loss, not on
    // setText.
    QObject::connect(edit_, &QLineEdit::editingFinished, edit_, [this] {
        if (OnChange)
            OnChange(*this);
    });
    // A click on a day, or Enter on the highlighted one, picks it and closes the drop-down.
    auto pick = [this, popup](const QDate& d) {
        // The drop-down closes before the date is written and OnChange runs.
        popup->hide();
        PickDate(d.year(), d.month(), d.day());
    };
    QObject::connect(calendar, &QCalendarWidget::clicked, edit_, pick);
    QObject::connect(calendar, &QCalendarWidget::activated, edit_, pick);
    // The drop-down opens on the date shown, with the keys in its calendar.
    QObject::connect(popup, &QMenu::aboutToShow, edit_, [this, calendar] {
        TDateTime date = 0;
        // When the text does not parse as a date, the calendar keeps whatever selection it had
        // before.
        if (TryStrToDate(Text(), date)) {
            int year = 0, month = 0, day = 0;
            DecodeDate(date, year, month, day);
            calendar->setSelectedDate(QDate(year, month, day));
        }
        calendar->setFocus();
    });
    widgetAction_->setDefaultWidget(box);
}

TBarDateCombo::~TBarDateCombo() = default;

std::string TBarDateCombo::Caption() const {
    return caption_->text().toStdString();
}
std::string TBarDateCombo::Text() const {
    return edit_->text().toStdString();
}
void TBarDateCombo::SetText(const std::string& text) {
    edit_->setText(QString::fromStdString(text));
}
void TBarDateCombo::SetDate(double date) {
    // The date is stored only as text, formatted by DateToStr.
    SetText(DateToStr(date));
}

void TBarDateCombo::PickDate(int year, int month, int day) {
    // OnChange is called here explicitly because setText does not emit editingFinished.
    SetDate(EncodeDate(year, month, day));
    if (OnChange)
        OnChange(*this);
}

void TBarDateCombo::AddTo(QWidget* container) {
    container->addAction(widgetAction_.get());
}

// ---- bars

TBar::TBar(TBarManager& manager, std::string name, TBarKind kind, TBarDock dock, bool customizable)
    : manager_(manager), name_(std::move(name)), kind_(kind), dock_(dock), customizable_(customizable) {
    // The form may be null when the manager's owner is not a TForm. The bar is then made without a
    // parent and is not placed in any layout.
    TForm* form = manager_.Form();
    QWidget* w = nullptr;
    if (kind_ == TBarKind::MainMenu) {
        auto* bar = new QMenuBar(form);
        // A non-native menu bar stays inside the form's window rather than moving to a platform
        // menu.
        bar->setNativeMenuBar(false);
        w = bar;
    } else {
        auto* bar = new QToolBar(QString::fromStdString(name_), form);
        bar->setMovable(false);
        w = bar;
    }
    w->setObjectName(QString::fromStdString(name_));
    widget_ = w;
    if (customizable_) {
        // Only customizable bars get the right-click menu that opens the manager's Customize
        // dialog.
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(w, &QWidget::customContextMenuRequested, w, [this](const QPoint& at) {
            QMenu menu;
            QAction* customize = menu.addAction("Customize...");
            if (menu.exec(widget_->mapToGlobal(at)) == customize)
                manager_.Customize();
        });
    }
    if (form && form->FrameLayout()) {
        if (dock_ == TBarDock::Top) {
            // This bar is not yet in the manager's list, so the count is the number of earlier top
            // bars. With two of them it is inserted at index 2, below them. Other bars go at the
            // layout's end.
            int at = 0;
            for (const auto& b : manager_.Bars())
                if (b->dock_ == TBarDock::Top)
                    ++at;
            form->FrameLayout()->insertWidget(at, w);
        } else {
            form->FrameLayout()->addWidget(w);
        }
    }
    // With no links yet, Rebuild hides a new tool bar.
    Rebuild();
}

// The bar's widget is the form's child and goes with the form.
TBar::~TBar() = default;

void TBar::AddItem(TBarItem* item, bool beginGroup) {
    // Appending adds only the new item's actions rather than rebuilding, and a tool bar becomes
    // visible because it now has content.
    links_.push_back({item, beginGroup});
    if (beginGroup)
        AddSeparatorTo(widget_, separators_);
    item->AddTo(widget_);
    if (kind_ == TBarKind::ToolBar)
        widget_->setVisible(true);
}

bool TBar::Contains(const TBarItem* item) const {
    return std::any_of(links_.begin(), links_.end(), [item](const auto& l) { return l.Item == item; });
}

void TBar::Rebuild() {
    if (!widget_)
        return;
    // removeAction only detaches actions; the separators this bar owns are freed by the clear that
    // follows.
    for (QAction* a : widget_->actions())
        widget_->removeAction(a);
    separators_.clear();
    for (const auto& link : links_) {
        if (link.BeginGroup)
            AddSeparatorTo(widget_, separators_);
        link.Item->AddTo(widget_);
    }
    // An empty tool bar takes no room.
    if (kind_ == TBarKind::ToolBar)
        widget_->setVisible(!links_.empty());
}

// ---- manager

TBarManager::TBarManager(TComponent* owner) : TComponent(owner), form_(dynamic_cast<TForm*>(owner)) {}

TBarManager::~TBarManager() {
    // Items first, while the lists they leave still exist; then the bars.
    DestroyComponents();
    bars_.clear();
}

void TBarManager::AddCategory(const std::string& name) {
    // Duplicate names are ignored, and categories keep the order of first addition, which the
    // Customize dialog lists.
    if (std::find(categories_.begin(), categories_.end(), name) == categories_.end())
        categories_.push_back(name);
}

std::vector<TBarItem*> TBarManager::CategoryItems(const std::string& category) const {
    // Items come back in creation order, as they were registered in items_.
    std::vector<TBarItem*> list;
    for (TBarItem* item : items_)
        if (item->Category() == category)
            list.push_back(item);
    return list;
}

TBarButton* TBarManager::AddButton(TAction* action, const std::string& category) {
    // NewComponent passes the manager as owner, which is what lets the TBarItem constructor
    // register the item.
    auto* item = NewComponent<TBarButton>(this, action);
    item->SetCategory(category);
    return item;
}

TBarSubItem* TBarManager::AddSubItem(const std::string& caption, const std::string& category) {
    auto* item = NewComponent<TBarSubItem>(this, caption);
    item->SetCategory(category);
    return item;
}

TBarListItem* TBarManager::AddListItem(const std::string& caption, const std::string& category) {
    auto* item = NewComponent<TBarListItem>(this, caption);
    item->SetCategory(category);
    return item;
}

TBarStatic* TBarManager::AddStatic(const std::string& caption, const std::string& category, int width,
                                   TTextAlignment alignment) {
    auto* item = NewComponent<TBarStatic>(this, caption, width, alignment);
    item->SetCategory(category);
    return item;
}

TBarDateCombo* TBarManager::AddDateCombo(const std::string& caption, const std::string& category) {
    auto* item = NewComponent<TBarDateCombo>(this, caption);
    item->SetCategory(category);
    return item;
}

TBar& TBarManager::AddBar(const std::string& name, TBarKind kind, TBarDock dock, bool customizable) {
    // Bar names are unique, since FindBar and the Customize dialog look bars up by name.
    if (FindBar(name))
        throw EBarError(Format("A bar named %s exists already", name.c_str()));
    bars_.push_back(std::make_unique<TBar>(*this, name, kind, dock, customizable));
    return *bars_.back();
}

TBar* TBarManager::FindBar(const std::string& name) const {
    for (const auto& b : bars_)
        if (b->Name() == name)
            return b.get();
    return nullptr;
}

namespace {
// The search recurses into every sub-menu, so an item inside a nested sub-menu counts as found.
bool InLinks(const std::vector<TBarSubItem::TLink>& links, const TBarItem* item, int depth) {
    // Menus nest a few levels; the bound only guards against a menu that holds itself.
    if (depth > 32)
        return false;
    for (const auto& l : links) {
        if (l.Item == item)
            return true;
        if (auto* sub = dynamic_cast<const TBarSubItem*>(l.Item))
            if (InLinks(sub->Links(), item, depth + 1))
                return true;
    }
    return false;
}
} // namespace

bool TBarManager::IsOnBar(const TBarItem* item) const {
    // True when the item is directly on any bar or reachable through sub-menus placed on one.
    return std::any_of(bars_.begin(), bars_.end(),
                       [item](const auto& b) { return InLinks(b->Links(), item, 0); });
}

void TBarManager::PlaceOnBar(TBarItem* item, TBar& bar) {
    if (!bar.Customizable())
        throw EBarError(Format("The bar %s cannot be customised", bar.Name().c_str()));
    // Contains checks only the bar's direct links, so an item already inside a sub-menu on this
    // bar can still be placed on it directly.
    if (bar.Contains(item))
        throw EBarError(Format("%s is on the bar %s already",
                               PlainCaption(item->Caption()).toStdString().c_str(), bar.Name().c_str()));
    bar.AddItem(item);
}

void TBarManager::ItemDestroyed(TBarItem* item) {
    // After the item leaves items_, its links are removed from every remaining sub-menu and every
    // bar. Bars keep their current widgets until their next rebuild, while sub-menus rebuild when
    // they next open.
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    auto drop = [item](std::vector<TBarSubItem::TLink>& links) {
        links.erase(
            std::remove_if(links.begin(), links.end(), [item](const auto& l) { return l.Item == item; }),
            links.end());
    };
    for (TBarItem* other : items_)
        if (auto* sub = dynamic_cast<TBarSubItem*>(other))
            drop(sub->links_);
    for (auto& b : bars_)
        drop(b->links_);
}

std::unique_ptr<QDialog> TBarManager::MakeCustomizeDialog() {
    // Builds a category list beside a command list, with a bar chooser and Add and Close buttons.
    // Only customizable bars are offered, so PlaceOnBar's customizable check does not fail from
    // here.
    auto dialog = std::make_unique<QDialog>(form_);
    dialog->setObjectName("CustomizeDialog");
    dialog->setWindowTitle("Customize");
    auto* layout = new QVBoxLayout(dialog.get());
    auto* lists = new QHBoxLayout();
    auto* categories = new QListWidget(dialog.get());
    categories->setObjectName("lbCategories");
    auto* commands = new QListWidget(dialog.get());
    commands->setObjectName("lbCommands");
    lists->addWidget(categories);
    lists->addWidget(commands, 1);
    layout->addLayout(lists, 1);
    auto* row = new QHBoxLayout();
    auto* bars = new QComboBox(dialog.get());
    bars->setObjectName("cbBars");
    auto* add = new QPushButton("&Add to Bar", dialog.get());
    add->setObjectName("btnAdd");
    auto* close = new QPushButton("&Close", dialog.get());
    close->setObjectName("btnClose");
    row->addWidget(new QLabel("Bar:", dialog.get()));
    row->addWidget(bars, 1);
    row->addWidget(add);
    row->addWidget(close);
    layout->addLayout(row);

    for (const std::string& c : categories_)
        categories->addItem(QString::fromStdString(c));
    for (const auto& b : bars_)
        if (b->Customizable())
            bars->addItem(QString::fromStdString(b->Name()));

    // Each command row remembers its item; the pointer list lives as long as the dialog.
    auto shown = std::make_shared<std::vector<TBarItem*>>();
    // Only buttons and sub-menus are listed. A row of -1 (no selection) or any out-of-range row
    // leaves both lists empty.
    auto fill = [this, commands, shown](int row) {
        commands->clear();
        shown->clear();
        if (row < 0 || row >= static_cast<int>(categories_.size()))
            return;
        for (TBarItem* item : CategoryItems(categories_[static_cast<size_t>(row)]))
            if (dynamic_cast<TBarButton*>(item) || dynamic_cast<TBarSubItem*>(item)) {
                shown->push_back(item);
                commands->addItem(PlainCaption(item->Caption()));
            }
    };
    QObject::connect(categories, &QListWidget::currentRowChanged, dialog.get(), fill);
    // Command rows index the shown vector. The bar is looked up by the chooser's text, and an item
    // already on that bar is skipped, so PlaceOnBar's duplicate error is not raised from this
    // dialog.
    QObject::connect(add, &QPushButton::clicked, dialog.get(),
                     [this, commands, bars, shown, d = dialog.get()] {
                         int row = commands->currentRow();
                         TBar* bar = FindBar(bars->currentText().toStdString());
                         if (row < 0 || row >= static_cast<int>(shown->size()) || !bar)
                             return;
                         TBarItem* item = (*shown)[static_cast<size_t>(row)];
                         if (!bar->Contains(item))
                             PlaceOnBar(item, *bar);
                         (void)d;
                     });
    QObject::connect(close, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    // The selection change is connected before this call, so setting row 0 fills the command list
    // before the dialog opens.
    if (!categories_.empty())
        categories->setCurrentRow(0);
    return dialog;
}

void TBarManager::Customize() {
    // The dialog runs modally and is destroyed on return, together with the lambdas that shared
    // the shown list.
    std::unique_ptr<QDialog> dialog = MakeCustomizeDialog();
    dialog->exec();
}
