#pragma once
// System helpers: temporary folders and files, folder-tree deletion, key presses, US-English
// dates, and the command-line parameter reader.

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"
#include "platform/ui/Messages.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// The format FormatDateTimeUS uses when given none; cleared when the program ends.
extern std::string DefaultUSDateFormat;

// The user's temporary folder: $TMPDIR, else $Temp, else "/tmp"; returned as set, no delimiter added.
std::string GetTempDir();
// Creates a new empty file of a unique name with the prefix in the temporary folder and returns its
// full name, or an empty text when none could be made.
std::string MakeTempFileName(std::string_view prefix);
// Creates a new folder, readable by the user alone, in the temporary folder in one step and returns
// its full name without a trailing delimiter. Raises "Failed to create temporary folder." with the
// temporary folder and the system's cause.
std::string CreateTempFolder(std::string_view prefix);
// Deletes the folder's entries and subfolders and then the folder; ignores what it cannot delete
// and tells whether the folder is gone. Symbolic links are removed, never followed; dot-named
// (hidden) entries are not visited, so a folder holding one stays. Each file removed counts one on
// removed, when given, which another thread may read meanwhile.
bool DeleteDirectory(std::string_view dir, std::atomic<int64_t>* removed = nullptr);

// Key presses reach the focused window through the UI layer, which installs its keyboard here.

struct ISystemKeyboard : virtual IInterface {
    QX_INTERFACE_ID("{5B0E6B2E-3C1D-4F0A-9A77-2C4E1F6D8B31}")
    // Injects one key event as if typed.
    virtual void KeyEvent(uint32_t virtualKey, bool keyUp) = 0;
    // Whether the key is down while the current message is processed.
    virtual bool IsKeyDown(uint32_t virtualKey) = 0;
};
using ISystemKeyboardPtr = IPtr<ISystemKeyboard>;

// Installs (or with null removes) the keyboard; without one key presses go nowhere and no key is down.
void SetSystemKeyboard(ISystemKeyboardPtr keyboard);
ISystemKeyboardPtr GetSystemKeyboard();

// One Tab press; Shift+Tab when forward is false.
void SendTab(bool forward);
bool IsAltDown();

// The English (United States) settings: names, separators and formats; a fresh record each call.
void GetUSFormatSettings(TFormatSettings& settings);
TFormatSettings GetUSFormatSettings();
// Formats under the US-English settings; an empty format means DefaultUSDateFormat.
std::string FormatDateTimeUS(std::string_view format, TDateTime dateTime);

// ---- command-line parameters

// A switch word holding other than one dash ("Invalid Switch %s").
QX_EXCEPTION(EInvalidSwitch, Exception)

struct ICmdLineParams : virtual IInterface {
    QX_INTERFACE_ID("{EF77BB26-4AAF-4BF5-AF52-7CA8848F208A}")
    // Appends "-Name Value" with the value written so that GetValue reads it back; raises for a
    // value holding a blank followed by a dash, which no switch text can carry.
    virtual void Add(std::string_view name, std::string_view value) = 0;
    virtual void Clear() = 0;
    // The value of the last occurrence of the switch, or an empty text; raises EInvalidSwitch.
    virtual std::string GetValue(std::string_view name) = 0;
    virtual std::string GetText() = 0;
    virtual void Reset() = 0;
    virtual void SetValue(std::string_view name, std::string_view value) = 0;
    virtual void SetText(std::string_view text) = 0;
};
using ICmdLineParamsPtr = IPtr<ICmdLineParams>;

// Switches with values: "-name value", a value running up to the next blank followed by a dash.
class TCmdLineParams : public TInterfacedObject, public ICmdLineParams {
    QX_CLASS(TCmdLineParams, TInterfacedObject, ICmdLineParams)
public:
    explicit TCmdLineParams(std::string_view text = {}) : text_(text) {}

    void Add(std::string_view name, std::string_view value) override;
    void Clear() override;
    std::string GetValue(std::string_view name) override;
    std::string GetText() override { return text_; }
    void Reset() override { position_ = 0; }
    void SetValue(std::string_view name, std::string_view value) override { Add(name, value); }
    void SetText(std::string_view text) override { text_ = std::string(text); }

    // The value as Add writes it and the reader's decoding of it.
    static std::string EncodeValue(std::string_view value);
    static std::string DecodeValue(std::string_view value);

private:
    std::string text_;
    // One-based index of the scan; 0 is the start.
    size_t position_ = 0;
};

void InitializeSystemEx();
void FinalizeSystemEx();
