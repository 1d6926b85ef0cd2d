/*
 * Stands in for the program's prompts in tests: each message box, file dialog and beep is recorded
 * in public members, and answers come from queues filled beforehand, oldest first. A question
 * asked with no answer queued, other than an Ok-only message, is noted in unexpected and fails the
 * current test.
 */
#include "recording_prompts.h"

#include <QTest>

namespace orvelin::testing {

RecordingPrompts::RecordingPrompts() : scope_(*this) {}
RecordingPrompts::~RecordingPrompts() = default;

void RecordingPrompts::answerNextMessage(platform::Answer answer) { messageAnswers_.push_back(answer); }

void RecordingPrompts::answerNextFileDialog(std::optional<QString> path) { fileAnswers_.push_back(std::move(path)); }

// The onMessage hook runs after recording and before the answer is chosen, so it sees every
// request, scripted or not.
platform::Answer RecordingPrompts::messageBox(const platform::MessageBoxRequest& request) {
    messages.append(request);
    if (onMessage) onMessage(request);
    if (!messageAnswers_.empty()) {
        const platform::Answer answer = messageAnswers_.front();
        messageAnswers_.pop_front();
        return answer;
    }
    if (request.buttons == platform::Buttons::Ok) return platform::Answer::Ok;
    const QString what = QStringLiteral("unscripted question: %1 / %2").arg(request.caption, request.text);
    unexpected.append(what);
    QTest::qFail(qPrintable(what), __FILE__, __LINE__);
    return platform::Answer::No;
}

std::optional<QString> RecordingPrompts::fileDialog(const platform::FileDialogRequest& request) {
    fileDialogs.append(request);
    if (!fileAnswers_.empty()) {
        // Taken apart rather than copied whole: GCC 12 takes a copied empty
        // optional<QString> for an uninitialised string.
        const bool chosen = fileAnswers_.front().has_value();
        const QString path = fileAnswers_.front().value_or(QString());
        fileAnswers_.pop_front();
        return chosen ? std::optional<QString>(path) : std::nullopt;
    }
    const QString what = QStringLiteral("unscripted file dialog, initial name %1").arg(request.initialFileName);
    unexpected.append(what);
    QTest::qFail(qPrintable(what), __FILE__, __LINE__);
    return std::nullopt;
}

void RecordingPrompts::beep() { ++beeps; }

// Drops queued answers too, so answers left over from one step cannot answer the next.
void RecordingPrompts::clear() {
    messages.clear();
    fileDialogs.clear();
    beeps = 0;
    unexpected.clear();
    messageAnswers_.clear();
    fileAnswers_.clear();
}

}  // namespace orvelin::testing
