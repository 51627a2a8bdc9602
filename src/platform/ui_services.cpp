/*
 * Turns message box values into text and back, and plays the user's part from a script. Each box
 * or chooser takes the front of its queue first, then asks its answerer, and at last uses a fixed
 * outcome: the default answer or a cancel. The queues, answerers and records share one mutex,
 * which is released while an answerer runs.
 */
#include "platform/ui_services.hpp"

#include <array>
#include <utility>

namespace vireo::platform {

UiServices::~UiServices() = default;

std::string_view toText(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return "ok";
        case Buttons::OkCancel:
            return "okCancel";
        case Buttons::YesNo:
            return "yesNo";
        case Buttons::YesNoCancel:
            return "yesNoCancel";
        case Buttons::RetryCancel:
            return "retryCancel";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "ok";
}

std::string_view toText(Icon icon) {
    switch (icon) {
        case Icon::None:
            return "none";
        case Icon::Information:
            return "information";
        case Icon::Warning:
            return "warning";
        case Icon::Error:
            return "error";
        case Icon::Question:
            return "question";
    }
    return "none";
}

namespace {
// One table serves both directions, so a text written by toText reads back as the same answer.
constexpr std::array<std::pair<Answer, std::string_view>, 7> kAnswers{{
    {Answer::Ok, "ok"},
    {Answer::Cancel, "cancel"},
    {Answer::Abort, "abort"},
    {Answer::Retry, "retry"},
    {Answer::Ignore, "ignore"},
    {Answer::Yes, "yes"},
    {Answer::No, "no"},
}};
}  // namespace

std::string_view toText(Answer answer) {
    for (const auto& [value, text] : kAnswers) {
        if (value == answer) {
            return text;
        }
    }
    return "ok";
}

// The match is exact, letter case included: "yes" gives Yes, while "Yes" gives nothing.
std::optional<Answer> answerFromText(std::string_view text) {
    for (const auto& [value, name] : kAnswers) {
        if (name == text) {
            return value;
        }
    }
    return std::nullopt;
}

Answer defaultAnswer(Buttons buttons) {
    switch (buttons) {
        case Buttons::YesNo:
        case Buttons::YesNoCancel:
            return Answer::Yes;
        case Buttons::RetryCancel:
            return Answer::Retry;
        case Buttons::Ok:
        case Buttons::OkCancel:
            return Answer::Ok;
    }
    return Answer::Ok;
}

Answer ScriptedUi::messageBox(const MessageBoxRequest& request) {
    std::optional<Answer> answer;
    BoxAnswerer answerer;
    {
        std::lock_guard lock(mutex_);
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        } else {
            // Copied under the lock, so that another thread may replace the answerer while this
            // copy runs.
            answerer = boxAnswerer_;
        }
    }
    // The answerer may run a nested loop until somebody answers: call it unlocked.
    if (!answer && answerer) {
        answer = answerer(request);
    }
    // An answerer that returns nothing declines, and the box gets its default answer.
    const Answer given = answer.value_or(defaultAnswer(request.buttons));
    std::lock_guard lock(mutex_);
    // Recorded only once answered, so a box opened from within the answerer stands before this one
    // in the list.
    boxes_.push_back({request, given});
    return given;
}

std::optional<std::string> ScriptedUi::chooseFile(const FileChooserRequest& request) {
    // Two layers: the outer one is empty when nobody has decided yet, the inner one when the
    // decision is to cancel. A queued cancel therefore keeps the answerer from being asked.
    std::optional<std::optional<std::string>> chosen;
    FileAnswerer answerer;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the answer, unlike a box, so an answerer can already find its own
        // request in the records.
        fileRequests_.push_back(request);
        if (!files_.empty()) {
            chosen = files_.front();
            files_.pop_front();
        } else {
            answerer = fileAnswerer_;
        }
    }
    if (!chosen && answerer) {
        chosen = answerer(request);
    }
    if (chosen && *chosen) {
        return withDefaultExtension(std::move(**chosen), request.defaultExtension);
    }
    return std::nullopt;
}

std::string withDefaultExtension(std::string path, std::string_view extension) {
    // Only the part after the last separator or drive colon counts: for "v1.2\run" the name is
    // "run", so with "dat" the path becomes "v1.2\run.dat".
    const size_t nameStart = path.find_last_of("\\/:");
    const std::string_view name =
        std::string_view(path).substr(nameStart == std::string::npos ? 0 : nameStart + 1);
    // Any dot counts as an extension, so "run." stays as it is, and a path that ends in a
    // separator has no name to extend. The name is a view into the path, so it must be tested
    // before the path grows.
    if (!extension.empty() && !name.empty() && name.find('.') == std::string_view::npos) {
        path += '.';
        path += extension;
    }
    return path;
}

bool ScriptedUi::showHelp(std::string_view helpFile, std::string_view topic) {
    std::lock_guard lock(mutex_);
    helpRequests_.push_back({std::string(helpFile), std::string(topic)});
    // The request is recorded even when help is set as unavailable.
    return helpAvailable_;
}

void ScriptedUi::queueAnswer(Answer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

void ScriptedUi::queueFile(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    files_.push_back(std::move(path));
}

void ScriptedUi::setHelpAvailable(bool available) {
    std::lock_guard lock(mutex_);
    helpAvailable_ = available;
}

void ScriptedUi::setBoxAnswerer(BoxAnswerer answerer) {
    std::lock_guard lock(mutex_);
    boxAnswerer_ = std::move(answerer);
}

void ScriptedUi::setFileAnswerer(FileAnswerer answerer) {
    std::lock_guard lock(mutex_);
    fileAnswerer_ = std::move(answerer);
}

std::vector<RecordedBox> ScriptedUi::boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
}

std::vector<FileChooserRequest> ScriptedUi::fileRequests() const {
    std::lock_guard lock(mutex_);
    return fileRequests_;
}

std::vector<RecordedHelp> ScriptedUi::helpRequests() const {
    std::lock_guard lock(mutex_);
    return helpRequests_;
}

void ScriptedUi::clearRecords() {
    // Clears the records alone; queued answers, queued files and the answerers stay in force.
    std::lock_guard lock(mutex_);
    boxes_.clear();
    fileRequests_.clear();
    helpRequests_.clear();
}

void ScriptedUi::clearBoxes() {
    std::lock_guard lock(mutex_);
    boxes_.clear();
}

void ScriptedUi::clearFileRequests() {
    std::lock_guard lock(mutex_);
    fileRequests_.clear();
}

void ScriptedUi::clearHelpRequests() {
    std::lock_guard lock(mutex_);
    helpRequests_.clear();
}

}  // namespace vireo::platform
