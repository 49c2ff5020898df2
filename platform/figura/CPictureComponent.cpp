#include "figura/CPictureComponent.h"

#include "figura/CShape.h"
#include "vqcore/qvm_plugin.h"

#include <algorithm>

CPictureComponent::~CPictureComponent() {
    if (m_hBitmap != nullptr)
        ::DeleteObject(m_hBitmap);
}

void CPictureComponent::SetSource(const std::string& path) {
    if (path == m_path && m_loaded)
        return;
    m_path = path;
    if (m_hBitmap != nullptr)
        ::DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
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
    m_hBitmap = win32::detail::bitmap_from_png(file.c_str());
    BITMAP bm{};
    if (m_hBitmap != nullptr && ::GetObject(m_hBitmap, sizeof bm, &bm) != 0 && bm.bmWidth > 0 &&
        bm.bmHeight > 0) {
        m_size = SIZE{bm.bmWidth, bm.bmHeight};
    } else if (m_hBitmap != nullptr) {
        ::DeleteObject(m_hBitmap);
        m_hBitmap = nullptr;
    }
}

bool CPictureComponent::HasPicture() {
    load();
    return m_hBitmap != nullptr;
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
    if (m_hBitmap == nullptr) {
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
    HDC source = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(source, m_hBitmap);
    const int mode = ::SetStretchBltMode(dc, HALFTONE);
    ::StretchBlt(dc, fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top, source, 0, 0, m_size.cx,
                 m_size.cy, SRCCOPY);
    ::SetStretchBltMode(dc, mode);
    ::SelectObject(source, old);
    ::DeleteDC(source);
}
