/*
 * Every request is logged before it is answered, so cancelled or unscripted dialogs still show in
 * Shown() and FileDialogs(). Answers come off the front of each queue in the order they were
 * scripted.
 */
#include "tests/support/ScriptedModalService.h"

bool TScriptedModalService::Confirm(const std::string& text) {
    shown_.push_back({TMsgDlgType::mtConfirmation, text});
    // With no answer left, the question counts as unexpected and is answered no.
    if (confirmAnswers_.empty()) {
        ++unexpected_;
        return false;
    }
    bool yes = confirmAnswers_.front();
    confirmAnswers_.pop_front();
    return yes;
}

// Saves and opens share one queue, so answers must be scripted in the order the dialogs appear.
std::optional<std::string> TScriptedModalService::NextFileAnswer(const TFileDialogOptions& options) {
    fileDialogs_.push_back(options);
    if (fileAnswers_.empty()) {
        ++unexpected_;
        return std::nullopt;
    }
    auto answer = fileAnswers_.front();
    fileAnswers_.pop_front();
    return answer;
}

std::optional<std::string> TScriptedModalService::SaveFileName(const TFileDialogOptions& options) {
    auto answer = NextFileAnswer(options);
    // Only a chosen name gets the default extension; a cancel passes through unchanged.
    if (answer)
        return ApplyDefaultExt(*answer, options.DefaultExt);
    return answer;
}

std::optional<std::string> TScriptedModalService::OpenFileName(const TFileDialogOptions& options) {
    return NextFileAnswer(options);
}

std::vector<std::string> TScriptedModalService::Texts() const {
    std::vector<std::string> texts;
    for (const auto& s : shown_)
        texts.push_back(s.Text);
    return texts;
}
