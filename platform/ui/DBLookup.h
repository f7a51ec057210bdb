#pragma once
// The lookup combo: an edit whose drop-down shows a grid view over a lookup dataset. Picking a row
// takes its key; the edit shows the row's value in the list column. A typed text stands as it is.

#include "platform/ui/DBGrids.h"

#include <QWidget>

#include <functional>
#include <string>

class QFrame;
class QLineEdit;
class QToolButton;

class TLookupCombo : public QWidget {
    Q_OBJECT
public:
    explicit TLookupCombo(QWidget* parent = nullptr);
    ~TLookupCombo() override;

    // The view whose data source and columns the drop-down shows, the key field of its rows and the
    // column (by name, e.g. "gvAgentCode") whose value the edit shows.
    void SetView(TGridTableView* view, std::string keyFieldNames, std::string listColumn);
    TGridTableView* View() const { return view_; }
    const std::string& KeyFieldNames() const { return keyFieldNames_; }
    const std::string& ListColumn() const { return listColumn_; }

    std::string Text() const;
    void SetText(const std::string& text);
    // The key of the picked row, or the typed text.
    const std::string& EditValue() const { return editValue_; }
    // Shows the list value of the row with this key, or the key itself when no row has it.
    void SetEditValue(const std::string& key);

    // The combo's width that shows text whole in its edit, beside the drop-down button.
    int WidthFor(const QString& text) const;

    // Also on Alt+Down and F4 in the edit; a click on a row, or Enter, picks that row.
    void DropDown();
    // Closes the drop-down; with accept, the focused row becomes the value.
    void CloseUp(bool accept);
    bool DroppedDown() const;
    // The grid inside the drop-down (a copy of the view, made at each drop-down).
    TGridTableView* PopupView() const { return popupView_; }
    QLineEdit* Edit() const { return edit_; }

    std::function<void()> OnPopup;
    // The value changed, by a pick or by typing.
    std::function<void()> OnEditValueChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::string FieldText(int row, const std::string& fieldName) const;
    std::string ListFieldName() const;
    // Closes the drop-down with this row (dataset row; -1 for none) as the value.
    void Pick(int row);

    QLineEdit* edit_;
    QToolButton* button_;
    QFrame* popup_;
    TGridTableView* popupView_;
    TGridTableView* view_ = nullptr;
    std::string keyFieldNames_;
    std::string listColumn_;
    std::string editValue_;
    bool settingText_ = false;
};
