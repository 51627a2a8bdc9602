/*
 * Wraps another loader and hides chosen libraries and symbols. load() answers null for a withheld
 * library; otherwise it wraps the real handle in one that filters symbol lookups and counts itself
 * in a counter shared with the loader. Library names are compared in lower case, entry points
 * exactly as written.
 */
#include "sim/canlink/withholding_library.hpp"

#include <algorithm>
#include <cctype>

namespace vireo::sim {

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values other than EOF, hence the unsigned char.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

class WithholdingLoadedLibrary final : public platform::LoadedLibrary {
  public:
    WithholdingLoadedLibrary(std::unique_ptr<platform::LoadedLibrary> inner,
                             std::set<std::string> withheld, std::shared_ptr<std::atomic<int>> open)
        : inner_(std::move(inner)), withheld_(std::move(withheld)), open_(std::move(open)) {
        // Counting in the constructor and destructor ties the number to the handle's lifetime. The
        // shared pointer keeps the counter valid even if a handle outlives its loader.
        ++*open_;
    }
    ~WithholdingLoadedLibrary() override { --*open_; }
    WithholdingLoadedLibrary(const WithholdingLoadedLibrary&) = delete;
    WithholdingLoadedLibrary& operator=(const WithholdingLoadedLibrary&) = delete;

    void* symbol(const char* name) const override {
        // A withheld name looks just like a symbol the library lacks.
        return withheld_.count(name) != 0 ? nullptr : inner_->symbol(name);
    }
    std::string path() const override { return inner_->path(); }

  private:
    std::unique_ptr<platform::LoadedLibrary> inner_;
    std::set<std::string> withheld_;
    std::shared_ptr<std::atomic<int>> open_;
};

}  // namespace

void WithholdingLibrary::withholdLibrary(std::string name) {
    std::lock_guard lock(mutex_);
    libraries_.insert(lowered(name));
}

void WithholdingLibrary::withholdEntryPoint(std::string name) {
    std::lock_guard lock(mutex_);
    entryPoints_.insert(std::move(name));
}

void WithholdingLibrary::clear() {
    std::lock_guard lock(mutex_);
    libraries_.clear();
    entryPoints_.clear();
}

std::unique_ptr<platform::LoadedLibrary> WithholdingLibrary::load(std::string_view name) {
    std::set<std::string> entryPoints;
    std::shared_ptr<std::atomic<int>> open;
    {
        std::lock_guard lock(mutex_);
        const std::string key = lowered(name);
        if (libraries_.count(key) != 0) {
            return nullptr;
        }
        // The handle gets its own copy, so withholding or clearing entry points later affects new
        // loads only.
        entryPoints = entryPoints_;
        auto& counter = open_[key];
        if (!counter) {
            counter = std::make_shared<std::atomic<int>>(0);
        }
        open = counter;
    }
    // Loaded after the lock is released, so a slow load doesn't block the other methods. If it
    // fails, the counter stays as it was, since only a finished wrapper adds to it.
    auto inner = inner_.load(name);
    if (!inner) {
        return nullptr;
    }
    return std::make_unique<WithholdingLoadedLibrary>(std::move(inner), std::move(entryPoints),
                                                      std::move(open));
}

int WithholdingLibrary::openHandles(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = open_.find(lowered(name));
    // A name that was never loaded has no counter and counts as 0.
    return it == open_.end() ? 0 : it->second->load();
}

std::string WithholdingLibrary::modulePathOf(const void* address) const {
    return inner_.modulePathOf(address);
}

}  // namespace vireo::sim
