/*
 * TDateEdit is a line edit that holds one date serial, held_, which is always a whole day or
 * NullDate and is shown as dd/mm/yyyy. Typed text is read only when needed (Date(), focus loss,
 * dropping down, or stepping with Up or Down) through TakeTyped. TakeTyped parses against today's
 * date and either holds the result or beeps and restores the held text. A narrow button in the
 * right text margin opens a calendar popup with Clear and Today buttons, and each of these picks
 * closes the popup and holds the value as a user change. OnDateChanged fires only for user changes
 * that alter the value, never from SetDate.
 */
#include "platform/ui/DateEdit.h"

#include "platform/ui/Controls.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Day 0 of the date serials.
const QDate SerialEpoch(1899, 12, 30);

// A whole day's serial, or NullDate for what no calendar day is.
TDateTime WholeDay(TDateTime value) {
    if (!std::isfinite(value))
        return NullDate;
    // The floor drops the time part, so 45000.75 becomes day 45000, and -1.25 floors to -2. Days
    // outside MinDateTime up to the floor of MaxDateTime become NullDate.
    const TDateTime day = std::floor(value);
    return day >= MinDateTime && day <= std::floor(MaxDateTime) ? day : NullDate;
}

QString DateText(TDateTime value) {
    if (value == NullDate)
        return {};
    int year, month, day;
    DecodeDate(value, year, month, day);
    char text[16];
    // Day, month and year are zero-padded to 2, 2 and 4 digits. NullDate shows as an empty edit.
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", day, month, year);
    return QString::fromLatin1(text);
}

QDate CalendarDate(TDateTime value) {
    // Serial 0 is the epoch and serial 1 the day after. Callers pass whole days, so the cast drops
    // nothing.
    return SerialEpoch.addDays(static_cast<qint64>(value));
}

TDateTime SerialOf(QDate date) {
    return static_cast<TDateTime>(SerialEpoch.daysTo(date));
}

} // namespace

TDateEdit::TDateEdit(QWidget* parent) : QLineEdit(parent) {
    button_ = new QToolButton(this);
    button_->setObjectName("DropDownButton");
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::ArrowCursor);
    PlaceButton();

    popup_ = new QFrame(this, Qt::Popup);
    popup_->setObjectName("DropDown");
    popup_->setFrameShape(QFrame::Box);
    auto* column = new QVBoxLayout(popup_);
    column->setContentsMargins(1, 1, 1, 1);
    calendar_ = new QCalendarWidget(popup_);
    calendar_->setObjectName("Calendar");
    column->addWidget(calendar_);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(4, 0, 4, 4);
    clear_ = new QPushButton("Clear", popup_);
    clear_->setObjectName("btnClear");
    today_ = new QPushButton("Today", popup_);
    today_->setObjectName("btnToday");
    buttons->addWidget(clear_);
    buttons->addStretch(1);
    buttons->addWidget(today_);
    column->addLayout(buttons);
    popup_->installEventFilter(this);
    for (QWidget* w : popup_->findChildren<QWidget*>())
        w->installEventFilter(this);

    connect(button_, &QToolButton::clicked, this, [this] { DropDown(); });
    connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate date) { Pick(SerialOf(date)); });
    connect(calendar_, &QCalendarWidget::activated, this, [this](QDate date) { Pick(SerialOf(date)); });
    connect(clear_, &QPushButton::clicked, this, [this] { Pick(NullDate); });
    connect(today_, &QPushButton::clicked, this, [this] { Pick(TodayDate()); });
}

TDateTime TDateEdit::TodayDate() const {
    // A Today hook, when set, replaces the system date, and its result is cut to a whole day.
    return WholeDay(Today ? Today() : ::Date());
}

TDateTime TDateEdit::Date() {
    // Pending typed text is committed first, which may fire OnDateChanged before the value
    // returns.
    TakeTyped();
    return held_;
}

void TDateEdit::SetDate(TDateTime value) {
    Hold(value, false);
}

void TDateEdit::Hold(TDateTime value, bool byUser) {
    value = WholeDay(value);
    // The comparison happens after normalizing. The text is rewritten even when nothing changed,
    // so the edit always shows the canonical form.
    const bool changed = value != held_;
    held_ = value;
    setText(DateText(value));
    if (byUser && changed && OnDateChanged)
        OnDateChanged();
}

void TDateEdit::TakeTyped() {
    // Text that still matches the held date is not parsed again.
    if (text() == DateText(held_))
        return;
    // A blank edit clears the date as a user change.
    if (text().trimmed().isEmpty()) {
        Hold(NullDate, true);
        return;
    }
    const std::optional<TDateTime> typed = ReadTypedDate(text().toStdString(), TodayDate());
    // Unparseable or out-of-range text beeps and restores the held date's text without notifying.
    if (!typed || WholeDay(*typed) == NullDate) {
        QApplication::beep();
        Hold(held_, false);
        return;
    }
    Hold(*typed, true);
}

void TDateEdit::DropDown() {
    if (!isEnabled() || DroppedDown())
        return;
    // Typed text is taken first, so the calendar opens at the typed date.
    TakeTyped();
    {
        // An empty edit opens at today's month and stays empty unless a day is picked.
        const QSignalBlocker quiet(calendar_);
        calendar_->setSelectedDate(CalendarDate(held_ != NullDate ? held_ : TodayDate()));
    }
    // The popup is sized before placing, so its width and height are known below.
    popup_->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - popup_->width())));
        // When the popup would pass the screen bottom, it opens above the edit, kept below the
        // screen top.
        if (at.y() + popup_->height() > room.bottom() + 1)
            at.setY(std::max(room.top(), mapToGlobal(QPoint(0, 0)).y() - popup_->height()));
    }
    popup_->move(at);
    // The month takes the keys while the calendar is down.
    calendar_->setFocus();
    popup_->show();
    // Focusing with PopupFocusReason is what focusOutEvent skips, so opening the calendar does not
    // commit text again.
    calendar_->setFocus(Qt::PopupFocusReason);
}

void TDateEdit::CloseUp() {
    popup_->hide();
}

bool TDateEdit::DroppedDown() const {
    return popup_->isVisible();
}

void TDateEdit::Pick(TDateTime value) {
    CloseUp();
    Hold(value, true);
}

void TDateEdit::keyPressEvent(QKeyEvent* event) {
    if (IsDropDownKey(*event)) {
        DropDown();
        return;
    }
    // The keypad flag is removed, so keypad arrows step the day like the arrow keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    // Up and Down step the day, where they reach the edit (in a grid cell).
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && modifiers == Qt::NoModifier) {
        TakeTyped();
        if (held_ != NullDate) {
            // Steps one day. A step past the valid range leaves the date as it is.
            const TDateTime next = WholeDay(held_ + (event->key() == Qt::Key_Up ? 1 : -1));
            if (next != NullDate)
                Hold(next, true);
        }
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDateEdit::focusOutEvent(QFocusEvent* event) {
    // The drop-down calendar taking the focus does not leave the edit.
    if (event->reason() != Qt::PopupFocusReason)
        TakeTyped();
    QLineEdit::focusOutEvent(event);
}

void TDateEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceButton();
}

void TDateEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        CloseUp();
    QLineEdit::changeEvent(event);
}

bool TDateEdit::eventFilter(QObject* watched, QEvent* event) {
    // A close-up key in the popup or any of its children closes the calendar and is consumed.
    if (event->type() == QEvent::KeyPress && IsCloseUpKey(*static_cast<QKeyEvent*>(event))) {
        CloseUp();
        return true;
    }
    // A click on the drop-down button closes the calendar and must not drop it down again.
    if (watched == popup_ && event->type() == QEvent::MouseButtonPress) {
        const QPoint at =
            button_->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        // When the closing press lands on the button, replay is suppressed so the button does not
        // receive it and drop the calendar down again.
        popup_->setAttribute(Qt::WA_NoMouseReplay, button_->rect().contains(at));
    }
    return QLineEdit::eventFilter(watched, event);
}

void TDateEdit::PlaceButton() {
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // The button fills the height inside the frame, clamped at zero for very short edits.
    const int side = std::max(0, height() - 2 * frame);
    // Narrow, as a date box's arrow: the date itself needs the room.
    const int width = 13;
    button_->setGeometry(this->width() - frame - width, frame, width, side);
    // The right text margin equals the button width, so the text never runs under the arrow.
    setTextMargins(0, 0, width, 0);
}

QSize TDateEdit::sizeHint() const {
    // As the edit measures itself, with a whole date in place of its usual room: two pixels either
    // side of the text and one for the cursor, the margins that keep the button's room, the frame.
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = textMargins();
    const int textWidth = std::max(0, -metrics.minLeftBearing()) + metrics.horizontalAdvance("00/00/0000") +
                          1 + std::max(0, -metrics.minRightBearing()) + 4 + margins.left() + margins.right();
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QSize size =
        style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(textWidth, metrics.height()), this);
    // The width fits a whole date, while the height stays the line edit's own.
    return QSize(size.width(), QLineEdit::sizeHint().height());
}

QSize TDateEdit::minimumSizeHint() const {
    // The minimum width is the full date width, so the layout never clips a date.
    return QSize(sizeHint().width(), QLineEdit::minimumSizeHint().height());
}
