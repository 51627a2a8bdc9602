/*
 * Carries the plug-in's requests to the host program as late-bound automation calls. Each
 * operation packs its arguments into variants and passes through call(), which finds the
 * operation's id by name, invokes it and returns one integer. Outputs travel as references to
 * local variants and are copied back to the caller afterwards. The id cache is shared by all links
 * of the module, while the host object and the count of calls in progress belong to the link.
 */
#include "core/hostlink/host_link.hpp"

#include <vector>

#include "platform/numeric_text.hpp"

namespace vireo {

using automation::Variant;

namespace {

// Marks a cache slot whose id has not been looked up yet.
constexpr int32_t kUnknownId = -1;
constexpr int32_t kSorrelCommandTimeoutArgument = 15;
constexpr double kSorrelCommandLimitArgument = 10000.0;

// One id per host operation, kept for the life of the module.
struct IdCache {
    IdCache() {
        // A default-made atomic holds 0, which call() would take for an id already found, so each
        // slot is set explicitly.
        for (auto& id : ids) {
            id.store(kUnknownId);
        }
    }
    std::array<std::atomic<int32_t>, kHostOperationCount> ids;
};

std::array<std::atomic<int32_t>, kHostOperationCount>& idCache() {
    // Built on first use; the language guarantees that threads arriving together construct it only
    // once.
    static IdCache cache;
    return cache.ids;
}

// Counts a call as in progress for the lifetime of the scope, so the count drops again on early
// returns and exceptions alike. Copying is forbidden because a copy would lower the count a second
// time.
class BusyScope {
  public:
    explicit BusyScope(std::atomic<int32_t>& calls) : calls_(calls) { ++calls_; }
    ~BusyScope() { --calls_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    std::atomic<int32_t>& calls_;
};

// Copies an output into the caller's variable, converting to double or, for other types, through a
// 32-bit integer. An output that does not convert leaves the variable as it was.
template <typename T>
void readBack(const Variant& output, T& into) {
    if constexpr (std::is_same_v<T, double>) {
        into = output.toDouble().value_or(into);
    } else {
        into = output.toInt32().value_or(into);
    }
}

}  // namespace

CHostLink::CHostLink(automation::Ref<automation::Dispatch> host) : host_(std::move(host)) {}

CHostLink::~CHostLink() = default;

// Every operation ends up here. The returned integer has two sources: a failed lookup or
// invocation gives the automation status, while a completed one gives the host's own result, or 0
// when that result is not an integer. A caller therefore cannot tell from the number alone which
// side reported it.
int32_t CHostLink::call(HostOperation operation, std::span<Variant> arguments) {
    // Taken before the host check, so even a call on a link without a host is counted briefly.
    BusyScope busy(callsInProgress_);
    if (!host_) {
        return automation::kPointer;
    }
    std::atomic<int32_t>& cached = idCache()[static_cast<size_t>(operation)];
    int32_t id = cached.load();
    if (id == kUnknownId) {
        const automation::Status status = host_->idOfName(nameOf(operation), id);
        if (status != automation::kOk) {
            return status != 0 ? status : automation::kUnknownName;
        }
        // Only a successful lookup is cached; after a failed one the next call asks the host
        // again.
        cached.store(id);
    }
    Variant result;
    const automation::Status status = host_->invoke(id, arguments, result);
    if (status != automation::kOk) {
        return status;
    }
    return result.toInt32().value_or(0);
}

int32_t CHostLink::AddMenuItem(std::string_view menuPath, int32_t& commandId) {
    // The output starts with the caller's value, so `commandId` keeps it if the host writes
    // nothing or the call fails before reaching the host.
    Variant output(commandId);
    Variant args[] = {optionHandle, Variant::text(menuPath), Variant::reference(output)};
    const int32_t result = call(HostOperation::AddMenuItem, args);
    readBack(output, commandId);
    return result;
}

int32_t CHostLink::DeleteMenuItem(std::string_view menuPath, int32_t commandId) {
    Variant args[] = {optionHandle, Variant::text(menuPath), commandId};
    return call(HostOperation::DeleteMenuItem, args);
}

int32_t CHostLink::RegisterMeasurement(std::string_view keyword, std::string_view measurementName,
                                       int32_t index) {
    Variant args[] = {optionHandle, Variant::text(keyword), Variant::text(measurementName), index};
    return call(HostOperation::RegisterMeasurement, args);
}

int32_t CHostLink::SetSeqCmdItem(int32_t measurementHandle, int32_t commandIdentity) {
    Variant args[] = {optionHandle, measurementHandle, commandIdentity};
    return call(HostOperation::SetSeqCmdItem, args);
}

int32_t CHostLink::ClrSeqCmdItem(int32_t measurementHandle, int32_t commandIdentity) {
    Variant args[] = {optionHandle, measurementHandle, commandIdentity};
    return call(HostOperation::ClrSeqCmdItem, args);
}

int32_t CHostLink::UnRegisterMeasurement(int32_t measurementHandle) {
    Variant args[] = {optionHandle, measurementHandle};
    return call(HostOperation::UnRegisterMeasurement, args);
}

int32_t CHostLink::SetHoldoffState(int32_t state) {
    // A Sorrel host gets the state as a text command: 1 is sent as "HOLDOFF 1". Its reply and
    // error texts are dropped, and only the result code is returned.
    if (hostKind == HostKind::Sorrel) {
        std::string reply;
        std::string error;
        return SendSorrelCommand(platform::formatC("HOLDOFF %i", state), reply, error);
    }
    Variant args[] = {state};
    return call(HostOperation::SetHoldoffState, args);
}

int32_t CHostLink::GetMacroState() {
    return call(HostOperation::GetMacroState, {});
}

int32_t CHostLink::DisplayGraph(std::string_view path) {
    Variant args[] = {optionHandle, Variant::text(path)};
    return call(HostOperation::DisplayGraph, args);
}

int32_t CHostLink::GetMagnetLimits(double& highestField, double& second, double& third) {
    Variant outputs[] = {highestField, second, third};
    // The references point into `outputs`, which must therefore outlive the call and still hold
    // its values when they are read back.
    Variant args[] = {Variant::reference(outputs[0]), Variant::reference(outputs[1]),
                      Variant::reference(outputs[2])};
    const int32_t result = call(HostOperation::GetMagnetLimits, args);
    readBack(outputs[0], highestField);
    readBack(outputs[1], second);
    readBack(outputs[2], third);
    return result;
}

int32_t CHostLink::SendSorrelCommand(std::string_view command, std::string& reply,
                                     std::string& error) {
    // Unlike the numeric outputs, these start empty instead of with the caller's texts, so `reply`
    // and `error` are replaced on each call and come back empty when the call fails before the
    // host writes to them.
    Variant replyOut = Variant::text("");
    Variant errorOut = Variant::text("");
    Variant args[] = {Variant::text(command), Variant::reference(replyOut),
                      Variant::reference(errorOut), kSorrelCommandTimeoutArgument,
                      kSorrelCommandLimitArgument};
    const int32_t result = call(HostOperation::SendSorrelCommand, args);
    reply = replyOut.toNarrowText().value_or("");
    error = errorOut.toNarrowText().value_or("");
    return result;
}

int32_t CHostLink::SetTemperature(double setpoint, double rate, int32_t approachMode) {
    Variant args[] = {setpoint, rate, approachMode};
    return call(HostOperation::SetTemperature, args);
}

int32_t CHostLink::GetTemperatureSetpoints(double& setpoint, double& rate, int32_t& approachMode) {
    Variant outputs[] = {setpoint, rate, approachMode};
    Variant args[] = {Variant::reference(outputs[0]), Variant::reference(outputs[1]),
                      Variant::reference(outputs[2])};
    const int32_t result = call(HostOperation::GetTemperatureSetpoints, args);
    readBack(outputs[0], setpoint);
    readBack(outputs[1], rate);
    readBack(outputs[2], approachMode);
    return result;
}

// Serves the operations whose last two arguments are a double and a status. The operation's own
// arguments come first: GetTemperature passes none and sends two in all, while GetPosition puts
// the motor name in front and sends three. The vector is taken by value, so appending does not
// touch the caller's copy.
int32_t CHostLink::callValueAndStatus(HostOperation operation, std::vector<Variant> arguments,
                                      double& value, int32_t& status) {
    Variant outputs[] = {value, status};
    arguments.push_back(Variant::reference(outputs[0]));
    arguments.push_back(Variant::reference(outputs[1]));
    const int32_t result = call(operation, arguments);
    readBack(outputs[0], value);
    readBack(outputs[1], status);
    return result;
}

int32_t CHostLink::GetTemperature(double& temperature, int32_t& status) {
    return callValueAndStatus(HostOperation::GetTemperature, {}, temperature, status);
}

int32_t CHostLink::SetField(double field, double rate) {
    Variant args[] = {field, rate, 0, 0};
    return call(HostOperation::SetField, args);
}

int32_t CHostLink::GetField(double& field, int32_t& status) {
    return callValueAndStatus(HostOperation::GetField, {}, field, status);
}

int32_t CHostLink::SetChamber(int32_t command) {
    Variant args[] = {command};
    return call(HostOperation::SetChamber, args);
}

int32_t CHostLink::GetChamber(int32_t& status) {
    Variant output(status);
    Variant args[] = {Variant::reference(output)};
    const int32_t result = call(HostOperation::GetChamber, args);
    readBack(output, status);
    return result;
}

int32_t CHostLink::GetPosition(double& position, int32_t& status) {
    return callValueAndStatus(HostOperation::GetPosition, {Variant::text(kRotatorMotorName)},
                              position, status);
}

int32_t CHostLink::GetChamberPressure(double& pressure, int32_t& status) {
    return callValueAndStatus(HostOperation::GetChamberPressure, {}, pressure, status);
}

int32_t CHostLink::GetPressure(double& pressure, int32_t& status) {
    return callValueAndStatus(HostOperation::GetPressure, {}, pressure, status);
}

int32_t CHostLink::GetDiagTemp(double& temperature) {
    Variant output(temperature);
    Variant args[] = {0, Variant::reference(output)};
    const int32_t result = call(HostOperation::GetDiagTemp, args);
    readBack(output, temperature);
    return result;
}

int32_t CHostLink::LoadQmapFile(std::string_view path, automation::TextArray& names) {
    // The caller's texts are moved into the variant and travel to the host with the call.
    // Afterwards `names` takes whatever array the variant holds, or becomes empty if it no longer
    // holds a text array; here the old contents are not kept as a fallback, as readBack does for
    // numbers.
    Variant array(std::move(names));
    Variant args[] = {Variant::text(kOwnProgId), Variant::text(path), Variant::reference(array)};
    const int32_t result = call(HostOperation::LoadQmapFile, args);
    names = array.textArray() ? std::move(*array.textArray()) : automation::TextArray{};
    return result;
}

int32_t CHostLink::GetQmapData(uint32_t mask, automation::TextArray& values) {
    Variant array(std::move(values));
    Variant args[] = {Variant::text(kOwnProgId), mask, Variant::reference(array)};
    const int32_t result = call(HostOperation::GetQmapData, args);
    // `values` was moved from above, so it must be assigned on both paths, including after a
    // failed call.
    values = array.textArray() ? std::move(*array.textArray()) : automation::TextArray{};
    return result;
}

int32_t CHostLink::ReleaseQmap() {
    // Like the other two Qmap calls, this passes kOwnProgId and not `optionHandle`.
    Variant args[] = {Variant::text(kOwnProgId)};
    return call(HostOperation::ReleaseQmap, args);
}

}  // namespace vireo
