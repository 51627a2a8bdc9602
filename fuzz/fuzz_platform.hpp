#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/services.hpp"

// Files of a fuzz target under a folder of its own in memory where the system has such a
// folder (whole files are flushed to the disk on every write), else in the temporary folder.
inline std::filesystem::path fuzzFolder() {
    std::error_code error;
    return std::filesystem::is_directory("/dev/shm", error)
               ? std::filesystem::path("/dev/shm")
               : std::filesystem::temp_directory_path();
}

struct FuzzPlatform {
    explicit FuzzPlatform(const std::string& name)
        : root(fuzzFolder() / ("vireo-fuzz-" + name + "-" + std::to_string(getpid()))),
          files((std::filesystem::create_directories(root), root)),
          scope({nullptr, nullptr, &files}) {}
    std::filesystem::path root;
    vireo::platform::RootedFiles files;
    vireo::platform::ScopedServices scope;
};
