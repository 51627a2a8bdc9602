#pragma once

#include <string>

#include "json.hpp"
#include "platform/files.hpp"

namespace vireo::tools {

// What a folder of the simulated disk holds, for a person's file chooser.
struct FolderListing {
    Json::object_t members;  // `folders` (names), `files` ({name, size}), `path`
    std::string error;       // empty: listed
};

// Lists the folder `path` (system form) names: its folders, and its plain files whose
// names match `filter` ("*.dat", several joined by ";"; all when absent), each sorted by
// name whatever the letter case. Only what lies under the root is listed: a folder the
// files do not map, or an entry that leads out of the root, is not.
FolderListing listFolder(const platform::Files& files, const Json& request);

}  // namespace vireo::tools
