#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/library.hpp"

namespace vireo::sim {

// The test side of the simulated CAN link library: loaded through the same loader as the
// plug-in uses, so both reach the one simulated module.
class SimCanControl {
  public:
    // False when the library could not be loaded.
    bool open(platform::Library& library);
    bool isOpen() const { return static_cast<bool>(library_); }

    bool set(const std::string& key, double value);
    double get(const std::string& key) const;
    std::vector<std::string> traffic() const;
    void clearTraffic() { set("clearTraffic", 0); }
    void reset() { set("reset", 0); }

  private:
    using ControlFn = int (*)(const char*, double);
    using QueryFn = int (*)(const char*, double*);
    using TrafficFn = size_t (*)(char*, size_t);

    std::unique_ptr<platform::LoadedLibrary> library_;
    ControlFn control_ = nullptr;
    QueryFn query_ = nullptr;
    TrafficFn traffic_ = nullptr;
};

}  // namespace vireo::sim
