/*
 * Appends time-stamped warnings to one text file and deletes it on request, with a mutex held
 * across the size check, the reset and the append so that concurrent calls cannot mix.
 */
#include "calibration/cal_error_log.hpp"

#include "calibration/cal_file_format.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"

namespace vireo {

CalErrorLog::CalErrorLog(std::string installFolder)
    : path_(std::move(installFolder) + "Vireo\\TempCal\\CalError.log") {}

bool CalErrorLog::log(std::string_view message) {
    platform::Files& files = *platform::services().files;
    const platform::LocalTime now = platform::services().clock->localTime();
    std::lock_guard lock(mutex_);
    const auto present = files.readAll(path_);
    // A log of exactly 1000000 bytes is still extended and one byte more empties it first, so
    // appending here passes the limit by one line at most.
    if (!present || present->size() > kResetSize) {
        files.writeAll(path_, "");
    }
    const std::string line =
        platform::formatC("%02u:%02u:%02u, ", static_cast<unsigned>(now.hour),
                          static_cast<unsigned>(now.minute), static_cast<unsigned>(now.second)) +
        std::string(message.substr(0, kMessageLimit)) + calfile::kLineEnd;
    return files.append(path_, line);
}

void CalErrorLog::clear() {
    std::lock_guard lock(mutex_);
    platform::services().files->remove(path_);
}

}  // namespace vireo
