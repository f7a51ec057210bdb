#include "platform/ui/Dialogs.h"

#include "platform/ui/Application.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStyle>

#include <vector>

namespace {

// A message box wraps its text at blanks only, so one long word (a path) would make it as wide as
// that word, wider than the screen; a zero-width space now and then lets such a word wrap as well.
// The box itself keeps to its screen's work area once the text can wrap.
QString Wrappable(const std::string& text) {
    constexpr int kLongestRun = 30;
    const QString t = QString::fromStdString(text);
    QString out;
    out.reserve(t.size() + t.size() / kLongestRun);
    int run = 0;
    for (QChar c : t) {
        out += c;
        if (c.isSpace()) {
            run = 0;
        } else if (++run >= kLongestRun && !c.isHighSurrogate()) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

QString Caption() {
    const std::string& title = Application().Title();
    return title.empty() ? QApplication::applicationName() : QString::fromStdString(title);
}

// Icons and type names from a file's name and kind alone. Qt's own provider reads the start of a
// file to tell its type, and the close after that read ends every lock this process holds on it:
// listing the company's folder would end the host's hold on the company's files.
class TNameIconProvider : public QFileIconProvider {
public:
    TNameIconProvider()
        : dirLink_(QApplication::style()->standardIcon(QStyle::SP_DirLinkIcon)),
          fileLink_(QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon)) {}

    using QFileIconProvider::icon; // the icons by kind read no file
    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot())
            return icon(Drive);
        if (info.isDir())
            return info.isSymLink() ? dirLink_ : icon(Folder);
        return info.isSymLink() ? fileLink_ : icon(File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isRoot())
            return QStringLiteral("Drive");
        QString kind;
        if (info.isDir())
            kind = QStringLiteral("Folder");
        else if (info.isFile())
            kind = info.suffix().isEmpty() ? QStringLiteral("File") : info.suffix().toUpper() + " File";
        else // a link that leads nowhere, a device, a pipe
            return info.isSymLink() ? QStringLiteral("Link") : QStringLiteral("Special File");
        return info.isSymLink() ? kind + " Link" : kind;
    }

private:
    QIcon dirLink_, fileLink_;
};

class TQtModalService : public IModalService {
public:
    void ShowMessage(TMsgDlgType type, const std::string& text) override {
        const QString t = Wrappable(text);
        switch (type) {
        case TMsgDlgType::mtError:
            QMessageBox::critical(QApplication::activeWindow(), Caption(), t);
            break;
        case TMsgDlgType::mtWarning:
            QMessageBox::warning(QApplication::activeWindow(), Caption(), t);
            break;
        default:
            QMessageBox::information(QApplication::activeWindow(), Caption(), t);
        }
    }
    void ShowNotice(TMsgDlgType type, const std::string& text) override {
        // One such box at a time: a second notice takes over the open one.
        if (!notice_) {
            QWidget* owner =
                Application().MainForm() ? Application().MainForm() : QApplication::activeWindow();
            notice_ = new QMessageBox(owner);
            notice_->setAttribute(Qt::WA_DeleteOnClose);
            notice_->setWindowModality(Qt::NonModal);
            notice_->setWindowFlag(Qt::WindowStaysOnTopHint);
            notice_->setStandardButtons(QMessageBox::Ok);
        }
        notice_->setIcon(type == TMsgDlgType::mtError     ? QMessageBox::Critical
                         : type == TMsgDlgType::mtWarning ? QMessageBox::Warning
                                                          : QMessageBox::Information);
        notice_->setWindowTitle(Caption());
        notice_->setText(Wrappable(text));
        notice_->show();
        notice_->raise();
        notice_->activateWindow();
    }
    bool Confirm(const std::string& text) override {
        return QMessageBox::question(QApplication::activeWindow(), Caption(), Wrappable(text)) ==
               QMessageBox::Yes;
    }
    std::optional<std::string> SaveFileName(const TFileDialogOptions& o) override {
        TNameIconProvider icons;
        QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(o.Title), QString(),
                           QString::fromStdString(ToQtFilter(o.Filter)));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Qt's own dialog also checks the name with its extension, so replacing an existing file
        // always asks first; a native dialog would ask about the name as typed.
        Prepare(dialog, icons, QString::fromStdString(DialogStartPath(o.InitialDir, o.FileName)));
        std::string ext = o.DefaultExt;
        if (!ext.empty() && ext[0] == '.')
            ext.erase(0, 1);
        dialog.setDefaultSuffix(QString::fromStdString(ext));
        return Run(dialog);
    }
    std::optional<std::string> OpenFileName(const TFileDialogOptions& o) override {
        TNameIconProvider icons;
        QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(o.Title), QString(),
                           QString::fromStdString(ToQtFilter(o.Filter)));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        Prepare(dialog, icons, QString::fromStdString(o.InitialDir));
        return Run(dialog);
    }

private:
    QPointer<QMessageBox> notice_;
    // Qt's own dialog, not the system's, whose listing reads files for their types; the icons
    // are given before the dialog lists its start, where a named file is looked at at once.
    static void Prepare(QFileDialog& dialog, TNameIconProvider& icons, const QString& start) {
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setIconProvider(&icons);
        if (start.isEmpty())
            return;
        // As Qt takes a start: a folder opens; else the named file's folder, if it is there,
        // opens with the name filled in.
        const QFileInfo at(start);
        if (at.isDir()) {
            dialog.setDirectory(at.absoluteFilePath());
            return;
        }
        if (at.absoluteDir().exists())
            dialog.setDirectory(at.absolutePath());
        dialog.selectFile(at.fileName());
    }
    // The system's dialogs run a loop of their own: keyboard navigation never sees their keys.
    static std::optional<std::string> Run(QFileDialog& dialog) {
        SetOwnMessageLoop(&dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst().toStdString();
    }
};

std::shared_ptr<IModalService>& Current() {
    static std::shared_ptr<IModalService> service;
    return service;
}

} // namespace

std::shared_ptr<IModalService> MakeQtModalService() {
    return std::make_shared<TQtModalService>();
}

IModalService& ModalService() {
    if (!Current())
        Current() = MakeQtModalService();
    return *Current();
}

std::shared_ptr<IModalService> SetModalService(std::shared_ptr<IModalService> service) {
    std::shared_ptr<IModalService> old = std::move(Current());
    Current() = std::move(service);
    return old;
}

std::string DialogStartPath(const std::string& initialDir, const std::string& fileName) {
    if (fileName.empty())
        return initialDir;
    // A whole path joined to the folder would read ".//home/...", a folder that is not there.
    if (initialDir.empty() || fileName[0] == '/')
        return fileName;
    return initialDir.back() == '/' ? initialDir + fileName : initialDir + "/" + fileName;
}

std::string ApplyDefaultExt(const std::string& fileName, const std::string& defaultExt) {
    if (defaultExt.empty() || fileName.empty())
        return fileName;
    size_t slash = fileName.find_last_of('/');
    size_t dot = fileName.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return fileName;
    std::string ext = defaultExt[0] == '.' ? defaultExt.substr(1) : defaultExt;
    return fileName + "." + ext;
}

std::string ToQtFilter(const std::string& filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= filter.size()) {
        size_t bar = filter.find('|', start);
        if (bar == std::string::npos) {
            parts.push_back(filter.substr(start));
            break;
        }
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::string out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string masks = parts[i + 1];
        for (char& c : masks)
            if (c == ';')
                c = ' ';
        // "*.*" means every file; Qt writes that "*".
        for (size_t at = masks.find("*.*"); at != std::string::npos; at = masks.find("*.*", at))
            masks.replace(at, 3, "*");
        if (!out.empty())
            out += ";;";
        std::string label = parts[i];
        size_t paren = label.find('(');
        if (paren != std::string::npos)
            label = label.substr(0, paren);
        while (!label.empty() && label.back() == ' ')
            label.pop_back();
        out += label + " (" + masks + ")";
    }
    return out;
}
