/*
 * The combo is a line edit with an arrow button and a popup frame that holds a private grid view.
 * DropDown copies the view given to SetView into that grid, sizes the popup to the fitted columns
 * and places it under the combo. A click, Enter or CloseUp(true) picks a row: the popup hides, the
 * row's key field text becomes the edit value, and the edit shows the row's text in the list
 * column's field. Typing makes the raw text the value instead. Picking, typing and SetEditValue
 * each fire OnEditValueChanged, and DropDown does nothing until SetView has given a view.
 */
#include "platform/ui/DBLookup.h"

#include "platform/ui/Controls.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TLookupCombo::TLookupCombo(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setObjectName("Edit");
    button_ = new QToolButton(this);
    button_->setObjectName("DropDownButton");
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(edit_, 1);
    layout->addWidget(button_);
    // Focus given to the combo goes to the edit, so tabbing in lands where the text is typed.
    setFocusProxy(edit_);

    // A Qt::Popup frame is its own top-level window owned by the combo, so it can extend past the
    // combo's parent and closes when the user clicks outside it.
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setObjectName("DropDown");
    popup_->setFrameShape(QFrame::Box);
    auto* popupLayout = new QVBoxLayout(popup_);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    popupLayout->setSpacing(0);
    popupView_ = new TGridTableView(popup_);
    popupView_->setObjectName("DropDownView");
    popupView_->FilterBox()->hide();
    popupLayout->addWidget(popupView_, 1);
    // The user may resize the drop-down.
    popupLayout->addWidget(new QSizeGrip(popup_), 0, Qt::AlignRight);
    // Both filters send their key presses to eventFilter: drop-down keys from the edit, and Enter
    // and the close-up keys from the list.
    popupView_->Table()->installEventFilter(this);
    edit_->installEventFilter(this);
    // One click on a row picks it, as in a combo box's list.
    popupView_->OnCellClick = [this](int row, int, Qt::KeyboardModifiers) {
        Pick(row);
        return true;
    };

    connect(button_, &QToolButton::clicked, this, [this] {
        // The button toggles, so a second click closes the list without changing the value.
        if (DroppedDown())
            CloseUp(false);
        else
            DropDown();
    });
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (settingText_)
            return;
        // Typed text becomes the value as it stands, with no lookup, so EditValue may hold a text
        // that no row has as its key.
        editValue_ = text.toStdString();
        if (OnEditValueChanged)
            OnEditValueChanged();
    });
}

TLookupCombo::~TLookupCombo() = default;

void TLookupCombo::SetView(TGridTableView* view, std::string keyFieldNames, std::string listColumn) {
    view_ = view;
    keyFieldNames_ = std::move(keyFieldNames);
    listColumn_ = std::move(listColumn);
}

std::string TLookupCombo::Text() const {
    return edit_->text().toStdString();
}

void TLookupCombo::SetText(const std::string& text) {
    settingText_ = true;
    edit_->setText(QString::fromStdString(text));
    settingText_ = false;
}

std::string TLookupCombo::ListFieldName() const {
    // With no view, or no column named listColumn_, the edit shows the key field itself.
    const TGridColumn* col = view_ ? view_->ColumnByName(listColumn_) : nullptr;
    return col ? col->FieldName : keyFieldNames_;
}

std::string TLookupCombo::FieldText(int row, const std::string& fieldName) const {
    TClientDataSet* ds = view_ ? view_->DataSet() : nullptr;
    TField* field = ds && ds->Active() ? ds->FindField(fieldName) : nullptr;
    // Returns an empty string for an inactive dataset, a missing field or a row outside
    // 0..RecordCount-1, e.g. row -1 from a pick with no focused row.
    if (!field || row < 0 || row >= ds->RecordCount())
        return {};
    return field->CellToText(ds->RecordCell(row, field->Index()));
}

void TLookupCombo::SetEditValue(const std::string& key) {
    editValue_ = key;
    std::string text = key;
    TClientDataSet* ds = view_ ? view_->DataSet() : nullptr;
    // The scan is linear and the first matching row wins among duplicates. An empty key, or no key
    // field, leaves the key itself as the shown text. The callback fires even when the value is
    // unchanged.
    if (ds && ds->Active() && !key.empty() && ds->FindField(keyFieldNames_)) {
        for (int r = 0; r < ds->RecordCount(); ++r)
            if (FieldText(r, keyFieldNames_) == key) {
                text = FieldText(r, ListFieldName());
                break;
            }
    }
    SetText(text);
    if (OnEditValueChanged)
        OnEditValueChanged();
}

int TLookupCombo::WidthFor(const QString& text) const {
    // As the edit measures itself, with the text in place of its usual room: two pixels either side
    // of the text and one for the cursor, then the edit's frame and the drop-down button.
    const QFontMetrics metrics = edit_->fontMetrics();
    const QMargins margins = edit_->textMargins();
    // For example, a text advance of 80 with zero bearings and margins gives 0 + 80 + 1 + 0 + 4 =
    // 85 before the style adds the frame.
    const int textWidth = std::max(0, -metrics.minLeftBearing()) + metrics.horizontalAdvance(text) + 1 +
                          std::max(0, -metrics.minRightBearing()) + 4 + margins.left() + margins.right();
    QStyleOptionFrame option;
    option.initFrom(edit_);
    option.lineWidth =
        edit_->hasFrame() ? edit_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit_) : 0;
    option.state |= QStyle::State_Sunken;
    const QSize editSize = edit_->style()->sizeFromContents(QStyle::CT_LineEdit, &option,
                                                            QSize(textWidth, metrics.height()), edit_);
    return editSize.width() + button_->sizeHint().width();
}

void TLookupCombo::DropDown() {
    if (!view_ || !isEnabled())
        return;
    // The copy is made at every drop-down, so it always reflects the view's current columns and
    // data. The list is then made single-select and read-only.
    popupView_->AssignFrom(*view_);
    popupView_->SetMultiSelect(false);
    popupView_->SetReadOnly(true);
    // OnPopup runs after the copy and before the fitting below, so column changes it makes to the
    // popup grid are measured.
    if (OnPopup)
        OnPopup();
    // Sized to its contents: each visible column as wide as its caption and texts need, with the
    // font the drop-down shows them in; the last one takes what a wider drop-down adds.
    QTableView* table = popupView_->Table();
    popupView_->SetAutoWidth(false);
    popupView_->BestFitAll();
    table->horizontalHeader()->setStretchLastSection(true);
    const int height = 240;
    // Width is the popup and table frames, the layout margins, the row header if shown, and every
    // visible fitted column.
    int width = 2 * popup_->frameWidth() + 2 * table->frameWidth() +
                popup_->layout()->contentsMargins().left() + popup_->layout()->contentsMargins().right();
    if (!table->verticalHeader()->isHidden())
        width += table->verticalHeader()->sizeHint().width();
    for (int c = 0; c < static_cast<int>(popupView_->Columns().size()); ++c)
        if (!table->isColumnHidden(c))
            width += table->columnWidth(c);
    // Rows beyond the drop-down's height bring a scroll bar, which takes its share of the width.
    const int rowsHeight = popupView_->Model().DataSetRows() * table->verticalHeader()->defaultSectionSize();
    if (rowsHeight > height - table->horizontalHeader()->sizeHint().height())
        width += table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
    // The drop-down is at least as wide as the combo and, when the screen is known, no wider than
    // it.
    width = std::max(width, this->width());
    if (screen.isValid())
        width = std::min(width, screen.width());
    popup_->resize(width, height);
    QPoint at = mapToGlobal(QPoint(0, this->height()));
    if (screen.isValid())
        at.setX(std::max(screen.left(), std::min(at.x(), screen.right() + 1 - width)));
    popup_->move(at);
    popup_->show();
    // The table takes focus so Enter and the close-up keys reach eventFilter.
    popupView_->Table()->setFocus();
}

void TLookupCombo::CloseUp(bool accept) {
    // Does nothing when the list is hidden. Accepting with no focused row (-1) only hides it.
    if (!DroppedDown())
        return;
    if (accept)
        Pick(popupView_->FocusedRow());
    else
        popup_->hide();
}

void TLookupCombo::Pick(int row) {
    // The guard ignores a row click that arrives after the popup has been hidden.
    if (!DroppedDown())
        return;
    popup_->hide();
    if (row < 0)
        return;
    editValue_ = FieldText(row, keyFieldNames_);
    SetText(FieldText(row, ListFieldName()));
    if (OnEditValueChanged)
        OnEditValueChanged();
}

bool TLookupCombo::DroppedDown() const {
    return popup_->isVisible();
}

bool TLookupCombo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress &&
        IsDropDownKey(*static_cast<QKeyEvent*>(event))) {
        DropDown();
        return true;
    }
    if (watched == popupView_->Table() && event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        int key = keyEvent->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CloseUp(true);
            return true;
        }
        // Escape clears a search being typed in the list before it closes the list.
        if (IsCloseUpKey(*keyEvent) && (key != Qt::Key_Escape || popupView_->SearchText().empty())) {
            CloseUp(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TLookupCombo::changeEvent(QEvent* event) {
    // Disabling the combo closes an open list without picking.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        CloseUp(false);
    QWidget::changeEvent(event);
}
