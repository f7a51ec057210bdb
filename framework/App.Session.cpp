/*
 * Holds the session's shared values in one function-local static record and fills it lazily. Each
 * accessor creates its value object on first call, and later calls return that same object, so
 * holders keep seeing updates. LoadSessionValues takes DCF, database, user and password from the
 * switches. Any left empty are filled from the application's registry key, with the password
 * deciphered. InitializeAppSession registers the lock-key and hint commands and records them in
 * Registered, so FinalizeAppSession unregisters exactly those before dropping the values.
 */
#include "framework/App.Session.h"

#include "framework/App.Registry.h"
#include "framework/Crypto.h"
#include "framework/SystemEx.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"

#include <optional>

namespace {

struct TSessionValues {
    // All slots stay empty until their accessor is first called.
    IPtr<IValueString> dcf, database, user, password, status;
    IPtr<IValueBoolean> numLock, capsLock;
};

TSessionValues& Values() {
    static TSessionValues values;
    return values;
}

std::optional<std::string>& CommandLineOverride() {
    // Unset and set-to-empty both read as an empty command line through SessionCommandLine.
    static std::optional<std::string> text;
    return text;
}

// The commands this unit registered, so that its finalisation takes back exactly those.
std::vector<IPtr<IAppCommand>>& Registered() {
    static std::vector<IPtr<IAppCommand>> commands;
    return commands;
}

IPtr<IValueString>& TextValue(IPtr<IValueString>& slot) {
    // After FinalizeAppSession empties the record, the next call makes a fresh object; holders of
    // the old one keep the old one.
    if (!slot)
        slot = TValueString::New("");
    return slot;
}

IPtr<IValueBoolean>& FlagValue(IPtr<IValueBoolean>& slot, uint32_t vk) {
    // The lock state is sampled once, at creation; the key commands keep it current afterwards.
    if (!slot)
        slot = MakeAs<IValueBoolean, TValueBoolean>(IsKeyToggled(vk));
    return slot;
}

std::string ProductStatus() {
    return Format("%s %s", TAppInfo::GetProductName(), TAppInfo::GetProductEdition());
}

// One argument as the switch reader gives values back: each backslash as a pair and each quote
// after a backslash, the whole in quotes when it holds a blank, a control character, a quote or a
// backslash, so that neither trimming nor the reader's unescaping changes it.
std::string EncodeArgument(const std::string& arg) {
    std::string s;
    bool quote = false;
    for (char c : arg) {
        // Example: C:\a b becomes "C:\\a b", and say"hi becomes "say\"hi".
        if (c == '\\' || c == '"')
            s += '\\';
        s += c;
        // Comparing as unsigned counts the blank and control characters, but not bytes above 127.
        quote = quote || c == '\\' || c == '"' || static_cast<unsigned char>(c) <= ' ';
    }
    return quote ? '"' + s + '"' : s;
}

} // namespace

IPtr<IValueString> TAppSession::DCF() {
    return TextValue(Values().dcf);
}
IPtr<IValueString> TAppSession::Database() {
    return TextValue(Values().database);
}
IPtr<IValueString> TAppSession::User() {
    return TextValue(Values().user);
}
IPtr<IValueString> TAppSession::Password() {
    return TextValue(Values().password);
}
IPtr<IValueBoolean> TAppSession::NumLock() {
    return FlagValue(Values().numLock, VK_NUMLOCK);
}
IPtr<IValueBoolean> TAppSession::CapsLock() {
    return FlagValue(Values().capsLock, VK_CAPITAL);
}

IPtr<IValueString> TAppSession::Status() {
    auto& slot = Values().status;
    // The product name and edition are read once, on the first call.
    if (!slot)
        slot = TValueString::New(ProductStatus());
    return slot;
}

bool TNumLockPressed::Execute() {
    // The real toggle state is read rather than flipping the stored flag, so a missed key message
    // cannot leave it inverted.
    TAppSession::NumLock()->SetValue(IsKeyToggled(VK_NUMLOCK));
    // Answering true swallows the key press.
    return true;
}

bool TCapsLockPressed::Execute() {
    TAppSession::CapsLock()->SetValue(IsKeyToggled(VK_CAPITAL));
    return true;
}

bool TShowAppHint::Execute() {
    std::string hint = Application().Hint();
    // An empty hint puts the product status text back.
    TAppSession::Status()->SetValue(hint.empty() ? ProductStatus() : hint);
    return true;
}

std::string GetPasswordKey() {
    return TAppRegistry::GetRegistry()->ReadString(PasswordKeySetting, SessionSettingsKey);
}

std::string CommandLineFromArguments(const std::vector<std::string>& argv) {
    std::string text;
    // Starts at 1 to leave out the program's path. Example: {"prog", "-u", "a b"} gives -u "a b".
    for (size_t i = 1; i < argv.size(); ++i) {
        if (!text.empty())
            text += ' ';
        text += EncodeArgument(argv[i]);
    }
    return text;
}

std::string SessionCommandLine() {
    return CommandLineOverride().value_or(std::string());
}

void SetSessionArguments(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // Stops at argc or at the first null entry. A null argv still sets the override, to an empty
    // text.
    for (int i = 0; i < argc && argv && argv[i]; ++i)
        args.emplace_back(argv[i]);
    CommandLineOverride() = CommandLineFromArguments(args);
}

void SetSessionCommandLine(const std::string& text) {
    CommandLineOverride() = text;
}
void ResetSessionCommandLine() {
    CommandLineOverride().reset();
}

void LoadSessionValues(const std::string& commandLine) {
    IPtr<ICmdLineParams> params = MakeAs<ICmdLineParams, TCmdLineParams>(commandLine);
    IPtr<IRegistry> registry = TAppRegistry::GetRegistry();
    struct TPair {
        const char* switchName;
        IPtr<IValueString> value;
        const char* registryName;
        bool enciphered;
    } pairs[] = {
        {"g", TAppSession::DCF(), "DCF.Default", false},
        {"d", TAppSession::Database(), "LastDB", false},
        {"u", TAppSession::User(), "LastUser", false},
        {"p", TAppSession::Password(), "LastPasswd", true},
    };
    for (auto& pair : pairs) {
        // The switch value is stored first, even when empty, so an earlier load's value never
        // survives.
        pair.value->SetValue(params->GetValue(pair.switchName));
        // A given switch wins and the registry is not consulted. A value missing in both places
        // stays empty.
        if (!pair.value->IsEmpty() || !registry->ValueExists(pair.registryName, ""))
            continue;
        std::string stored = registry->ReadString(pair.registryName, "");
        if (pair.enciphered) {
            // A remembered password that cannot be deciphered is no password, not a failed start.
            std::string key = GetPasswordKey();
            try {
                // Without a key text the password is left empty instead of being deciphered.
                stored = key.empty() ? std::string() : DecryptString(key, stored);
            } catch (const ECryptoError&) {
                stored.clear();
            }
        }
        // The result is written even when empty, as in the failed-decipher case.
        pair.value->SetValue(stored);
    }
}

void LoadSessionValues() {
    LoadSessionValues(SessionCommandLine());
}

void InitializeAppSession() {
    // Records each command before registering it, so finalisation can remove exactly these.
    auto add = [](IPtr<IAppCommand> command) {
        Registered().push_back(command);
        return command;
    };
    TAppEvents::Register(add(MakeAs<IAppCommand, TNumLockPressed>()), "OnMessage.%d.%d",
                         static_cast<int>(WM_KEYDOWN), static_cast<int>(VK_NUMLOCK));
    TAppEvents::Register(add(MakeAs<IAppCommand, TCapsLockPressed>()), "OnMessage.%d.%d",
                         static_cast<int>(WM_KEYDOWN), static_cast<int>(VK_CAPITAL));
    TAppEvents::RegisterKey(add(MakeAs<IAppCommand, TShowAppHint>()), "OnHint");
    // Runs after the commands are registered. If loading throws, the commands are already in
    // Registered for FinalizeAppSession to remove.
    LoadSessionValues();
}

void FinalizeAppSession() {
    for (const auto& command : Registered())
        TAppEvents::Unregister(command);
    Registered().clear();
    // Empties every slot; later accessor calls make new value objects.
    Values() = {};
}
