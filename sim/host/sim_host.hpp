#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "automation/dispatch.hpp"
#include "automation/operation_table.hpp"
#include "sim/host/controller_script.hpp"
#include "sim/host/platform_model.hpp"
#include "sim/host/sorrel_controller.hpp"

namespace vireo::sim {

// One call the plug-in made to the host, with its input values as they arrived.
struct HostCall {
    std::string operation;
    std::vector<automation::Variant> arguments;  // outputs appear as their preset values
    int32_t result = 0;
};

// The replacement host's automation object: the 25 operations a torque option calls,
// over a platform model. Every call is recorded. Test controls (prefixed sim_) make an
// operation unknown, make its invocation fail, or fix its result.
class SimHost final : public automation::RefCounted<automation::Dispatch> {
  public:
    using Controller = std::function<ControllerReply(const std::string& command)>;

    SimHost();

    automation::Status idOfName(std::string_view name, int32_t& id) override;
    automation::Status invoke(int32_t id, std::span<automation::Variant> arguments,
                              automation::Variant& result) override;

    PlatformModel& platform() { return platform_; }
    // Sequence commands reported complete: SetHoldoffState(-1) calls that the host ran and
    // "HOLDOFF -1" commands its own controller answered.
    int32_t completions() const { return holdoffReleases_ + sorrel_.releases(); }
    // Hears each completion, on the thread that reported it; empty: nobody.
    void setCompletionListener(std::function<void()> listener);
    SorrelController& controller() { return sorrel_; }
    // Replies scripted ahead of the controller's answers, and every command it answered.
    ControllerScript& controllerScript() { return controllerScript_; }

    std::vector<HostCall> calls() const;
    // Hears each call as it is recorded, on the thread that made it. Set before the option
    // runs.
    void sim_setCallListener(std::function<void(const HostCall&)> listener) {
        callListener_ = std::move(listener);
    }
    std::vector<HostCall> callsOf(std::string_view operation) const;
    void clearCalls();

    // The menu items and measurements the option has registered and not yet removed.
    std::map<int32_t, std::string> menuItems() const;
    std::map<int32_t, std::string> registeredMeasurements() const;  // handle -> keyword

    void sim_setUnknown(std::string_view operation, bool unknown);
    void sim_failInvocation(std::string_view operation, automation::Status status);
    void sim_setResult(std::string_view operation, int32_t result);
    void sim_clearFaults();
    // Highest field the magnet allows; unset leaves the caller's preset.
    void sim_setMagnetLimit(std::optional<double> highestField);
    // Replaces the Sorrel controller's answers; an empty one restores them.
    void sim_setController(Controller controller);
    void sim_setQmapNames(std::vector<std::string> names);
    void sim_setQmapValues(std::vector<double> values);
    void sim_setQmapLoadResult(int32_t result);

    static std::vector<std::string_view> operationNames();

  protected:
    ~SimHost() override;

  private:
    void tellCompletion();
    using Args = std::span<automation::Variant>;
    void buildOperations();
    void add(std::string_view name, size_t count, std::function<int32_t(Args)> body);

    automation::OperationTable operations_;
    PlatformModel platform_;
    SorrelController sorrel_{platform_};
    ControllerScript controllerScript_;

    mutable std::mutex mutex_;
    std::vector<HostCall> calls_;
    std::set<std::string, std::less<>> unknown_;
    std::map<std::string, automation::Status, std::less<>> failures_;
    std::map<std::string, int32_t, std::less<>> results_;
    std::optional<double> magnetLimit_;
    Controller controller_;
    std::function<void(const HostCall&)> callListener_;
    std::function<void()> completionListener_;
    std::vector<std::string> qmapNames_;
    std::vector<double> qmapValues_;
    int32_t qmapLoadResult_ = 0;
    std::atomic<int32_t> holdoffReleases_{0};
    int32_t nextMenuId_ = 32001;
    int32_t nextMeasurementHandle_ = 501;
    std::map<int32_t, std::string> menuItems_;
    std::map<int32_t, std::string> measurements_;
};

// Offers a SimHost under its ProgID while it lives, as the running host registers its
// automation object.
class HostRegistration {
  public:
    HostRegistration(std::string_view progId, automation::Ref<SimHost> host);
    ~HostRegistration();
    HostRegistration(const HostRegistration&) = delete;
    HostRegistration& operator=(const HostRegistration&) = delete;

  private:
    uint32_t cookie_;
};

}  // namespace vireo::sim
