#pragma once

#include <span>
#include <string_view>

#include "automation/status.hpp"
#include "automation/unknown.hpp"
#include "automation/variant.hpp"

namespace vireo::automation {

// An automation object: operations are found by name and invoked by id.
class Dispatch : public Unknown {
  public:
    // kUnknownName when the object has no operation of that name (letter case ignored).
    virtual Status idOfName(std::string_view name, int32_t& id) = 0;
    // Arguments in the order of the operation's table; outputs are References.
    virtual Status invoke(int32_t id, std::span<Variant> arguments, Variant& result) = 0;
};

// Creates objects of one class.
class ClassFactory : public Unknown {
  public:
    virtual Status createInstance(Ref<Dispatch>& object) = 0;
    virtual Status lockServer(bool lock) = 0;
};

// Looks up and invokes by name in one go.
Status invokeByName(Dispatch& object, std::string_view name, std::span<Variant> arguments,
                    Variant& result);

}  // namespace vireo::automation
