/*
 * Checks the JSON layer of the tools and the two writers that turn protocol traffic and sequence
 * lines into readable text. The first tests parse and dump texts and read members with fallbacks;
 * the next builds typed call arguments from a JSON array and reads an output back. The last two
 * write into a string stream and compare what was told. All of it runs in memory, without a server
 * or a simulator process.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "json.hpp"
#include "narrator.hpp"
#include "variant_json.hpp"

namespace vireo::tools {
namespace {

TEST(Json, RoundTripsProtocolMessages) {
    // The text has no spaces and its keys stand in alphabetical order, so the dump can be compared
    // byte for byte.
    const std::string text =
        R"({"args":[1,2.5,"a\"b",true,null,{"ref":0.0}],"id":7,"name":"Install"})";
    const auto json = parseJson(text);
    ASSERT_TRUE(json);
    EXPECT_EQ(dumpJson(*json), text);
    // Whole numbers and fractions must stay distinct kinds, since the argument builder picks a
    // variant's type by them.
    EXPECT_TRUE(asArray(member(*json, "args"))[0].is_number_integer());
    EXPECT_FALSE(asArray(member(*json, "args"))[1].is_number_integer());
    EXPECT_EQ(asString(member(*json, "missing"), "none"), "none");
}

TEST(Json, RejectsMalformedInput) {
    for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "{\"a\":1} x", "\"\\q\"", "-", "tru"}) {
        std::string error;
        EXPECT_FALSE(parseJson(bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    // These brackets are balanced and well formed, so it is the depth of 100 that gets them
    // refused.
    EXPECT_FALSE(parseJson(std::string(100, '[') + std::string(100, ']')));
}

// Texts are 8-bit, one byte a character; the wire speaks UTF-8.
TEST(Json, CarriesEightBitTextsAsUtf8) {
    // The degree sign comes once as an escape and once as raw UTF-8, and both must end as the
    // single byte B0. The literals are split before "C" because C is a hex digit and would be
    // taken into the \x escape.
    const auto json = parseJson(
        "[\"\\u00b0C\", \"\xc2\xb0"
        "C\", \"\\u0141\"]");
    ASSERT_TRUE(json);
    EXPECT_EQ(asString((*json)[0]),
              "\xb0"
              "C");
    EXPECT_EQ(asString((*json)[1]),
              "\xb0"
              "C");
    EXPECT_EQ(asString((*json)[2]), "\x41");  // the low byte, as the platform narrows
    // Writing goes the other way: the one byte B0 becomes the two bytes C2 B0.
    EXPECT_EQ(dumpJson(Json::object_t{{"text",
                                       "\xb0"
                                       "C"}}),
              "{\"text\":\"\xc2\xb0"
              "C\"}");
    EXPECT_FALSE(parseJson("\"\xb0\""));  // not UTF-8
}

TEST(Json, ReadsMembersLeniently) {
    const auto json = parseJson(R"({"n": 5, "s": "x", "big": 18446744073709551615, "f": 2.5})");
    ASSERT_TRUE(json);
    // A number is not turned into text; the wrong kind gives the fallback, just as a missing
    // member does.
    EXPECT_EQ(asString(member(*json, "n"), "none"), "none");
    EXPECT_EQ(asInteger(member(*json, "s"), -1), -1);
    EXPECT_EQ(asInteger(member(*json, "big"), -1), -1);
    // The fraction is dropped, so 2.5 reads as 2.
    EXPECT_EQ(asInteger(member(*json, "f")), 2);
    // A missing member reads as null and a member of null is null again, so lookups can be chained
    // without checks between them.
    EXPECT_TRUE(member(member(*json, "missing"), "deeper").is_null());
    EXPECT_FALSE(has(Json(3), "n"));
}

TEST(VariantJson, BuildsTypedArgumentsAndOutputs) {
    std::string error;
    const auto json = parseJson(
        R"([1, 3000000000, -1.5, "text", {"uint64": "2097152"}, {"ref": 140000.0}, {"textArray": ["a"]}, 18446744073709551615, {"uint64": 18446744073709551615}])");
    auto args = argumentsFromJson(*json, error);
    ASSERT_TRUE(args) << error;
    ASSERT_EQ(args->values.size(), 9u);
    // The value picks the type: 1 fits Int32, while 3000000000 is above 2147483647 but below 2^32
    // and becomes UInt32.
    EXPECT_EQ(args->values[0].type(), automation::Variant::Type::Int32);
    EXPECT_EQ(args->values[1].type(), automation::Variant::Type::UInt32);
    EXPECT_EQ(args->values[2].type(), automation::Variant::Type::Double);
    EXPECT_EQ(args->values[3].toNarrowText(), "text");
    // The "uint64" wrapper takes digits in a text, here 2097152 or 2^21, as well as a plain
    // number, as the last argument shows.
    EXPECT_EQ(args->values[4].toUInt64(), uint64_t{1} << 21);
    EXPECT_TRUE(args->values[5].isReference());
    EXPECT_EQ(args->values[7].toUInt64(), UINT64_MAX);
    EXPECT_EQ(args->values[8].toUInt64(), UINT64_MAX);
    // Assigning to a reference argument writes through to the value kept in outputs, which is how
    // a call's result gets back to the caller.
    args->values[5].assign(automation::Variant(90000.0));
    EXPECT_EQ(asNumber(toJson(args->outputs.front())), 90000.0);
    EXPECT_FALSE(argumentsFromJson(*parseJson(R"([{"bogus": 1}])"), error));
}

}  // namespace
}  // namespace vireo::tools

namespace vireo::tools {
namespace {

// The narration shows a text as the window shows it: "&&" is one "&" and a single "&" only
// marks a letter, except where the control shows its text literally, and in edits.
TEST(Narrator, TellsTextsAsTheWindowShowsThem) {
    std::ostringstream out;
    Narrator narrator(out);
    const Json request = *parseJson(R"({"op":"forms","say":"look"})");
    const Json response = *parseJson(R"({"ok":true,"forms":[{"number":102,"title":"","visible":true,
        "controls":[
          {"kind":"label","text":"PURGED && SEALED","style":[],"enabled":true,"visible":true},
          {"kind":"button","text":"&Help","style":[],"enabled":true,"visible":true},
          {"kind":"label","text":"A && B","style":["literal"],"enabled":true,"visible":true},
          {"kind":"edit","text":"x && y","style":[],"enabled":true,"visible":true}]}]})");
    // The narrator is given the request first and then the same request with its response; the
    // text is read after both.
    narrator.begin(request);
    narrator.end(request, response);
    const std::string told = out.str();
    // The checks look for fragments: labels are told in quotes, buttons in brackets and edits
    // after the word "field".
    EXPECT_NE(told.find("\"PURGED & SEALED\""), std::string::npos) << told;
    EXPECT_NE(told.find("[Help]"), std::string::npos) << told;
    EXPECT_NE(told.find("\"A && B\""), std::string::npos) << told;
    EXPECT_NE(told.find("field \"x && y\""), std::string::npos) << told;
}

}  // namespace
}  // namespace vireo::tools

namespace vireo::tools {
namespace {

// A sweep's measurements and rotator steps are told as one line, with the angles measured
// at; a few such lines in a row, and the moves after the last measurement, as they are.
TEST(SequenceLineDigest, FoldsASweepIntoOneLine) {
    std::ostringstream out;
    SequenceLineDigest digest(out);
    long long number = 0;
    auto line = [&](const std::string& text) { digest.line(++number, 1.5, text); };
    line("TEMP 10 20");
    line("move 0 10");
    line("WAIT MOVE");
    for (int angle = 0; angle <= 90; angle += 30) {
        if (angle > 0) {
            line("MOVE " + std::to_string(angle) + " 10");
            line("WAIT 1");
        }
        line("VROM 10 1 1 \"\" 0");
    }
    line("MOVE 0 10");
    line("WAIT TEMP");
    line("VROM 10 1 1 \"\" 0");
    line("VROM 10 1 1 \"\" 0");
    // The end of the input has to be announced, so that lines still held for a possible sweep are
    // written before the comparison.
    digest.flush();
    EXPECT_EQ(out.str(),
              "       1.5 min  line 1: TEMP 10 20\n"
              "       1.5 min  lines 2 to 13, since 1.5 min: 4 torque measurements at rotator "
              "angles 0 to 90 deg\n"
              "       1.5 min  line 14: MOVE 0 10\n"
              "       1.5 min  line 15: WAIT TEMP\n"
              "       1.5 min  line 16: VROM 10 1 1 \"\" 0\n"
              "       1.5 min  line 17: VROM 10 1 1 \"\" 0\n");
}

}  // namespace
}  // namespace vireo::tools
