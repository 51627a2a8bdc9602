#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"

namespace vireo::tools {

// Where the file of a "sequence" request may come from: a folder the program was given
// (a path on this machine, as the shell names it) or the host's files under the root (a
// system path, as "readFile" takes it). Only plain files, and none larger than a sequence
// ever is.
class SequenceFiles {
  public:
    static constexpr std::uintmax_t kLargest = 1u << 20;

    SequenceFiles(const platform::Files& hostFiles, std::vector<std::filesystem::path> folders);

    // The file's text; nothing, with why, when it may not be read. The reason never quotes
    // the file.
    std::optional<std::string> read(std::string_view path, std::string& error) const;

  private:
    std::filesystem::path locate(std::string_view path) const;

    const platform::Files& hostFiles_;
    std::vector<std::filesystem::path> folders_;
};

}  // namespace vireo::tools
