// Enhanced metafiles in memory: a memory DC whose surface records the marks drawn on it.
#include "win32/gdi_surface.h"
#include "win32/win32_gdi.h"
#include "win32/win32_kernel.h"

#include "display/native_window.h"
#include "display/paint.h"
#include "display/pdf.h"
#include "display/surface.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace {

constexpr int metafile_dpi = 96;

// A DC being recorded.
struct Recording_dc {
    std::shared_ptr<display::Vector_page> page;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old_bitmap = nullptr;
    bool bounded = false; // the caller gave the frame
    RECT frame_px{};      // the frame in the reference DC's pixels
};

// A closed metafile: its marks never change again, so copies share them.
struct Metafile {
    std::shared_ptr<const display::Vector_page> page;
    RECT bounds_px{}; // what the picture covers, in the pixels it was recorded in
    int dpi = metafile_dpi;
};

struct Metafile_state {
    std::mutex m;
    std::map<HDC, Recording_dc> recording;
    // Keyed by handle: the handle is its record's address, and only a listed handle is used.
    std::map<HENHMETAFILE, std::unique_ptr<Metafile>> closed;
};

Metafile_state& metafile_state() {
    static Metafile_state s;
    return s;
}

LONG himetric_to_px(LONG himetric, int dpi) {
    return static_cast<LONG>(std::lround(static_cast<double>(himetric) * dpi / 2540.0));
}

LONG px_to_himetric(LONG px, int dpi) {
    return static_cast<LONG>(std::lround(static_cast<double>(px) * 2540.0 / dpi));
}

// The box of the pixels drawn on a white surface: an empty rectangle when nothing shows.
RECT drawn_box(const display::Surface& surface) {
    RECT box{surface.width(), surface.height(), 0, 0};
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            if ((surface.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box.right > box.left ? box : RECT{};
}

HENHMETAFILE add_metafile(Metafile_state& s, std::unique_ptr<Metafile> metafile) {
    auto* handle = reinterpret_cast<HENHMETAFILE>(metafile.get());
    s.closed[handle] = std::move(metafile);
    return handle;
}

} // namespace

HDC CreateEnhMetaFileA(HDC hdcRef, LPCSTR file, const RECT* bounds, LPCSTR) {
    // Metafiles live in memory only; a file would be a format of its own to write.
    if (file != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RECT frame_px{};
    if (bounds != nullptr) {
        frame_px =
            RECT{himetric_to_px(bounds->left, metafile_dpi), himetric_to_px(bounds->top, metafile_dpi),
                 himetric_to_px(bounds->right, metafile_dpi), himetric_to_px(bounds->bottom, metafile_dpi)};
        if (frame_px.right <= frame_px.left || frame_px.bottom <= frame_px.top || frame_px.left < 0 ||
            frame_px.top < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    // Without bounds the recording may cover what the reference device shows.
    const auto reference_size = [hdcRef](int index, LONG fallback) {
        const int size = hdcRef != nullptr ? GetDeviceCaps(hdcRef, index) : 0;
        return size > 0 ? static_cast<LONG>(size) : fallback;
    };
    const LONG width = bounds != nullptr ? frame_px.right : reference_size(HORZRES, 1920);
    const LONG height = bounds != nullptr ? frame_px.bottom : reference_size(VERTRES, 1200);
    HDC dc = CreateCompatibleDC(hdcRef);
    if (dc == nullptr)
        return nullptr;
    HBITMAP bitmap = CreateCompatibleBitmap(dc, static_cast<int>(width), static_cast<int>(height));
    Recording_dc rec;
    rec.bitmap = bitmap;
    rec.old_bitmap = bitmap != nullptr ? SelectObject(dc, bitmap) : nullptr;
    display::Surface* surface = bitmap != nullptr ? win32::detail::dc_surface(dc, nullptr) : nullptr;
    if (surface == nullptr) {
        if (bitmap != nullptr) {
            SelectObject(dc, rec.old_bitmap);
            DeleteObject(bitmap);
        }
        DeleteDC(dc);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The white paper shows what was drawn when the frame is to be found.
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    rec.page = std::make_shared<display::Vector_page>();
    surface->set_recording(rec.page);
    rec.bounded = bounds != nullptr;
    rec.frame_px = frame_px;
    win32::detail::set_dc_device(dc, DT_METAFILE, metafile_dpi, metafile_dpi);
    Metafile_state& s = metafile_state();
    std::lock_guard<std::mutex> lk(s.m);
    s.recording[dc] = std::move(rec);
    return dc;
}

HENHMETAFILE CloseEnhMetaFile(HDC hdc) {
    Metafile_state& s = metafile_state();
    Recording_dc rec;
    {
        std::lock_guard<std::mutex> lk(s.m);
        auto it = s.recording.find(hdc);
        if (it == s.recording.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        rec = std::move(it->second);
        s.recording.erase(it);
    }
    auto metafile = std::make_unique<Metafile>();
    if (display::Surface* surface = win32::detail::dc_surface(hdc, nullptr)) {
        surface->set_recording(nullptr);
        metafile->bounds_px = rec.bounded ? rec.frame_px : drawn_box(*surface);
    }
    metafile->page = std::move(rec.page);
    SelectObject(hdc, rec.old_bitmap);
    DeleteObject(rec.bitmap);
    DeleteDC(hdc);
    std::lock_guard<std::mutex> lk(s.m);
    return add_metafile(s, std::move(metafile));
}

HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE source, LPCSTR file) {
    if (file != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Metafile_state& s = metafile_state();
    std::lock_guard<std::mutex> lk(s.m);
    auto it = s.closed.find(source);
    if (it == s.closed.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return add_metafile(s, std::make_unique<Metafile>(*it->second));
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
    Metafile_state& s = metafile_state();
    std::lock_guard<std::mutex> lk(s.m);
    if (s.closed.erase(metafile) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE metafile, const RECT* rect) {
    if (rect == nullptr)
        return FALSE;
    Metafile copy;
    {
        Metafile_state& s = metafile_state();
        std::lock_guard<std::mutex> lk(s.m);
        auto it = s.closed.find(metafile);
        if (it == s.closed.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        copy = *it->second;
    }
    POINT origin{};
    display::Surface* target = win32::detail::dc_surface(hdc, &origin);
    if (target == nullptr || copy.page == nullptr)
        return FALSE;
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    LPtoDP(hdc, corners, 2);
    const long want_w = corners[1].x - corners[0].x, want_h = corners[1].y - corners[0].y;
    const long have_w = copy.bounds_px.right - copy.bounds_px.left;
    const long have_h = copy.bounds_px.bottom - copy.bounds_px.top;
    if (want_w <= 0 || want_h <= 0 || have_w <= 0 || have_h <= 0)
        return TRUE; // nothing to show
    const double scale = std::min(static_cast<double>(want_w) / static_cast<double>(have_w),
                                  static_cast<double>(want_h) / static_cast<double>(have_h));
    const int x = static_cast<int>(origin.x + corners[0].x - std::lround(copy.bounds_px.left * scale));
    const int y = static_cast<int>(origin.y + corners[0].y - std::lround(copy.bounds_px.top * scale));
    const display::Rect clip{
        static_cast<int>(origin.x + corners[0].x), static_cast<int>(origin.y + corners[0].y),
        static_cast<int>(origin.x + corners[1].x), static_cast<int>(origin.y + corners[1].y)};
    display::draw_vector_page(*target, *copy.page, scale, x, y, clip);
    return TRUE;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header) {
    Metafile_state& s = metafile_state();
    std::lock_guard<std::mutex> lk(s.m);
    auto it = s.closed.find(metafile);
    if (it == s.closed.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (header == nullptr)
        return sizeof(ENHMETAHEADER);
    if (size < sizeof(ENHMETAHEADER))
        return 0;
    const Metafile& m = *it->second;
    *header = ENHMETAHEADER{};
    header->iType = EMR_HEADER;
    header->nSize = sizeof(ENHMETAHEADER);
    header->rclBounds = m.bounds_px;
    header->rclFrame =
        RECT{px_to_himetric(m.bounds_px.left, m.dpi), px_to_himetric(m.bounds_px.top, m.dpi),
             px_to_himetric(m.bounds_px.right, m.dpi), px_to_himetric(m.bounds_px.bottom, m.dpi)};
    header->dSignature = ENHMETA_SIGNATURE;
    header->nVersion = 0x10000;
    header->nRecords = static_cast<DWORD>(m.page != nullptr ? m.page->marks() : 0);
    header->nBytes = header->nSize;
    return sizeof(ENHMETAHEADER);
}

namespace win32::detail {

void publish_enh_metafile(HANDLE handle) {
    Metafile copy;
    {
        Metafile_state& s = metafile_state();
        std::lock_guard<std::mutex> lk(s.m);
        auto it = s.closed.find(static_cast<HENHMETAFILE>(handle));
        if (it == s.closed.end())
            return;
        copy = *it->second;
    }
    const RECT& b = copy.bounds_px;
    if (copy.page == nullptr || b.right <= b.left || b.bottom <= b.top)
        return;
    // The picture at the size it was recorded, on white paper.
    display::Surface picture(b.right - b.left, b.bottom - b.top);
    display::draw_vector_page(picture, *copy.page, 1.0, -b.left, -b.top,
                              display::Rect{0, 0, b.right - b.left, b.bottom - b.top});
    display::publish_clipboard_picture(picture);
}

bool is_enh_metafile(HANDLE handle) {
    Metafile_state& s = metafile_state();
    std::lock_guard<std::mutex> lk(s.m);
    return s.closed.count(static_cast<HENHMETAFILE>(handle)) != 0;
}

} // namespace win32::detail
