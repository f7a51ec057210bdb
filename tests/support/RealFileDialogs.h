#pragma once
// The system's file dialogs as a user meets them: a modal service whose messages go to the script
// while its file dialogs are the real ones, and a helper that acts on a modal widget once it shows.

#include "tests/support/ScriptedModalService.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class TRealFileDialogs : public TScriptedModalService {
public:
    std::optional<std::string> SaveFileName(const TFileDialogOptions& options) override {
        return qt_->SaveFileName(options);
    }
    std::optional<std::string> OpenFileName(const TFileDialogOptions& options) override {
        return qt_->OpenFileName(options);
    }

private:
    std::shared_ptr<IModalService> qt_ = MakeQtModalService();
};

// The real file dialogs in force for one scope; the service before them is put back after it.
class TRealFileDialogsInPlace {
public:
    TRealFileDialogsInPlace() : previous_(SetModalService(service_)) {}
    ~TRealFileDialogsInPlace() { SetModalService(previous_); }
    TRealFileDialogsInPlace(const TRealFileDialogsInPlace&) = delete;
    TRealFileDialogsInPlace& operator=(const TRealFileDialogsInPlace&) = delete;
    // Where the messages went.
    TRealFileDialogs& Script() { return *service_; }

private:
    std::shared_ptr<TRealFileDialogs> service_ = std::make_shared<TRealFileDialogs>();
    std::shared_ptr<IModalService> previous_;
};

// Acts once on the first modal widget of type T that is shown; polled, so it also runs inside
// the modal loop of the widget it waits for.
template <class T> class TWhenModal {
public:
    explicit TWhenModal(std::function<void(T&)> act) {
        QObject::connect(&poll_, &QTimer::timeout, [this, act = std::move(act)] {
            auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!widget || !widget->isVisible())
                return;
            poll_.stop();
            seen_ = true;
            act(*widget);
        });
        poll_.start(10);
    }
    bool Seen() const { return seen_; }

private:
    QTimer poll_;
    bool seen_ = false;
};
