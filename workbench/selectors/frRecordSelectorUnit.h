#pragma once
// The selector frame: a check box that switches a filter on, a combo in which one key is picked or
// typed, and a "..." button that opens the record selector dialog to tick any number of keys. The
// chosen keys live in a small client dataset of the frame's own, the selection.

#include "platform/data/DBClient.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/DBLookup.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QToolButton;
class TfmRecordSelector;

// The state behind a selector frame: the check box, the combo's text and the selection dataset,
// with the rules that tie them together. Needs no display, so the windows' filter building can be
// driven without one.
class TRecordSelection {
public:
    TRecordSelection();
    TRecordSelection(const TRecordSelection&) = delete;
    TRecordSelection& operator=(const TRecordSelection&) = delete;

    // Rebuilds the selection as one string key field of the given width, indexed on it, no log.
    void DefineKey(const std::string& keyFieldName, int width);
    const std::string& KeyFieldName() const { return keyFieldName_; }
    void SetKeyFieldName(std::string name) { keyFieldName_ = std::move(name); }
    TClientDataSet& Selection() { return selection_; }

    // The check box. Unticking empties the text and the selection (which stays open).
    bool Selected() const { return selected_; }
    void SetSelected(bool value);
    // The combo's edit value as the user or ShowSelection left it; a text ticks the box, an empty
    // text unticks it.
    const std::string& Text() const { return text_; }
    void SetText(std::string text);
    // The combo drops down: the key picked from the list, or typed after it, replaces the
    // selection. Until then the selection stands, also when the list closes without a pick.
    void DropDown();

    // The selection after taking in the typed text.
    TClientDataSet& GetSelection();
    bool IsSelectionEmpty();
    // Key lines: the keys in index order, each ended by CR LF; empty when unticked.
    std::string GetSelectedKeys();
    // The selection as an XML data packet, whatever the check box says.
    std::string GetSelectionPacket();
    // Shows the selection in the combo: nothing, the one key, or "%d selected".
    void ShowSelection();

    // Told after any change of Selected or Text, for the frame to show it.
    std::function<void()> OnChanged;

private:
    void Changed();
    // The selection's after-close event.
    void SelectionClosed(TClientDataSet& sender);

    TClientDataSet selection_;
    std::string keyFieldName_ = "Code";
    std::string text_;
    bool selected_ = false;
    bool replaceOnChange_ = false;
};

class TfrRecordSelector : public QWidget, public TComponent {
    QX_CLASS(TfrRecordSelector, TComponent)
public:
    // The frame goes into its owner's client when the owner is a form, else into parent.
    explicit TfrRecordSelector(TComponent* owner = nullptr, QWidget* parent = nullptr);
    ~TfrRecordSelector() override;

    QCheckBox* edSelect() const { return edSelect_; }
    TLookupCombo* edCode() const { return edCode_; }
    QToolButton* btnMore() const { return btnMore_; }

    const std::string& Prompt() const { return prompt_; }
    void SetPrompt(std::string prompt) { prompt_ = std::move(prompt); }
    const std::string& KeyFieldName() const { return state_.KeyFieldName(); }
    void SetKeyFieldName(std::string name) { state_.SetKeyFieldName(std::move(name)); }
    TClientDataSet& Selection() { return state_.Selection(); }
    TRecordSelection& State() { return state_; }
    // The lookup list the dialog offers (not owned) and the lookup module's name for it, by which
    // the window finds the list to bind.
    TClientDataSet* LookupDataSet() const { return lookupDataSet_; }
    void SetLookupDataSet(TClientDataSet* dataSet);
    const std::string& LookupName() const { return lookupName_; }
    // The lookup form's view whose columns the dialog copies; none leaves the dialog with the
    // check-box column and the list's fields only. A view given as changeable is also the one the
    // combo drops down.
    void SetLookupView(const TGridTableView* view) { lookupView_ = view; }
    void SetLookupView(TGridTableView* view);

    bool IsSelected() const { return state_.Selected(); }
    TClientDataSet& GetSelection() { return state_.GetSelection(); }
    bool IsSelectionEmpty() { return state_.IsSelectionEmpty(); }
    void GetSelectedKeys(std::string& text) { text = state_.GetSelectedKeys(); }
    void GetSelectionPacket(std::string& text) { text = state_.GetSelectionPacket(); }
    void ShowSelection() { state_.ShowSelection(); }
    void SetEnabled(bool value);

    // Called by More before the dialog's rows are loaded.
    virtual void PrepareSelector() {}

    void edSelectPropertiesEditValueChanged();
    void edCodePropertiesEditValueChanged();
    // The combo drops down; from then on its change event is edCodePropertiesChange.
    void edCodePropertiesPopup();
    void edCodePropertiesChange();
    void btnMoreClick();

    // Given the dialog after it is set up and before it is shown; tests answer it here.
    static std::function<void(TfmRecordSelector&)> OnDialogReady;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // What each kind of selector sets up in its constructor.
    void Setup(const std::string& caption, const std::string& keyFieldName, int keyWidth,
               const std::string& prompt, const std::string& lookupName);

private:
    void ShowState();
    // Places the check box, the combo and "..." in the frame's width by the room the caption takes.
    void Arrange();

    TRecordSelection state_;
    std::string prompt_;
    std::string lookupName_;
    TClientDataSet* lookupDataSet_ = nullptr;
    const TGridTableView* lookupView_ = nullptr;
    QCheckBox* edSelect_ = nullptr;
    TLookupCombo* edCode_ = nullptr;
    QToolButton* btnMore_ = nullptr;
    bool showing_ = false;
};
