/*
 * Runs an operation by name in two steps, lookup then invocation; a failed lookup's status is
 * returned and nothing is invoked.
 */
#include "automation/dispatch.hpp"

namespace vireo::automation {

Unknown::~Unknown() = default;

Status invokeByName(Dispatch& object, std::string_view name, std::span<Variant> arguments,
                    Variant& result) {
    int32_t id = 0;
    if (const Status status = object.idOfName(name, id); status != kOk) {
        return status;
    }
    return object.invoke(id, arguments, result);
}

}  // namespace vireo::automation
