#pragma once
// A modal service for tests: records every message and answers file dialogs and questions from a
// script, so that nothing waits for a click.

#include "platform/ui/Dialogs.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class TScriptedModalService : public IModalService {
public:
    struct TShown {
        TMsgDlgType Type;
        std::string Text;
    };

    void ShowMessage(TMsgDlgType type, const std::string& text) override { shown_.push_back({type, text}); }
    void ShowNotice(TMsgDlgType type, const std::string& text) override { shown_.push_back({type, text}); }
    bool Confirm(const std::string& text) override;
    std::optional<std::string> SaveFileName(const TFileDialogOptions& options) override;
    std::optional<std::string> OpenFileName(const TFileDialogOptions& options) override;

    // Answers for the next dialogs, in order; an empty optional is a cancel. A dialog without a
    // scripted answer is cancelled and counted as unexpected.
    void AnswerFileDialog(std::optional<std::string> answer) { fileAnswers_.push_back(std::move(answer)); }
    void AnswerConfirm(bool yes) { confirmAnswers_.push_back(yes); }

    const std::vector<TShown>& Shown() const { return shown_; }
    std::vector<std::string> Texts() const;
    const std::vector<TFileDialogOptions>& FileDialogs() const { return fileDialogs_; }
    int Unexpected() const { return unexpected_; }
    void Clear() { shown_.clear(); }

private:
    std::optional<std::string> NextFileAnswer(const TFileDialogOptions& options);
    std::vector<TShown> shown_;
    std::vector<TFileDialogOptions> fileDialogs_;
    std::deque<std::optional<std::string>> fileAnswers_;
    std::deque<bool> confirmAnswers_;
    int unexpected_ = 0;
};

// Puts a scripted service in place for the scope of a test and restores the previous one.
class TScopedModalScript {
public:
    TScopedModalScript() : script_(std::make_shared<TScriptedModalService>()), previous_(SetModalService(script_)) {}
    ~TScopedModalScript() { SetModalService(previous_); }
    TScriptedModalService* operator->() const { return script_.get(); }
    TScriptedModalService& operator*() const { return *script_; }

private:
    std::shared_ptr<TScriptedModalService> script_;
    std::shared_ptr<IModalService> previous_;
};
