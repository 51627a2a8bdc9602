#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vireo::tools {

// The console page's files as the local server hands them out: "/" is index.html, and
// "/vendor/NAME/..." the distribution folder of an installed package
// (node_modules/NAME/dist/...). No request path leads out of the folder: "..", hidden
// names and links that point elsewhere name no file.
class ConsoleFiles {
  public:
    explicit ConsoleFiles(std::filesystem::path folder);

    // The regular file a (decoded) request path names.
    std::optional<std::filesystem::path> resolve(std::string_view requestPath) const;
    static std::string_view contentType(const std::filesystem::path& file);

  private:
    std::filesystem::path folder_;
};

}  // namespace vireo::tools
