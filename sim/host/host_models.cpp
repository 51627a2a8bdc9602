/*
 * Finds a model by its name or its executable; the first match in table order wins, and no match
 * gives nullopt.
 */
#include "sim/host/host_models.hpp"

#include "automation/operation_table.hpp"

namespace vireo::sim {

std::optional<HostModel> hostModelNamed(std::string_view name) {
    for (const auto& model : kHostModels) {
        if (automation::equalsIgnoringCase(model.name, name) ||
            automation::equalsIgnoringCase(model.executable, name)) {
            return model;
        }
    }
    return std::nullopt;
}

}  // namespace vireo::sim
