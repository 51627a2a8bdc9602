/*
 * Implements the lookup behind table-built objects: a name is resolved to an id, and the id then
 * selects the handler to run. Both searches go through the entries in the order they were added.
 */
#include "automation/operation_table.hpp"

#include <cctype>

namespace vireo::automation {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // toupper is undefined for negative values other than EOF, so a char must pass through
        // unsigned char first.
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Duplicates are not refused: the earlier entry wins. Only a view of the name is kept, so its text
// must outlive the table.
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
            if (arguments.size() != operation.argumentCount) {
                return kBadParamCount;
            }
            return operation.handler(arguments, result);
        }
    }
    return kMemberNotFound;
}

}  // namespace vireo::automation
