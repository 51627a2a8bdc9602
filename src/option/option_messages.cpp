#include "core/helpers/message_box.hpp"
#include "core/helpers/text.hpp"
#include "core/state/option_state.hpp"
#include "option/option.hpp"

namespace vireo {

using platform::Answer;
using platform::Buttons;

namespace {
constexpr size_t kDialogFieldCapacity = 99;
}

int32_t COption::SubmitDatafile(std::string_view, int32_t) {
    const OptionState& state = optionState();
    if (state.calibrationRun != nullptr && state.calibrationRun->isShown()) {
        ShowMessage("Velmont Sequence can not run while Vireo CALIBRATION is active.",
                    kOptionTitle);
        return 1;
    }
    const std::string tableName =
        state.mainDialog != nullptr
            ? cutTo(state.mainDialog->calibrationTableName(), kDialogFieldCapacity)
            : std::string();
    if (!tableName.empty()) {
        return 0;
    }
    const Answer answer = ShowMessage(
        "Calibration Table not selected. Calculated Torque values will not be logged.\n\n"
        "Are you sure you want to run the Sequence?",
        kOptionTitle, Buttons::OkCancel);
    return answer == Answer::Ok ? 0 : 1;
}

bool COption::CommandMessage(int32_t messageId, int32_t, int32_t) {
    const OptionState& state = optionState();
    if (messageId == menuItemId && state.hostLink && state.mainDialog != nullptr) {
        state.mainDialog->showWindow();
    }
    return false;
}

bool COption::Configure() {
    ShowMessage("Configure function called", kOptionTitle);
    return true;
}

int32_t COption::AbortMeasurement(int32_t, int32_t) {
    ShowMessage("ABORT Option Command", kOptionTitle);
    return 0;
}

int32_t COption::QueryAbort(int32_t) {
    ShowMessage("QUERY ABORT Option Command", kOptionTitle);
    return 0;
}

}  // namespace vireo
