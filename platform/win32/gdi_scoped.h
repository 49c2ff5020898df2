// Owners for drawing objects and device-context states. Each frees or restores what it holds when it goes
// out of scope, so a paint routine that returns early leaves no pen behind and no DC changed.
#pragma once

#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <utility>

namespace win32 {

// Sole owner of a pen, brush, font, bitmap, region or palette: deleted with DeleteObject.
template <class Handle> class Gdi_object {
public:
    Gdi_object() = default;
    explicit Gdi_object(Handle handle) noexcept : m_handle(handle) {}
    Gdi_object(Gdi_object&& other) noexcept : m_handle(other.release()) {}
    Gdi_object& operator=(Gdi_object&& other) noexcept {
        reset(other.release());
        return *this;
    }
    Gdi_object(const Gdi_object&) = delete;
    Gdi_object& operator=(const Gdi_object&) = delete;
    ~Gdi_object() { reset(); }

    [[nodiscard]] Handle get() const noexcept { return m_handle; }
    explicit operator bool() const noexcept { return m_handle != nullptr; }

    // Takes `handle` and deletes what was held before.
    void reset(Handle handle = nullptr) noexcept {
        Handle old = std::exchange(m_handle, handle);
        if (old != nullptr && old != handle)
            ::DeleteObject(old);
    }
    [[nodiscard]] Handle release() noexcept { return std::exchange(m_handle, nullptr); }

private:
    Handle m_handle = nullptr;
};

using Pen = Gdi_object<HPEN>;
using Brush = Gdi_object<HBRUSH>;
using Font = Gdi_object<HFONT>;
using Bitmap = Gdi_object<HBITMAP>;
using Region = Gdi_object<HRGN>;

// A memory DC made by CreateCompatibleDC, deleted with DeleteDC.
class Memory_dc {
public:
    explicit Memory_dc(HDC compatible_with) noexcept : m_dc(::CreateCompatibleDC(compatible_with)) {}
    Memory_dc(const Memory_dc&) = delete;
    Memory_dc& operator=(const Memory_dc&) = delete;
    ~Memory_dc() {
        if (m_dc != nullptr)
            ::DeleteDC(m_dc);
    }
    [[nodiscard]] HDC get() const noexcept { return m_dc; }
    explicit operator bool() const noexcept { return m_dc != nullptr; }

private:
    HDC m_dc;
};

// A window's DC from GetDC, handed back with ReleaseDC.
class Window_dc {
public:
    explicit Window_dc(HWND window) noexcept : m_window(window), m_dc(::GetDC(window)) {}
    Window_dc(const Window_dc&) = delete;
    Window_dc& operator=(const Window_dc&) = delete;
    ~Window_dc() {
        if (m_dc != nullptr)
            ::ReleaseDC(m_window, m_dc);
    }
    [[nodiscard]] HDC get() const noexcept { return m_dc; }
    explicit operator bool() const noexcept { return m_dc != nullptr; }

private:
    HWND m_window;
    HDC m_dc;
};

// An object selected into a DC for a scope; the one it replaced goes back in at the end. Declare it after
// the object's owner, so the object leaves the DC before it is deleted.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) noexcept : m_dc(dc), m_previous(::SelectObject(dc, object)) {}
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    ~Selection() {
        if (m_previous != nullptr)
            ::SelectObject(m_dc, m_previous);
    }
    // Puts another object in; the one restored at the end stays the first one replaced.
    void select(HGDIOBJ object) const noexcept { ::SelectObject(m_dc, object); }

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

// An off-screen picture: a memory DC with a bitmap of its own selected, the usual double buffer.
class Memory_bitmap {
public:
    Memory_bitmap(HDC compatible_with, int width, int height) noexcept
        : m_dc(compatible_with), m_bitmap(::CreateCompatibleBitmap(compatible_with, width, height)),
          m_selected(m_dc.get(), m_bitmap.get()) {}
    [[nodiscard]] HDC dc() const noexcept { return m_dc.get(); }
    [[nodiscard]] HBITMAP bitmap() const noexcept { return m_bitmap.get(); }

private:
    Memory_dc m_dc;
    Gdi_object<HBITMAP> m_bitmap;
    Selection m_selected;
};

// The whole DC state (objects, colours, modes, clip, origin) saved for a scope and restored at its end.
class Saved_dc {
public:
    explicit Saved_dc(HDC dc) noexcept : m_dc(dc), m_level(::SaveDC(dc)) {}
    Saved_dc(const Saved_dc&) = delete;
    Saved_dc& operator=(const Saved_dc&) = delete;
    ~Saved_dc() {
        if (m_level != 0)
            ::RestoreDC(m_dc, m_level);
    }

private:
    HDC m_dc;
    int m_level;
};

// Fills `r` with one colour through a brush made for the purpose.
inline void fill_solid(HDC dc, const RECT& r, COLORREF colour) {
    const Gdi_object<HBRUSH> brush{::CreateSolidBrush(colour)};
    ::FillRect(dc, &r, brush.get());
}

// Draws a one-pixel border of one colour around `r`.
inline void frame_solid(HDC dc, const RECT& r, COLORREF colour) {
    const Gdi_object<HBRUSH> brush{::CreateSolidBrush(colour)};
    ::FrameRect(dc, &r, brush.get());
}

} // namespace win32
