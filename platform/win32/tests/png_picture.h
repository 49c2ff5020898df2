// Pixels of a saved PNG, read back through a memory DC, for tests that check what a picture shows.
#pragma once

#include "win32/win32_gdi.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ctltest {

// Where a test writes a picture named `name`: the folder VQ_PNG_OUT names, else the temporary folder.
inline std::string png_out_path(const std::string& name) {
    const char* out = std::getenv("VQ_PNG_OUT");
    return ((out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) / name).string();
}

class Picture {
public:
    explicit Picture(const std::string& path)
        : bm_(win32::detail::bitmap_from_png(path.c_str())), dc_(CreateCompatibleDC(nullptr)) {
        old_ = SelectObject(dc_, bm_);
    }
    ~Picture() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bm_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool ok() const { return bm_ != nullptr; }
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }
    COLORREF at(POINT p) const { return at(p.x, p.y); }
    // Share of the pixels of a width x height area of the device context that differ from this picture
    // by more than a small amount in any channel: fonts render a little differently from one system to
    // another, so pictures with text are compared within a tolerance.
    double share_unlike(HDC other, int width, int height) const {
        long differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const COLORREF p = GetPixel(other, x, y), q = at(x, y);
                if (std::abs(GetRValue(p) - GetRValue(q)) > 40 ||
                    std::abs(GetGValue(p) - GetGValue(q)) > 40 || std::abs(GetBValue(p) - GetBValue(q)) > 40)
                    ++differing;
            }
        return static_cast<double>(differing) / (static_cast<double>(width) * height);
    }
    double share_unlike(const Picture& other, int width, int height) const {
        return share_unlike(other.dc_, width, height);
    }
    SIZE size() const {
        BITMAP info{};
        if (bm_ != nullptr)
            GetObject(bm_, sizeof info, &info);
        return SIZE{info.bmWidth, info.bmHeight};
    }

private:
    HBITMAP bm_;
    HDC dc_;
    HGDIOBJ old_;
};

// Share of the pixels of a produced PNG unlike the kept reference (1 when the sizes differ, -1 when
// either cannot be read). With VQ_UPDATE_REFERENCES set, the produced picture becomes the reference.
inline double share_unlike_reference(const std::string& produced, const std::string& reference) {
    if (std::getenv("VQ_UPDATE_REFERENCES")) {
        std::filesystem::copy_file(produced, reference, std::filesystem::copy_options::overwrite_existing);
        return 0;
    }
    const Picture mine(produced), kept(reference);
    if (!mine.ok() || !kept.ok())
        return -1;
    const SIZE a = mine.size(), b = kept.size();
    if (a.cx != b.cx || a.cy != b.cy)
        return 1;
    return kept.share_unlike(mine, a.cx, a.cy);
}

} // namespace ctltest
