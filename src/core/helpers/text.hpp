#pragma once

#include <string>

namespace vireo {

// Copies 16-bit text to 8-bit text by keeping the low 8 bits of each unit, up to and
// including the terminating zero. Returns the units copied, terminator included; 0 when
// `out` is absent, and an empty `out` with 0 when `wide` is absent. `capacity` bounds the
// copy like the caller's buffer (terminator included).
size_t WideToNarrow(std::string* out, const std::u16string* wide,
                    size_t capacity = std::string::npos);

// Cuts a text to the characters a fixed field holds.
inline std::string cutTo(std::string text, size_t characters) {
    if (text.size() > characters) {
        text.resize(characters);
    }
    return text;
}

// A text that goes into one line of a file: line breaks become blanks, so that they cannot
// cut the line in two.
inline std::string onOneLine(std::string text) {
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

}  // namespace vireo
