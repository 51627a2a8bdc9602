/*
 * Reaches the simulated module through three C functions looked up by name in the loaded library.
 * open() must succeed first; until the pointers are filled in, set() answers false, get() answers
 * 0 and traffic() is empty.
 */
#include "sim/canlink/sim_can_control.hpp"

#include <sstream>

#include "instrument/can_link.hpp"

namespace vireo::sim {

bool SimCanControl::open(platform::Library& library) {
    auto loaded = library.load(kCanLinkLibraryName);
    if (!loaded) {
        return false;
    }
    control_ = reinterpret_cast<ControlFn>(loaded->symbol("SimCan_Control"));
    query_ = reinterpret_cast<QueryFn>(loaded->symbol("SimCan_Query"));
    traffic_ = reinterpret_cast<TrafficFn>(loaded->symbol("SimCan_Traffic"));
    if (control_ == nullptr || query_ == nullptr || traffic_ == nullptr) {
        return false;
    }
    // The function pointers lead into the library, so its handle is held along with them.
    library_ = std::move(loaded);
    return true;
}

bool SimCanControl::set(const std::string& key, double value) {
    return control_ != nullptr && control_(key.c_str(), value) == 0;
}

double SimCanControl::get(const std::string& key) const {
    double value = 0.0;
    if (query_ != nullptr) {
        query_(key.c_str(), &value);
    }
    return value;
}

std::vector<std::string> SimCanControl::traffic() const {
    if (traffic_ == nullptr) {
        return {};
    }
    // The first call only measures; a log of 10 characters gets 11 bytes, one for the terminator.
    std::string text(traffic_(nullptr, 0) + 1, '\0');
    // The log may grow between the two calls; take what fits.
    traffic_(text.data(), text.size());
    std::vector<std::string> lines;
    // Going through c_str() ends the text at the terminator, which would otherwise show up as an
    // extra line.
    std::istringstream in(text.c_str());
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace vireo::sim
