// printf-style formatting done here rather than by the C runtime: every build then writes
// the same bytes (the runtimes differ in how they round exact ties and in how they spell
// exponents and non-finite values), and no locale can change the decimal point.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/numeric_text.hpp"

namespace vireo::platform {

namespace {

// One parsed conversion. parseDirective fills it from the format text, then the argument readers
// use `length` to pick the type to fetch, and the formatters use the rest. The defaults mean "not
// given", so a fresh object is needed for each '%'.
struct Directive {
    bool left = false;       // '-'
    bool plus = false;       // '+'
    bool space = false;      // ' '
    bool alternate = false;  // '#'
    bool zero = false;       // '0'
    int width = 0;
    int precision = -1;  // none given
    enum class Length { None, Char, Short, Long, LongLong, Size, Max, PtrDiff, LongDouble };
    Length length = Length::None;
    char conversion = 0;
};

// Pads `sign + prefix + digits` to the width: spaces on the left or right, or zeros between
// the prefix and the digits.
void emit(std::string& out, const Directive& directive, std::string_view sign,
          std::string_view prefix, std::string_view digits, bool zeroPadAllowed) {
    // The width is a minimum and never cuts text. With width 8, sign "-" and digits "42" the
    // length is 3 and the pad 5, which gives "-42" and five spaces with '-', "-0000042" with '0',
    // and five spaces and "-42" otherwise.
    const size_t length = sign.size() + prefix.size() + digits.size();
    const size_t pad = directive.width > 0 && static_cast<size_t>(directive.width) > length
                           ? static_cast<size_t>(directive.width) - length
                           : 0;
    // Tested before `zero`, so '-' overrides '0' when both flags are given.
    if (directive.left) {
        out.append(sign).append(prefix).append(digits).append(pad, ' ');
    } else if (directive.zero && zeroPadAllowed) {
        out.append(sign).append(prefix).append(pad, '0').append(digits);
    } else {
        out.append(pad, ' ').append(sign).append(prefix).append(digits);
    }
}

// '+' wins over the space flag when both are given. The views point at string literals, so they
// stay valid after the call.
std::string_view signOf(bool negative, const Directive& directive) {
    if (negative) {
        return "-";
    }
    return directive.plus ? "+" : directive.space ? " " : "";
}

// The sign travels apart from the magnitude, so the most negative value needs no signed negation
// and zero padding can go between sign and digits. The order below matters: convert, apply the
// precision, add the '#' mark, then pad to the width.
void formatInteger(std::string& out, const Directive& directive, uintmax_t magnitude,
                   bool negative) {
    int base = 10;
    if (directive.conversion == 'o') {
        base = 8;
    } else if (directive.conversion == 'x' || directive.conversion == 'X') {
        base = 16;
    }
    char buffer[72];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, magnitude, base);
    (void)error;  // the buffer holds any 64-bit value in base 8
    std::string digits(buffer, end);
    if (directive.conversion == 'X') {
        std::transform(digits.begin(), digits.end(), digits.begin(),
                       [](char c) { return static_cast<char>(std::toupper(c)); });
    }
    // C prints no digits for a zero with an explicit precision of 0, so "%.0d" of 0 leaves at most
    // a sign and padding.
    if (directive.precision == 0 && magnitude == 0) {
        digits.clear();
    }
    // For integers the precision is a minimum digit count: "%.5d" of 42 gives "00042".
    if (directive.precision > 0 && digits.size() < static_cast<size_t>(directive.precision)) {
        digits.insert(0, static_cast<size_t>(directive.precision) - digits.size(), '0');
    }
    std::string_view prefix;
    // Runs after the precision step because '#' only guarantees one leading zero in octal: "%#.5o"
    // of 8 is already "00010" and gets no more, while "%#.0o" of 0 has had its digits cleared and
    // becomes "0". In base 16 a zero value gets no prefix.
    if (directive.alternate && base == 8 && (digits.empty() || digits[0] != '0')) {
        digits.insert(0, 1, '0');
    } else if (directive.alternate && base == 16 && magnitude != 0) {
        prefix = directive.conversion == 'X' ? "0X" : "0x";
    }
    // Unsigned conversions ignore '+' and space. An explicit precision also switches off the '0'
    // flag, so "%08.3d" of 5 is padded with spaces to "     005".
    const bool isSigned = directive.conversion == 'd' || directive.conversion == 'i';
    emit(out, directive, isSigned ? signOf(negative, directive) : "", prefix, digits,
         directive.precision < 0);
}

// Requires a precision of zero or more, since it is added to the buffer size as an unsigned
// number. The callers replace a missing precision before they get here. A failed conversion yields
// an empty string.
std::string toChars(double magnitude, std::chars_format format, int precision) {
    // The longest fixed text of a double: 309 integer digits and the precision asked for.
    std::string text(static_cast<size_t>(precision) + 400, '\0');
    auto [end, error] =
        std::to_chars(text.data(), text.data() + text.size(), magnitude, format, precision);
    text.resize(error == std::errc() ? static_cast<size_t>(end - text.data()) : 0);
    return text;
}

// The exponent of the scientific text ("1.25e+07" gives 7).
int exponentOf(const std::string& scientific) {
    const size_t e = scientific.find('e');
    int exponent = 0;
    if (e != std::string::npos) {
        const char* first = scientific.data() + e + 1;
        // std::from_chars accepts a '-' but not a '+', so without this skip "e+07" would fail to
        // parse and leave the exponent 0.
        if (*first == '+') {
            ++first;
        }
        std::from_chars(first, scientific.data() + scientific.size(), exponent);
    }
    return exponent;
}

// %g without '#': no trailing zeros in the fraction, and no point without a fraction.
void dropTrailingZeros(std::string& text) {
    // Without a point the zeros belong to the integer part, so "100" must stay as it is.
    const size_t point = text.find('.');
    if (point == std::string::npos) {
        return;
    }
    // find gives npos, the largest size_t, when there is no 'e', so the minimum is then the end of
    // the text. For "1.500e+07" `last` moves back from 5 to 3 and the erase leaves "1.5e+07".
    const size_t exponent = std::min(text.find('e'), text.size());
    size_t last = exponent;
    while (last > point + 1 && text[last - 1] == '0') {
        --last;
    }
    // The whole fraction was zeros, so the point goes too: "2.000" becomes "2".
    if (last == point + 1) {
        last = point;
    }
    text.erase(last, exponent - last);
}

// Builds unsigned lower-case digits first, then adds the '#' point, changes case and pads. The
// later steps search for a lower-case 'e' or 'p', so the upper-casing has to stay after them.
void formatFloating(std::string& out, const Directive& directive, double value) {
    const bool upper = std::isupper(static_cast<unsigned char>(directive.conversion)) != 0;
    const char conversion = static_cast<char>(std::tolower(directive.conversion));
    // signbit also sees the sign of a negative zero, which a comparison with 0 would miss: "%f" of
    // -0.0 gives "-0.000000".
    const std::string_view sign = signOf(std::signbit(value), directive);
    // Infinities and NaNs have no digits to extend, so the '0' flag is not honoured and "%05f" of
    // infinity is padded with spaces to "  inf".
    if (!std::isfinite(value)) {
        emit(out, directive, sign, "",
             std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf"), false);
        return;
    }
    const double magnitude = std::fabs(value);
    const int precision = directive.precision < 0 ? 6 : directive.precision;
    std::string digits;
    std::string_view prefix;
    if (conversion == 'f') {
        digits = toChars(magnitude, std::chars_format::fixed, precision);
    } else if (conversion == 'e') {
        digits = toChars(magnitude, std::chars_format::scientific, precision);
    } else if (conversion == 'g') {
        // C's rule: with P significant digits and the exponent X of the scientific form,
        // fixed notation when P > X >= -4, else scientific; both with P digits.
        const int significant = precision == 0 ? 1 : precision;
        // The exponent is read from text already rounded to the wanted digits, because rounding
        // can raise it. With 6 digits, 999999.9 becomes "1.00000e+06", so X is 6 and the result is
        // "1e+06" rather than a seven-digit fixed number.
        const std::string scientific =
            toChars(magnitude, std::chars_format::scientific, significant - 1);
        const int exponent = exponentOf(scientific);
        // The fixed precision cannot be negative, as this branch needs P > X. For 0.0001234 with P
        // = 6 and X = -4 it is 6 - 1 + 4 = 9, giving "0.000123400", from which the trailing zeros
        // are then dropped.
        digits = significant > exponent && exponent >= -4
                     ? toChars(magnitude, std::chars_format::fixed, significant - 1 - exponent)
                     : scientific;
        if (!directive.alternate) {
            dropTrailingZeros(digits);
        }
    } else {  // 'a'
        // Without a precision, to_chars writes the shortest hexadecimal text that represents the
        // value exactly, so the default of 6 must not be applied here.
        digits = directive.precision < 0
                     ? [&] {
                           std::string text(64, '\0');
                           auto [end, error] = std::to_chars(text.data(), text.data() + text.size(),
                                                             magnitude, std::chars_format::hex);
                           text.resize(error == std::errc() ? static_cast<size_t>(end - text.data())
                                                            : 0);
                           return text;
                       }()
                     : toChars(magnitude, std::chars_format::hex, precision);
        // to_chars writes no "0x". As a separate prefix it stays ahead of the padding zeros:
        // "%010a" of 3.0 gives "0x001.8p+1".
        prefix = upper ? "0X" : "0x";
    }
    // '#' demands a point even without a fraction, placed before any exponent: "%#.0e" of 5 gives
    // "5.e+00". For 'a' the search is for 'p', because 'e' is a hexadecimal digit there.
    if (directive.alternate && digits.find('.') == std::string::npos) {
        const size_t exponent = digits.find_first_of(conversion == 'a' ? "p" : "e");
        digits.insert(exponent == std::string::npos ? digits.size() : exponent, 1, '.');
    }
    if (upper) {
        std::transform(digits.begin(), digits.end(), digits.begin(),
                       [](char c) { return static_cast<char>(std::toupper(c)); });
    }
    // Unlike the integers, a floating value keeps zero padding when a precision is given: "%08.2f"
    // of -1.5 gives "-0001.50".
    emit(out, directive, sign, prefix, digits, true);
}

// Reads flags, width, precision and length of one conversion; `at` is just past the '%'.
const char* parseDirective(const char* at, Directive& directive, va_list& arguments) {
    // Flags may come in any order and repeat. A leading '0' is consumed here as a flag, so "%08d"
    // means zero padding with width 8.
    for (;; ++at) {
        if (*at == '-') {
            directive.left = true;
        } else if (*at == '+') {
            directive.plus = true;
        } else if (*at == ' ') {
            directive.space = true;
        } else if (*at == '#') {
            directive.alternate = true;
        } else if (*at == '0') {
            directive.zero = true;
        } else {
            break;
        }
    }
    // A '*' takes its int from the list before the value itself is fetched. The list is passed by
    // reference so that the caller continues after the arguments used here.
    if (*at == '*') {
        directive.width = va_arg(arguments, int);
        if (directive.width < 0) {
            directive.left = true;
            directive.width = -directive.width;
        }
        ++at;
    } else {
        while (*at >= '0' && *at <= '9') {
            directive.width = directive.width * 10 + (*at++ - '0');
        }
    }
    if (*at == '.') {
        ++at;
        if (*at == '*') {
            const int precision = va_arg(arguments, int);
            // A negative '*' precision counts as none given, so the default applies.
            directive.precision = precision < 0 ? -1 : precision;
            ++at;
        } else {
            // A '.' without digits means precision 0, not a missing one.
            directive.precision = 0;
            while (*at >= '0' && *at <= '9') {
                directive.precision = directive.precision * 10 + (*at++ - '0');
            }
        }
    }
    using Length = Directive::Length;
    // The two-letter lengths come first, otherwise "hhd" would be read as 'h' with a second 'h' as
    // its conversion. at[1] is read only after at[0] matched a letter, so the end of the text is
    // not passed.
    if (at[0] == 'h' && at[1] == 'h') {
        directive.length = Length::Char;
        at += 2;
    } else if (at[0] == 'l' && at[1] == 'l') {
        directive.length = Length::LongLong;
        at += 2;
    } else if (*at == 'h' || *at == 'l' || *at == 'z' || *at == 'j' || *at == 't' || *at == 'L') {
        directive.length = *at == 'h'   ? Length::Short
                           : *at == 'l' ? Length::Long
                           : *at == 'z' ? Length::Size
                           : *at == 'j' ? Length::Max
                           : *at == 't' ? Length::PtrDiff
                                        : Length::LongDouble;
        ++at;
    }
    // The returned pointer stands on the conversion character, not after it. If the format ended
    // early, that character is the terminator.
    directive.conversion = *at;
    return at;
}

// The type given to va_arg must match what the caller passed. Char and short arguments are
// promoted to int in a variable argument list, so they are fetched as int and then narrowed:
// "%hhd" of 300 gives 44.
intmax_t signedArgument(const Directive& directive, va_list& arguments) {
    using Length = Directive::Length;
    switch (directive.length) {
        case Length::Char:
            return static_cast<signed char>(va_arg(arguments, int));
        case Length::Short:
            return static_cast<short>(va_arg(arguments, int));
        case Length::Long:
            return va_arg(arguments, long);
        case Length::LongLong:
            return va_arg(arguments, long long);
        case Length::Size:
        case Length::PtrDiff:
            return va_arg(arguments, ptrdiff_t);
        case Length::Max:
            return va_arg(arguments, intmax_t);
        default:
            return va_arg(arguments, int);
    }
}

// The unsigned counterpart, used for 'u', 'o', 'x' and 'X'. Narrowing happens after the fetch, so
// "%hhu" of -1 gives 255.
uintmax_t unsignedArgument(const Directive& directive, va_list& arguments) {
    using Length = Directive::Length;
    switch (directive.length) {
        case Length::Char:
            return static_cast<unsigned char>(va_arg(arguments, unsigned));
        case Length::Short:
            return static_cast<unsigned short>(va_arg(arguments, unsigned));
        case Length::Long:
            return va_arg(arguments, unsigned long);
        case Length::LongLong:
            return va_arg(arguments, unsigned long long);
        case Length::Size:
        case Length::PtrDiff:
            return va_arg(arguments, size_t);
        case Length::Max:
            return va_arg(arguments, uintmax_t);
        default:
            return va_arg(arguments, unsigned);
    }
}

}  // namespace

// Copies plain text and hands each '%' to parseDirective, then fetches the value and formats it.
// It works on its own copy of the list, so the caller's position is not moved, and each return
// must be preceded by va_end.
std::string formatCv(const char* format, va_list arguments) {
    std::string out;
    va_list args;
    va_copy(args, arguments);
    for (const char* at = format; *at != '\0'; ++at) {
        if (*at != '%') {
            out += *at;
            continue;
        }
        Directive directive;
        // `at` now stands on the conversion character, and the loop's own increment steps over it.
        at = parseDirective(at + 1, directive, args);
        switch (directive.conversion) {
            case 'd':
            case 'i': {
                const intmax_t value = signedArgument(directive, args);
                // Negates in unsigned arithmetic, since negating the smallest intmax_t would
                // overflow. For -5 the wrap-around subtraction gives 5.
                const uintmax_t magnitude =
                    value < 0 ? uintmax_t{0} - static_cast<uintmax_t>(value) : uintmax_t(value);
                formatInteger(out, directive, magnitude, value < 0);
                break;
            }
            case 'u':
            case 'o':
            case 'x':
            case 'X':
                formatInteger(out, directive, unsignedArgument(directive, args), false);
                break;
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                // A long double must be fetched as such to keep the list in step. It is then
                // narrowed, so its digits are those of a double.
                formatFloating(out, directive,
                               directive.length == Directive::Length::LongDouble
                                   ? static_cast<double>(va_arg(args, long double))
                                   : va_arg(args, double));
                break;
            case 'c': {
                const char c = static_cast<char>(va_arg(args, int));
                // The explicit length of 1 lets a zero character be written too.
                emit(out, directive, "", "", std::string_view(&c, 1), false);
                break;
            }
            case 's': {
                const char* text = va_arg(args, const char*);
                // A null pointer prints as "(null)", and the precision cuts that text as well:
                // "%.3s" gives "(nu".
                std::string_view view = text != nullptr ? text : "(null)";
                if (directive.precision >= 0) {
                    view = view.substr(0, static_cast<size_t>(directive.precision));
                }
                emit(out, directive, "", "", view, false);
                break;
            }
            case 'p': {
                // Pointers reuse the hexadecimal path with '#' forced on, keeping the caller's
                // width and flags. A null pointer comes out as "0", as a zero gets no prefix.
                Directive hex = directive;
                hex.conversion = 'x';
                hex.alternate = true;
                formatInteger(out, hex, reinterpret_cast<uintptr_t>(va_arg(args, void*)), false);
                break;
            }
            case '%':
                out += '%';
                break;
            default:  // an unknown conversion is written as it stands
                out += '%';
                // The text ended inside a directive, as in "100%". Returning here keeps the loop's
                // increment from stepping past the terminator.
                if (directive.conversion == '\0') {
                    va_end(args);
                    return out;
                }
                out += directive.conversion;
                break;
        }
    }
    va_end(args);
    return out;
}

}  // namespace vireo::platform
