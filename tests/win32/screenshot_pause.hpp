#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "platform/clock.hpp"
#include "platform/event_loop.hpp"
#include "platform/services.hpp"

// With --hold a program stops where a screenshot is worth taking: it prints
// "screenshot NAME X Y WIDTH HEIGHT" (the window's rectangle on the screen) and keeps its
// windows running until a line arrives on standard input, while clock time stands still.
// Without it, it never stops.
class ScreenshotPauses {
  public:
    ScreenshotPauses(int argc, char** argv)
        : enabled_(argc > 1 && std::strcmp(argv[1], "--hold") == 0) {}

    void take(vireo::platform::EventLoop& loop, const char* name, HWND window) const {
        if (!enabled_) {
            return;
        }
        // A picture is taken in real time, outside the system: clock time stands still.
        const vireo::platform::OutsideWait camera(*vireo::platform::services().clock);
        RECT r{};
        GetWindowRect(window, &r);
        pumpFor(loop, 100, [] { return false; });  // painted before the picture
        std::printf("screenshot %s %ld %ld %ld %ld\n", name, r.left, r.top, r.right - r.left,
                    r.bottom - r.top);
        std::fflush(stdout);
        std::atomic<bool> released{false};
        std::jthread reader([&released] {
            std::string line;
            std::getline(std::cin, line);
            released = true;
        });
        pumpFor(loop, 60000, [&released] { return released.load(); });
    }

  private:
    // Serves the windows, not the clock, for at most `realMs` of real time.
    template <class Done>
    static void pumpFor(vireo::platform::EventLoop& loop, DWORD realMs, Done done) {
        const ULONGLONG end = GetTickCount64() + realMs;
        for (ULONGLONG now = GetTickCount64(); now < end && !done(); now = GetTickCount64()) {
            loop.processPending();
            MsgWaitForMultipleObjectsEx(0, nullptr,
                                        static_cast<DWORD>(std::min<ULONGLONG>(end - now, 20)),
                                        QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        }
    }

    bool enabled_;
};
