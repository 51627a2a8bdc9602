#include "option/command_list.hpp"

#include "core/state/option_state.hpp"

namespace vireo {

int32_t CommandList::nextIdentity() {
    auto& counter = optionState().nextCommandIdentity;
    int32_t identity = counter++;
    while (identity <= 0) {  // 0 means "none" to the host
        counter.store(0x00010001);
        identity = counter++;
    }
    return identity;
}

int32_t CommandList::pushFront(std::unique_ptr<CSeqCmd_Base> command) {
    const int32_t identity = nextIdentity();
    entries_.push_front({identity, std::move(command)});
    return identity;
}

int32_t CommandList::pushBack(std::unique_ptr<CSeqCmd_Base> command) {
    const int32_t identity = nextIdentity();
    entries_.push_back({identity, std::move(command)});
    return identity;
}

CSeqCmd_Base* CommandList::find(int32_t identity) const {
    for (const auto& entry : entries_) {
        if (entry.identity == identity) {
            return entry.command.get();
        }
    }
    return nullptr;
}

int32_t CommandList::identityOf(const CSeqCmd_Base* command) const {
    for (const auto& entry : entries_) {
        if (entry.command.get() == command) {
            return entry.identity;
        }
    }
    return 0;
}

bool CommandList::erase(int32_t identity) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->identity == identity) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

void CommandList::clear() {
    while (!entries_.empty()) {
        entries_.pop_front();
    }
}

}  // namespace vireo
