// Requests on the host's files and the faults of its disk.
#include "control_session.hpp"

#include <filesystem>
#include <system_error>

#include "folder_listing.hpp"
#include "ops/op_replies.hpp"

namespace vireo::tools {

// Takes a path as the host names it, not one of the machine the simulator runs on.
Json ControlSession::writeFile(const Json& request) {
    if (!member(request, "path").is_string()) {
        return failure(request, "path: the file's system path is required");
    }
    const std::string path = asString(member(request, "path"));
    // An empty native path means the host has no such name. Asking first means no folder is made
    // for a name that is then refused.
    if (parts_.files.nativePath(path).empty()) {
        return failure(request, "no file of the host is named " + path);
    }
    // Host paths are split at the backslash: for C:\Data\run.dat the folder C:\Data is made first.
    // A path without one has no folder to make.
    const auto slash = path.find_last_of('\\');
    if (slash != std::string::npos) {
        parts_.files.makeDirectories(path.substr(0, slash));
    }
    if (!parts_.files.writeAll(path, asString(member(request, "text")))) {
        return failure(request, "cannot write " + path);
    }
    return success(request);
}

// A missing file is a successful answer with "exists" false, so a script can ask whether a file is
// there.
Json ControlSession::readFile(const Json& request) {
    if (!member(request, "path").is_string()) {
        return failure(request, "path: the file's system path is required");
    }
    const std::string path = asString(member(request, "path"));
    const auto native = parts_.files.nativePath(path);
    // With an error_code, status reports trouble through the type it returns instead of throwing.
    std::error_code error;
    const auto type = std::filesystem::status(native, error).type();
    // Must come before the not_found test, or a name the host does not know would be answered as a
    // file that merely does not exist.
    if (native.empty()) {
        return failure(request, "no file of the host is named " + path);
    }
    if (type == std::filesystem::file_type::not_found) {
        return success(request, {{"exists", false}, {"text", nullptr}});
    }
    if (type != std::filesystem::file_type::regular) {
        return failure(request, path + " is no plain file");
    }
    const auto text = parts_.files.readAll(path);
    if (!text) {
        return failure(request, "cannot read " + path);
    }
    return success(request, {{"exists", true}, {"text", *text}});
}

// What a file chooser shows of a folder of the host's disk.
Json ControlSession::folderListing(const Json& request) {
    FolderListing listing = listFolder(parts_.files, request);
    return listing.error.empty() ? success(request, std::move(listing.members))
                                 : failure(request, listing.error);
}

// A disk that refuses writes below a path, or fills up after some bytes, until cleared.
Json ControlSession::fileFault(const Json& request) {
    // The faults belong to this one implementation of the host's files; any other refuses the
    // request.
    auto* files = dynamic_cast<platform::FileSystemFiles*>(&parts_.files);
    if (files == nullptr) {
        return failure(request, "this host's files take no faults");
    }
    // Checked before anything changes, so a refused request leaves the current faults as they
    // were.
    if (has(request, "diskFullAfter") && asInteger(member(request, "diskFullAfter"), -1) < 0) {
        return failure(request, "diskFullAfter takes a number of bytes, 0 or more");
    }
    // Clearing comes first, so one request can drop the old faults and set new ones.
    if (asBool(member(request, "clear"))) {
        files->allowAllWrites();
        files->diskNotFull();
    }
    if (has(request, "denyWrites")) {
        files->denyWrites(asString(member(request, "denyWrites")));
    }
    if (has(request, "diskFullAfter")) {
        files->diskFullAfter(static_cast<uint64_t>(asInteger(member(request, "diskFullAfter"))));
    }
    return success(request);
}

}  // namespace vireo::tools
