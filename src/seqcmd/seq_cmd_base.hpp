#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vireo {

// The classes of sequence commands, for creating and copying by class.
enum class CommandClass { Base, Comment, Datafile, CalCoil, Torque };

inline constexpr size_t kRunLineCapacity = 1010;  // characters of keyword, blank, parameters

// A command the plug-in adds to the host's sequence language. One object per class is
// the registered prototype; the host creates further instances for the lines of its
// sequence editor. All operations run on the user-interface thread.
class CSeqCmd_Base {
  public:
    CSeqCmd_Base();
    virtual ~CSeqCmd_Base();
    CSeqCmd_Base(const CSeqCmd_Base&) = delete;
    CSeqCmd_Base& operator=(const CSeqCmd_Base&) = delete;

    virtual void InitParms();
    virtual std::string GetToolbarString();
    // 0 when the user accepted the editor, 1 when cancelled.
    virtual int EditSeqCommand();
    virtual std::string GetEditorString();
    virtual std::string GetFileString();
    // Reads a whole sequence line, keyword first. Always 0.
    virtual int ParseCommandString(std::string_view line);
    // Runs the line's parameters (the text after the keyword). Always 0.
    virtual int RunSequenceMeasurement(std::string_view parameters);

    virtual CommandClass commandClass() const { return CommandClass::Base; }
    // Takes the parameters of another object of the same class; others are ignored.
    virtual void copyParametersFrom(const CSeqCmd_Base& other);

    bool MatchesKeyword(std::string_view token) const { return token == keyword; }

    std::string keyword = "(unknown command)";
    std::string displayName = "(unknown command)";
    int32_t measurementHandle = 0;

  protected:
    CSeqCmd_Base(std::string_view keywordText, std::string_view displayNameText);
    // Expires when this command is deleted. The host's loop runs while an editor is open,
    // and the host may destroy the command then: the editor writes back only into a
    // command that still exists.
    std::weak_ptr<const bool> lifetime() const { return alive_; }
    // Forms "keyword parameters" and parses it, so the object holds the line being run.
    void parseRunLine(std::string_view parameters);
    // Tells the host the command is complete, so its sequence goes on.
    static void reportCompletion();

  private:
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

// Finds the first delimiter in `rest`: the text before it becomes `token`, the text after
// it (without leading white space) the new `rest`. Without a delimiter, all of `rest`
// becomes the token and `rest` becomes empty. The token is not trimmed.
void NextToken(std::string& rest, std::string& token, std::string_view delimiters);

// A new command of the class with its default parameters.
std::unique_ptr<CSeqCmd_Base> createCommand(CommandClass commandClass);

}  // namespace vireo
