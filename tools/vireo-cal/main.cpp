// vireo-cal: calibration table tools for people who keep tables away from the instrument.
#include <filesystem>
#include <iostream>

#include "cal_commands.hpp"
#include "platform/services.hpp"

int main(int argc, char** argv) {
    using namespace vireo;
    // Paths on the command line are native ones.
#ifdef _WIN32
    platform::NativeFiles files;
#else
    platform::RootedFiles files("/");
#endif
    platform::ScopedServices services({nullptr, nullptr, &files});
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() >= 2) {
        std::error_code error;
        const auto absolute = std::filesystem::absolute(arguments[1], error);
        if (!error) {
            arguments[1] = absolute.string();
        }
    }
    return tools::runCalCommand(arguments, std::cout, std::cerr);
}
