/*
 * Holds scripted replies and a bounded log of exchanges behind one mutex. take() uses up a reply,
 * while queued() and log() hand out copies that later calls don't change.
 */
#include "sim/host/controller_script.hpp"

#include <algorithm>

namespace vireo::sim {

namespace {

// A long run logs every data record; the newest are the ones a script looks at.
constexpr size_t kLogKept = 10000;

}  // namespace

void ControllerScript::queue(Scripted scripted) {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(scripted));
}

std::optional<ControllerReply> ControllerScript::take(const std::string& command) {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(queued_.begin(), queued_.end(), [&](const Scripted& s) {
        // A prefix test: a scripted "TEMP" answers "TEMP 300", but a scripted "TEMP 300" doesn't
        // answer "TEMP".
        return command.compare(0, s.command.size(), s.command) == 0;
    });
    if (found == queued_.end()) {
        return std::nullopt;
    }
    ControllerReply reply = std::move(found->reply);
    // Each entry answers once; to answer two commands it must be queued twice.
    queued_.erase(found);
    return reply;
}

void ControllerScript::record(Exchange exchange) {
    std::lock_guard lock(mutex_);
    // At 10000 entries the oldest makes room, so the log never exceeds that size.
    if (log_.size() == kLogKept) {
        log_.pop_front();
    }
    log_.push_back(std::move(exchange));
}

std::vector<ControllerScript::Scripted> ControllerScript::queued() const {
    std::lock_guard lock(mutex_);
    return {queued_.begin(), queued_.end()};
}

std::vector<ControllerScript::Exchange> ControllerScript::log() const {
    std::lock_guard lock(mutex_);
    return {log_.begin(), log_.end()};
}

void ControllerScript::clear() {
    std::lock_guard lock(mutex_);
    queued_.clear();
    log_.clear();
}

}  // namespace vireo::sim
