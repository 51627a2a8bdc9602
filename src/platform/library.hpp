#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vireo::platform {

// A library loaded at run time; unloaded when the handle is destroyed.
class LoadedLibrary {
  public:
    virtual ~LoadedLibrary();
    // Null when the library has no such entry point.
    virtual void* symbol(const char* name) const = 0;
    virtual std::string path() const = 0;
};

class Library {
  public:
    virtual ~Library();
    // Null when the library cannot be found or loaded.
    virtual std::unique_ptr<LoadedLibrary> load(std::string_view name) = 0;
    // The file of the loaded library that holds `address`; empty when none does.
    virtual std::string modulePathOf(const void* address) const = 0;
};

// Run-time loading with the system loader, first in the configured folders, then on the
// loader's own path. On POSIX "CanLink.dll" is looked for as "libCanLink.so".
class SystemLibrary final : public Library {
  public:
    void addSearchFolder(std::filesystem::path folder);
    std::unique_ptr<LoadedLibrary> load(std::string_view name) override;
    std::string modulePathOf(const void* address) const override;

    static std::string nativeFileName(std::string_view name);

  private:
    // Where to look for a library file: the search folders first (for a bare file name),
    // then the file name as the system loader takes it.
    std::vector<std::string> candidates(const std::string& file) const;

    mutable std::mutex mutex_;
    std::vector<std::filesystem::path> folders_;
};

// Test double: libraries are tables of entry points that the test provides; names are
// compared without regard to letter case.
class InProcessLibrary final : public Library {
  public:
    using Symbols = std::map<std::string, void*>;
    void provide(std::string name, Symbols symbols);
    void withdraw(std::string_view name);
    std::unique_ptr<LoadedLibrary> load(std::string_view name) override;
    std::string modulePathOf(const void* address) const override;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, Symbols> libraries_;
};

}  // namespace vireo::platform
