#include "core/helpers/message_box.hpp"
#include "core/state/option_state.hpp"
#include "instrument/instrument_factory.hpp"
#include "option/option.hpp"
#include "platform/services.hpp"
#include "seqcmd/seq_cmd_cal_coil.hpp"
#include "seqcmd/seq_cmd_comment.hpp"
#include "seqcmd/seq_cmd_datafile.hpp"
#include "seqcmd/seq_cmd_torque.hpp"

namespace vireo {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

namespace {

constexpr uint64_t kSimulationFlagBit = uint64_t{1} << 21;
constexpr std::string_view kRotatorOptionFile = "C:\\KvFenwick\\Rotator.Option";
constexpr std::string_view kMeasurementName = "/Vireo";
constexpr double kHighestFieldPreset = 140000.0;

void dropHostLink() {
    optionState().hostLink.reset();
}

}  // namespace

int32_t simulationArgument(int32_t bSimulating, uint64_t simFlags) {
    const uint32_t high = static_cast<uint32_t>(bSimulating) & 0xFFFF0000u;
    const uint32_t low = (simFlags & kSimulationFlagBit) != 0 ? 1u : 0u;
    return static_cast<int32_t>(high | low);
}

int32_t COption::InstallEx(int32_t optHandle, int32_t mainWndHandle, int32_t bSimulating,
                           uint64_t simFlags) {
    return Install(optHandle, mainWndHandle, simulationArgument(bSimulating, simFlags));
}

int32_t COption::Install(int32_t optHandle, int32_t mainWndHandle, int32_t bSimulating) {
    OptionState& state = optionState();
    // Installing twice would leak the first host link and register everything again.
    if (state.hostLink || calledWhileAnotherWaits()) {
        return 1;
    }
    const bool simulationRequested = (static_cast<uint32_t>(bSimulating) & 0xFFFFu) != 0;

    CHostLink& host = ConnectToHost();
    if (host.hostKind == HostKind::None) {
        ShowMessage("Velmont process not active.", kInstallTitle, Buttons::Ok, Icon::None, false);
        dropHostLink();
        return 1;
    }
    host.optionHandle = optHandle;

    if (host.hostKind == HostKind::Fenwick) {
        const int rotatorState = platform::services().config->readProfileInt(
            kRotatorOptionFile, "Description", "State", 1);
        if (rotatorState != 2) {
            ShowMessage("Rotator Option must be activated first.", kInstallTitle, Buttons::Ok,
                        Icon::Warning);
            dropHostLink();
            return 1;
        }
    }
    if (host.hostKind == HostKind::Ostrea &&
        !platform::services().processes->topLevelWindowExists("Rotator")) {
        const Answer answer = ShowMessage(
            "Rotator does not seem to be activated, but is required by Vireo. "
            "Do you want to activate Vireo anyway?",
            kInstallTitle, Buttons::YesNo, Icon::Warning);
        if (answer != Answer::Yes) {
            dropHostLink();
            return 1;
        }
    }

    switch (host.hostKind) {
        case HostKind::Sorrel:
            state.hardwareKind = HardwareKind::Can1;
            break;
        case HostKind::Fenwick:
        case HostKind::Ostrea:
            state.hardwareKind = HardwareKind::Can2;
            break;
        default:
            state.hardwareKind = HardwareKind::Sim;
            break;  // Larkin simulates
    }
    if (simulationRequested) {
        state.hardwareKind = HardwareKind::Sim;
    }
    // Any of the host's 32 bits counts here, not only the simulation request.
    state.perHost.hostSimulating = bSimulating != 0;

    const auto instrument = CreateInstrument(state.hardwareKind, state.hostLink);
    instrument->initialize(0);
    if (instrument->errorState != 0) {
        dropHostLink();
        return 1;
    }
    state.instrument.store(instrument);

    const bool hostSimulating = state.perHost.hostSimulating;
    state.perHost = PerHostValues::forHost(host.hostKind);
    state.perHost.hostSimulating = hostSimulating;
    if (host.hostKind == HostKind::Fenwick) {
        double highestField = kHighestFieldPreset;
        double ignoredSecond = 0.0;
        double ignoredThird = 0.0;
        host.GetMagnetLimits(highestField, ignoredSecond, ignoredThird);
        state.perHost.maxField = highestField;
    }

    host.AddMenuItem(kMenuPath, menuItemId);
    registerPrototypes();

    if (state.mainDialog != nullptr) {
        state.mainDialog->openForInstall(mainWndHandle);
    }
    installed_ = true;
    return 0;
}

void COption::registerPrototypes() {
    CHostLink& host = *optionState().hostLink;
    auto registerOne = [&](std::unique_ptr<CSeqCmd_Base> prototype, int32_t index) {
        CSeqCmd_Base& command = *prototype;
        const int32_t identity = commandList.pushBack(std::move(prototype));
        command.measurementHandle =
            host.RegisterMeasurement(command.keyword, kMeasurementName, index);
        host.SetSeqCmdItem(command.measurementHandle, identity);
    };
    auto comment = std::make_unique<CSeqCmdComment>();
    commentCommand = comment.get();
    registerOne(std::move(comment), 0);
    auto datafile = std::make_unique<CSeqCmdDatafile>();
    datafileCommand = datafile.get();
    registerOne(std::move(datafile), 1);
    auto calCoil = std::make_unique<CSeqCmdCalCoil>();
    calCoilCommand = calCoil.get();
    registerOne(std::move(calCoil), 2);
    auto torque = std::make_unique<CSeqCmdTorque>();
    torqueCommand = torque.get();
    registerOne(std::move(torque), 3);
}

std::array<CSeqCmd_Base*, 4> COption::prototypesInLookupOrder() const {
    return {datafileCommand, torqueCommand, commentCommand, calCoilCommand};
}

bool COption::UnInstall() {
    OptionState& state = optionState();
    if (calledWhileAnotherWaits()) {
        return false;
    }
    if (!installed_) {
        return true;  // nothing of this object's is installed
    }
    if (state.mainDialog != nullptr && !state.mainDialog->CanDeactivate()) {
        return false;
    }
    CHostLink& host = *state.hostLink;
    for (CSeqCmd_Base* prototype : prototypesInLookupOrder()) {
        if (prototype != nullptr) {
            host.ClrSeqCmdItem(prototype->measurementHandle, commandList.identityOf(prototype));
        }
    }
    for (CSeqCmd_Base* prototype : prototypesInLookupOrder()) {
        if (prototype != nullptr) {
            host.UnRegisterMeasurement(prototype->measurementHandle);
        }
    }
    commandList.clear();
    datafileCommand = nullptr;
    torqueCommand = nullptr;
    commentCommand = nullptr;
    calCoilCommand = nullptr;
    host.DeleteMenuItem(kMenuPath, menuItemId);
    state.instrument.reset();
    state.hostLink.reset();
    installed_ = false;
    if (state.mainDialog != nullptr) {
        state.mainDialog->destroyWindow();
    }
    return true;
}

}  // namespace vireo
