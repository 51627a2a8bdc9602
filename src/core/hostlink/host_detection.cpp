/*
 * Finds the running host program by its process name and connects the plug-in to that program's
 * automation object. The resulting link is kept in the shared option state, where it replaces any
 * earlier one. A link is stored even when no host is found, so callers get a valid reference in
 * either case.
 */
#include "automation/class_registry.hpp"
#include "core/hostlink/host_link.hpp"
#include "core/state/option_state.hpp"
#include "platform/services.hpp"

namespace vireo {

namespace {

struct HostRow {
    std::string_view executable;
    HostKind kind;
    std::string_view progId;
};

constexpr HostRow kHostDetection[] = {
    {"SorrelView.exe", HostKind::Sorrel, "KV.VELMONT.SORREL.1"},
    {"Fenwick.exe", HostKind::Fenwick, "KV.VELMONT.FENWICK.1"},
    {"Larkin.exe", HostKind::Larkin, "KV.VELMONT.LARKIN.1"},
    {"Ostrea.exe", HostKind::Ostrea, "KV.VELMONT.OSTREA.1"},
};

}  // namespace

bool FindProcess(std::string_view executableName) {
    const std::string wanted = platform::upperAscii(executableName);
    for (const auto& name : platform::services().processes->processNames()) {
        // Both names are upper-cased, so the comparison ignores the case of ASCII letters.
        if (platform::upperAscii(name) == wanted) {
            return true;
        }
    }
    return false;
}

CHostLink& ConnectToHost() {
    OptionState& state = optionState();
    // Table order decides when several hosts run: the first running one is chosen, and if its
    // object cannot be made, later rows are not tried.
    for (const auto& row : kHostDetection) {
        if (!FindProcess(row.executable)) {
            continue;
        }
        // A host whose object cannot be made is no host: nothing could be registered.
        automation::Ref<automation::Dispatch> host;
        if (automation::ClassRegistry::createObject(row.progId, host) != automation::kOk || !host) {
            break;
        }
        state.hostLink = std::make_shared<CHostLink>(std::move(host));
        state.hostLink->hostKind = row.kind;
        return *state.hostLink;
    }
    // A link without a host answers its calls with an error code.
    state.hostLink = std::make_shared<CHostLink>();
    return *state.hostLink;
}

}  // namespace vireo
