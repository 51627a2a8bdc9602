/*
 * Implements the conversions of a value that may be a number, text, an array or a reference to
 * another variant. Numeric reads pass through one common form and give nullopt when the value does
 * not fit, instead of wrapping. Writes and array access go to the referenced variant, which is how
 * an operation's outputs reach the caller.
 */
#include "automation/variant.hpp"

#include <cmath>
#include <limits>

namespace vireo::automation {

// Each byte becomes one code unit. Without the unsigned step, byte 0xE9 would be sign-extended to
// 0xFFE9 where char is signed, instead of 0x00E9.
AutomationText widen(std::string_view narrowText) {
    AutomationText wide;
    wide.reserve(narrowText.size());
    for (char c : narrowText) {
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return wide;
}

// Keeps the low byte only: it restores what widen produced, but 0x20AC is cut to 0xAC.
std::string narrow(const AutomationText& wide) {
    std::string out;
    out.reserve(wide.size());
    for (char16_t c : wide) {
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

// Follows a single level: a reference to a reference yields the inner reference. A null reference
// stands for itself, so the result is always usable.
Variant& Variant::target() {
    Variant* const* ref = std::get_if<Variant*>(&value_);
    return ref != nullptr && *ref != nullptr ? **ref : *this;
}

const Variant& Variant::target() const {
    Variant* const* ref = std::get_if<Variant*>(&value_);
    return ref != nullptr && *ref != nullptr ? **ref : *this;
}

namespace {

// Any number the variant holds, as a wide integer or a double.
struct Number {
    bool integral = false;
    long double value = 0;
};

std::optional<Number> numberOf(const Variant& v) {
    if (auto p = v.get<int32_t>())
        return Number{true, static_cast<long double>(*p)};
    if (auto p = v.get<uint32_t>())
        return Number{true, static_cast<long double>(*p)};
    if (auto p = v.get<uint64_t>())
        return Number{true, static_cast<long double>(*p)};
    // True counts as -1, so toInt32 gives -1, while the unsigned conversions find it out of range
    // and give nullopt.
    if (auto p = v.get<bool>())
        return Number{true, *p ? -1.0L : 0.0L};
    if (auto p = v.get<double>()) {
        // NaN compares false with both range limits and would reach the integer cast, which is
        // undefined for it.
        if (!std::isfinite(*p)) {
            return std::nullopt;
        }
        return Number{false, static_cast<long double>(*p)};
    }
    return std::nullopt;
}

// In the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
template <typename T>
std::optional<T> integerOf(const Variant& v) {
    const auto n = numberOf(v);
    if (!n) {
        return std::nullopt;
    }
    // Doubles round to the nearest integer, as the platform's coercion does.
    const long double value = n->integral ? n->value : std::nearbyint(n->value);
    // Checked after rounding: for int32_t, 2147483647.4 is accepted as 2147483647, but
    // 2147483647.5 rounds up and is refused.
    if (value < static_cast<long double>(std::numeric_limits<T>::min()) ||
        value > static_cast<long double>(std::numeric_limits<T>::max())) {
        return std::nullopt;
    }
    return static_cast<T>(value);
}

}  // namespace

std::optional<int32_t> Variant::toInt32() const {
    return integerOf<int32_t>(*this);
}
std::optional<uint32_t> Variant::toUInt32() const {
    return integerOf<uint32_t>(*this);
}
std::optional<uint64_t> Variant::toUInt64() const {
    return integerOf<uint64_t>(*this);
}

std::optional<double> Variant::toDouble() const {
    // Read directly because numberOf refuses NaN and infinity, which are valid results here.
    if (auto p = get<double>()) {
        return *p;
    }
    const auto n = numberOf(*this);
    return n ? std::optional<double>(static_cast<double>(n->value)) : std::nullopt;
}

std::optional<bool> Variant::toBool() const {
    if (auto p = get<bool>()) {
        return *p;
    }
    // Nothing is rounded, so 0.4 is true although toInt32 would give 0.
    const auto n = numberOf(*this);
    return n ? std::optional<bool>(n->value != 0) : std::nullopt;
}

// Numbers are not formatted as text; they give nullopt.
std::optional<AutomationText> Variant::toText() const {
    if (auto p = get<AutomationText>()) {
        return *p;
    }
    return std::nullopt;
}

std::optional<std::string> Variant::toNarrowText() const {
    if (auto p = get<AutomationText>()) {
        return narrow(*p);
    }
    return std::nullopt;
}

TextArray* Variant::textArray() {
    return std::get_if<TextArray>(&target().value_);
}
const TextArray* Variant::textArray() const {
    return std::get_if<TextArray>(&target().value_);
}

// Writing through a reference changes the variable it points to and leaves the reference itself in
// place.
void Variant::assign(Variant value) {
    Variant& into = target();
    into.value_ = std::move(value.value_);
}

std::string_view toText(Variant::Type type) {
    switch (type) {
        case Variant::Type::Empty:
            return "empty";
        case Variant::Type::Int32:
            return "int32";
        case Variant::Type::UInt32:
            return "uint32";
        case Variant::Type::UInt64:
            return "uint64";
        case Variant::Type::Double:
            return "double";
        case Variant::Type::Bool:
            return "bool";
        case Variant::Type::Text:
            return "text";
        case Variant::Type::TextArray:
            return "textArray";
        case Variant::Type::Reference:
            return "reference";
    }
    return "empty";
}

}  // namespace vireo::automation
