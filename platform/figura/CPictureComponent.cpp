#include "figura/CPictureComponent.h"

#include "figura/CShape.h"
#include "vqcore/qvm_plugin.h"

#include <algorithm>

CPictureComponent::~CPictureComponent() = default;

void CPictureComponent::SetSource(const std::string& path) {
    if (path == m_path && m_loaded)
        return;
    m_path = path;
    m_hBitmap.reset();
    m_size = SIZE{0, 0};
    m_loaded = false;
}

void CPictureComponent::load() {
    if (m_loaded)
        return;
    m_loaded = true;
    if (m_path.empty())
        return;
    const std::string file =
        m_path.find('/') == std::string::npos ? Qvm_service::data_folder() + m_path : m_path;
    m_hBitmap.reset(win32::detail::bitmap_from_png(file.c_str()));
    BITMAP bm{};
    if (m_hBitmap && ::GetObject(m_hBitmap.get(), sizeof bm, &bm) != 0 && bm.bmWidth > 0 && bm.bmHeight > 0) {
        m_size = SIZE{bm.bmWidth, bm.bmHeight};
    } else {
        m_hBitmap.reset();
    }
}

bool CPictureComponent::HasPicture() {
    load();
    return static_cast<bool>(m_hBitmap);
}

SIZE CPictureComponent::GetPictureSize() {
    load();
    return m_size;
}

RECT CPictureComponent::FitRect(const RECT& box, SIZE picture) noexcept {
    const LONG w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 0 || h <= 0 || picture.cx <= 0 || picture.cy <= 0)
        return RECT{box.left, box.top, box.left, box.top};
    // The larger of the two scales that keep the picture inside the box.
    LONG fw = w, fh = static_cast<LONG>(static_cast<long long>(w) * picture.cy / picture.cx);
    if (fh > h) {
        fh = h;
        fw = static_cast<LONG>(static_cast<long long>(h) * picture.cx / picture.cy);
    }
    fw = std::max<LONG>(1, fw);
    fh = std::max<LONG>(1, fh);
    const LONG x = box.left + (w - fw) / 2, y = box.top + (h - fh) / 2;
    return RECT{x, y, x + fw, y + fh};
}

void CPictureComponent::Draw(HDC dc, long, CDrawArea* pArea) {
    if (m_pOwner == nullptr)
        return;
    RECT r = m_pOwner->GetRect(pArea);
    if (r.right < r.left)
        std::swap(r.left, r.right);
    if (r.bottom < r.top)
        std::swap(r.top, r.bottom);
    DrawIn(dc, r);
}

void CPictureComponent::DrawIn(HDC dc, const RECT& rect) {
    if (dc == nullptr || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    load();
    if (!m_hBitmap) {
        // No picture: its place, crossed.
        HGDIOBJ pen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
        HGDIOBJ brush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
        ::MoveToEx(dc, rect.left, rect.top, nullptr);
        ::LineTo(dc, rect.right - 1, rect.bottom - 1);
        ::MoveToEx(dc, rect.right - 1, rect.top, nullptr);
        ::LineTo(dc, rect.left, rect.bottom - 1);
        ::SelectObject(dc, brush);
        ::SelectObject(dc, pen);
        return;
    }
    const RECT fit = FitRect(rect, m_size);
    const win32::Memory_dc source(dc);
    const win32::Selection selected(source.get(), m_hBitmap.get());
    const int mode = ::SetStretchBltMode(dc, HALFTONE);
    ::StretchBlt(dc, fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top, source.get(), 0, 0,
                 m_size.cx, m_size.cy, SRCCOPY);
    ::SetStretchBltMode(dc, mode);
}
