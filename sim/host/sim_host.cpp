/*
 * Answers the plug-in's automation calls over a simulated platform and controller. The constructor
 * fills an operation table; a caller turns a name into an id with idOfName and passes that id to
 * invoke, which hands it to the table. Each entry is wrapped by add, which applies scripted
 * failures and fixed results around the operation's body and records the call. mutex_ guards the
 * records, faults and registered items and is not recursive, so bodies and listeners are called
 * with it released.
 */
#include "sim/host/sim_host.hpp"

#include "automation/class_registry.hpp"
#include "platform/numeric_text.hpp"
#include "sim/host/scripted_values.hpp"

namespace vireo::sim {

using automation::Status;
using automation::Variant;

namespace {

using Args = std::span<Variant>;
using platform::ReadingMember;

// What a host query answers when the script fails its read: the platform gave no value.
constexpr int32_t kScriptedReadFailure = 1;

// The host's one automation object, handed out to whoever creates its class.
class SingleObjectFactory final : public automation::RefCounted<automation::ClassFactory> {
  public:
    explicit SingleObjectFactory(automation::Ref<SimHost> host) : host_(std::move(host)) {}
    Status createInstance(automation::Ref<automation::Dispatch>& object) override {
        // Each request gets the same host object, so a caller that creates the class twice shares
        // one set of menu items, measurements and recorded calls.
        object = automation::Ref<automation::Dispatch>(host_.get());
        return automation::kOk;
    }
    Status lockServer(bool) override { return automation::kOk; }

  private:
    automation::Ref<SimHost> host_;
};

// These readers turn an argument that does not convert into 0 or empty text instead of failing the
// call. The index is not checked and must lie below the argument count.
int32_t intAt(Args args, size_t i) {
    return args[i].toInt32().value_or(0);
}
double doubleAt(Args args, size_t i) {
    return args[i].toDouble().value_or(0.0);
}
std::string textAt(Args args, size_t i) {
    return args[i].toNarrowText().value_or("");
}

}  // namespace

SimHost::SimHost() {
    for (int i = 0; i < 16; ++i) {
        qmapNames_.push_back("QMap " + std::to_string(i + 1));
        qmapValues_.push_back(0.0);
    }
    buildOperations();
}

SimHost::~SimHost() = default;

// Registers one operation under the next id, counting from 1, so the order in buildOperations
// fixes the ids. The lambda keeps the name as a view, so its text must outlive the table; the
// string literals passed there do.
void SimHost::add(std::string_view name, size_t count, std::function<int32_t(Args)> body) {
    operations_.add(static_cast<int32_t>(operations_.operations().size() + 1), name, count,
                    [this, name, body = std::move(body)](Args args, Variant& result) -> Status {
                        HostCall call{std::string(name), {}, 0};
                        for (const auto& argument : args) {
                            // Taken before the body runs, since the body writes its outputs into
                            // the same arguments.
                            call.arguments.push_back(argument.target());
                        }
                        std::optional<Status> failure;
                        {
                            std::lock_guard lock(mutex_);
                            if (auto it = failures_.find(name); it != failures_.end()) {
                                failure = it->second;
                                // A scripted failure keeps the body from running, so the operation
                                // has no effect, and the record carries the status as its result.
                                call.result = it->second;
                            }
                        }
                        if (!failure) {
                            // Runs without the lock because many bodies take mutex_ themselves. A
                            // fixed result replaces only the returned number: RegisterMeasurement
                            // still stores its entry under the handle it drew.
                            int32_t value = body(args);
                            std::lock_guard lock(mutex_);
                            if (auto it = results_.find(name); it != results_.end()) {
                                value = it->second;
                            }
                            call.result = value;
                            result = Variant(value);
                        }
                        // Heard before the call joins calls_, so a listener that asks calls() does
                        // not find this one yet.
                        if (callListener_) {
                            callListener_(call);
                        }
                        std::lock_guard lock(mutex_);
                        calls_.push_back(std::move(call));
                        return failure.value_or(automation::kOk);
                    });
}

Status SimHost::idOfName(std::string_view name, int32_t& id) {
    {
        std::lock_guard lock(mutex_);
        for (const auto& unknown : unknown_) {
            if (automation::equalsIgnoringCase(unknown, name)) {
                return automation::kUnknownName;
            }
        }
    }
    return operations_.idOfName(name, id);
}

Status SimHost::invoke(int32_t id, std::span<Variant> arguments, Variant& result) {
    // Checked again by id because the caller may have looked it up before the operation was made
    // unknown. The lock ends with each pass, before the operation itself runs.
    for (const auto& operation : operations_.operations()) {
        if (operation.id != id) {
            continue;
        }
        std::lock_guard lock(mutex_);
        if (unknown_.count(operation.name) != 0) {
            return automation::kMemberNotFound;
        }
    }
    return operations_.invoke(id, arguments, result);
}

void SimHost::buildOperations() {
    add("AddMenuItem", 3, [this](Args a) {
        std::lock_guard lock(mutex_);
        // Ids count up from 32001 and are not reused after a deletion. The new one goes back
        // through the third argument, while RegisterMeasurement returns its handle as the result.
        const int32_t id = nextMenuId_++;
        menuItems_[id] = textAt(a, 1);
        a[2].assign(id);
        return 0;
    });
    add("DeleteMenuItem", 3, [this](Args a) {
        std::lock_guard lock(mutex_);
        menuItems_.erase(intAt(a, 2));
        return 0;
    });
    add("RegisterMeasurement", 4, [this](Args a) {
        std::lock_guard lock(mutex_);
        const int32_t handle = nextMeasurementHandle_++;
        measurements_[handle] = textAt(a, 1);
        return handle;
    });
    add("SetSeqCmdItem", 3, [](Args) { return 0; });
    add("ClrSeqCmdItem", 3, [](Args) { return 0; });
    add("UnRegisterMeasurement", 2, [this](Args a) {
        std::lock_guard lock(mutex_);
        measurements_.erase(intAt(a, 1));
        return 0;
    });
    add("SetHoldoffState", 1, [this](Args a) {
        // Only -1 reports a completion; other values are accepted without effect. The counter goes
        // up first, so the listener already sees the new completions().
        if (intAt(a, 0) == -1) {
            ++holdoffReleases_;
            tellCompletion();
        }
        return 0;
    });
    add("GetMacroState", 0, [this](Args) { return platform_.state().macroRunning ? 1 : 0; });
    add("DisplayGraph", 2, [](Args) { return 0; });
    add("GetMagnetLimits", 3, [this](Args a) {
        std::lock_guard lock(mutex_);
        // With no limit set, the first argument keeps the caller's value; the other two are not
        // written in either case.
        if (magnetLimit_) {
            a[0].assign(*magnetLimit_);
        }
        return 0;
    });
    add("SendSorrelCommand", 5, [this](Args a) {
        Controller controller;
        {
            std::lock_guard lock(mutex_);
            controller = controller_;
        }
        const std::string command = textAt(a, 0);
        // The count before and after tells whether this command released a holdoff. A "HOLDOFF -1"
        // answered by the script does not reach sorrel_, so it completes nothing.
        const int32_t released = sorrel_.releases();
        const auto scripted = controllerScript_.take(command);
        // A scripted reply comes first, then the replacement controller, then the built-in one.
        // The replacement is a copy called without the lock, so it may call the host.
        const ControllerReply reply = scripted     ? *scripted
                                      : controller ? controller(command)
                                                   : sorrel_.answer(command);
        controllerScript_.record({command, reply, scripted.has_value()});
        if (sorrel_.releases() != released) {
            tellCompletion();
        }
        a[1].assign(Variant::text(reply.reply));
        a[2].assign(Variant::text(reply.error));
        return reply.result;
    });
    add("SetTemperature", 3, [this](Args a) {
        platform_.setTemperature(doubleAt(a, 0), doubleAt(a, 1), intAt(a, 2));
        return 0;
    });
    add("GetTemperatureSetpoints", 3, [this](Args a) {
        const auto s = platform_.state();
        a[0].assign(s.temperatureSetpoint);
        a[1].assign(s.temperatureRate);
        a[2].assign(s.temperatureMode);
        return 0;
    });
    add("GetTemperature", 2, [this](Args a) {
        // A local copy: scripted readings change this answer and not the platform model.
        auto s = platform_.state();
        const bool temperatureRead = applyScripted(ReadingMember::Temperature, s.temperature);
        // The status is asked even when the temperature read failed, so neither read hides the
        // other from the script. On failure the arguments keep their values.
        if (!applyScripted(ReadingMember::TemperatureStatus, s.temperatureStatus) ||
            !temperatureRead) {
            return kScriptedReadFailure;
        }
        a[0].assign(s.temperature);
        a[1].assign(s.temperatureStatus);
        return 0;
    });
    add("SetField", 4, [this](Args a) {
        platform_.setField(doubleAt(a, 0), doubleAt(a, 1));
        return 0;
    });
    add("GetField", 2, [this](Args a) {
        auto s = platform_.state();
        const bool fieldRead = applyScripted(ReadingMember::Field, s.field);
        if (!applyScripted(ReadingMember::FieldStatus, s.fieldStatus) || !fieldRead) {
            return kScriptedReadFailure;
        }
        a[0].assign(s.field);
        a[1].assign(s.fieldStatus);
        return 0;
    });
    add("SetChamber", 1, [this](Args a) {
        platform_.setChamber(intAt(a, 0));
        return 0;
    });
    add("GetChamber", 1, [this](Args a) {
        a[0].assign(platform_.state().chamberStatus);
        return 0;
    });
    add("GetPosition", 3, [this](Args a) {
        auto s = platform_.state();
        if (!applyScripted(ReadingMember::Position, s.rotatorPosition)) {
            return kScriptedReadFailure;
        }
        // The first argument is left alone; the status comes from the model and is not scripted.
        a[1].assign(s.rotatorPosition);
        a[2].assign(s.rotatorStatus);
        return 0;
    });
    add("GetChamberPressure", 2, [this](Args a) {
        double pressure = platform_.state().chamberPressure;
        // Shares the Pressure script with GetPressure, though the two start from different model
        // values.
        if (!applyScripted(ReadingMember::Pressure, pressure)) {
            return kScriptedReadFailure;
        }
        a[0].assign(pressure);
        a[1].assign(1);
        return 0;
    });
    add("GetPressure", 2, [this](Args a) {
        double pressure = platform_.state().pressure;
        if (!applyScripted(ReadingMember::Pressure, pressure)) {
            return kScriptedReadFailure;
        }
        a[0].assign(pressure);
        a[1].assign(1);
        return 0;
    });
    add("GetDiagTemp", 2, [this](Args a) {
        double temperature = platform_.state().blockTemperature;
        if (!applyScripted(ReadingMember::BlockTemperature, temperature)) {
            return kScriptedReadFailure;
        }
        a[1].assign(temperature);
        return 0;
    });
    add("LoadQmapFile", 3, [this](Args a) {
        std::lock_guard lock(mutex_);
        if (automation::TextArray* names = a[2].textArray()) {
            // Stops at the shortest of the caller's array, 16 and the names held: an array of 20
            // with 3 names set gets slots 0 to 2 written. This happens whatever load result was
            // set.
            for (size_t i = 0; i < names->size() && i < 16 && i < qmapNames_.size(); ++i) {
                (*names)[i] = automation::widen(qmapNames_[i]);
            }
        }
        return qmapLoadResult_;
    });
    add("GetQmapData", 3, [this](Args a) {
        std::lock_guard lock(mutex_);
        if (automation::TextArray* values = a[2].textArray()) {
            // Same bounds as the names; values travel as text with six decimals, so 1.5 becomes
            // "1.500000".
            for (size_t i = 0; i < values->size() && i < 16 && i < qmapValues_.size(); ++i) {
                (*values)[i] = automation::widen(platform::formatC("%.6f", qmapValues_[i]));
            }
        }
        return 0;
    });
    add("ReleaseQmap", 1, [](Args) { return 0; });
}

std::vector<std::string_view> SimHost::operationNames() {
    // Kept until the program ends, so the returned views stay valid after the call.
    static const auto host = automation::makeRef<SimHost>();
    std::vector<std::string_view> names;
    for (const auto& operation : host->operations_.operations()) {
        names.push_back(operation.name);
    }
    return names;
}

void SimHost::setCompletionListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    completionListener_ = std::move(listener);
}

// Told outside the lock: the listener may call back into the host.
void SimHost::tellCompletion() {
    // The copy stays callable even if another thread replaces the listener meanwhile, so the old
    // listener may still hear one completion after its replacement.
    std::function<void()> listener;
    {
        std::lock_guard lock(mutex_);
        listener = completionListener_;
    }
    if (listener) {
        listener();
    }
}

std::vector<HostCall> SimHost::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<HostCall> SimHost::callsOf(std::string_view operation) const {
    std::lock_guard lock(mutex_);
    std::vector<HostCall> matching;
    for (const auto& call : calls_) {
        if (call.operation == operation) {
            matching.push_back(call);
        }
    }
    return matching;
}

void SimHost::clearCalls() {
    // Forgets the records only; completions() is not reset.
    std::lock_guard lock(mutex_);
    calls_.clear();
}

std::map<int32_t, std::string> SimHost::menuItems() const {
    std::lock_guard lock(mutex_);
    return menuItems_;
}

std::map<int32_t, std::string> SimHost::registeredMeasurements() const {
    std::lock_guard lock(mutex_);
    return measurements_;
}

void SimHost::sim_setUnknown(std::string_view operation, bool unknown) {
    std::lock_guard lock(mutex_);
    if (unknown) {
        unknown_.insert(std::string(operation));
    } else if (auto it = unknown_.find(operation); it != unknown_.end()) {
        unknown_.erase(it);
    }
}

void SimHost::sim_failInvocation(std::string_view operation, Status status) {
    std::lock_guard lock(mutex_);
    // Stays until sim_clearFaults. The name must have the registered spelling, since add looks it
    // up exactly.
    failures_[std::string(operation)] = status;
}

void SimHost::sim_setResult(std::string_view operation, int32_t result) {
    std::lock_guard lock(mutex_);
    results_[std::string(operation)] = result;
}

void SimHost::sim_clearFaults() {
    // Lifts only these three kinds of fault: the magnet limit, the replacement controller and the
    // qmap data stay as set.
    std::lock_guard lock(mutex_);
    unknown_.clear();
    failures_.clear();
    results_.clear();
}

void SimHost::sim_setMagnetLimit(std::optional<double> highestField) {
    std::lock_guard lock(mutex_);
    magnetLimit_ = highestField;
}

void SimHost::sim_setController(Controller controller) {
    std::lock_guard lock(mutex_);
    controller_ = std::move(controller);
}

void SimHost::sim_setQmapNames(std::vector<std::string> names) {
    std::lock_guard lock(mutex_);
    qmapNames_ = std::move(names);
}

void SimHost::sim_setQmapValues(std::vector<double> values) {
    std::lock_guard lock(mutex_);
    qmapValues_ = std::move(values);
}

void SimHost::sim_setQmapLoadResult(int32_t result) {
    std::lock_guard lock(mutex_);
    qmapLoadResult_ = result;
}

// The factory takes over the reference, and the cookie is kept so that the destructor can withdraw
// this registration.
HostRegistration::HostRegistration(std::string_view progId, automation::Ref<SimHost> host)
    : cookie_(automation::ClassRegistry::registerClassObject(
          progId, automation::makeRef<SingleObjectFactory>(std::move(host)))) {}

HostRegistration::~HostRegistration() {
    automation::ClassRegistry::revokeClassObject(cookie_);
}

}  // namespace vireo::sim
