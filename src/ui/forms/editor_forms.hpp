#pragma once

#include <cstdint>
#include <vector>

#include "platform/forms/form_model.hpp"

namespace vireo::ui {

// The sequence command editors' forms.

// The button row of the small editors.
namespace editor_buttons {
inline constexpr int32_t kOk = 1;
inline constexpr int32_t kCancel = 2;
inline constexpr int32_t kHelp = 3;
}  // namespace editor_buttons

namespace datafile_editor {
inline constexpr int32_t kNumber = 220;
inline constexpr int32_t kBrowse = 4;
inline constexpr int32_t kPath = 222;
inline constexpr int32_t kName = 232;
inline constexpr int32_t kTitle = 231;
inline constexpr int32_t kCreateNew = 229;
inline constexpr int32_t kAppend = 276;
}  // namespace datafile_editor

namespace comment_editor {
inline constexpr int32_t kNumber = 223;
inline constexpr int32_t kComment = 252;
}  // namespace comment_editor

namespace cal_coil_editor {
inline constexpr int32_t kNumber = 227;
inline constexpr int32_t kCurrent = 333;
}  // namespace cal_coil_editor

// The torque measurement's property sheet: a frame with the tab control and the button row.
namespace torque_sheet {
inline constexpr int32_t kNumber = 224;
inline constexpr int32_t kTabControl = 12320;
inline constexpr int32_t kOk = 1;
inline constexpr int32_t kCancel = 2;
inline constexpr int32_t kHelp = 204;
}  // namespace torque_sheet

namespace torque_standard_page {
inline constexpr int32_t kNumber = 225;
inline constexpr int32_t kCount = 252;
inline constexpr int32_t kNoiseFilter = 297;
inline constexpr int32_t kDuration = 335;
}  // namespace torque_standard_page

namespace torque_advanced_page {
inline constexpr int32_t kNumber = 226;
inline constexpr int32_t kFirstQmap = 314;  // "QMap 1"; the 16 boxes are numbered on from it
inline constexpr int32_t kQmapBoxes = 16;
inline constexpr int32_t kSelectFile = 330;
inline constexpr int32_t kFile = 331;
inline constexpr int32_t kSelectAll = 341;
inline constexpr int32_t kUnselectAll = 340;
}  // namespace torque_advanced_page

platform::FormDefinition datafileEditorForm();
platform::FormDefinition commentEditorForm();
platform::FormDefinition calCoilEditorForm();
platform::FormDefinition torqueSheetForm();
platform::FormDefinition torqueStandardPageForm();
platform::FormDefinition torqueAdvancedPageForm();

std::vector<platform::FormDefinition> editorForms();

// A button one step on from `second`, the step being the one from `first` to `second`:
// how a sheet adds a button to its row.
platform::ControlDefinition buttonOneStepOn(const platform::ControlDefinition& first,
                                            const platform::ControlDefinition& second, int32_t id,
                                            const char* text);

}  // namespace vireo::ui
