/*
 * Holds the shared base of automation objects together with name-based calling and the operation
 * table. A call by name first obtains an id, then passes it to the object's invoke; an object
 * built on the table can forward both steps to it, ending in the stored handler.
 */
#include <cctype>

#include "automation/dispatch.hpp"
#include "automation/operation_table.hpp"

namespace vireo::automation {

// The destructor is protected, so holders cannot delete an object through this base and must call
// release() instead.
Unknown::~Unknown() = default;

Status invokeByName(Dispatch& object, std::string_view name, std::span<Variant> arguments,
                    Variant& result) {
    int32_t id = 0;
    if (const Status status = object.idOfName(name, id); status != kOk) {
        return status;
    }
    return object.invoke(id, arguments, result);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    // The sizes are equal by now, so i is valid in both texts; two empty texts match.
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

void OperationTable::add(int32_t id, std::string_view name, size_t argumentCount, Handler handler) {
    operations_.push_back({id, name, argumentCount, std::move(handler)});
}

Status OperationTable::idOfName(std::string_view name, int32_t& id) const {
    for (const auto& operation : operations_) {
        if (equalsIgnoringCase(operation.name, name)) {
            id = operation.id;
            return kOk;
        }
    }
    return kUnknownName;
}

Status OperationTable::invoke(int32_t id, std::span<Variant> arguments, Variant& result) const {
    for (const auto& operation : operations_) {
        if (operation.id == id) {
            // Checked before the call, so a handler may index up to its declared argument count.
            if (arguments.size() != operation.argumentCount) {
                return kBadParamCount;
            }
            return operation.handler(arguments, result);
        }
    }
    return kMemberNotFound;
}

}  // namespace vireo::automation
