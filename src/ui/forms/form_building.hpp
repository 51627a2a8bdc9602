#pragma once

#include <cstdint>

#include "platform/forms/form_model.hpp"

namespace vireo::ui {

// Lines of a form definition, as a resource script writes them.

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

}  // namespace vireo::ui
