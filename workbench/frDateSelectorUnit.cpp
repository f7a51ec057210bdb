/*
 * A date-range frame: a check box turns on two date edits, and the getters give whole-day serials
 * counted from SerialEpoch, or 0 when the range is off or a date is empty. An empty date is held
 * as the edits' minimum date, which the blank special text shows as nothing; EditDate and
 * SetEditDate convert between the two forms. When focus leaves the From edit or enters the To
 * edit, an empty To is filled from From.
 */
#include "workbench/frDateSelectorUnit.h"

#include "platform/ui/Forms.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>

#include <cmath>

namespace {

// Day 0 of the date serials.
const QDate SerialEpoch(1899, 12, 30);
// The smallest date an edit offers stands for "no date" and shows as empty.
const QDate EmptyDate(100, 1, 1);

// Each edit starts empty and disabled. Its minimum is the empty marker, so the blank special text
// shows for it, and only SetDateSelected enables it.
QDateEdit* MakeDateEdit(QWidget* parent, const char* name, int left, int top) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(left, top, 105, 21);
    edit->setDisplayFormat("dd/MM/yyyy");
    edit->setCalendarPopup(true);
    edit->setMinimumDate(EmptyDate);
    edit->setSpecialValueText(" ");
    edit->setDate(EmptyDate);
    edit->setEnabled(false);
    return edit;
}

// An explicit parent wins; otherwise a form owner gives its client area, and any other owner is
// used only if it is itself a widget, else the frame has no parent.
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
    // The windows give the frame 296 pixels: both dates with their drop-down buttons fit in them.
    resize(296, 25);
    edSelectDate_ = new QCheckBox("Date", this);
    edSelectDate_->setObjectName("edSelectDate");
    edSelectDate_->setGeometry(3, 1, 54, 21);
    edSelectDate_->setLayoutDirection(Qt::RightToLeft);
    edDateFrom_ = MakeDateEdit(this, "edDateFrom", 63, 1);
    LblTo_ = new QLabel("to", this);
    LblTo_->setObjectName("LblTo");
    LblTo_->move(174, 4);
    edDateTo_ = MakeDateEdit(this, "edDateTo", 190, 1);
    setTabOrder(edSelectDate_, edDateFrom_);
    setTabOrder(edDateFrom_, edDateTo_);

    connect(edSelectDate_, &QCheckBox::toggled, this, [this] { edSelectDateChange(); });
    edDateFrom_->installEventFilter(this);
    edDateTo_->installEventFilter(this);
}

// The event is never consumed: the base filter's answer is returned, so both edits still get their
// own focus handling.
bool TfrDateSelector::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == edDateFrom_ && event->type() == QEvent::FocusOut) ||
        (watched == edDateTo_ && event->type() == QEvent::FocusIn))
        edDateFromExit();
    return QWidget::eventFilter(watched, event);
}

// QDate carries no time, so the result is always a whole number of days; the empty marker and an
// invalid date both give NullDate.
TDateTime TfrDateSelector::EditDate(const QDateEdit& edit) {
    const QDate d = edit.date();
    if (!d.isValid() || d == EmptyDate)
        return NullDate;
    return static_cast<TDateTime>(SerialEpoch.daysTo(d));
}

// Fractions go down: a serial of 1.75 becomes day 1, and -0.5 becomes day -1. NaN and infinities
// show as empty.
void TfrDateSelector::SetEditDate(QDateEdit& edit, TDateTime value) {
    if (value == NullDate || !std::isfinite(value)) {
        edit.setDate(EmptyDate);
        return;
    }
    const QDate d = SerialEpoch.addDays(static_cast<qint64>(std::floor(value)));
    // A date the edit cannot hold is left empty rather than shown as some other date.
    edit.setDate(d.isValid() && d > EmptyDate ? d : EmptyDate);
}

bool TfrDateSelector::IsDateSelected() const {
    return edSelectDate_->isChecked();
}

// Callers get 0 both when the range is off and when the edit is empty, and cannot tell the two
// apart.
TDateTime TfrDateSelector::Get(const QDateEdit& edit) const {
    if (!IsDateSelected())
        return 0;
    const TDateTime value = EditDate(edit);
    return value == NullDate ? 0 : value;
}

TDateTime TfrDateSelector::GetDateFrom() const {
    return Get(*edDateFrom_);
}

TDateTime TfrDateSelector::GetDateTo() const {
    return Get(*edDateTo_);
}

// Setting a date also switches the range on; a value of 0 shows the edit as empty.
void TfrDateSelector::SetDateFrom(TDateTime value) {
    SetDateSelected(true);
    SetEditDate(*edDateFrom_, value == 0 ? NullDate : value);
}

void TfrDateSelector::SetDateTo(TDateTime value) {
    SetDateSelected(true);
    SetEditDate(*edDateTo_, value == 0 ? NullDate : value);
}

void TfrDateSelector::SetDateSelected(bool value) {
    edSelectDate_->setChecked(value);
    edDateFrom_->setEnabled(value);
    edDateTo_->setEnabled(value);
}

void TfrDateSelector::edSelectDateChange() {
    SetDateSelected(IsDateSelected());
}

// Only an empty To is filled. A To that is already set is kept, even when it lies before From.
void TfrDateSelector::edDateFromExit() {
    if (IsDateSelected() && GetDateTo() == 0)
        SetDateTo(GetDateFrom());
}
