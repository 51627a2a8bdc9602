// The win32 backends under the platform itself. Prints its own "N passed, N failed" line.
#include <windows.h>

#include "check_report.hpp"

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/numeric_text.hpp"
#include "platform/services.hpp"
#include "platform/virtual_clock.hpp"
#include "platform/win32/backends.hpp"
#include "platform/win32/message_loop.hpp"
#include "platform/worker_thread.hpp"

namespace {

using namespace vireo::platform;

// Runs on real time, one step after another on a single loop. Quitting comes last because it ends
// that loop.
void messageLoop() {
    RealClock clock;
    MessageLoop loop(clock);
    std::vector<int> order;
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i)
            loop.post([&order, i] { order.push_back(i); });
    });
    // Joining first means all three tasks are queued before the loop runs, so the check covers
    // posts made while nobody was waiting. The vector needs no lock: the tasks touch it on this
    // thread alone.
    poster.join();
    check(loop.runUntil([&] { return order.size() == 3; }, 5000) &&
              order == std::vector<int>{0, 1, 2},
          "tasks posted from another thread run in order on the loop's thread");

    int ticks = 0;
    const auto timer = loop.setTimer(50, [&] { ++ticks; });
    check(loop.runUntil([&] { return ticks >= 3; }, 5000), "a window timer fires repeatedly");
    // The callback refers to a local counter and would otherwise go on firing during the message
    // box below.
    loop.killTimer(timer);

    // A task posted before a message box runs inside the box's own modal loop, finds the
    // box and presses its button: the way a driver answers boxes.
    std::atomic<bool> answered{false};
    // Posted before messageBox because that call blocks until the box is answered.
    loop.post([&] {
        for (int attempt = 0; attempt < 200 && !answered; ++attempt) {
            // "#32770" is the window class of Win32 dialogs, message boxes included. The title
            // alone does not decide: the box's text is compared as well before a button is
            // pressed.
            if (HWND box = FindWindowA("#32770", "Vireo Option")) {
                char text[256] = {};
                GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                if (std::string(text) == "Configure function called") {
                    SendMessageA(GetDlgItem(box, IDCANCEL), BM_CLICK, 0, 0);
                    answered = true;
                    return;
                }
            }
            Sleep(10);
        }
    });
    Win32Ui ui;
    const Answer answer = ui.messageBox(
        {"Configure function called", "Vireo Option", Buttons::OkCancel, Icon::Warning, false});
    // Both halves are needed: `answered` shows that the task pressed the button, and the answer
    // shows that IDCANCEL came back as Cancel.
    check(answered && answer == Answer::Cancel,
          "posted tasks run inside a modal message box and can answer it");

    // quit is queued before run starts, so it is carried out from inside the loop. If it did not
    // work, run would not return and the check after it would not be reached.
    loop.post([&] { loop.quit(); });
    loop.run();
    check(true, "quit ends the loop");
}

// The loop as a participant of a virtual clock: its timers come due on clock time, its idle
// wait lets time jump, a worker's post ends it, and a message from outside ends it without
// time passing; a box's modal loop keeps time still.
void messageLoopOnVirtualClock() {
    VirtualClock clock(*parseLocalTime("2026-01-05 09:00:00"));
    // _Exit ends the process without destructors, which might wait for the stuck threads, and need
    // not flush stdio, hence the fflush before it.
    clock.setDeadlockHandler([](const std::string& report) {
        std::printf("FAILED: a deadlock\n%s", report.c_str());
        std::fflush(stdout);
        std::_Exit(3);
    });
    const ClockParticipation uiThread(clock, "the loop's thread");
    MessageLoop loop(clock);
    Services replacement;
    replacement.clock = &clock;
    replacement.loop = &loop;
    // Code that reaches the clock or the loop through services() now gets the same two objects as
    // this function uses.
    const ScopedServices scoped(replacement);

    std::vector<int64_t> ticks;
    const auto timer = loop.setTimer(2000, [&] { ticks.push_back(clock.elapsedMs()); });
    // Three periods of 2000 ms fit into 7000 ms; the fourth tick would be due at 8000, after the
    // wait has ended.
    const bool timedOut = !loop.runUntil([] { return false; }, 7000);
    check(timedOut && ticks == std::vector<int64_t>{2000, 4000, 6000} && clock.elapsedMs() == 7000,
          "virtual clock: a 2000 ms timer fires at 2000, 4000 and 6000; a 7000 ms wait ends at "
          "7000");
    // Left running, it would tick at 8000, within the next wait.
    loop.killTimer(timer);

    std::vector<int64_t> posted;
    // The clock stands at 7000 here, so a sleep of 1500 ms puts the post at 8500.
    WorkerThread worker("a worker", [&] {
        clock.sleepMs(1500);
        loop.post([&] { posted.push_back(clock.elapsedMs()); });
    });
    check(loop.runUntil([&] { return !posted.empty(); }, 60000) &&
              posted == std::vector<int64_t>{8500},
          "virtual clock: a worker's post after its 1500 ms sleep wakes the loop at 8500");
    worker.join();

    // A person types into a window of the loop's thread while time is held.
    HWND edit = CreateWindowExA(0, "EDIT", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    bool typed = false;
    {
        // While this object lives, idle waiting does not move the clock; otherwise time could jump
        // to the 60000 ms limit before the text arrives. It is declared before the thread, so the
        // thread is joined while time is still held.
        const OutsideWait person(clock);
        // Setting the text from another thread sends a message to the thread that owns the window,
        // so it completes only when the loop there takes messages.
        std::jthread outside([edit] { SetWindowTextA(edit, "typed"); });
        typed = loop.runUntil(
            [edit] {
                char text[16] = {};
                GetWindowTextA(edit, text, sizeof text);
                return std::string(text) == "typed";
            },
            60000);
    }
    check(typed && clock.elapsedMs() == 8500,
          "virtual clock: input from outside wakes the idle loop and no time passes");
    DestroyWindow(edit);

    // A box's own modal loop runs posted tasks, not the clock: the timer due meanwhile waits.
    int64_t tickAt = 0;
    // Set at 8500 and due at 8510, so it is pending for as long as the box is open.
    const auto soon = loop.setTimer(10, [&] { tickAt = clock.elapsedMs(); });
    // This thread looks for the box in real time, at most 500 tries 10 ms apart, about 5 s, while
    // the virtual clock stays where it is.
    std::jthread person([] {
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (HWND box = FindWindowA("#32770", "Vireo Option")) {
                SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
                return;
            }
            Sleep(10);
        }
    });
    int64_t taskAt = 0;
    loop.post([&] { taskAt = clock.elapsedMs(); });
    Win32Ui ui;
    ui.messageBox({"Time stands still", "Vireo Option", Buttons::Ok, Icon::Information, false});
    const int64_t afterBox = clock.elapsedMs();
    // With the box gone the loop can let time move on to 8510. Zero can mean "not fired yet"
    // because the clock is already past 8500.
    loop.runUntil([&] { return tickAt != 0; }, 60000);
    check(taskAt == 8500 && afterBox == 8500 && tickAt == 8510,
          "virtual clock: a box's modal loop runs posted tasks and time stands still meanwhile");
    loop.killTimer(soon);
}

// Works on the machine's real registry and drive, so it needs the right to write under
// HKEY_LOCAL_MACHINE and to the root of C:.
void registry() {
    RegistryConfig config;
    const char* key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvald\\Vireo\\Configuration";
    check(config.writeString(key, "BRIDGE2_DEFAULT", "2, 400.00, 10.00, 0, 1, 10.00"),
          "the registry takes a value");
    // BRIDGE3_DEFAULT was not written here and must read as no value. value_or turns a missing
    // BRIDGE2_DEFAULT into a failed comparison instead of an access to an empty optional.
    check(config.keyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvald") &&
              config.readString(key, "BRIDGE2_DEFAULT").value_or("") ==
                  "2, 400.00, 10.00, 0, 1, 10.00" &&
              !config.readString(key, "BRIDGE3_DEFAULT"),
          "the registry gives it back");
    // The delete starts two levels above `key`, so the missing `key` shows that the levels below
    // went too.
    check(config.deleteTree("HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvald") && !config.keyExists(key),
          "a key is removed with everything below it");
    CreateDirectoryA("C:\\KvFenwick", nullptr);
    // The stored 2 differs from the default 1 passed below, so a value read from the file can be
    // told from the fallback. The folder is made first because this call does not create one.
    WritePrivateProfileStringA("Description", "State", "2", "C:\\KvFenwick\\Rotator.Option");
    check(
        config.readProfileInt("C:\\KvFenwick\\Rotator.Option", "Description", "State", 1) == 2 &&
            config.readProfileInt("C:\\KvFenwick\\Missing.Option", "Description", "State", 1) == 1,
        "settings files are read with their default");
    DeleteFileA("C:\\KvFenwick\\Rotator.Option");
}

void numbers() {
    // The second name is tried only if the first is refused. With neither, the checks still run
    // and only the message differs.
    const bool comma = std::setlocale(LC_ALL, "German_Germany") != nullptr ||
                       std::setlocale(LC_ALL, "de-DE") != nullptr;
    check(formatC("%.5E,%g,%e", 1.5, 2.5e-5, -1e100) == "1.50000E+00,2.5e-05,-1.000000e+100",
          "exponents are written as on every other platform");
    // Under a German locale plain printf would write "1,500", and strtod would stop at the point
    // in "2.25x" and give 2.
    check(formatC("%.3f", 1.5) == "1.500" && parseLeadingDouble("2.25x") == 2.25,
          comma ? "numbers keep a decimal point under a German locale"
                : "numbers keep a decimal point (no German locale here)");
    // The locale belongs to the whole process; "C" is what a program starts with.
    std::setlocale(LC_ALL, "C");
}

}  // namespace

int main() {
    messageLoop();
    messageLoopOnVirtualClock();
    registry();
    numbers();
    return report().finish();
}
