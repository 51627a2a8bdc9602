/*
 * Provides small builders that assemble a form's controls from dialog-unit coordinates. label()
 * goes through control() with the shared unnumbered id, so text that code must change later needs
 * control() with its own id. page() takes over the control list and gives the tab pages one size
 * and background.
 */
#pragma once

#include <utility>
#include <vector>

#include "ui/forms/form_catalogue.hpp"

namespace vireo::ui::forms_building {

// Page size: fits the tab display area of the main and the calibration dialog.
inline constexpr int16_t kPageWidth = 300;
inline constexpr int16_t kPageHeight = 180;

inline constexpr int32_t kTabRowHeight = 14;
// Applied on the left, right and bottom of a tab control; the top edge gives way to kTabRowHeight
// instead.
inline constexpr int32_t kTabFrame = 2;

inline platform::ControlDefinition control(int32_t id, platform::ControlKind kind, const char* text,
                                           int16_t x, int16_t y, int16_t width, int16_t height,
                                           uint32_t style = 0) {
    return {id, kind, text, x, y, width, height, style};
}

inline platform::ControlDefinition label(const char* text, int16_t x, int16_t y, int16_t width,
                                         int16_t height = 8, uint32_t style = 0) {
    return control(platform::kUnnumbered, platform::ControlKind::Label, text, x, y, width, height,
                   style);
}

inline platform::FormDefinition page(int32_t number,
                                     std::vector<platform::ControlDefinition> controls) {
    platform::FormDefinition form{number, "", kPageWidth, kPageHeight, std::move(controls)};
    form.background = kPageBackground;
    return form;
}

}  // namespace vireo::ui::forms_building
