#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vireo::platform {

// The running-process list and the search for a top-level window by its title.
class Processes {
  public:
    virtual ~Processes();
    virtual std::vector<std::string> processNames() const = 0;
    virtual bool topLevelWindowExists(std::string_view title) const = 0;
};

// Window titles that the programs of this process have shown; on a desktop without the
// platform's windowing system the renderers announce their windows here.
class WindowTitles {
  public:
    void add(std::string title);
    void remove(std::string_view title);
    bool contains(std::string_view title) const;

  private:
    mutable std::mutex mutex_;
    std::multiset<std::string, std::less<>> titles_;
};

// The real process list from /proc; window titles come from the process's own renderers.
class SystemProcesses final : public Processes {
  public:
    // A replacement host lists itself only, so that two of them side by side never take
    // each other for the host (a real host machine runs one host program).
    enum class Scope { AllProcesses, OwnProcessOnly };
    explicit SystemProcesses(Scope scope = Scope::AllProcesses) : scope_(scope) {}

    std::vector<std::string> processNames() const override;
    bool topLevelWindowExists(std::string_view title) const override;
    WindowTitles& windows() { return windows_; }

  private:
    Scope scope_;
    WindowTitles windows_;
};

// Test double: the process names and window titles are whatever the test says.
class ScriptedProcesses final : public Processes {
  public:
    void setProcessNames(std::vector<std::string> names);
    void setWindowTitles(std::vector<std::string> titles);
    std::vector<std::string> processNames() const override;
    bool topLevelWindowExists(std::string_view title) const override;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> names_;
    std::vector<std::string> titles_;
};

}  // namespace vireo::platform
