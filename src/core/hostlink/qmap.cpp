/*
 * Turns the text arrays filled by the host's QMap calls into 16 narrow names or 16 numbers. Both
 * methods convert whatever the array holds even after a failed call and return the call's result
 * unchanged, so callers must check it before they use the output.
 */
#include "core/helpers/text.hpp"
#include "core/hostlink/host_link.hpp"
#include "platform/numeric_text.hpp"

namespace vireo {

namespace {
constexpr size_t kQmapNameArraySize = 20;
}

int32_t CHostLink::LoadQmapNames(std::string_view path,
                                 std::array<std::string, kQmapCount>& names) {
    automation::TextArray array(kQmapNameArraySize);
    const int32_t result = LoadQmapFile(path, array);
    for (size_t i = 0; i < kQmapCount; ++i) {
        // The callee gets the array by reference, so its size is tested again here; a slot past
        // the end becomes null instead of an out-of-range read.
        const automation::AutomationText* wide = i < array.size() ? &array[i] : nullptr;
        WideToNarrow(&names[i], wide, kQmapNameCapacity);
    }
    return result;
}

int32_t CHostLink::GetQmapValues(uint32_t mask, std::array<double, kQmapCount>& values) {
    automation::TextArray array(kQmapCount);
    const int32_t result = GetQmapData(mask, array);
    for (size_t i = 0; i < kQmapCount; ++i) {
        std::string text;
        WideToNarrow(&text, i < array.size() ? &array[i] : nullptr, kQmapValueCapacity);
        values[i] = platform::parseLeadingDouble(text);
    }
    return result;
}

}  // namespace vireo
