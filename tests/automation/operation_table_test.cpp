/*
 * Checks that an operation table finds ids by name in any case, hands the arguments to the
 * operation, and answers an unknown name, a wrong argument count and an unknown id with different
 * codes.
 */
#include <gtest/gtest.h>

#include "automation/operation_table.hpp"

namespace vireo::automation {
namespace {

TEST(OperationTable, FindsNamesWithoutRegardToCaseAndChecksArgumentCount) {
    OperationTable table;
    table.add(3, "Install", 2, [](std::span<Variant> args, Variant& result) {
        result = Variant(args[0].toInt32().value_or(0) + args[1].toInt32().value_or(0));
        return kOk;
    });
    int32_t id = 0;
    EXPECT_EQ(table.idOfName("install", id), kOk);
    EXPECT_EQ(id, 3);
    // A longer name that merely begins with a registered one must not match.
    EXPECT_EQ(table.idOfName("Installs", id), kUnknownName);

    Variant result;
    Variant two[] = {int32_t{2}, int32_t{5}};
    EXPECT_EQ(table.invoke(3, two, result), kOk);
    EXPECT_EQ(result.toInt32(), 7);
    Variant one[] = {int32_t{2}};
    EXPECT_EQ(table.invoke(3, one, result), kBadParamCount);
    EXPECT_EQ(table.invoke(4, two, result), kMemberNotFound);
}

}  // namespace
}  // namespace vireo::automation
