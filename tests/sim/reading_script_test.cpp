#include "sim/host/reading_script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace vireo::sim {
namespace {

using platform::ReadingMember;
using platform::ScriptedValue;

ReadingScript::Record record(std::initializer_list<std::pair<ReadingMember, double>> values) {
    ReadingScript::Record r;
    for (const auto& [member, value] : values) {
        r[static_cast<size_t>(member)] = ScriptedValue{false, value};
    }
    return r;
}

std::optional<double> numberOf(const std::optional<ScriptedValue>& value) {
    return value ? std::optional<double>(value->number) : std::nullopt;
}

// A reading keeps its record until it asks for a member a second time; streamed data looks
// without taking part; the lasting record answers once the queue is empty.
TEST(ReadingScript, ARecordLastsUntilAMemberIsReadAgain) {
    ReadingScript script;
    EXPECT_EQ(script.take(ReadingMember::Imbalance), std::nullopt);  // nothing scripted
    script.queue({record({{ReadingMember::Imbalance, 1.0}, {ReadingMember::Resistance, 100.0}}),
                  record({{ReadingMember::Imbalance, 2.0}})});
    EXPECT_EQ(numberOf(script.take(ReadingMember::Imbalance)), 1.0);
    EXPECT_EQ(numberOf(script.peek(ReadingMember::Imbalance)), 1.0);
    EXPECT_EQ(numberOf(script.take(ReadingMember::Resistance)), 100.0);
    EXPECT_EQ(script.take(ReadingMember::Field), std::nullopt);  // left to the model
    EXPECT_EQ(script.queued().size(), 1u);
    EXPECT_EQ(numberOf(script.take(ReadingMember::Imbalance)), 2.0);
    EXPECT_EQ(script.take(ReadingMember::Resistance), std::nullopt);
    script.setLatest(record({{ReadingMember::Resistance, 700.0}}));
    EXPECT_EQ(numberOf(script.take(ReadingMember::Imbalance)), std::nullopt);
    EXPECT_EQ(numberOf(script.take(ReadingMember::Resistance)), 700.0);
    EXPECT_EQ(numberOf(script.peek(ReadingMember::Resistance)), 700.0);

    // Queued onto an empty queue, a record is the very next read's, whatever the reading in
    // progress had left unread.
    script.take(ReadingMember::Imbalance);
    script.queue({record({{ReadingMember::Field, 5.0}})});
    EXPECT_EQ(numberOf(script.take(ReadingMember::Field)), 5.0);
    script.clear();
    EXPECT_EQ(script.take(ReadingMember::Resistance), std::nullopt);
    EXPECT_EQ(script.latest(), std::nullopt);
}

// Readers on several threads each take whole records: every queued value is read once.
TEST(ReadingScript, ThreadsTakeEachRecordOnce) {
    ReadingScript script;
    constexpr int kRecords = 4000;
    std::vector<ReadingScript::Record> records;
    for (int i = 0; i < kRecords; ++i) {
        records.push_back(record({{ReadingMember::Imbalance, static_cast<double>(i)}}));
    }
    script.queue(records);
    std::vector<std::vector<double>> seen(4);
    std::vector<std::jthread> readers;
    for (auto& values : seen) {
        readers.emplace_back([&script, &values] {
            for (int i = 0; i < kRecords / 4; ++i) {
                values.push_back(script.take(ReadingMember::Imbalance)
                                     .value_or(ScriptedValue{true, -1.0})
                                     .number);
                script.peek(ReadingMember::Imbalance);
            }
        });
    }
    readers.clear();
    std::vector<double> all;
    for (const auto& values : seen) {
        all.insert(all.end(), values.begin(), values.end());
    }
    std::sort(all.begin(), all.end());
    for (int i = 0; i < kRecords; ++i) {
        ASSERT_EQ(all[static_cast<size_t>(i)], static_cast<double>(i));
    }
    EXPECT_TRUE(script.queued().empty());
}

}  // namespace
}  // namespace vireo::sim
