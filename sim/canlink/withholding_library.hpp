#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/library.hpp"

namespace vireo::sim {

// A loader that behaves as if some libraries, or some of their entry points, were not
// installed; everything else comes from the loader it wraps. It also counts the handles
// it gave out that are still open, so a test can see that nothing stays loaded.
class WithholdingLibrary final : public platform::Library {
  public:
    explicit WithholdingLibrary(platform::Library& inner) : inner_(inner) {}

    void withholdLibrary(std::string name);
    void withholdEntryPoint(std::string name);
    void clear();
    // Handles to the named library given out by this loader and not yet released.
    int openHandles(std::string_view name) const;

    std::unique_ptr<platform::LoadedLibrary> load(std::string_view name) override;
    std::string modulePathOf(const void* address) const override;

  private:
    platform::Library& inner_;
    mutable std::mutex mutex_;
    std::set<std::string> libraries_;  // lower case
    std::set<std::string> entryPoints_;
    std::map<std::string, std::shared_ptr<std::atomic<int>>> open_;  // lower-case name
};

}  // namespace vireo::sim
