#include "mfc/afx_bars.h"
#include "mfc/afx_resource.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <string>

namespace mfc::detail {

HBITMAP bitmap_resource(UINT id) {
    std::size_t size = 0;
    const unsigned char* data = mfc::rc::find_blob(mfc::rc::bitmap, id, size);
    if (data == nullptr || size == 0)
        return nullptr;
    return win32::detail::bitmap_from_png(data, size);
}

} // namespace mfc::detail

BOOL CToolBar::LoadBitmap(UINT nIDResource) {
    // The toolbar copies the strip: the loaded bitmap goes once it is added.
    const win32::Bitmap bm{mfc::detail::bitmap_resource(nIDResource)};
    if (!bm)
        return FALSE;
    // A new strip replaces the images the buttons had.
    SendMessage(TB_SETIMAGELIST, 0, 0);
    TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(bm.get())};
    const LRESULT first = SendMessage(TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&add));
    if (first < 0)
        return FALSE;
    Invalidate();
    return TRUE;
}
