/*
 * Shows the state of the sample chamber and sends the commands of its three buttons.
 * RefreshChamber() turns the instrument's status code into a word and an explanation, and
 * onEvent() turns a click into a chamber command. The two meet only in the instrument: a click
 * changes no text itself.
 */
#include "ui/main/install_page.hpp"

#include <array>
#include <string_view>

#include "ui/forms/form_catalogue.hpp"
#include "ui/instrument_access.hpp"

namespace vireo::ui {

using namespace install_page;

namespace {

// Views of string literals, which last for the whole program, so copying this struct copies no
// text.
struct ChamberTexts {
    std::string_view word;
    std::string_view explanation;
};

constexpr std::string_view kUnknown = ". . .";

// Codes 1 to 9; the words are written for a label that shows "&&" as one "&".
const std::array<ChamberTexts, 9> kChamberTexts{{
    {"PURGED && SEALED",
     "Chamber is purged and sealed. Click VENT to open the Chamber to install or remove the "
     "sample probe."},
    {"VENTED && SEALED",
     "Chamber is vented and sealed. Click VENT to open the Chamber to install or remove the "
     "sample probe."},
    {"SEALED",
     "Chamber is sealed. Click VENT to open the Chamber to install or remove the sample probe."},
    {"PURGING && SEALING . . .", "Chamber is purging and sealing. Please wait..."},
    {"VENTING && SEALING . . .", "Chamber is venting and sealing. Please wait..."},
    {"PRE HI-VAC . . .", "Chamber is performing pre hi-vac. Please wait..."},
    {"HI-VAC",
     "Chamber is in high vacuum. Click VENT to open the Chamber to install or remove the "
     "sample probe."},
    {"PUMPING",
     "Chamber is pumping. Click VENT to open the Chamber to install or remove the sample "
     "probe."},
    {"FLOODING",
     "Chamber is venting. Sample probe may now be installed or removed from the Chamber. When "
     "complete click SEAL to continue."},
}};

}  // namespace

CMainPage1::CMainPage1() : FormPage(installPageForm()) {}

void CMainPage1::RefreshChamber() {
    const auto instrument = currentInstrument();
    // Without an instrument the code is 0, which lies outside the table and so shows the same dots
    // as an unlisted code.
    const int32_t code = instrument ? instrument->chamberStatus() : 0;
    ChamberTexts texts{kUnknown, kUnknown};
    if (code >= 1 && code <= 9) {
        // Codes start at 1 and the table at 0: code 3 picks entry 2, "SEALED". The range test
        // above must follow the table's size.
        texts = kChamberTexts[static_cast<size_t>(code - 1)];
    }
    form_.setText(kStateWord, std::string(texts.word));
    form_.setText(kExplanation, std::string(texts.explanation));
}

void CMainPage1::onEvent(const platform::ControlEvent& event) {
    if (event.kind != platform::ControlEventKind::Clicked) {
        return;
    }
    // The starting value is not sent, because an id that is none of the three buttons returns from
    // the switch.
    int command = -1;
    switch (event.controlId) {
        case kSeal:
            command = kChamberSeal;
            break;
        case kPurgeSeal:
            command = kChamberPurgeSeal;
            break;
        case kVent:
            command = kChamberVentContinuous;
            break;
        default:
            return;
    }
    // The new state shows at the next refresh, not now.
    if (const auto instrument = currentInstrument()) {
        instrument->setChamber(command);
    }
}

}  // namespace vireo::ui
