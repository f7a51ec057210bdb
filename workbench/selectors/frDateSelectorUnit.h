#pragma once
// The date frame: a "Date" check box and a From and a To date. An empty date edit holds the null
// date -700000; the getters give 0 for an empty edit or an unticked box.

#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Variants.h"
#include "platform/ui/DateEdit.h"

#include <QWidget>

class QCheckBox;
class QLabel;

class TfrDateSelector : public QWidget, public TComponent {
    QX_CLASS(TfrDateSelector, TComponent)
public:
    explicit TfrDateSelector(TComponent* owner = nullptr, QWidget* parent = nullptr);

    QCheckBox* edSelectDate() const { return edSelectDate_; }
    TDateEdit* edDateFrom() const { return edDateFrom_; }
    TDateEdit* edDateTo() const { return edDateTo_; }

    bool IsDateSelected() const;
    TDateTime GetDateFrom() const;
    TDateTime GetDateTo() const;
    void SetDateFrom(TDateTime value);
    void SetDateTo(TDateTime value);
    void SetDateSelected(bool value);
    // The date the edits' Today button sets: the window's working date; 0 for the system's date.
    void SetWorkingDate(TDateTime value) { workingDate_ = value; }

    // The value an edit holds: its date serial, or NullDate when empty. A text typed in the edit is
    // read first.
    static TDateTime EditDate(TDateEdit& edit);
    static void SetEditDate(TDateEdit& edit, TDateTime value);

    void edSelectDateChange();
    // Leaving From (or entering To): an empty To takes the From date.
    void edDateFromExit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDateTime Get(TDateEdit& edit) const;

    QCheckBox* edSelectDate_;
    TDateEdit* edDateFrom_;
    QLabel* LblTo_;
    TDateEdit* edDateTo_;
    TDateTime workingDate_ = 0;
};
