// An offscreen picture of a screen's colour depth for a benchmark to paint into: a memory DC with its own
// bitmap selected, both freed when the picture goes.
#pragma once

#include "win32/gdi_scoped.h"

class Offscreen_picture {
public:
    Offscreen_picture(int width, int height) : m_picture(win32::Window_dc(nullptr).get(), width, height) {}
    [[nodiscard]] HDC dc() const noexcept { return m_picture.dc(); }

private:
    win32::Memory_bitmap m_picture;
};
