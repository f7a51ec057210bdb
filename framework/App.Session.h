#pragma once
// The program-wide session values: DCF, database, user and password from the switches -g, -d, -u
// and -p, else from the values the suite remembers under the application's registry key; the Num
// Lock and Caps Lock states and the status text, kept up to date by commands of the
// application-event dispatcher.
//
// The remembered password "LastPasswd" is enciphered; its key text is the setting "PasswordKey" in
// the subkey "Session" of the application's registry key. Without that setting the password is
// not deciphered and stays empty, as it does for a stored value that is not base64.

#include "framework/App.Events.h"
#include "framework/VTF.h"

#include <string>
#include <vector>

class TAppSession {
public:
    TAppSession() = delete;
    static IPtr<IValueString> DCF();
    static IPtr<IValueString> Database();
    static IPtr<IValueString> User();
    static IPtr<IValueString> Password();
    // Made on first use with the lock state of that moment.
    static IPtr<IValueBoolean> NumLock();
    static IPtr<IValueBoolean> CapsLock();
    // Made on first use with the product name, a blank and the product edition.
    static IPtr<IValueString> Status();
};

class TNumLockPressed : public TInterfacedObject, public IAppCommand {
    QX_CLASS(TNumLockPressed, TInterfacedObject, IAppCommand)
public:
    bool Execute() override;
};

class TCapsLockPressed : public TInterfacedObject, public IAppCommand {
    QX_CLASS(TCapsLockPressed, TInterfacedObject, IAppCommand)
public:
    bool Execute() override;
};

class TShowAppHint : public TInterfacedObject, public IAppCommand {
    QX_CLASS(TShowAppHint, TInterfacedObject, IAppCommand)
public:
    bool Execute() override;
};

inline constexpr const char* SessionSettingsKey = "Session";
inline constexpr const char* PasswordKeySetting = "PasswordKey";

// The key text "LastPasswd" is deciphered with; empty when it is not set.
std::string GetPasswordKey();

// The command-line text the session reads: the arguments after the program's path, each written
// so that the switch reader gives it back (blanks, quotes and backslashes encoded). The program's
// path stays out: a path word holding two dashes would otherwise read as a malformed switch.
std::string CommandLineFromArguments(const std::vector<std::string>& argv);
// The program's arguments, handed over by the main block before the framework starts (argv[0], the
// program's path, is left out). Without them the session reads no switches, only the registry, so
// a test program's own options never reach the switch reader.
void SetSessionArguments(int argc, const char* const* argv);
// The same as a ready command-line text.
void SetSessionCommandLine(const std::string& text);
void ResetSessionCommandLine();
// The text given by either of the above; empty when none was.
std::string SessionCommandLine();

// Fills DCF, Database, User and Password from commandLine and the registry. A malformed switch
// raises EInvalidSwitch; a damaged registry store raises ERegistryException.
void LoadSessionValues(const std::string& commandLine);
void LoadSessionValues();

// The unit's start-up: registers the three commands with the dispatcher, then loads the values.
void InitializeAppSession();
// Unregisters the commands and releases the values.
void FinalizeAppSession();
