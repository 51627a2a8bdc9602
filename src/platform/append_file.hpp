#pragma once

#include <filesystem>
#include <string_view>

namespace vireo::platform::detail {

// Appends to a file (created when missing) in one write of the operating system, handed to
// it before the call returns, so a process that dies at any moment leaves the data whole or
// absent. Only the first `writable` bytes are written (the rest as if the disk were full);
// anything short of all of them fails. One definition per OS.
bool appendToFile(const std::filesystem::path& target, std::string_view data, size_t writable);

}  // namespace vireo::platform::detail
