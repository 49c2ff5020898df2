// File > Imposta pagina: the paper, its orientation and the scale of printouts, or how many pages wide
// they are fitted, set on the application's printing device.
#pragma once

#include "win32/win32_types.h"

#include <functional>

class CMFCPrintingDevice;

namespace print {

struct Page_setup_values {
    int paper = 0; // an index of page_setup_papers()
    bool landscape = false;
    bool fit = false;   // fit to pages_wide pages, else print at scale
    int scale = 100;    // per cent, 10..400
    int pages_wide = 1; // 1..50
};

struct Page_setup_paper {
    const char* name;
    long width, height; // HIMETRIC, portrait
};
// The papers offered, A4 first.
const Page_setup_paper* page_setup_papers(int& count);

// What the device is set to (a paper not offered shows as A4).
Page_setup_values page_setup_of(const CMFCPrintingDevice& device);
// Sets the device; false, nothing changed, for a scale or a page count out of range.
bool apply_page_setup(const Page_setup_values& values, CMFCPrintingDevice& device);

// Shows the dialog over owner and sets the device when the user confirms; false when cancelled.
bool run_page_setup_dialog(HWND owner, CMFCPrintingDevice& device);

// Called with the dialog once it is up, before it waits for input (tests answer it there). Null removes it.
void set_page_setup_hook(std::function<void(HWND dialog)> hook);

// The dialog's controls.
inline constexpr int id_page_paper = 200;
inline constexpr int id_page_portrait = 201;
inline constexpr int id_page_landscape = 202;
inline constexpr int id_page_at_scale = 203;
inline constexpr int id_page_fit = 204;
inline constexpr int id_page_scale = 205;
inline constexpr int id_page_pages_wide = 206;

} // namespace print
