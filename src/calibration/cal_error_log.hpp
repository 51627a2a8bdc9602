#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace vireo {

// The calibration error log, "Vireo\TempCal\CalError.log" under the install folder: the
// warnings of the latest calibration run, one line each with the local time before it.
class CalErrorLog {
  public:
    static constexpr size_t kResetSize = 1000000;  // bytes; a longer log starts afresh
    static constexpr size_t kMessageLimit = 9982;  // characters of a message kept

    explicit CalErrorLog(std::string installFolder);

    const std::string& path() const { return path_; }
    // False when the line could not be written.
    bool log(std::string_view message);
    void clear();

  private:
    std::mutex mutex_;
    std::string path_;
};

}  // namespace vireo
