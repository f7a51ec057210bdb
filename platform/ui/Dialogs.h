#pragma once
// The one road for modal interaction: messages and file dialogs go through the modal service, so
// that tests answer them from a script and nothing blocks where no one can click.

#include <memory>
#include <optional>
#include <string>

enum class TMsgDlgType { mtInformation, mtWarning, mtError, mtConfirmation };

struct TFileDialogOptions {
    std::string Title;
    std::string InitialDir;
    std::string FileName;
    // "Description|mask|Description|mask", as the original dialogs took it.
    std::string Filter;
    std::string DefaultExt;
};

class IModalService {
public:
    virtual ~IModalService() = default;
    // A message with one OK button.
    virtual void ShowMessage(TMsgDlgType type, const std::string& text) = 0;
    // The same message without waiting for its OK: what runs goes on while it is open. It stands
    // in front of the boxes that stay on top.
    virtual void ShowNotice(TMsgDlgType type, const std::string& text) = 0;
    // Yes/No question; true for Yes.
    virtual bool Confirm(const std::string& text) = 0;
    // The chosen file name, or none when the user cancelled.
    virtual std::optional<std::string> SaveFileName(const TFileDialogOptions& options) = 0;
    virtual std::optional<std::string> OpenFileName(const TFileDialogOptions& options) = 0;
};

// The service in force; the Qt dialogs unless a test put its own in place.
IModalService& ModalService();
// Replaces the service; returns the previous one so a test can put it back.
std::shared_ptr<IModalService> SetModalService(std::shared_ptr<IModalService> service);
std::shared_ptr<IModalService> MakeQtModalService();

inline void ShowInformation(const std::string& text) { ModalService().ShowMessage(TMsgDlgType::mtInformation, text); }
inline void ShowError(const std::string& text) { ModalService().ShowMessage(TMsgDlgType::mtError, text); }

// Where a file dialog starts: the file name taken in the initial folder, unless it names a whole
// path of its own. Qt opens the folder of the result and fills in its bare name.
std::string DialogStartPath(const std::string& initialDir, const std::string& fileName);

// The file extension default applied as the original save dialog did: a name without extension
// gets DefaultExt.
std::string ApplyDefaultExt(const std::string& fileName, const std::string& defaultExt);
// "Zip (*.zip)|*.zip|All (*.*)|*.*" in Qt's filter form.
std::string ToQtFilter(const std::string& filter);
