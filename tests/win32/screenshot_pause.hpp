#pragma once

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "platform/event_loop.hpp"

// With --hold a program stops where a screenshot is worth taking: it prints
// "screenshot NAME X Y WIDTH HEIGHT" (the window's rectangle on the screen) and keeps its
// windows running until a line arrives on standard input. Without it, it never stops.
class ScreenshotPauses {
  public:
    ScreenshotPauses(int argc, char** argv)
        : enabled_(argc > 1 && std::strcmp(argv[1], "--hold") == 0) {}

    void take(vireo::platform::EventLoop& loop, const char* name, HWND window) const {
        if (!enabled_) {
            return;
        }
        RECT r{};
        GetWindowRect(window, &r);
        loop.runUntil([] { return false; }, 100);  // painted before the picture
        std::printf("screenshot %s %ld %ld %ld %ld\n", name, r.left, r.top, r.right - r.left,
                    r.bottom - r.top);
        std::fflush(stdout);
        std::atomic<bool> released{false};
        std::jthread reader([&released] {
            std::string line;
            std::getline(std::cin, line);
            released = true;
        });
        loop.runUntil([&released] { return released.load(); }, 60000);
    }

  private:
    bool enabled_;
};
