#include "workbench/selectors/frDateSelectorUnit.h"

#include "platform/ui/Forms.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

// Day 0 of the date serials.
const QDate SerialEpoch(1899, 12, 30);
// The smallest date an edit offers stands for "no date" and shows as empty.
const QDate EmptyDate(100, 1, 1);

// A date edit whose drop-down calendar has the buttons Clear (the edit empty: an open end) and
// Today (the date Today gives). Delete empties it, as does a text the user erased.
class TDateEdit : public QDateEdit {
public:
    TDateEdit(QWidget* parent, std::function<TDateTime()> today)
        : QDateEdit(parent), today_(std::move(today)) {
        setCalendarPopup(true);
        auto* calendar = new QCalendarWidget(this);
        if (auto* layout = qobject_cast<QVBoxLayout*>(calendar->layout())) {
            auto* row = new QHBoxLayout();
            auto* clear = new QPushButton("Clear", calendar);
            clear->setObjectName("btnClear");
            auto* now = new QPushButton("Today", calendar);
            now->setObjectName("btnToday");
            row->addWidget(clear);
            row->addStretch(1);
            row->addWidget(now);
            layout->addLayout(row);
            connect(clear, &QPushButton::clicked, this, [this, calendar] { Pick(calendar, NullDate); });
            connect(now, &QPushButton::clicked, this, [this, calendar] { Pick(calendar, today_()); });
        }
        setCalendarWidget(calendar);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool all = lineEdit()->selectedText() == lineEdit()->text();
        if (event->modifiers() == Qt::NoModifier &&
            (event->key() == Qt::Key_Delete || (event->key() == Qt::Key_Backspace && all))) {
            TfrDateSelector::SetEditDate(*this, NullDate);
            return;
        }
        QDateEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        // The edit would put its old date back over an erased text.
        if (lineEdit()->text().trimmed().isEmpty())
            TfrDateSelector::SetEditDate(*this, NullDate);
        QDateEdit::focusOutEvent(event);
    }

private:
    void Pick(QCalendarWidget* calendar, TDateTime value) {
        // Closing the drop-down puts back the date it opened with, so the new one comes after.
        calendar->window()->hide();
        TfrDateSelector::SetEditDate(*this, value);
    }

    std::function<TDateTime()> today_;
};

QDateEdit* MakeDateEdit(QWidget* parent, const char* name, int left, int top,
                        std::function<TDateTime()> today) {
    auto* edit = new TDateEdit(parent, std::move(today));
    edit->setObjectName(name);
    edit->setGeometry(left, top, 105, 21);
    edit->setDisplayFormat("dd/MM/yyyy");
    edit->setMinimumDate(EmptyDate);
    edit->setSpecialValueText(" ");
    edit->setDate(EmptyDate);
    edit->setEnabled(false);
    return edit;
}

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
    auto today = [this] { return workingDate_ != 0 ? workingDate_ : Date(); };
    edDateFrom_ = MakeDateEdit(this, "edDateFrom", 63, 1, today);
    LblTo_ = new QLabel("to", this);
    LblTo_->setObjectName("LblTo");
    LblTo_->move(174, 4);
    edDateTo_ = MakeDateEdit(this, "edDateTo", 190, 1, today);
    setTabOrder(edSelectDate_, edDateFrom_);
    setTabOrder(edDateFrom_, edDateTo_);

    connect(edSelectDate_, &QCheckBox::toggled, this, [this] { edSelectDateChange(); });
    edDateFrom_->installEventFilter(this);
    edDateTo_->installEventFilter(this);
}

bool TfrDateSelector::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == edDateFrom_ && event->type() == QEvent::FocusOut) ||
        (watched == edDateTo_ && event->type() == QEvent::FocusIn))
        edDateFromExit();
    return QWidget::eventFilter(watched, event);
}

TDateTime TfrDateSelector::EditDate(const QDateEdit& edit) {
    const QDate d = edit.date();
    if (!d.isValid() || d == EmptyDate)
        return NullDate;
    return static_cast<TDateTime>(SerialEpoch.daysTo(d));
}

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

void TfrDateSelector::edDateFromExit() {
    if (IsDateSelected() && GetDateTo() == 0)
        SetDateTo(GetDateFrom());
}
