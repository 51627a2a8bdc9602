#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "automation/guid.hpp"
#include "automation/status.hpp"

namespace vireo::automation {

// What a type library tells about an automation class: its library, interface and the
// operations with their ids and argument names.
struct TypeLibraryDescription {
    Guid libraryId;
    uint16_t majorVersion = 1;
    uint16_t minorVersion = 0;
    std::string libraryName;
    std::string helpString;
    std::string className;
    Guid classId;
    std::string interfaceName;
    Guid interfaceId;
    struct Member {
        int32_t id;
        std::string name;
        std::string resultType;
        std::vector<std::string> arguments;  // "type name"
    };
    std::vector<Member> members;
};

struct ServerRegistration {
    std::string progId;
    Guid classId;
    std::string modulePath;
    std::string description;
};

inline constexpr std::string_view kClassesRoot = "HKEY_CLASSES_ROOT";

// Each returns false when the configuration could not be written or removed.
bool registerServer(const ServerRegistration& server);
bool unregisterServer(std::string_view progId, const Guid& classId);
bool registerTypeLibrary(const TypeLibraryDescription& library, std::string_view modulePath);
// Removes the given version of the library and the interface it describes.
bool unregisterTypeLibrary(const TypeLibraryDescription& library);

}  // namespace vireo::automation
