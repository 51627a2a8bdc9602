#pragma once

#include <array>
#include <bitset>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/scripted_readings.hpp"

namespace vireo::sim {

// Readings a script gives the simulated instrument ahead of its model: a queue of records,
// one record a reading, and one lasting record for when the queue is empty. A record takes
// over when a read asks for a member that the record in use has already given: a reading
// reads each of its values once, so the next reading starts with the first value read again.
class ReadingScript final : public platform::ScriptedReadings {
  public:
    using Record =
        std::array<std::optional<platform::ScriptedValue>, platform::kReadingMemberCount>;

    std::optional<platform::ScriptedValue> take(platform::ReadingMember member) override;
    std::optional<platform::ScriptedValue> peek(platform::ReadingMember member) const override;

    // Queued onto an empty queue, the records end the reading in progress.
    void queue(std::vector<Record> records);
    // The record that holds while nothing is queued; nullopt: the model's values.
    void setLatest(std::optional<Record> record);
    // Forgets the queue, the record in use and the lasting record.
    void clear();
    std::vector<Record> queued() const;
    std::optional<Record> latest() const;

  private:
    std::optional<platform::ScriptedValue> lookupLocked(platform::ReadingMember member) const;

    mutable std::mutex mutex_;
    std::deque<Record> queue_;
    std::optional<Record> current_;
    std::bitset<platform::kReadingMemberCount> given_;  // what the record in use has given
    std::optional<Record> latest_;
};

}  // namespace vireo::sim
