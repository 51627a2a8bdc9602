#pragma once

#include "automation/dispatch.hpp"

namespace vireo {

// The module's one class factory: makes COption objects. It lives as long as the module,
// so its reference count only tells who holds it.
class OptionClassFactory final : public automation::ClassFactory {
  public:
    uint32_t addRef() override { return ++references_; }
    uint32_t release() override { return --references_; }
    automation::Status createInstance(automation::Ref<automation::Dispatch>& object) override;
    automation::Status lockServer(bool lock) override;

    static OptionClassFactory& instance();

  private:
    std::atomic<uint32_t> references_{0};
};

}  // namespace vireo
