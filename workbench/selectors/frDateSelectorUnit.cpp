/*
 * Builds the date-range frame: a right-to-left "Date" check box that gates a From and a To edit,
 * both created disabled. The getters read the edits only while the box is ticked and give 0 for an
 * empty edit, while the setters tick the box and store NullDate for 0, so callers see a single
 * empty value. An event filter on both edits fills an empty To from From when focus leaves From or
 * enters To, ignoring focus moves made by the drop-down calendar. Positions follow the edits' size
 * hints rather than fixed widths.
 */
#include "workbench/selectors/frDateSelectorUnit.h"

#include "platform/ui/Forms.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>

#include <functional>
#include <utility>

namespace {

// Edits start disabled because the box starts unticked; SetDateSelected enables them.
TDateEdit* MakeDateEdit(QWidget* parent, const char* name, std::function<TDateTime()> today) {
    auto* edit = new TDateEdit(parent);
    edit->setObjectName(name);
    edit->Today = std::move(today);
    edit->setEnabled(false);
    return edit;
}

// An explicit parent wins; otherwise a form owner's client area, else the owner when it is a
// widget, else no parent.
QWidget* FrameParent(TComponent* owner, QWidget* parent) {
    if (parent)
        return parent;
    if (auto* form = dynamic_cast<TForm*>(owner))
        return form->Client();
    return dynamic_cast<QWidget*>(owner);
}

} // namespace

TfrDateSelector::TfrDateSelector(TComponent* owner, QWidget* parent)
    : QWidget(FrameParent(owner, parent)), TComponent(owner) {
    edSelectDate_ = new QCheckBox("Date", this);
    edSelectDate_->setObjectName("edSelectDate");
    edSelectDate_->setGeometry(3, 1, 54, 21);
    edSelectDate_->setLayoutDirection(Qt::RightToLeft);
    // Evaluated on each Today press, so a later SetWorkingDate takes effect; a working date of 0
    // falls back to Date().
    auto today = [this] { return workingDate_ != 0 ? workingDate_ : Date(); };
    edDateFrom_ = MakeDateEdit(this, "edDateFrom", today);
    LblTo_ = new QLabel("to", this);
    LblTo_->setObjectName("LblTo");
    edDateTo_ = MakeDateEdit(this, "edDateTo", today);
    // Each date as wide as a whole date and its drop-down button need; the windows give the frame
    // the width that takes.
    const int width = edDateFrom_->sizeHint().width();
    edDateFrom_->setGeometry(59, 1, width, 21);
    // QRect::right is left plus width minus one: with a 100-pixel hint From spans 59 to 158 and
    // the label starts at 162.
    LblTo_->setGeometry(edDateFrom_->geometry().right() + 4, 4, LblTo_->sizeHint().width(), 15);
    edDateTo_->setGeometry(LblTo_->geometry().right() + 4, 1, width, 21);
    resize(edDateTo_->geometry().right() + 1, 25);
    setTabOrder(edSelectDate_, edDateFrom_);
    setTabOrder(edDateFrom_, edDateTo_);

    connect(edSelectDate_, &QCheckBox::toggled, this, [this] { edSelectDateChange(); });
    // One filter serves both edits; eventFilter tells them apart by the watched object.
    edDateFrom_->installEventFilter(this);
    edDateTo_->installEventFilter(this);
}

bool TfrDateSelector::eventFilter(QObject* watched, QEvent* event) {
    // The drop-down calendar takes the focus while it is open: that neither leaves nor enters the edit.
    const bool focus = (watched == edDateFrom_ && event->type() == QEvent::FocusOut) ||
                       (watched == edDateTo_ && event->type() == QEvent::FocusIn);
    // FocusIn and FocusOut events are QFocusEvents, which is what the cast relies on.
    if (focus && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        edDateFromExit();
    // The base result is returned, so the edit still receives its focus event.
    return QWidget::eventFilter(watched, event);
}

TDateTime TfrDateSelector::EditDate(TDateEdit& edit) {
    return edit.Date();
}

void TfrDateSelector::SetEditDate(TDateEdit& edit, TDateTime value) {
    edit.SetDate(value);
}

bool TfrDateSelector::IsDateSelected() const {
    return edSelectDate_->isChecked();
}

TDateTime TfrDateSelector::Get(TDateEdit& edit) const {
    if (!IsDateSelected())
        return 0;
    const TDateTime value = EditDate(edit);
    // The ticked box was checked above, so 0 here means only an empty edit.
    return value == NullDate ? 0 : value;
}

TDateTime TfrDateSelector::GetDateFrom() const {
    return Get(*edDateFrom_);
}

TDateTime TfrDateSelector::GetDateTo() const {
    return Get(*edDateTo_);
}

void TfrDateSelector::SetDateFrom(TDateTime value) {
    SetDateSelected(true);
    // Setting any value ticks the box, even 0, which leaves From empty.
    SetEditDate(*edDateFrom_, value == 0 ? NullDate : value);
}

void TfrDateSelector::SetDateTo(TDateTime value) {
    SetDateSelected(true);
    SetEditDate(*edDateTo_, value == 0 ? NullDate : value);
}

void TfrDateSelector::SetDateSelected(bool value) {
    // setChecked emits toggled only on a real change, so the round trip through edSelectDateChange
    // ends after one pass.
    edSelectDate_->setChecked(value);
    edDateFrom_->setEnabled(value);
    edDateTo_->setEnabled(value);
}

void TfrDateSelector::edSelectDateChange() {
    SetDateSelected(IsDateSelected());
}

void TfrDateSelector::edDateFromExit() {
    // When From is empty too, To gets NullDate again and nothing visible changes.
    if (IsDateSelected() && GetDateTo() == 0)
        SetDateTo(GetDateFrom());
}
