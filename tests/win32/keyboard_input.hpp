#pragma once

#include <windows.h>

#include <initializer_list>
#include <iterator>
#include <vector>

// Keys as the keyboard sends them: `key` pressed and released with the modifiers `held`
// down around it, as real input (SendInput) for whichever window is in front. Its thread
// takes them when it next reads its messages.
inline void sendKey(WORD key, std::initializer_list<WORD> held = {}) {
    std::vector<INPUT> inputs;
    auto add = [&inputs](WORD code, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    for (WORD modifier : held) {
        add(modifier, false);
    }
    add(key, false);
    add(key, true);
    for (auto it = std::rbegin(held); it != std::rend(held); ++it) {
        add(*it, true);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}
