/*
 * Reads, writes and deletes registry entries addressed by one text key that starts with a root
 * name, and reads integers from INI files. The registry methods first split the key into a
 * predefined root and a subkey; those that need the key open hold it in a local handle, which
 * closes on every return path. Failures come back as false or an empty optional, without the error
 * code.
 */
#include <windows.h>

#include <utility>

#include "platform/win32/backends.hpp"

namespace vireo::platform {

namespace {

// An open registry key, closed when it goes.
class KeyHandle {
  public:
    KeyHandle() = default;
    ~KeyHandle() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    // For an open or create call to fill. Use it once per object: a second call would overwrite
    // the first handle, which would then never be closed.
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

struct KeyPath {
    HKEY root = nullptr;
    std::string subKey;
};

// Only the long root names match, so "HKCU" gives nullopt. Without a backslash, substr(0, npos)
// takes the whole key as the root name and the subkey stays empty, which stands for the root
// itself.
std::optional<KeyPath> splitKey(std::string_view key) {
    const auto slash = key.find('\\');
    const std::string rootName = upperAscii(key.substr(0, slash));
    KeyPath path;
    if (rootName == "HKEY_LOCAL_MACHINE") {
        path.root = HKEY_LOCAL_MACHINE;
    } else if (rootName == "HKEY_CLASSES_ROOT") {
        path.root = HKEY_CLASSES_ROOT;
    } else if (rootName == "HKEY_CURRENT_USER") {
        path.root = HKEY_CURRENT_USER;
    } else {
        return std::nullopt;
    }
    if (slash != std::string_view::npos) {
        path.subKey = std::string(key.substr(slash + 1));
    }
    return path;
}

}  // namespace

bool RegistryConfig::keyExists(std::string_view key) const {
    const auto path = splitKey(key);
    KeyHandle handle;
    return path && RegOpenKeyExA(path->root, path->subKey.c_str(), 0, KEY_READ, handle.out()) ==
                       ERROR_SUCCESS;
}

std::optional<std::string> RegistryConfig::readString(std::string_view key,
                                                      std::string_view name) const {
    const auto path = splitKey(key);
    KeyHandle handle;
    if (!path || RegOpenKeyExA(path->root, path->subKey.c_str(), 0, KEY_READ, handle.out()) !=
                     ERROR_SUCCESS) {
        return std::nullopt;
    }
    const std::string valueName(name);
    DWORD type = 0;
    DWORD size = 0;
    const char* queried = valueName.empty() ? nullptr : valueName.c_str();
    // Without a buffer this call only reports the type and the size in bytes, so other types are
    // refused before any data is read.
    if (RegQueryValueExA(handle.get(), queried, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    std::string value(size, '\0');
    if (RegQueryValueExA(handle.get(), queried, nullptr, &type,
                         reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.resize(std::min<size_t>(size, value.size()));
    // The stored size usually counts the terminating null: "abc" arrives as 4 bytes and leaves as
    // 3 characters.
    while (!value.empty() && value.back() == '\0') {
        value.pop_back();
    }
    return value;
}

bool RegistryConfig::writeString(std::string_view key, std::string_view name,
                                 std::string_view value) {
    const auto path = splitKey(key);
    KeyHandle handle;
    // Creates the key when it is missing and opens it when it exists.
    if (!path || RegCreateKeyExA(path->root, path->subKey.c_str(), 0, nullptr, 0, KEY_WRITE,
                                 nullptr, handle.out(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const std::string valueName(name);
    const std::string text(value);
    // The size of REG_SZ data must include the terminating null, hence the + 1. An empty name
    // writes the key's default value.
    return RegSetValueExA(handle.get(), valueName.empty() ? nullptr : valueName.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

bool RegistryConfig::deleteTree(std::string_view key) {
    const auto path = splitKey(key);
    // A bare root name is refused here, since an empty subkey would aim the deletion at the root's
    // whole content.
    return path && !path->subKey.empty() &&
           RegDeleteTreeA(path->root, path->subKey.c_str()) == ERROR_SUCCESS;
}

int RegistryConfig::readProfileInt(std::string_view iniPath, std::string_view section,
                                   std::string_view key, int fallback) const {
    return static_cast<int>(GetPrivateProfileIntA(std::string(section).c_str(),
                                                  std::string(key).c_str(), fallback,
                                                  std::string(iniPath).c_str()));
}

}  // namespace vireo::platform
