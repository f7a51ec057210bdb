#include "workbench/selectors/frRecordSelectorUnit.h"

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Forms.h"
#include "workbench/selectors/fmRecordSelectorUnit.h"

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <cctype>

namespace {

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// The text as a string field of that width holds it: at most width characters (UTF-8).
std::string CutToWidth(const std::string& text, int width) {
    if (width <= 0)
        return text;
    int chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == width)
            return text.substr(0, i);
    }
    return text;
}

// Where the combo stands when the caption fits the column before it.
constexpr int kComboLeft = 104;
// The widest text the combo must show whole: a count of thousands of chosen keys. A typed key
// scrolls in the edit instead.
constexpr const char* kWidestCount = "9999 selected";

} // namespace

// --- TRecordSelection

TRecordSelection::TRecordSelection() {
    selection_.AfterClose = [this](TClientDataSet& sender) { SelectionClosed(sender); };
    DefineKey(keyFieldName_, 20);
}

void TRecordSelection::SelectionClosed(TClientDataSet&) {
    // The dialog rebuilding the selection closes it first: the box goes unticked until the
    // rebuilt selection is shown.
    SetSelected(false);
}

void TRecordSelection::DefineKey(const std::string& keyFieldName, int width) {
    selection_.Close();
    selection_.SetIndexFieldNames("");
    selection_.FieldDefs().Clear();
    selection_.FieldDefs().Add(keyFieldName, TFieldType::ftString, width, false);
    selection_.CreateDataSet();
    selection_.SetIndexFieldNames(keyFieldName);
    selection_.SetLogChanges(false);
    keyFieldName_ = keyFieldName;
}

void TRecordSelection::Changed() {
    if (OnChanged)
        OnChanged();
}

void TRecordSelection::SetSelected(bool value) {
    if (selected_ == value)
        return;
    selected_ = value;
    if (!value) {
        text_.clear();
        if (selection_.Active())
            selection_.EmptyDataSet();
    }
    Changed();
}

void TRecordSelection::SetText(std::string text) {
    if (replaceOnChange_) {
        replaceOnChange_ = false;
        if (selection_.Active())
            selection_.EmptyDataSet();
    }
    text_ = std::move(text);
    // An empty text unticks as well: a ticked box over an empty selection would hand the window a
    // filter that matches nothing.
    if (text_.empty())
        SetSelected(false);
    else
        SetSelected(true);
    Changed();
}

void TRecordSelection::DropDown() {
    replaceOnChange_ = true;
}

TClientDataSet& TRecordSelection::GetSelection() {
    if (IsBlank(text_) || !selection_.Active())
        return selection_;
    TField* key = selection_.Fields(0);
    const std::string text = CutToWidth(text_, key->Size());
    if (selection_.IsEmpty()) {
        selection_.Append();
        key->SetAsString(text);
        selection_.Post();
        return selection_;
    }
    selection_.First();
    if (SameTextIgnoringCase(key->AsString(), text))
        return selection_;
    if (selection_.RecordCount() == 1) {
        selection_.Edit();
        key->SetAsString(text);
        selection_.Post();
    }
    // Several rows: the combo shows "%d selected", which is no key.
    return selection_;
}

bool TRecordSelection::IsSelectionEmpty() {
    return !selected_ || GetSelection().IsEmpty();
}

std::string TRecordSelection::GetSelectedKeys() {
    TClientDataSet& ds = GetSelection();
    std::string text;
    if (!selected_ || !ds.Active())
        return text;
    TField* key = ds.FieldByName(keyFieldName_);
    for (ds.First(); !ds.Eof(); ds.Next())
        text += key->AsString() + "\r\n";
    return text;
}

std::string TRecordSelection::GetSelectionPacket() {
    TClientDataSet& ds = GetSelection();
    if (!ds.Active())
        return {};
    ds.First();
    return ds.XMLData();
}

void TRecordSelection::ShowSelection() {
    // What is shown now is the selection itself, not a key that replaces it.
    replaceOnChange_ = false;
    const int count = selection_.Active() ? selection_.RecordCount() : 0;
    if (count == 0) {
        text_.clear();
        Changed();
        return;
    }
    if (count == 1) {
        selection_.First();
        SetText(selection_.Fields(0)->AsString());
    } else {
        SetText(Format("%d selected", count));
    }
}

// --- TfrRecordSelector

std::function<void(TfmRecordSelector&)> TfrRecordSelector::OnDialogReady;

static QWidget* FrameParent(TComponent* owner, QWidget* parent) {
    if (parent)
        return parent;
    if (auto* form = dynamic_cast<TForm*>(owner))
        return form->Client();
    return dynamic_cast<QWidget*>(owner);
}

TfrRecordSelector::TfrRecordSelector(TComponent* owner, QWidget* parent)
    : QWidget(FrameParent(owner, parent)), TComponent(owner) {
    resize(267, 25);
    setFocusPolicy(Qt::TabFocus);

    edCode_ = new TLookupCombo(this);
    edCode_->setObjectName("edCode");
    edCode_->setGeometry(kComboLeft, 3, 120, 21);

    edSelect_ = new QCheckBox("Selector", this);
    edSelect_->setObjectName("edSelect");
    edSelect_->setGeometry(1, 2, kComboLeft - 1, 21);
    edSelect_->setLayoutDirection(Qt::RightToLeft);
    edSelect_->setFocusPolicy(Qt::ClickFocus);

    btnMore_ = new QToolButton(this);
    btnMore_->setObjectName("btnMore");
    btnMore_->setText("...");
    btnMore_->setGeometry(241, 3, 21, 19);
    setTabOrder(edCode_, btnMore_);

    state_.OnChanged = [this] { ShowState(); };
    connect(edSelect_, &QCheckBox::toggled, this, [this] { edSelectPropertiesEditValueChanged(); });
    edCode_->OnEditValueChanged = [this] { edCodePropertiesEditValueChanged(); };
    edCode_->OnPopup = [this] { edCodePropertiesPopup(); };
    connect(btnMore_, &QToolButton::clicked, this, [this] { btnMoreClick(); });
}

void TfrRecordSelector::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
}

bool TfrRecordSelector::event(QEvent* event) {
    // A new caption asks for room.
    if (event->type() == QEvent::LayoutRequest)
        Arrange();
    return QWidget::event(event);
}

void TfrRecordSelector::Arrange() {
    // "..." keeps to the right edge and the combo takes the room up to it. The caption's column
    // gives up room only for a count of chosen keys, never what its own caption needs. Nothing
    // here depends on the combo's text: typing moves no control.
    btnMore_->move(width() - 5 - btnMore_->width(), btnMore_->y());
    const int right = btnMore_->x() - 4;
    const int captionRight = edSelect_->x() + edSelect_->sizeHint().width() + 1;
    const int left = std::max(captionRight, std::min(kComboLeft, right - edCode_->WidthFor(kWidestCount)));
    edSelect_->resize(left - 1 - edSelect_->x(), edSelect_->height());
    edCode_->setGeometry(left, edCode_->y(), right - left, edCode_->height());
}

TfrRecordSelector::~TfrRecordSelector() {
    state_.OnChanged = nullptr;
    state_.Selection().AfterClose = nullptr;
}

void TfrRecordSelector::Setup(const std::string& caption, const std::string& keyFieldName, int keyWidth,
                              const std::string& prompt, const std::string& lookupName) {
    edSelect_->setText(QString::fromStdString(caption));
    state_.DefineKey(keyFieldName, keyWidth);
    prompt_ = prompt;
    lookupName_ = lookupName;
}

void TfrRecordSelector::SetLookupDataSet(TClientDataSet* dataSet) {
    lookupDataSet_ = dataSet;
}

void TfrRecordSelector::SetLookupView(TGridTableView* view) {
    lookupView_ = view;
    std::string listColumn;
    if (view)
        for (const TGridColumn& c : view->Columns())
            if (c.FieldName == KeyFieldName()) {
                listColumn = c.Name;
                break;
            }
    edCode_->SetView(view, KeyFieldName(), listColumn);
}

void TfrRecordSelector::ShowState() {
    if (showing_)
        return;
    showing_ = true;
    edSelect_->setChecked(state_.Selected());
    if (edCode_->EditValue() != state_.Text())
        edCode_->SetEditValue(state_.Text());
    showing_ = false;
}

void TfrRecordSelector::SetEnabled(bool value) {
    setEnabled(value);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setEnabled(value);
}

void TfrRecordSelector::edSelectPropertiesEditValueChanged() {
    if (!showing_)
        state_.SetSelected(edSelect_->isChecked());
}

void TfrRecordSelector::edCodePropertiesEditValueChanged() {
    if (!showing_)
        state_.SetText(edCode_->EditValue());
}

void TfrRecordSelector::edCodePropertiesPopup() {
    state_.DropDown();
    edCode_->OnEditValueChanged = [this] { edCodePropertiesChange(); };
}

void TfrRecordSelector::edCodePropertiesChange() {
    // The key picked from the list, or typed after it dropped down, takes the selection's place.
    if (!showing_)
        state_.SetText(edCode_->EditValue());
}

void TfrRecordSelector::btnMoreClick() {
    // Held here for the click only and freed on every path.
    std::unique_ptr<TfmRecordSelector> dialog = MakeComponent<TfmRecordSelector>();
    dialog->SetKeyFieldName(KeyFieldName());
    if (lookupView_)
        dialog->SetupColumns(*lookupView_);
    PrepareSelector();
    if (lookupDataSet_)
        dialog->LoadRecords(*lookupDataSet_);
    dialog->SetSelection(&state_.Selection());
    std::string caption = prompt_;
    if (auto* form = dynamic_cast<TForm*>(Owner()))
        caption = form->Caption() + " - " + prompt_;
    dialog->SetCaption(caption);
    if (OnDialogReady)
        OnDialogReady(*dialog);
    if (dialog->ShowModal() == mrOk)
        state_.ShowSelection();
}
