#include <gtest/gtest.h>

#include "json.hpp"
#include "variant_json.hpp"

namespace vireo::tools {
namespace {

TEST(Json, RoundTripsProtocolMessages) {
    const std::string text =
        R"({"args":[1,2.5,"a\"b",true,null,{"ref":0.0}],"id":7,"name":"Install"})";
    const auto json = Json::parse(text);
    ASSERT_TRUE(json);
    EXPECT_EQ(json->dump(), text);
    EXPECT_TRUE((*json)["args"].asArray()[0].isInteger());
    EXPECT_FALSE((*json)["args"].asArray()[1].isInteger());
    EXPECT_EQ((*json)["missing"].asString("none"), "none");
}

TEST(Json, RejectsMalformedInput) {
    for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "{\"a\":1} x", "\"\\q\"", "-", "tru"}) {
        std::string error;
        EXPECT_FALSE(Json::parse(bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(Json::parse(std::string(100, '[') + std::string(100, ']')));
}

TEST(VariantJson, BuildsTypedArgumentsAndOutputs) {
    std::string error;
    const auto json = Json::parse(
        R"([1, 3000000000, -1.5, "text", {"uint64": "2097152"}, {"ref": 140000.0}, {"textArray": ["a"]}])");
    auto args = argumentsFromJson(*json, error);
    ASSERT_TRUE(args) << error;
    ASSERT_EQ(args->values.size(), 7u);
    EXPECT_EQ(args->values[0].type(), automation::Variant::Type::Int32);
    EXPECT_EQ(args->values[1].type(), automation::Variant::Type::UInt32);
    EXPECT_EQ(args->values[2].type(), automation::Variant::Type::Double);
    EXPECT_EQ(args->values[3].toNarrowText(), "text");
    EXPECT_EQ(args->values[4].toUInt64(), uint64_t{1} << 21);
    EXPECT_TRUE(args->values[5].isReference());
    args->values[5].assign(automation::Variant(90000.0));
    EXPECT_EQ(toJson(args->outputs.front()).asNumber(), 90000.0);
    EXPECT_FALSE(argumentsFromJson(*Json::parse(R"([{"bogus": 1}])"), error));
}

}  // namespace
}  // namespace vireo::tools
