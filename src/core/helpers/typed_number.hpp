#pragma once

#include <string_view>

namespace vireo {

// A number a person typed into a field: its leading decimal number, 0 when there is none.
// "nan", "inf", hexadecimal text and numbers beyond a double read as 0.
double ReadTypedNumber(std::string_view text);

}  // namespace vireo
