#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "automation/status.hpp"
#include "automation/variant.hpp"

namespace vireo::automation {

// Maps operation names to ids and ids to handlers, for objects built from a table.
class OperationTable {
  public:
    using Handler = std::function<Status(std::span<Variant> arguments, Variant& result)>;

    struct Operation {
        int32_t id;
        std::string_view name;
        size_t argumentCount;
        Handler handler;
    };

    void add(int32_t id, std::string_view name, size_t argumentCount, Handler handler);

    Status idOfName(std::string_view name, int32_t& id) const;
    // kMemberNotFound for an unknown id, kBadParamCount for the wrong argument count.
    Status invoke(int32_t id, std::span<Variant> arguments, Variant& result) const;
    const std::vector<Operation>& operations() const { return operations_; }

  private:
    std::vector<Operation> operations_;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace vireo::automation
