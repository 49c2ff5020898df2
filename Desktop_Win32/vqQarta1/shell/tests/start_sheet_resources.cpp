// The start sheet's resources are compiled into the test program with the program's own.
#include "start_sheet_test_support.h"

#include "display/surface.h"
#include "mfc/afx_resource.h"
#include "win32/win32_user.h"

#include <cstdio>

bool register_start_sheet_resources() {
    return mfc::rc::module_handle("vq_start_sheet") != nullptr;
}

bool save_window_over_frame(HWND frame, HWND window, const std::string& path) {
    const std::string frame_png = path + ".frame.png";
    const std::string window_png = path + ".window.png";
    display::Surface under;
    display::Surface over;
    const bool made = win32::save_window_png(frame, frame_png.c_str()) &&
                      win32::save_window_png(window, window_png.c_str()) && under.load_png(frame_png) &&
                      over.load_png(window_png);
    std::remove(frame_png.c_str());
    std::remove(window_png.c_str());
    if (!made)
        return false;
    RECT rf{}, rw{};
    ::GetWindowRect(frame, &rf);
    ::GetWindowRect(window, &rw);
    for (int y = 0; y < over.height(); ++y)
        for (int x = 0; x < over.width(); ++x)
            under.set_pixel(rw.left - rf.left + x, rw.top - rf.top + y, over.pixel(x, y));
    return under.save_png(path);
}
