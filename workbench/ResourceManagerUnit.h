#pragma once
// The base form of the program's dialogs: it owns a form mode and turns the Up and Down keys,
// when no control takes them, into focus moves.

#include "platform/rtl/Classes.h"
#include "platform/ui/Forms.h"

#include <cstdint>
#include <string>

// How a form is to behave, parsed from a text of name=value lines.
class TFormMode : public TComponent {
    QX_CLASS(TFormMode, TComponent)
public:
    explicit TFormMode(TComponent* owner = nullptr);

    // Restores every default, then takes each known key present (names ignore case). A Boolean
    // that is no true or false word raises EConvertError, leaving the defaults in place.
    void ParseText(const std::string& text);

    bool CanMulti = false;
    bool CanSplit = false;
    std::string DefaultWindow = "B";
    std::string SQLFilter;
    bool ForceFilter = false;
};

class TResourceForm : public TForm {
    QX_CLASS(TResourceForm, TForm)
public:
    explicit TResourceForm(TComponent* owner = nullptr);

    TFormMode& FormMode() { return *formMode_; }

    // A dialog key no control took: Up and Down without Alt move the focus back or on; true when
    // the key was handled here.
    bool CMDialogKey(uint32_t virtualKey, bool altDown);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Presses Tab (or Shift+Tab) through the keyboard service.
    virtual void SendTabKey(bool forward);

private:
    TFormMode* formMode_;
};
