#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vireo::platform {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Information, Warning, Error, Question };
// Values as the platform's message box returns them.
enum class Answer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageBoxRequest {
    std::string text;
    std::string title;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    bool hasOwner = true;  // false: the box belongs to no window of the plug-in
};

struct FileChooserRequest {
    bool save = false;             // save dialog, else open dialog
    std::string initialPath;       // folder and file mask or file name to start from
    std::string filter;            // "Data Files (*.dat)|*.dat|All Files (*.*)|*.*"
    std::string defaultExtension;  // added to a chosen name that has none
    std::string title;
    bool mustExist = true;  // an open dialog that refuses names of files that do not exist
};

// A chosen name with the default extension added when its file name has none.
std::string withDefaultExtension(std::string path, std::string_view extension);

class UiServices {
  public:
    virtual ~UiServices();
    // Modal: returns when the user has answered.
    virtual Answer messageBox(const MessageBoxRequest& request) = 0;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> chooseFile(const FileChooserRequest& request) = 0;
    // Opens a topic of a compiled help file; false when the viewer cannot start.
    virtual bool showHelp(std::string_view helpFile, std::string_view topic) = 0;
};

std::string_view toText(Buttons buttons);
std::string_view toText(Icon icon);
std::string_view toText(Answer answer);
std::optional<Answer> answerFromText(std::string_view text);
// What a box answers when nobody has said otherwise: its first button.
Answer defaultAnswer(Buttons buttons);

struct RecordedBox {
    MessageBoxRequest request;
    Answer answer = Answer::Ok;
};

struct RecordedHelp {
    std::string file;
    std::string topic;
};

// Test double and scripting backend: records every box, chooser and help request, and
// answers from queues. With an empty queue a box gets the answer of `whenEmpty` (when
// set) or its first button; a chooser is cancelled.
class ScriptedUi : public UiServices {
  public:
    using BoxAnswerer = std::function<std::optional<Answer>(const MessageBoxRequest&)>;
    using FileAnswerer =
        std::function<std::optional<std::optional<std::string>>(const FileChooserRequest&)>;

    Answer messageBox(const MessageBoxRequest& request) override;
    std::optional<std::string> chooseFile(const FileChooserRequest& request) override;
    bool showHelp(std::string_view helpFile, std::string_view topic) override;

    void queueAnswer(Answer answer);
    void queueFile(std::optional<std::string> path);
    void setHelpAvailable(bool available);
    void setBoxAnswerer(BoxAnswerer answerer);
    void setFileAnswerer(FileAnswerer answerer);

    std::vector<RecordedBox> boxes() const;
    std::vector<FileChooserRequest> fileRequests() const;
    std::vector<RecordedHelp> helpRequests() const;
    void clearRecords();
    void clearBoxes();
    void clearFileRequests();
    void clearHelpRequests();

  private:
    mutable std::mutex mutex_;
    std::deque<Answer> answers_;
    std::deque<std::optional<std::string>> files_;
    BoxAnswerer boxAnswerer_;
    FileAnswerer fileAnswerer_;
    bool helpAvailable_ = true;
    std::vector<RecordedBox> boxes_;
    std::vector<FileChooserRequest> fileRequests_;
    std::vector<RecordedHelp> helpRequests_;
};

}  // namespace vireo::platform
