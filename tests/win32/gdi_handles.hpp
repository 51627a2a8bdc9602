#pragma once

#include <windows.h>

#include <memory>

// Drawing surfaces of the checks, released when they go out of scope.

// A window's device context.
struct WindowDcRelease {
    HWND window;
    void operator()(HDC dc) const { ReleaseDC(window, dc); }
};
using WindowDc = std::unique_ptr<HDC__, WindowDcRelease>;
inline WindowDc windowDc(HWND window) {
    return WindowDc(GetDC(window), WindowDcRelease{window});
}

// A memory device context drawing into a 32-bit bitmap of its own (no screen needed).
class MemoryCanvas {
  public:
    MemoryCanvas(int width, int height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_.reset(CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        previous_ = SelectObject(dc_.get(), bitmap_.get());
    }
    ~MemoryCanvas() { SelectObject(dc_.get(), previous_); }
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;

    HDC dc() const { return dc_.get(); }

  private:
    std::unique_ptr<HDC__, decltype(&DeleteDC)> dc_{CreateCompatibleDC(nullptr), &DeleteDC};
    std::unique_ptr<HBITMAP__, decltype(&DeleteObject)> bitmap_{nullptr, &DeleteObject};
    HGDIOBJ previous_ = nullptr;
};

// A font selected into a device context for the scope.
class FontSelection {
  public:
    FontSelection(HDC dc, HFONT font) : dc_(dc), previous_(SelectObject(dc, font)) {}
    ~FontSelection() { SelectObject(dc_, previous_); }
    FontSelection(const FontSelection&) = delete;
    FontSelection& operator=(const FontSelection&) = delete;

  private:
    HDC dc_;
    HGDIOBJ previous_;
};
