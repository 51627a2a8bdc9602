// Feeds arbitrary bytes as the configuration store, as a settings file and as the bridge
// defaults the plug-in reads from them.
#include <array>
#include <cstdint>
#include <string>

#include "core/helpers/config_value.hpp"
#include "core/helpers/csv_fields.hpp"
#include "fuzz_platform.hpp"
#include "platform/config.hpp"

namespace {
volatile double sink = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzPlatform platform("configuration");
    const std::string input(reinterpret_cast<const char*>(data), size);
    platform.files.writeAll("registry.reg", input);
    platform.files.makeDirectories("C:\\KvFenwick");
    platform.files.writeAll("C:\\KvFenwick\\Rotator.Option", input);

    vireo::platform::FileConfig config(platform.files, "registry.reg");
    vireo::platform::ScopedServices scope({nullptr, nullptr, nullptr, &config});
    sink = config.readProfileInt("C:\\KvFenwick\\Rotator.Option", "Description", "State", 1);

    for (const char* name : {"BRIDGE2_DEFAULT", "BRIDGE3_DEFAULT"}) {
        std::string value;
        vireo::ReadConfigValue(name, value);
        if (value.size() >= vireo::kConfigValueCapacity)
            __builtin_trap();  // the buffer of 100 characters holds the terminator too
        std::array<double, 6> numbers{};
        vireo::ParseCsvNumbers(value, numbers);
        sink = sink + numbers[1];
    }
    // A key written back reads the same.
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvald\\Vireo\\Configuration";
    const std::string text = input.substr(0, 64);
    if (config.writeString(key, "FUZZ", text) && config.readString(key, "FUZZ") != text)
        __builtin_trap();
    return 0;
}
