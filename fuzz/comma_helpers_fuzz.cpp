// Feeds arbitrary bytes to the comma helpers, the controller's reply reading and the
// sequence-line tokenizer.
#include <array>
#include <cstdint>
#include <string>

#include "core/helpers/csv_fields.hpp"
#include "instrument/controller_commands.hpp"
#include "seqcmd/seq_cmd_base.hpp"

namespace {
// Each input goes through the helpers in turn. The input itself stays const, and a helper that
// takes modifiable text gets a copy, so it cannot disturb the next one. A trap marks a broken
// bound: the reply's count, a text capacity or the tokenizer's progress.
volatile int statusSink = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::string numbers = input;
    std::array<double, 10> values{};
    vireo::ParseCsvNumbers(numbers, values);

    // A controller reply: every number, and every status code taken from one.
    const auto reply = vireo::ParseControllerReply(input, vireo::kDataRecordNumbers);
    if (reply.size() != vireo::kDataRecordNumbers)
        __builtin_trap();
    for (double number : reply) {
        const int32_t status = vireo::ReplyInteger(number);
        // A status of 0x1111 gives 1 + 1 + 1 = 3, bits 8 to 11 being left out; the volatile sink
        // keeps the conversion from being optimised away.
        statusSink = (status & 0xF) + (status & 0xF0) / 16 + (status & 0xF000) / 4096;
    }

    std::string line = input;
    std::string quoted;
    vireo::ParseQuotedText(line, quoted);
    if (quoted.size() > vireo::kQuotedTextCapacity)
        __builtin_trap();

    std::string fields = input;
    std::array<std::string, 12> slots;
    vireo::SplitCsvFields(fields, slots);
    for (const auto& slot : slots) {
        if (slot.size() > vireo::kFieldCapacity)
            __builtin_trap();
    }

    std::string rest = input;
    std::string token;
    // The input's first byte serves as the delimiter on even passes; the size check keeps empty
    // input from reading data[0].
    const std::string delimiters = size > 0 ? std::string(1, static_cast<char>(data[0])) : " ";
    for (int i = 0; i < 64 && !rest.empty(); ++i) {
        const size_t before = rest.size();
        vireo::NextToken(rest, token, i % 2 ? " " : delimiters);
        if (rest.size() >= before)
            __builtin_trap();  // every call consumes input
    }
    return 0;
}
