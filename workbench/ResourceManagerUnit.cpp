/*
 * Implements the dialog base form and its form mode. TFormMode reads name=value lines into five
 * public settings and resets them first; TResourceForm creates its TFormMode as an owned
 * component. Its keyPressEvent converts the Qt key to a virtual key and lets CMDialogKey turn Up
 * and Down into Tab moves through SendTabKey; every other key goes on to TForm.
 */
#include "workbench/ResourceManagerUnit.h"

#include "framework/SystemEx.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Application.h"

#include <QKeyEvent>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace {

// Compared with the codes VirtualKeyFromQt returns.
constexpr uint32_t VK_UP_KEY = 38, VK_DOWN_KEY = 40;

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Drops one trailing CR, so CRLF text parses like LF text.
std::string WithoutCR(std::string s) {
    if (!s.empty() && s.back() == '\r')
        s.pop_back();
    return s;
}

} // namespace

TFormMode::TFormMode(TComponent* owner) : TComponent(owner) {
    // Parsing empty text sets every field to its default.
    ParseText("");
}

void TFormMode::ParseText(const std::string& text) {
    CanMulti = false;
    CanSplit = false;
    DefaultWindow = "B";
    SQLFilter.clear();
    ForceFilter = false;
    std::istringstream lines(text);
    std::string line;
    // Parsed into locals so that a bad value leaves the defaults, not half the text.
    bool canMulti = false, canSplit = false, forceFilter = false;
    std::string defaultWindow = "B", sqlFilter;
    while (std::getline(lines, line)) {
        line = WithoutCR(line);
        // Lines without '=' are passed over; only the first '=' splits, so SQLFilter=a=b gives the
        // value a=b.
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // Only the name is lowercased; the value is kept exactly as written, and when a key
        // repeats, the last one wins.
        const std::string name = Lower(line.substr(0, eq));
        const std::string value = line.substr(eq + 1);
        if (name == "canmulti")
            canMulti = StrToBool(value);
        else if (name == "cansplit")
            canSplit = StrToBool(value);
        else if (name == "defaultwindow")
            defaultWindow = value;
        else if (name == "sqlfilter")
            sqlFilter = value;
        else if (name == "forcefilter")
            forceFilter = StrToBool(value);
    }
    CanMulti = canMulti;
    CanSplit = canSplit;
    DefaultWindow = defaultWindow;
    SQLFilter = sqlFilter;
    ForceFilter = forceFilter;
}

TResourceForm::TResourceForm(TComponent* owner) : TForm(owner), formMode_(NewComponent<TFormMode>(this)) {}

bool TResourceForm::CMDialogKey(uint32_t virtualKey, bool altDown) {
    if (altDown || (virtualKey != VK_UP_KEY && virtualKey != VK_DOWN_KEY))
        return false;
    // Down moves forward and Up moves back.
    SendTabKey(virtualKey == VK_DOWN_KEY);
    return true;
}

void TResourceForm::SendTabKey(bool forward) {
    SendTab(forward);
}

void TResourceForm::keyPressEvent(QKeyEvent* event) {
    const uint32_t vk = VirtualKeyFromQt(event->key());
    // A key taken here is accepted and does not reach TForm.
    if (CMDialogKey(vk, (event->modifiers() & Qt::AltModifier) != 0)) {
        event->accept();
        return;
    }
    TForm::keyPressEvent(event);
}
