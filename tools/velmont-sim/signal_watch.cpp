/*
 * Turns SIGINT and SIGTERM into a callback by waiting for them in a thread. holdEndingSignals must
 * have blocked both beforehand, since sigtimedwait collects blocked signals that are pending.
 */
#include "signal_watch.hpp"

#include <signal.h>
#include <unistd.h>

#include <ctime>

namespace vireo::tools {

namespace {

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void holdEndingSignals() {
    const sigset_t set = endingSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SignalWatch::SignalWatch(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    thread_ = std::thread([this] { watch(); });
}

SignalWatch::~SignalWatch() {
    // An idle watcher notices this when its wait of at most 200 ms ends.
    stop_ = true;
    thread_.join();
}

void SignalWatch::watch() {
    const sigset_t set = endingSignals();
    const timespec pause{0, 200'000'000};
    bool told = false;
    while (!stop_) {
        const int signal = sigtimedwait(&set, nullptr, &pause);
        if (signal != SIGINT && signal != SIGTERM) {
            continue;
        }
        if (told) {
            // Skips destructors and exit handlers; SIGINT, number 2, gives status 130.
            _exit(128 + signal);  // asked twice: the person will not wait for the shutdown
        }
        told = true;
        onSignal_();
    }
}

}  // namespace vireo::tools
