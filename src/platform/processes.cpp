/*
 * Keeps window titles and scripted process data behind mutexes, so that one thread can change them
 * while another asks. Queries give back a copy or a bool, not a reference into a guarded
 * container.
 */
#include "platform/processes.hpp"

#include <algorithm>

namespace vireo::platform {

Processes::~Processes() = default;

void WindowTitles::add(std::string title) {
    std::lock_guard lock(mutex_);
    titles_.insert(std::move(title));
}

void WindowTitles::remove(std::string_view title) {
    std::lock_guard lock(mutex_);
    if (auto it = titles_.find(title); it != titles_.end()) {
        // Erasing through the iterator takes out one entry; erasing by value would drop every
        // equal title, and closing one of two windows named alike would hide both.
        titles_.erase(it);
    }
}

bool WindowTitles::contains(std::string_view title) const {
    std::lock_guard lock(mutex_);
    return titles_.find(title) != titles_.end();
}

void ScriptedProcesses::setProcessNames(std::vector<std::string> names) {
    std::lock_guard lock(mutex_);
    names_ = std::move(names);
}

void ScriptedProcesses::setWindowTitles(std::vector<std::string> titles) {
    std::lock_guard lock(mutex_);
    titles_ = std::move(titles);
}

std::vector<std::string> ScriptedProcesses::processNames() const {
    std::lock_guard lock(mutex_);
    return names_;
}

bool ScriptedProcesses::topLevelWindowExists(std::string_view title) const {
    std::lock_guard lock(mutex_);
    return std::find(titles_.begin(), titles_.end(), title) != titles_.end();
}

}  // namespace vireo::platform
