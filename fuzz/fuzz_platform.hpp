#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/services.hpp"

// Files of a fuzz target under a folder of its own in the temporary folder.
struct FuzzPlatform {
    explicit FuzzPlatform(const std::string& name)
        : root(std::filesystem::temp_directory_path() /
               ("vireo-fuzz-" + name + "-" + std::to_string(getpid()))),
          files((std::filesystem::create_directories(root), root)),
          scope({nullptr, nullptr, &files}) {}
    std::filesystem::path root;
    vireo::platform::RootedFiles files;
    vireo::platform::ScopedServices scope;
};
