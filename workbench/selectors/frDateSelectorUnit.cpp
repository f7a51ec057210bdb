#include "workbench/selectors/frDateSelectorUnit.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

namespace {

// Day 0 of the date serials.
const QDate SerialEpoch(1899, 12, 30);
// The smallest date an edit offers stands for "no date" and shows as empty.
const QDate EmptyDate(100, 1, 1);

QDate SerialDate(TDateTime value) {
    return SerialEpoch.addDays(static_cast<qint64>(std::floor(value)));
}

// The drop-down calendar with the row of the buttons Clear and Today under the month.
class TDropDownCalendar : public QCalendarWidget {
public:
    TDropDownCalendar(QWidget* parent, std::function<QDate()> home)
        : QCalendarWidget(parent), home_(std::move(home)) {
        buttons_ = new QHBoxLayout();
        clear_ = new QPushButton("Clear", this);
        clear_->setObjectName("btnClear");
        today_ = new QPushButton("Today", this);
        today_->setObjectName("btnToday");
        buttons_->addWidget(clear_);
        buttons_->addStretch(1);
        buttons_->addWidget(today_);
        if (auto* column = qobject_cast<QVBoxLayout*>(layout()))
            column->addLayout(buttons_);
    }

    QPushButton* Clear() const { return clear_; }
    QPushButton* Today() const { return today_; }

    // The calendar's own hint covers its navigation bar and the month only, and the drop-down is
    // sized by it: without the button row the last week would stand behind the buttons.
    QSize minimumSizeHint() const override {
        QSize size = QCalendarWidget::minimumSizeHint();
        const QSize row = buttons_->sizeHint();
        size.rheight() += row.height() + layout()->spacing();
        size.setWidth(std::max(size.width(), row.width()));
        return size;
    }
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void showEvent(QShowEvent* event) override {
        // An empty edit opens at the working date's month, not at the empty date's. The calendar
        // is told quietly: the edit stays empty unless a date is picked.
        if (selectedDate() == EmptyDate) {
            const QSignalBlocker quiet(this);
            setSelectedDate(home_());
        }
        // The month takes the keys when the pop-up opens; disabling the edit took the focus from it.
        setFocus(Qt::PopupFocusReason);
        QCalendarWidget::showEvent(event);
    }

private:
    std::function<QDate()> home_;
    QHBoxLayout* buttons_;
    QPushButton* clear_;
    QPushButton* today_;
};

// A date as typed, "dd/MM/yyyy" with one or two digits for the day and the month: what is left off
// at the end (the year, or the month and the year) comes from base. Nothing when the text is not
// such a date or names a day that does not exist.
std::optional<QDate> TypedDate(const QString& text, QDate base) {
    static const QRegularExpression typed(QStringLiteral("^([0-9]{1,2})(/([0-9]{1,2})(/([0-9]{4})?)?|/)?$"));
    const QRegularExpressionMatch parts = typed.match(text);
    if (!parts.hasMatch())
        return std::nullopt;
    const int month = parts.captured(3).isEmpty() ? base.month() : parts.captured(3).toInt();
    const int year = parts.captured(5).isEmpty() ? base.year() : parts.captured(5).toInt();
    const QDate date(year, month, parts.captured(1).toInt());
    if (!date.isValid() || date <= EmptyDate)
        return std::nullopt;
    return date;
}

// A date edit whose drop-down calendar has the buttons Clear (the edit empty: an open end) and
// Today (the date Today gives). Delete empties it, as does a text the user erased. Alt+Down and F4
// drop the calendar down, as they do a combo box's list.
//
// A date typed from the start of the edit is kept as the plain text typed and read only when the
// edit is left or read: the edit's own typing goes section by section and checks each day against
// the month it is about to replace, so the keys that follow land in the wrong sections.
class TDateEdit : public QDateEdit {
public:
    TDateEdit(QWidget* parent, std::function<TDateTime()> today)
        : QDateEdit(parent), today_(std::move(today)) {
        setCalendarPopup(true);
        auto* calendar = new TDropDownCalendar(this, [this] { return SerialDate(today_()); });
        connect(calendar->Clear(), &QPushButton::clicked, this,
                [this, calendar] { Pick(calendar, NullDate); });
        connect(calendar->Today(), &QPushButton::clicked, this,
                [this, calendar] { Pick(calendar, today_()); });
        setCalendarWidget(calendar);
        lineEdit()->installEventFilter(this);
    }

    // Takes in the date being typed, if any. A text that is no date leaves the date the edit held,
    // shown again, with a beep; an erased text leaves the edit empty.
    void TakeTyped() {
        if (!Typing())
            return;
        typing_ = false;
        if (typed_.isEmpty()) {
            TfrDateSelector::SetEditDate(*this, NullDate);
            return;
        }
        const QDate held = date();
        const std::optional<QDate> typed = TypedDate(typed_, held == EmptyDate ? SerialDate(today_()) : held);
        if (!typed)
            QApplication::beep();
        setDate(typed.value_or(held));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool sectionFilled = std::exchange(sectionFilled_, false);
        const Qt::KeyboardModifiers modifiers =
            event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
        const int key = event->key();
        const QString typed = event->text();
        const bool plain = (modifiers | Qt::ShiftModifier) == Qt::ShiftModifier;
        const bool digit = typed.size() == 1 && typed[0].isDigit() && plain;
        QLineEdit* line = lineEdit();
        const bool all = line->selectedText() == line->text();
        if (Typing()) {
            if (digit || (typed == "/" && plain)) {
                ShowTyped(all ? typed : typed_ + typed);
                return;
            }
            if (key == Qt::Key_Backspace && modifiers == Qt::NoModifier) {
                ShowTyped(all ? QString() : typed_.chopped(1));
                return;
            }
            if (key == Qt::Key_A && modifiers == Qt::ControlModifier) {
                const QSignalBlocker quiet(line);
                line->selectAll();
                return;
            }
            // No other character belongs in a date; any other key ends the typing first.
            if (plain && typed.size() == 1 && typed[0].isPrint())
                return;
            if (key == Qt::Key_Delete)
                typing_ = false;
            TakeTyped();
        }
        if (IsDropDownKey(*event)) {
            DropDown();
            return;
        }
        if (modifiers == Qt::NoModifier && (key == Qt::Key_Delete || (key == Qt::Key_Backspace && all))) {
            TfrDateSelector::SetEditDate(*this, NullDate);
            return;
        }
        // A digit at the start of the edit (empty, wholly selected, or its first section selected
        // as Tab leaves it) begins a new date.
        const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        if (digit && (date() == EmptyDate || all || at == 0)) {
            typing_ = true;
            ShowTyped(typed);
            return;
        }
        // A filled section moves on to the next by itself: the separator typed after it must not
        // move on a second time.
        if (sectionFilled && typed.size() == 1 && IsSeparatorBeforeCursor(typed[0]))
            return;
        const Section before = currentSection();
        QDateEdit::keyPressEvent(event);
        sectionFilled_ = digit && currentSection() != before;
    }
    void focusOutEvent(QFocusEvent* event) override {
        sectionFilled_ = false;
        // The drop-down calendar taking the focus does not leave the edit.
        if (event->reason() != Qt::PopupFocusReason)
            TakeTyped();
        // The edit would put its old date back over an erased text.
        if (lineEdit()->text().trimmed().isEmpty())
            TfrDateSelector::SetEditDate(*this, NullDate);
        QDateEdit::focusOutEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        TakeTyped();
        QDateEdit::mousePressEvent(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A click into the text ends the typing: the edit would move the cursor by its sections.
        if (watched == lineEdit() &&
            (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
            TakeTyped();
        return QDateEdit::eventFilter(watched, event);
    }
    // Tab leaves a date being typed whole rather than stepping to its next section.
    bool focusNextPrevChild(bool next) override {
        return Typing() ? QWidget::focusNextPrevChild(next) : QDateEdit::focusNextPrevChild(next);
    }
    // The text being typed is not the edit's to correct or read section by section.
    QValidator::State validate(QString& input, int& pos) const override {
        if (typing_ && input == typed_)
            return QValidator::Intermediate;
        return QDateEdit::validate(input, pos);
    }
    void fixup(QString& input) const override {
        if (!typing_ || input != typed_)
            QDateEdit::fixup(input);
    }

private:
    // Typing, unless something else has since put a date into the edit.
    bool Typing() const { return typing_ && lineEdit()->text() == typed_; }
    void ShowTyped(const QString& text) {
        if (text.size() > 10) // "dd/MM/yyyy" is whole
            return;
        typed_ = text;
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setText(text);
    }
    // Drops the calendar down as a click on the drop-down button does: the edit places the pop-up
    // and hands it the date only there.
    void DropDown() {
        QStyleOptionComboBox option;
        option.initFrom(this);
        option.editable = true;
        option.subControls = QStyle::SC_All;
        const QPointF at =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QDateEdit::mousePressEvent(&press);
    }
    bool IsSeparatorBeforeCursor(QChar c) const {
        const QLineEdit* line = lineEdit();
        const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        return at > 0 && at <= line->text().size() && line->text().at(at - 1) == c && !c.isDigit();
    }
    void Pick(QCalendarWidget* calendar, TDateTime value) {
        // Closing the drop-down puts back the date it opened with, so the new one comes after.
        calendar->window()->hide();
        TfrDateSelector::SetEditDate(*this, value);
    }

    std::function<TDateTime()> today_;
    bool sectionFilled_ = false; // the last digit filled its section and moved on
    bool typing_ = false;        // a new date is being typed: typed_ is the edit's text
    QString typed_;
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
    // The drop-down calendar takes the focus while it is open: that neither leaves nor enters the edit.
    const bool focus = (watched == edDateFrom_ && event->type() == QEvent::FocusOut) ||
                       (watched == edDateTo_ && event->type() == QEvent::FocusIn);
    if (focus && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        edDateFromExit();
    return QWidget::eventFilter(watched, event);
}

TDateTime TfrDateSelector::EditDate(QDateEdit& edit) {
    if (auto* typing = dynamic_cast<TDateEdit*>(&edit))
        typing->TakeTyped();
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
    const QDate d = SerialDate(value);
    // A date the edit cannot hold is left empty rather than shown as some other date.
    edit.setDate(d.isValid() && d > EmptyDate ? d : EmptyDate);
}

bool TfrDateSelector::IsDateSelected() const {
    return edSelectDate_->isChecked();
}

TDateTime TfrDateSelector::Get(QDateEdit& edit) const {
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
