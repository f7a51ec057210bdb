#pragma once
// The date edit: a text box with a drop-down calendar whose buttons are Clear and Today. Every key
// edits the text as in any line edit; the text is read as a date (ReadTypedDate) when the edit is
// left or its date is read. An empty edit holds NullDate.

#include "platform/rtl/DateUtils.h"

#include <QLineEdit>

#include <functional>

class QCalendarWidget;
class QFrame;
class QPushButton;
class QToolButton;

class TDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr);

    // The date held (a whole day's serial) or NullDate. A text typed since is read first.
    TDateTime Date();
    // Shows the date whole, "dd/MM/yyyy"; NullDate or a serial outside the calendar empties it.
    void SetDate(TDateTime value);
    // Reads the text typed since the date was shown. A text that is no date is refused: the edit
    // keeps its date and shows it again, with a beep.
    void TakeTyped();

    // The date the Today button sets and a partial date is completed with; the system's date
    // when not given.
    std::function<TDateTime()> Today;
    // The user changed the date: typed and read, picked, cleared or stepped.
    std::function<void()> OnDateChanged;

    // Also on Alt+Down and F4; Alt+Down, F4, Alt+Up and Escape close it again.
    void DropDown();
    void CloseUp();
    bool DroppedDown() const;
    QCalendarWidget* Calendar() const { return calendar_; }
    QToolButton* DropDownButton() const { return button_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDateTime TodayDate() const;
    // Holds and shows value; tells OnDateChanged when the user changed it.
    void Hold(TDateTime value, bool byUser);
    void Pick(TDateTime value);
    void PlaceButton();

    TDateTime held_ = NullDate;
    QToolButton* button_;
    QFrame* popup_;
    QCalendarWidget* calendar_;
    QPushButton* clear_;
    QPushButton* today_;
};
