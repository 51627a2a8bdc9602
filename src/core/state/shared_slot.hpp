#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace vireo {

// A shared object that one thread replaces while others use it. A reader takes its own
// reference, so what it holds stays alive until it lets go, whoever replaces the slot.
template <typename T>
class SharedSlot {
  public:
    std::shared_ptr<T> load() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    // The object given up is released outside the lock, by the caller's thread unless a
    // reader still holds it.
    void store(std::shared_ptr<T> value) { exchange(std::move(value)); }
    void reset() { store(nullptr); }
    std::shared_ptr<T> exchange(std::shared_ptr<T> value) {
        {
            std::lock_guard lock(mutex_);
            std::swap(value_, value);
        }
        return value;
    }
    explicit operator bool() const { return load() != nullptr; }
    // As a shared pointer would read and be assigned: a copy taken, a value stored.
    operator std::shared_ptr<T>() const { return load(); }
    SharedSlot& operator=(std::shared_ptr<T> value) {
        store(std::move(value));
        return *this;
    }

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<T> value_;
};

}  // namespace vireo
