/*
 * Runs the page for bridge channels 2 and 3: it fills the settings from stored text, sends them to
 * the instrument and shows the user temperature. Set Hardware and the refresh tick both end in
 * ApplyToHardware(), which reads the form afresh each time, so the form itself is the only store
 * of the settings. The on flags are copied out of the check boxes at that moment for other threads
 * to read. Without an instrument, the refresh does nothing and applying only updates those flags.
 */
#include "ui/main/bridge_page.hpp"

#include <array>
#include <cmath>
#include <span>
#include <string>

#include "core/helpers/config_value.hpp"
#include "core/helpers/csv_fields.hpp"
#include "core/helpers/typed_number.hpp"
#include "core/state/readings.hpp"
#include "platform/numeric_text.hpp"
#include "ui/forms/form_catalogue.hpp"
#include "ui/instrument_access.hpp"

namespace vireo::ui {

using namespace bridge_page;

namespace {

// This array and the two below run in parallel: index 0 is channel 2 and index 1 is channel 3 in
// all of them.
constexpr std::array<ChannelControls, 2> kChannels{kChannel2, kChannel3};
constexpr std::array<int, 2> kChannelNumbers{2, 3};
constexpr std::array<const char*, 2> kDefaultNames{"BRIDGE2_DEFAULT", "BRIDGE3_DEFAULT"};
constexpr double kLowestUserTemperature = 1.5;   // K
constexpr double kHighestUserTemperature = 405;  // K
constexpr int32_t kDebounceReadings = 5;

// A stored mode as a list position: the fraction dropped; what no int holds selects nothing.
int32_t listPosition(double mode) {
    return std::isfinite(mode) && std::fabs(mode) < 1e9 ? static_cast<int32_t>(mode) : -1;
}

}  // namespace

CMainPage7::CMainPage7() : FormPage(bridgePageForm()) {
    for (const ChannelControls& channel : kChannels) {
        form_.setItems(channel.calibrationMode, {"Disabled", "Enabled"});
        form_.setSelection(channel.calibrationMode, 1);
        form_.setItems(channel.driveMode, {"AC", "DC"});
        form_.setSelection(channel.driveMode, 0);
    }
    // As the page looks once shown: settings for information only.
    setPageVisible(false);
}

// The argument only sets the flag that lets the refresh tick update the temperature. The settings
// are disabled and three of the buttons hidden whichever value is passed, so showing the page
// never unlocks them.
void CMainPage7::setPageVisible(bool visible) {
    pageVisible_ = visible;
    for (const ChannelControls& channel : kChannels) {
        for (int32_t id : {channel.currentLimit, channel.powerLimit, channel.voltageLimit,
                           channel.calibrationMode, channel.driveMode}) {
            form_.setEnabled(id, false);
        }
    }
    for (int32_t id : {kGetDefault, kSetDefault, kGetHardware}) {
        form_.setVisible(id, false);
    }
}

void CMainPage7::LoadDefaults() {
    for (size_t i = 0; i < kChannels.size(); ++i) {
        std::string text;
        ReadConfigValue(kDefaultNames[i], text, kConfigValueCapacity);
        // The stored order is not the page's order: fields 1 and 2 are the current and power
        // limits, 3 the drive mode, 4 the calibration mode and 5 the voltage limit. The other
        // fields are not used here.
        std::array<double, 10> numbers{};
        ParseCsvNumbers(text, std::span(numbers));
        const ChannelControls& channel = kChannels[i];
        form_.setText(channel.currentLimit, platform::formatC("%.2f", numbers[1]));
        form_.setText(channel.powerLimit, platform::formatC("%.2f", numbers[2]));
        form_.setText(channel.voltageLimit, platform::formatC("%.2f", numbers[5]));
        form_.setSelection(channel.driveMode, listPosition(numbers[3]));
        form_.setSelection(channel.calibrationMode, listPosition(numbers[4]));
    }
}

void CMainPage7::ApplyToHardware() {
    struct Settings {
        double current, power, voltage;
        int32_t calibrationMode, driveMode;
    };
    std::array<Settings, 2> settings{};
    for (size_t i = 0; i < kChannels.size(); ++i) {
        const ChannelControls& channel = kChannels[i];
        settings[i] = {ReadTypedNumber(form_.text(channel.currentLimit)),
                       ReadTypedNumber(form_.text(channel.powerLimit)),
                       ReadTypedNumber(form_.text(channel.voltageLimit)),
                       form_.selection(channel.calibrationMode),
                       form_.selection(channel.driveMode)};
    }
    // Taken before the instrument is looked up, so channel2On() and channel3On() follow the boxes
    // even when nothing is installed.
    const std::array<bool, 2> on{form_.checked(kChannel2.on), form_.checked(kChannel3.on)};
    channel2On_ = on[0];
    channel3On_ = on[1];
    const auto instrument = currentInstrument();
    if (!instrument) {
        return;
    }
    for (size_t i = 0; i < kChannels.size(); ++i) {
        // A channel that is off is still sent, with zeros for its limits and modes, so that it
        // does not keep its earlier settings.
        const Settings& s = on[i] ? settings[i] : Settings{};
        instrument->setBridge(kChannelNumbers[i], s.current, s.power, s.driveMode,
                              s.calibrationMode, s.voltage);
    }
    // Comes after both channels are set, and streaming stays on while at least one of them is on.
    instrument->setStreaming(on[0] || on[1]);
}

void CMainPage7::RefreshBridge() {
    const auto instrument = currentInstrument();
    if (!instrument) {
        return;
    }
    instrument->watch();
    // Either stale stream causes both channels to be sent again, from what the form holds now.
    if (instrument->streaming && (isStale(instrument->staleCount[CHW_Base::kImbalanceStream]) ||
                                  isStale(instrument->staleCount[CHW_Base::kResistanceStream]))) {
        ApplyToHardware();
    }
    if (pageVisible_) {
        refreshUserTemperature(*instrument, instrument->latestUserTemperature());
    }
}

void CMainPage7::refreshUserTemperature(const CHW_Base& instrument, double reading) {
    userTemperature_ = reading;
    // A failed read is no temperature at all: never shown as a number.
    const bool failed = !std::isfinite(reading) || reading == READ_FAILED;
    const bool outOfRange =
        failed || reading < kLowestUserTemperature || reading > kHighestUserTemperature;
    // The state flips only after five readings in a row that disagree with it; one that agrees
    // restarts the count. From a valid state, four readings of 500 K are still shown and the fifth
    // hides the value. Afterwards it takes five readings in range to bring it back. A failed
    // reading is hidden at once, without waiting for the count.
    if (outOfRange == userTemperatureInvalid_) {
        invalidCount_ = 0;
    } else if (++invalidCount_ >= kDebounceReadings) {
        userTemperatureInvalid_ = outOfRange;
        invalidCount_ = 0;
    }
    const bool hide = userTemperatureInvalid_ || failed ||
                      isStale(instrument.staleCount[CHW_Base::kUserTemperatureStream]);
    form_.setText(kUserTemperature, hide ? "..." : platform::formatC("%.2f", userTemperature_));
}

void CMainPage7::onEvent(const platform::ControlEvent& event) {
    if (event.kind == platform::ControlEventKind::Clicked && event.controlId == kSetHardware) {
        ApplyToHardware();
    }
}

}  // namespace vireo::ui
