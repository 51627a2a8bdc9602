/*
 * Creates a new COption for each request and passes lock and unlock requests on to the module lock
 * in the shared option state.
 */
#include "option/class_factory.hpp"

#include "core/state/option_state.hpp"
#include "option/module_objects.hpp"
#include "option/option.hpp"

namespace vireo {

automation::Status OptionClassFactory::createInstance(
    automation::Ref<automation::Dispatch>& object) {
    object = automation::Ref<automation::Dispatch>(new COption);
    return automation::kOk;
}

automation::Status OptionClassFactory::lockServer(bool lock) {
    if (lock) {
        optionState().moduleLock.lock();
    } else {
        optionState().moduleLock.unlock();
    }
    return automation::kOk;
}

OptionClassFactory& OptionClassFactory::instance() {
    // Constructed on first use, at the latest by the initializer below, which calls optionState()
    // and moduleObjects() before it.
    static OptionClassFactory factory;
    return factory;
}

namespace {
// The single objects exist from the moment the module is loaded.
[[maybe_unused]] const bool moduleObjectsCreated =
    (optionState(), moduleObjects(), OptionClassFactory::instance(), true);

}  // namespace

}  // namespace vireo
