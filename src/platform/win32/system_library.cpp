/*
 * Loads a DLL by trying each candidate name in order and hands back an object that owns the
 * module, looks up its symbols and releases it when destroyed. It can also tell which module's
 * file a given address belongs to.
 */
#include <windows.h>

#include "platform/library.hpp"

namespace vireo::platform {

namespace {

class LoadedModule final : public LoadedLibrary {
  public:
    LoadedModule(HMODULE module, std::string path) : module_(module), path_(std::move(path)) {}
    ~LoadedModule() override { FreeLibrary(module_); }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // Null when the module does not export the name. Keep this object alive while using the
    // pointer, which is valid only as long as the module stays loaded.
    void* symbol(const char* name) const override {
        return reinterpret_cast<void*>(GetProcAddress(module_, name));
    }
    std::string path() const override { return path_; }

  private:
    HMODULE module_;
    std::string path_;
};

}  // namespace

std::string SystemLibrary::nativeFileName(std::string_view name) {
    return std::string(name);
}

std::unique_ptr<LoadedLibrary> SystemLibrary::load(std::string_view name) {
    const std::string file(name);
    for (const auto& candidate : candidates(file)) {
        if (HMODULE module = LoadLibraryA(candidate.c_str())) {
            return std::make_unique<LoadedModule>(module, candidate);
        }
    }
    return nullptr;
}

std::string SystemLibrary::modulePathOf(const void* address) const {
    HMODULE module = nullptr;
    // The flags leave the reference count alone, so the handle is only borrowed and needs no
    // FreeLibrary.
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCSTR>(address), &module)) {
        return {};
    }
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return std::string(path, length);
}

}  // namespace vireo::platform
