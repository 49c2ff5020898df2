#include "mfc/afx_bars.h"
#include "mfc/afx_resource.h"

#include "win32/win32_gdi.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace mfc::detail {

HBITMAP bitmap_resource(UINT id) {
    std::size_t size = 0;
    const unsigned char* data = mfc::rc::find_blob(mfc::rc::bitmap, id, size);
    if (data == nullptr || size == 0)
        return nullptr;
    // The window layer reads pictures from files only: the bytes pass through a private temporary one.
    std::error_code ec;
    std::string name = (std::filesystem::temp_directory_path(ec) / "vq_bitmap_XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return nullptr;
    bool written = true;
    for (std::size_t done = 0; done < size && written;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    ::close(fd);
    HBITMAP bm = written ? win32::detail::bitmap_from_png(name.c_str()) : nullptr;
    std::filesystem::remove(name, ec);
    return bm;
}

} // namespace mfc::detail

BOOL CToolBar::LoadBitmap(UINT nIDResource) {
    HBITMAP bm = mfc::detail::bitmap_resource(nIDResource);
    if (bm == nullptr)
        return FALSE;
    // A new strip replaces the images the buttons had.
    SendMessage(TB_SETIMAGELIST, 0, 0);
    TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(bm)};
    const LRESULT first = SendMessage(TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&add));
    ::DeleteObject(bm);
    if (first < 0)
        return FALSE;
    Invalidate();
    return TRUE;
}
