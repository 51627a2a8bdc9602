#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vireo::automation {

// Automation text: 16-bit units, as the platform's automation strings.
using AutomationText = std::u16string;
using TextArray = std::vector<AutomationText>;

// Widens each byte of an 8-bit text to one 16-bit unit.
AutomationText widen(std::string_view narrow);
// Keeps the low 8 bits of each unit.
std::string narrow(const AutomationText& wide);

// An automation argument or result. A Reference points at a Variant the caller owns:
// outputs and in-out arguments are passed that way, and the callee writes through it.
class Variant {
  public:
    enum class Type { Empty, Int32, UInt32, UInt64, Double, Bool, Text, TextArray, Reference };

    Variant() = default;
    Variant(int32_t v) : value_(v) {}
    Variant(uint32_t v) : value_(v) {}
    Variant(uint64_t v) : value_(v) {}
    Variant(double v) : value_(v) {}
    Variant(bool v) : value_(v) {}
    Variant(AutomationText v) : value_(std::move(v)) {}
    Variant(TextArray v) : value_(std::move(v)) {}
    Variant(const char*) = delete;  // say text() or a number: a pointer is neither
    // 8-bit text becomes automation text.
    static Variant text(std::string_view narrowText) { return Variant(widen(narrowText)); }
    static Variant reference(Variant& target) {
        Variant v;
        v.value_ = &target;
        return v;
    }

    Type type() const { return static_cast<Type>(value_.index()); }
    bool isReference() const { return type() == Type::Reference; }
    // The Variant a reference points at, or this one.
    Variant& target();
    const Variant& target() const;

    // Coercions as the automation layer applies them to arguments; nothing when the
    // value cannot be converted (or does not fit). References are followed.
    std::optional<int32_t> toInt32() const;
    std::optional<uint32_t> toUInt32() const;
    std::optional<uint64_t> toUInt64() const;
    std::optional<double> toDouble() const;
    std::optional<bool> toBool() const;
    std::optional<AutomationText> toText() const;
    std::optional<std::string> toNarrowText() const;
    TextArray* textArray();
    const TextArray* textArray() const;

    // Writes through a reference (or into this Variant when it is none).
    void assign(Variant value);

    template <typename T>
    const T* get() const {
        return std::get_if<T>(&target().value_);
    }

    friend bool operator==(const Variant& a, const Variant& b) { return a.value_ == b.value_; }

  private:
    std::variant<std::monostate, int32_t, uint32_t, uint64_t, double, bool, AutomationText,
                 TextArray, Variant*>
        value_;
};

std::string_view toText(Variant::Type type);

}  // namespace vireo::automation
