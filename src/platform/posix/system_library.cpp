/*
 * Loads shared objects through the system's dynamic loader. A requested name is first turned into
 * the native file name, then each candidate path is tried in order until one opens. The resulting
 * handle owns the loaded object and closes it when destroyed, so entry points taken from it must
 * not be used after that.
 */
#include <dlfcn.h>

#include "platform/config.hpp"
#include "platform/library.hpp"

namespace vireo::platform {

namespace {

class SharedObject final : public LoadedLibrary {
  public:
    SharedObject(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    ~SharedObject() override { dlclose(handle_); }
    // A copy would close the same handle twice.
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    void* symbol(const char* name) const override { return dlsym(handle_, name); }
    std::string path() const override { return path_; }

  private:
    void* handle_;
    std::string path_;
};

}  // namespace

std::string SystemLibrary::nativeFileName(std::string_view name) {
    std::string path(name);
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string upper = upperAscii(file);
    // "bin\CanLink.dll" becomes "bin/libCanLink.so"; the suffix matches in either letter case, and
    // a bare ".dll" stays as it is.
    if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".DLL") == 0) {
        file = "lib" + file.substr(0, file.size() - 4) + ".so";
    }
    return folder + file;
}

std::unique_ptr<LoadedLibrary> SystemLibrary::load(std::string_view name) {
    const std::string file = nativeFileName(name);
    for (const auto& candidate : candidates(file)) {
        // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
        // keeps the symbols from resolving those of libraries loaded later.
        if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            return std::make_unique<SharedObject>(handle, candidate);
        }
    }
    return nullptr;
}

std::string SystemLibrary::modulePathOf(const void* address) const {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    std::error_code error;
    const auto absolute = std::filesystem::absolute(info.dli_fname, error);
    // The loader may report a relative path, which is returned unchanged if it cannot be made
    // absolute.
    return error ? std::string(info.dli_fname) : absolute.string();
}

}  // namespace vireo::platform
