/*
 * Hands out scripted values under one lock, looking first in the record in use and then in the
 * lasting record. Only take() moves on through the queue, and it keeps in given_ which members the
 * record in use has been asked for.
 */
#include "sim/host/reading_script.hpp"

namespace vireo::sim {

using platform::ReadingMember;
using platform::ScriptedValue;

std::optional<ScriptedValue> ReadingScript::take(ReadingMember member) {
    const auto index = static_cast<size_t>(member);
    std::lock_guard lock(mutex_);
    // With two records queued, reading members 0, 1 and then 0 again takes the second record at
    // the third read. With the queue empty, the lookup falls to the lasting record.
    if (!current_ || given_.test(index)) {
        given_.reset();
        current_.reset();
        if (!queue_.empty()) {
            current_ = queue_.front();
            queue_.pop_front();
        }
    }
    // Marked even when the record holds no value for the member, so asking for it twice moves on
    // too.
    if (current_) {
        given_.set(index);
    }
    return lookupLocked(member);
}

std::optional<ScriptedValue> ReadingScript::peek(ReadingMember member) const {
    std::lock_guard lock(mutex_);
    return lookupLocked(member);
}

std::optional<ScriptedValue> ReadingScript::lookupLocked(ReadingMember member) const {
    const auto index = static_cast<size_t>(member);
    // A member the record in use leaves out comes from the lasting record.
    if (current_ && (*current_)[index]) {
        return (*current_)[index];
    }
    if (latest_ && (*latest_)[index]) {
        return (*latest_)[index];
    }
    return std::nullopt;
}

void ReadingScript::queue(std::vector<Record> records) {
    std::lock_guard lock(mutex_);
    if (queue_.empty() && !records.empty()) {
        // The next read takes the first of them, whatever the reading before it left unread.
        current_.reset();
        given_.reset();
    }
    queue_.insert(queue_.end(), records.begin(), records.end());
}

void ReadingScript::setLatest(std::optional<Record> record) {
    std::lock_guard lock(mutex_);
    latest_ = std::move(record);
}

void ReadingScript::clear() {
    std::lock_guard lock(mutex_);
    queue_.clear();
    current_.reset();
    given_.reset();
    latest_.reset();
}

std::vector<ReadingScript::Record> ReadingScript::queued() const {
    std::lock_guard lock(mutex_);
    // The record in use has already left the queue and is not among these.
    return {queue_.begin(), queue_.end()};
}

std::optional<ReadingScript::Record> ReadingScript::latest() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

}  // namespace vireo::sim
