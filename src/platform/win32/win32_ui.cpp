/*
 * Puts up the system's message box, file chooser and compiled-help viewer for requests that carry
 * no Win32 types, and turns the outcome into plain results. The message box and the file chooser
 * return once the user has closed them. GetActiveWindow finds only windows of the calling thread,
 * so a call from another thread gets no owner. Text goes through the ANSI entry points, in the
 * process's code page.
 */
#include <windows.h>
// The file dialogs need the declarations above first.
#include <commdlg.h>

#include <vector>

#include "platform/win32/backends.hpp"

namespace vireo::platform {

namespace {

UINT boxStyle(const MessageBoxRequest& request) {
    UINT style = 0;
    switch (request.buttons) {
        case Buttons::Ok:
            style = MB_OK;
            break;
        case Buttons::OkCancel:
            style = MB_OKCANCEL;
            break;
        case Buttons::YesNo:
            style = MB_YESNO;
            break;
        case Buttons::YesNoCancel:
            style = MB_YESNOCANCEL;
            break;
        case Buttons::RetryCancel:
            style = MB_RETRYCANCEL;
            break;
    }
    // The icon occupies other bits than the buttons, so the two combine with OR: MB_YESNO (0x4)
    // with MB_ICONWARNING (0x30) gives 0x34.
    switch (request.icon) {
        case Icon::None:
            break;
        case Icon::Information:
            style |= MB_ICONINFORMATION;
            break;
        case Icon::Warning:
            style |= MB_ICONWARNING;
            break;
        case Icon::Error:
            style |= MB_ICONERROR;
            break;
        case Icon::Question:
            style |= MB_ICONQUESTION;
            break;
    }
    return style;
}

}  // namespace

Answer Win32Ui::messageBox(const MessageBoxRequest& request) {
    HWND owner = request.hasOwner ? GetActiveWindow() : nullptr;
    const int answer =
        MessageBoxA(owner, request.text.c_str(), request.title.c_str(), boxStyle(request));
    // MessageBoxA returns 0 when it could not show the box, which counts as Cancel. The cast needs
    // Answer to number its values like IDOK (1), IDCANCEL (2) and so on.
    return answer == 0 ? Answer::Cancel : static_cast<Answer>(answer);
}

std::optional<std::string> Win32Ui::chooseFile(const FileChooserRequest& request) {
    std::string filter = request.filter;
    // The dialog wants zero-separated pairs of label and pattern: "Data|*.dat" becomes "Data",
    // zero, "*.dat".
    for (char& c : filter) {
        if (c == '|') {
            c = '\0';
        }
    }
    // An empty string ends the list, hence two zeros after the last pattern.
    filter.append(2, '\0');
    std::vector<char> file(32768, '\0');
    // copy writes no terminator; stopping one short of the size leaves the buffer's last zero in
    // place.
    request.initialPath.copy(file.data(), file.size() - 1);
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = request.title.empty() ? nullptr : request.title.c_str();
    dialog.lpstrDefExt =
        request.defaultExtension.empty() ? nullptr : request.defaultExtension.c_str();
    dialog.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | (request.save ? OFN_OVERWRITEPROMPT : 0) |
                   (!request.save && request.mustExist ? OFN_FILEMUSTEXIST : 0);
    const BOOL chosen = request.save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    // Cancelling and a dialog error, such as a path too long for the buffer, both come back as
    // zero and give no file.
    if (!chosen) {
        return std::nullopt;
    }
    return std::string(file.data());
}

// The compiled-help viewer is loaded when first asked for; when it cannot start, nothing
// is shown.
bool Win32Ui::showHelp(std::string_view helpFile, std::string_view topic) {
    using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
    // Loaded once per process and never freed, so the function's address stays valid. A failed
    // load is remembered too and not tried again.
    static HMODULE viewer = LoadLibraryA("hhctrl.ocx");
    if (viewer == nullptr) {
        return false;
    }
    const auto htmlHelp =
        reinterpret_cast<HtmlHelpFn>(reinterpret_cast<void*>(GetProcAddress(viewer, "HtmlHelpA")));
    if (htmlHelp == nullptr) {
        return false;
    }
    std::string target(helpFile);
    if (!topic.empty()) {
        // "guide.chm" with topic "intro.htm" gives "guide.chm::/intro.htm".
        target += "::/" + std::string(topic);
    }
    constexpr UINT kDisplayTopic = 0;
    return htmlHelp(GetActiveWindow(), target.c_str(), kDisplayTopic, 0) != nullptr;
}

}  // namespace vireo::platform
