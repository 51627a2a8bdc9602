/*
 * Resolves library names to entry points, with one part for files on disk and one for tables held
 * in memory. The disk part keeps the search folders and turns a file name into an ordered list of
 * paths to try. The in-memory part keys its tables by upper-cased name, and a mutex in each guards
 * its state.
 */
#include "platform/library.hpp"

#include "platform/config.hpp"

namespace vireo::platform {

LoadedLibrary::~LoadedLibrary() = default;
Library::~Library() = default;

namespace {

class TableLibrary final : public LoadedLibrary {
  public:
    TableLibrary(std::string name, InProcessLibrary::Symbols symbols)
        : name_(std::move(name)), symbols_(std::move(symbols)) {}
    void* symbol(const char* name) const override {
        const auto it = symbols_.find(name);
        return it == symbols_.end() ? nullptr : it->second;
    }
    std::string path() const override { return name_; }

  private:
    std::string name_;
    InProcessLibrary::Symbols symbols_;
};

}  // namespace

void SystemLibrary::addSearchFolder(std::filesystem::path folder) {
    std::lock_guard lock(mutex_);
    folders_.push_back(std::move(folder));
}

std::vector<std::string> SystemLibrary::candidates(const std::string& file) const {
    std::vector<std::string> paths;
    // A name with a slash or backslash already says where it lies, so the folders are skipped.
    // With folders /a and /b, "libX.so" gives /a/libX.so, /b/libX.so, then libX.so.
    if (file.find_first_of("/\\") == std::string::npos) {
        std::lock_guard lock(mutex_);
        for (const auto& folder : folders_) {
            paths.push_back((folder / file).string());
        }
    }
    paths.push_back(file);
    return paths;
}

void InProcessLibrary::provide(std::string name, Symbols symbols) {
    std::lock_guard lock(mutex_);
    // Providing a name again, in whatever letter case, replaces the earlier table.
    libraries_[upperAscii(name)] = std::move(symbols);
}

void InProcessLibrary::withdraw(std::string_view name) {
    std::lock_guard lock(mutex_);
    libraries_.erase(upperAscii(name));
}

std::unique_ptr<LoadedLibrary> InProcessLibrary::load(std::string_view name) {
    std::lock_guard lock(mutex_);
    const auto it = libraries_.find(upperAscii(name));
    if (it == libraries_.end()) {
        return nullptr;
    }
    // The handle gets its own copy of the table, so a later withdraw() or provide() leaves it
    // unchanged.
    return std::make_unique<TableLibrary>(std::string(name), it->second);
}

std::string InProcessLibrary::modulePathOf(const void*) const {
    return {};
}

}  // namespace vireo::platform
