#include "platform/ui/DBLookup.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSizeGrip>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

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
    setFocusProxy(edit_);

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
    popupView_->Table()->installEventFilter(this);

    connect(button_, &QToolButton::clicked, this, [this] {
        if (DroppedDown())
            CloseUp(false);
        else
            DropDown();
    });
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (settingText_)
            return;
        editValue_ = text.toStdString();
        if (OnEditValueChanged)
            OnEditValueChanged();
    });
    connect(popupView_->Table(), &QTableView::doubleClicked, this, [this] { CloseUp(true); });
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
    const TGridColumn* col = view_ ? view_->ColumnByName(listColumn_) : nullptr;
    return col ? col->FieldName : keyFieldNames_;
}

std::string TLookupCombo::FieldText(int row, const std::string& fieldName) const {
    TClientDataSet* ds = view_ ? view_->DataSet() : nullptr;
    TField* field = ds && ds->Active() ? ds->FindField(fieldName) : nullptr;
    if (!field || row < 0 || row >= ds->RecordCount())
        return {};
    return field->CellToText(ds->RecordCell(row, field->Index()));
}

void TLookupCombo::SetEditValue(const std::string& key) {
    editValue_ = key;
    std::string text = key;
    TClientDataSet* ds = view_ ? view_->DataSet() : nullptr;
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

void TLookupCombo::DropDown() {
    if (!view_ || !isEnabled())
        return;
    popupView_->AssignFrom(*view_);
    popupView_->SetMultiSelect(false);
    popupView_->SetReadOnly(true);
    if (OnPopup)
        OnPopup();
    // Sized to its contents: the visible columns side by side.
    int width = 2 * popupView_->Table()->frameWidth() + popupView_->Table()->verticalHeader()->width() + 4;
    for (const TGridColumn& c : popupView_->Columns())
        if (c.Visible)
            width += c.Width;
    popup_->resize(std::max(width, this->width()), 240);
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    popupView_->Table()->setFocus();
}

void TLookupCombo::CloseUp(bool accept) {
    if (!DroppedDown())
        return;
    popup_->hide();
    if (!accept)
        return;
    int row = popupView_->FocusedRow();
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
    if (watched == popupView_->Table() && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CloseUp(true);
            return true;
        }
        if (key == Qt::Key_Escape && popupView_->SearchText().empty()) {
            CloseUp(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TLookupCombo::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        CloseUp(false);
    QWidget::changeEvent(event);
}
