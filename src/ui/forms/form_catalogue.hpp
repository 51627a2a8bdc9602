/*
 * Declares the form numbers, the control ids and the builders that the user interface code shares.
 * Each form has a namespace of its own, and ids are unique only within a form: 216 is the
 * explanation on the install page but the description on the sample page. Code for a page opens
 * that page's namespace and passes its ids to the form built from the same constants. Form
 * numbers, in contrast, differ from one another throughout.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "platform/forms/form_model.hpp"

namespace vireo::ui {

// The plug-in's forms, as its resource script would hold them: numbers, controls in
// order, positions and sizes in dialog units.

namespace main_form {
inline constexpr int32_t kNumber = 201;
// Equal to the form's own number without conflict, as form numbers and control ids are separate
// sets.
inline constexpr int32_t kTabControl = 201;
inline constexpr int32_t kStatus = 203;
inline constexpr int32_t kHelp = 204;
inline constexpr int32_t kMeasure = 206;
}  // namespace main_form

namespace install_page {
// The one form number here that lies outside the 200s.
inline constexpr int32_t kNumber = 102;
inline constexpr int32_t kVent = 213;
inline constexpr int32_t kSeal = 214;
inline constexpr int32_t kStateWord = 215;
inline constexpr int32_t kExplanation = 216;
// Not next to the other button ids: 217 and 218, in between, belong to this page's group boxes.
inline constexpr int32_t kPurgeSeal = 219;
}  // namespace install_page

namespace data_file_page {
inline constexpr int32_t kNumber = 202;
inline constexpr int32_t kBrowse = 221;
inline constexpr int32_t kView = 207;
// The same value as kRebuild on the utilities page, so an id says nothing until the form it
// belongs to is known.
inline constexpr int32_t kPath = 222;
inline constexpr int32_t kName = 223;
}  // namespace data_file_page

namespace sample_page {
inline constexpr int32_t kNumber = 203;
inline constexpr int32_t kTitle = 231;
inline constexpr int32_t kName = 232;
inline constexpr int32_t kDescription = 216;
inline constexpr int32_t kMass = 217;
inline constexpr int32_t kVolume = 218;
}  // namespace sample_page

namespace cal_table_page {
inline constexpr int32_t kNumber = 204;
inline constexpr int32_t kTableName = 226;
inline constexpr int32_t kBrowse = 221;
// Browse and View keep the ids 221 and 207 on the data file, calibration table and new table
// pages.
inline constexpr int32_t kView = 207;
inline constexpr int32_t kChip = 227;
inline constexpr int32_t kDate = 228;
inline constexpr int32_t kDescription = 216;
inline constexpr int32_t kMin = 208;
inline constexpr int32_t kMax = 209;
inline constexpr int32_t kCreateNew = 210;
}  // namespace cal_table_page

namespace background_page {
inline constexpr int32_t kNumber = 205;
inline constexpr int32_t kExplanation = 216;
inline constexpr int32_t kBegin = 227;
inline constexpr int32_t kUseLast = 228;
inline constexpr int32_t kRunNew = 229;
inline constexpr int32_t kRunPrecision = 233;
inline constexpr int32_t kDelta = 230;
inline constexpr int32_t kMin = 208;
inline constexpr int32_t kMax = 209;
}  // namespace background_page

namespace calibration_form {
inline constexpr int32_t kNumber = 207;
// Tab control, status and help have the same ids as in the main dialog; the action buttons differ,
// 205 here and 206 there.
inline constexpr int32_t kTabControl = 201;
inline constexpr int32_t kStatus = 203;
inline constexpr int32_t kHelp = 204;
inline constexpr int32_t kCalibrate = 205;
inline constexpr int32_t kClose = 207;
}  // namespace calibration_form

namespace new_table_page {
inline constexpr int32_t kNumber = 216;
inline constexpr int32_t kTableName = 226;
inline constexpr int32_t kBrowse = 221;
inline constexpr int32_t kView = 207;
inline constexpr int32_t kChip = 227;
// Not the 216 that the sample and calibration table pages use for their descriptions, so code
// shared between pages must take the id from the right namespace.
inline constexpr int32_t kDescription = 264;
inline constexpr int32_t kDate = 228;
inline constexpr int32_t kSaveRawData = 257;
}  // namespace new_table_page

namespace temp_field_page {
inline constexpr int32_t kNumber = 210;
inline constexpr int32_t kMin = 208;
inline constexpr int32_t kMax = 209;
inline constexpr int32_t kDelta = 230;
inline constexpr int32_t kAutoStandby = 250;
inline constexpr int32_t kField = 248;
inline constexpr int32_t kAutoReset = 249;
inline constexpr int32_t kCoarse = 251;
inline constexpr int32_t kMedium = 252;
inline constexpr int32_t kFine = 253;
inline constexpr int32_t kUserDefined = 254;
}  // namespace temp_field_page

namespace utilities_page {
inline constexpr int32_t kNumber = 213;
inline constexpr int32_t kBrowse = 221;
inline constexpr int32_t kRebuild = 222;
inline constexpr int32_t kRawPath = 258;
inline constexpr int32_t kTablePath = 259;
}  // namespace utilities_page

namespace sequence_form {
inline constexpr int32_t kNumber = 217;
inline constexpr int32_t kLog = 203;
inline constexpr int32_t kElapsed = 263;
inline constexpr int32_t kPaused = 336;
// Shares 264 with the description on the new table page.
inline constexpr int32_t kRemaining = 264;
inline constexpr int32_t kProgress = 262;
inline constexpr int32_t kPause = 259;
inline constexpr int32_t kResume = 260;
inline constexpr int32_t kAbort = 261;
inline constexpr int32_t kHelp = 204;
}  // namespace sequence_form

namespace bridge_page {
inline constexpr int32_t kNumber = 215;
// Per channel (2, then 3): the limit edits, the two lists and the ON box.
struct ChannelControls {
    int32_t label, currentLimit, powerLimit, voltageLimit, calibrationMode, driveMode, on;
};
// The ids of the two channels are interleaved, for instance 234 and 235 for the current limits but
// 236 and 238 for the power limits. No fixed offset leads from one channel to the other, so look
// ids up here.
inline constexpr ChannelControls kChannel2{233, 234, 236, 237, 240, 242, 257};
inline constexpr ChannelControls kChannel3{228, 235, 238, 239, 241, 243, 258};
inline constexpr int32_t kSetDefault = 244;
inline constexpr int32_t kGetDefault = 230;
inline constexpr int32_t kGetHardware = 256;
inline constexpr int32_t kSetHardware = 255;
// The measurement dialog uses 252 for its count edit and 249 for its user temperature. Opening the
// wrong namespace would compile and address another control.
inline constexpr int32_t kUserTemperature = 252;
}  // namespace bridge_page

namespace measure_form {
inline constexpr int32_t kNumber = 218;
inline constexpr int32_t kUserTemperature = 249;
inline constexpr int32_t kField = 248;
inline constexpr int32_t kPosition = 268;
inline constexpr int32_t kCoil = 253;
// The button beside the kCoil edit; the form builder places it when it reaches that row.
inline constexpr int32_t kSetCoil = 229;
inline constexpr int32_t kImbalance = 271;
inline constexpr int32_t kResistance = 270;
inline constexpr int32_t kRatio = 267;
inline constexpr int32_t kCount = 252;
inline constexpr int32_t kTableName = 226;
inline constexpr int32_t kZeroFieldRatio = 251;
inline constexpr int32_t kCoefficient = 250;
inline constexpr int32_t kTorque = 266;
inline constexpr int32_t kTorqueDeviation = 265;
inline constexpr int32_t kStatus = 203;
inline constexpr int32_t kMeasure = 206;
inline constexpr int32_t kMonitor = 269;
inline constexpr int32_t kClose = 207;
inline constexpr int32_t kHelp = 204;
}  // namespace measure_form

// The pages' light grey.
inline constexpr platform::Rgb kPageBackground = 0xF8F8F8;

// Each builder returns a new definition by value, so a caller can change its copy without
// affecting other users of the form.
platform::FormDefinition mainDialogForm();
platform::FormDefinition installPageForm();
platform::FormDefinition dataFilePageForm();
platform::FormDefinition samplePageForm();
platform::FormDefinition calTablePageForm();
platform::FormDefinition backgroundPageForm();
platform::FormDefinition bridgePageForm();
platform::FormDefinition measurementDialogForm();
platform::FormDefinition calibrationDialogForm();
platform::FormDefinition newTablePageForm();
platform::FormDefinition tempFieldPageForm();
platform::FormDefinition utilitiesPageForm();
platform::FormDefinition calibrationSequenceForm();

// Every form the plug-in defines.
std::vector<platform::FormDefinition> allForms();

// Where a tab control shows its pages: its rectangle less the row of tabs and the frame.
struct DialogRect {
    int32_t x, y, width, height;
};
DialogRect tabDisplayArea(const platform::ControlDefinition& tabControl);

}  // namespace vireo::ui
