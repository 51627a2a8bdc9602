/*
 * Holds one process-wide pointer to the backends in force, and falls back to the defaults while it
 * is null. A scope points it at its own merged copy and puts the former pointer back at its end,
 * so nested scopes must end in the reverse order of their creation.
 */
#include "platform/services.hpp"

#include <atomic>

namespace vireo::platform {

namespace {

std::atomic<const Services*> current{nullptr};

}  // namespace

const Services& services() {
    if (const Services* chosen = current.load(std::memory_order_acquire)) {
        return *chosen;
    }
    return defaultServices();
}

ScopedServices::ScopedServices(const Services& replacement)
    : previous_(current.load(std::memory_order_acquire)) {
    // Gaps are filled from the enclosing scope first, so an inner scope that replaces only the
    // clock keeps the outer one's files.
    const Services& base = previous_ != nullptr ? *previous_ : defaultServices();
    current_ = replacement;
    auto fallBack = [](auto*& chosen, auto* inherited) {
        if (chosen == nullptr) {
            chosen = inherited;
        }
    };
    fallBack(current_.clock, base.clock);
    fallBack(current_.loop, base.loop);
    fallBack(current_.files, base.files);
    fallBack(current_.config, base.config);
    fallBack(current_.processes, base.processes);
    fallBack(current_.library, base.library);
    fallBack(current_.ui, base.ui);
    fallBack(current_.forms, base.forms);
    fallBack(current_.seed, base.seed);
    fallBack(current_.sample, base.sample);
    fallBack(current_.streamAges, base.streamAges);
    fallBack(current_.readings, base.readings);
    fallBack(current_.instrumentWatch, base.instrumentWatch);
    // Published last, so that a reader sees the members filled in.
    current.store(&current_, std::memory_order_release);
}

std::optional<uint64_t> chosenSeed() {
    if (const uint64_t* seed = services().seed) {
        return *seed;
    }
    return std::nullopt;
}

ScopedServices::~ScopedServices() {
    current.store(previous_, std::memory_order_release);
}

}  // namespace vireo::platform
