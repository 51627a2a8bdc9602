// The controller command library: the plug-in only needs it present. Its send entry
// answers nothing; commands reach the simulated controller through the host.
#include <cstdint>

#if defined(_WIN32)
#define SIM_CONTROLLER_EXPORT extern "C" __declspec(dllexport)
#else
#define SIM_CONTROLLER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Returns 0 and an empty reply.
SIM_CONTROLLER_EXPORT int32_t GpibSend(int32_t, const char*, char* reply, int32_t capacity) {
    if (reply != nullptr && capacity > 0) {
        reply[0] = '\0';
    }
    return 0;
}
