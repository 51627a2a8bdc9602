#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace vireo::automation {

// A reference-counted object of the in-process server model. The object destroys itself
// when its last reference is released.
class Unknown {
  public:
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;

  protected:
    virtual ~Unknown();
};

// Counts references for an interface implementation.
template <typename Interface>
class RefCounted : public Interface {
  public:
    uint32_t addRef() override { return ++references_; }
    uint32_t release() override {
        const uint32_t left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

  protected:
    ~RefCounted() override = default;

  private:
    std::atomic<uint32_t> references_{0};
};

// Holds one reference.
template <typename T>
class Ref {
  public:
    Ref() = default;
    Ref(T* object) : object_(object) {  // NOLINT: a pointer becomes a counted reference
        if (object_ != nullptr) {
            object_->addRef();
        }
    }
    Ref(const Ref& other) : Ref(other.object_) {}
    template <typename U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : Ref(other.get()) {}  // NOLINT: derived to base, as pointers
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ~Ref() { reset(); }
    Ref& operator=(Ref other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    // Takes over a reference that somebody already counted for us.
    static Ref adopt(T* object) {
        Ref ref;
        ref.object_ = object;
        return ref;
    }
    // Gives up our reference to the caller.
    T* detach() { return std::exchange(object_, nullptr); }

    void reset() {
        if (T* object = std::exchange(object_, nullptr)) {
            object->release();
        }
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    T* object_ = nullptr;
};

template <typename T, typename... Args>
Ref<T> makeRef(Args&&... args) {
    return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace vireo::automation
