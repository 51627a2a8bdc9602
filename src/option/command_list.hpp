#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "seqcmd/seq_cmd_base.hpp"

namespace vireo {

// Every live sequence command, in order, each with the identity the host knows it by.
// Identities come from a table rather than from addresses, so they fit the host's 32-bit
// argument on any build, and a stale or foreign identity is simply not found.
class CommandList {
  public:
    int32_t pushFront(std::unique_ptr<CSeqCmd_Base> command);
    int32_t pushBack(std::unique_ptr<CSeqCmd_Base> command);
    CSeqCmd_Base* find(int32_t identity) const;
    int32_t identityOf(const CSeqCmd_Base* command) const;  // 0 when not listed
    bool erase(int32_t identity);
    // Deletes every command, from the head.
    void clear();
    size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        int32_t identity;
        std::unique_ptr<CSeqCmd_Base> command;
    };
    int32_t nextIdentity();

    std::deque<Entry> entries_;
};

}  // namespace vireo
