#pragma once

#include <atomic>
#include <cstdint>

namespace vireo::automation {

// Counts the objects a module serves and the locks its clients hold, so that the module
// can say truthfully whether it may be unloaded.
class ModuleLock {
  public:
    void lock() { ++count_; }
    void unlock() { --count_; }
    bool canUnload() const { return count_.load() == 0; }
    int32_t count() const { return count_.load(); }

  private:
    std::atomic<int32_t> count_{0};
};

}  // namespace vireo::automation
