#pragma once

#include <filesystem>
#include <string_view>

namespace vireo::platform::detail {

// Replaces a whole file so that it is either the old file or the new one, never neither: the
// data goes to a temporary file beside the target, is flushed to the disk, and is then
// renamed over the target. Only the first `writable` bytes reach the disk (the rest as if
// the disk were full); anything short of all of them fails. On failure the target is as it
// was and the temporary file is gone. One definition per OS.
bool replaceFile(const std::filesystem::path& target, std::string_view data, size_t writable);

// A name beside the target that no other writer uses at the same time: it carries the
// process and the thread.
std::filesystem::path temporaryPathBeside(const std::filesystem::path& target,
                                          unsigned long processId);

}  // namespace vireo::platform::detail
