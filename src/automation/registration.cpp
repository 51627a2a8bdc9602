/*
 * Writes and removes the configuration entries that describe servers and type libraries. A server
 * is entered from both sides, ProgID to class id and class id to module path, which is the chain
 * that creation by ProgID follows. Writes stop at the first failure, and entries already written
 * stay in place.
 */
#include "automation/registration.hpp"

#include "platform/services.hpp"

namespace vireo::automation {

namespace {

std::string key(std::initializer_list<std::string_view> parts) {
    std::string path(kClassesRoot);
    for (auto part : parts) {
        path += '\\';
        path += part;
    }
    return path;
}

// Plain decimal without padding: 1 and 0 give "1.0". Registering and unregistering must both use
// it to reach the same key.
std::string versionText(uint16_t major, uint16_t minor) {
    return std::to_string(major) + "." + std::to_string(minor);
}

}  // namespace

bool registerServer(const ServerRegistration& server) {
    auto& config = *platform::services().config;
    const std::string classId = toString(server.classId);
    return config.writeString(key({server.progId}), "", server.description) &&
           config.writeString(key({server.progId, "CLSID"}), "", classId) &&
           config.writeString(key({"CLSID", classId}), "", server.description) &&
           config.writeString(key({"CLSID", classId, "ProgID"}), "", server.progId) &&
           config.writeString(key({"CLSID", classId, "InprocServer32"}), "", server.modulePath) &&
           config.writeString(key({"CLSID", classId, "InprocServer32"}), "ThreadingModel",
                              "Apartment");
}

bool unregisterServer(std::string_view progId, const Guid& classId) {
    auto& config = *platform::services().config;
    // Both removals run before the results are combined; joining the calls with && would leave the
    // class entry behind whenever the ProgID entry could not be removed.
    const bool progIdGone = config.deleteTree(key({progId}));
    const bool classGone = config.deleteTree(key({"CLSID", toString(classId)}));
    return progIdGone && classGone;
}

bool registerTypeLibrary(const TypeLibraryDescription& library, std::string_view modulePath) {
    auto& config = *platform::services().config;
    const std::string libraryKey = key({"TypeLib", toString(library.libraryId),
                                        versionText(library.majorVersion, library.minorVersion)});
    bool ok = config.writeString(libraryKey, "", library.helpString) &&
              config.writeString(libraryKey, "Name", library.libraryName) &&
              config.writeString(libraryKey + "\\0\\posix", "", modulePath);
    const std::string interfaceKey = key({"Interface", toString(library.interfaceId)});
    ok = ok && config.writeString(interfaceKey, "", library.interfaceName) &&
         config.writeString(interfaceKey + "\\TypeLib", "", toString(library.libraryId));
    // Each member is stored under its decimal id as a readable signature: result type "int32",
    // name "Add" and arguments "int32 a" and "int32 b" give "int32 Add(int32 a, int32 b)". After a
    // failed write the loop still runs but writes nothing more.
    for (const auto& member : library.members) {
        std::string signature = member.resultType + " " + member.name + "(";
        for (size_t i = 0; i < member.arguments.size(); ++i) {
            signature += (i ? ", " : "") + member.arguments[i];
        }
        signature += ")";
        ok = ok &&
             config.writeString(interfaceKey + "\\Members", std::to_string(member.id), signature);
    }
    return ok;
}

bool unregisterTypeLibrary(const TypeLibraryDescription& library) {
    auto& config = *platform::services().config;
    const std::string libraryKey = key({"TypeLib", toString(library.libraryId)});
    // Only this version's subtree is removed, so other versions under the same library id remain.
    const std::string versionKey =
        libraryKey + "\\" + versionText(library.majorVersion, library.minorVersion);
    // The interface entry is touched only once the version is gone; a failure here leaves it in
    // place.
    if (!config.deleteTree(versionKey)) {
        return false;
    }
    config.deleteTree(key({"Interface", toString(library.interfaceId)}));
    return true;
}

}  // namespace vireo::automation
