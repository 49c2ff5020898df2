#include "mfc/afx_gdi.h"

#include "mfc/afx_wnd.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNCREATE(CDC, CObject)

namespace {

bool null_object(const void* self) {
    auto addr = reinterpret_cast<std::uintptr_t>(self);
    asm("" : "+r"(addr));
    return addr == 0;
}

class CTempGdiObject : public CGdiObject {
public:
    explicit CTempGdiObject(HGDIOBJ h) {
        m_hObject = h;
        m_bTemporary = true;
    }
};

class CTempDC : public CDC {
public:
    explicit CTempDC(HDC h) {
        m_hDC = m_hAttribDC = h;
        m_bTemporary = true;
    }
};

thread_local std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>> temp_objects;
thread_local std::unordered_map<HDC, std::unique_ptr<CDC>> temp_dcs;

} // namespace

// ---- Drawing objects
// ---------------------------------------------------------------------------------------

CGdiObject::~CGdiObject() {
    if (!m_bTemporary)
        DeleteObject();
}

HGDIOBJ CGdiObject::GetSafeHandle() const {
    return null_object(this) ? nullptr : m_hObject;
}

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (hObject == nullptr || m_hObject != nullptr)
        return FALSE;
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (m_hObject == nullptr)
        return FALSE;
    return ::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int nIndex) {
    return Attach(::GetStockObject(nIndex));
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject) {
    if (hObject == nullptr)
        return nullptr;
    auto& slot = temp_objects[hObject];
    if (!slot)
        slot = std::make_unique<CTempGdiObject>(hObject);
    return slot.get();
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}
BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
    return Attach(::CreateSolidBrush(crColor));
}
BOOL CBrush::CreateSysColorBrush(int nIndex) {
    return Attach(::CreateSolidBrush(::GetSysColor(nIndex)));
}
BOOL CFont::CreateFontIndirect(const LOGFONTA* lpLogFont) {
    return Attach(::CreateFontIndirect(lpLogFont));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC) {
    LOGFONTA lf{};
    HDC hdc = pDC != nullptr ? pDC->m_hAttribDC : ::GetDC(nullptr);
    const int dpi = hdc != nullptr ? ::GetDeviceCaps(hdc, LOGPIXELSY) : 96;
    if (pDC == nullptr && hdc != nullptr)
        ::ReleaseDC(nullptr, hdc);
    // nPointSize is in tenths of a point.
    lf.lfHeight = -static_cast<LONG>((nPointSize * (dpi > 0 ? dpi : 96) + 360) / 720);
    if (lpszFaceName != nullptr)
        std::strncpy(lf.lfFaceName, lpszFaceName, sizeof lf.lfFaceName - 1);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
    return Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) {
    return Attach(::CreateRectRgn(x1, y1, x2, y2));
}
BOOL CRgn::CreateRectRgnIndirect(LPCRECT r) {
    return Attach(::CreateRectRgnIndirect(r));
}
BOOL CRgn::CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) {
    return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3));
}
BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2) {
    return Attach(::CreateEllipticRgn(x1, y1, x2, y2));
}
BOOL CRgn::CreatePolygonRgn(LPPOINT lpPoints, int nCount, int nMode) {
    return Attach(::CreatePolygonRgn(lpPoints, nCount, nMode));
}
int CRgn::CombineRgn(CRgn* pRgn1, CRgn* pRgn2, int nCombineMode) {
    return ::CombineRgn(*this, pRgn1 != nullptr ? static_cast<HRGN>(*pRgn1) : nullptr,
                        pRgn2 != nullptr ? static_cast<HRGN>(*pRgn2) : nullptr, nCombineMode);
}
int CRgn::OffsetRgn(int x, int y) {
    return ::OffsetRgn(*this, x, y);
}
int CRgn::GetRgnBox(LPRECT lpRect) const {
    return ::GetRgnBox(*this, lpRect);
}
BOOL CRgn::PtInRegion(int x, int y) const {
    return ::PtInRegion(*this, x, y);
}
BOOL CRgn::EqualRgn(CRgn* pRgn) const {
    return ::EqualRgn(*this, *pRgn);
}
void CRgn::SetRectRgn(int x1, int y1, int x2, int y2) {
    ::SetRectRgn(*this, x1, y1, x2, y2);
}

// ---- CDC --------------------------------------------------------------------------------------------------

CDC::~CDC() {
    if (m_bOwned && m_hDC != nullptr)
        ::DeleteDC(m_hDC);
}

HDC CDC::GetSafeHdc() const {
    return null_object(this) ? nullptr : m_hDC;
}

CDC* CDC::FromHandle(HDC hDC) {
    if (hDC == nullptr)
        return nullptr;
    auto& slot = temp_dcs[hDC];
    if (!slot)
        slot = std::make_unique<CTempDC>(hDC);
    return slot.get();
}

CBrush* CDC::GetHalftoneBrush() {
    static CBrush* const halftone = [] {
        // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): kept for the program's life, as the system's
        auto* brush = new CBrush;
        HDC screen = ::GetDC(nullptr);
        HBITMAP cells = ::CreateCompatibleBitmap(screen, 8, 8);
        ::ReleaseDC(nullptr, screen);
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, cells);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ::SetPixelV(dc, x, y, ((x + y) & 1) ? RGB(255, 255, 255) : RGB(0, 0, 0));
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        brush->Attach(::CreatePatternBrush(cells));
        ::DeleteObject(cells);
        return brush;
    }();
    return halftone;
}

void CDC::DeleteTempMap() {
    temp_dcs.clear();
    temp_objects.clear();
}

BOOL CDC::Attach(HDC hDC) {
    if (hDC == nullptr || m_hDC != nullptr)
        return FALSE;
    m_hDC = m_hAttribDC = hDC;
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    m_bOwned = false;
    return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
    if (!Attach(::CreateCompatibleDC(pDC != nullptr ? pDC->m_hDC : nullptr)))
        return FALSE;
    m_bOwned = true;
    return TRUE;
}

BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr)
        return FALSE;
    const bool owned = m_bOwned;
    HDC h = Detach();
    return owned ? ::DeleteDC(h) : TRUE;
}

int CDC::SaveDC() {
    return ::SaveDC(m_hDC);
}
BOOL CDC::RestoreDC(int nSavedDC) {
    return ::RestoreDC(m_hDC, nSavedDC);
}
CGdiObject* CDC::SelectStockObject(int nIndex) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex)));
}

namespace {
template <class T> class CTempOf : public T {
public:
    explicit CTempOf(HGDIOBJ h) {
        this->m_hObject = h;
        this->m_bTemporary = true;
    }
};

template <class T> T* select_as(HDC hdc, CGdiObject* obj) {
    HGDIOBJ old = ::SelectObject(hdc, obj != nullptr ? obj->m_hObject : nullptr);
    // The previous object comes back as a temporary wrapper of the same kind.
    if (old == nullptr || old == HGDI_ERROR)
        return nullptr;
    auto& slot = temp_objects[old];
    if (!slot || dynamic_cast<T*>(slot.get()) == nullptr) {
        slot = std::make_unique<CTempOf<T>>(old);
    }
    return static_cast<T*>(slot.get());
}
} // namespace

CPen* CDC::SelectObject(CPen* pPen) {
    return select_as<CPen>(m_hDC, pPen);
}
CBrush* CDC::SelectObject(CBrush* pBrush) {
    return select_as<CBrush>(m_hDC, pBrush);
}
CFont* CDC::SelectObject(CFont* pFont) {
    return select_as<CFont>(m_hDC, pFont);
}
CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
    return select_as<CBitmap>(m_hDC, pBitmap);
}
HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) {
    return ::SelectObject(m_hDC, hObject);
}
int CDC::SelectClipRgn(CRgn* pRgn) {
    return ::SelectClipRgn(m_hDC, pRgn != nullptr ? static_cast<HRGN>(*pRgn) : nullptr);
}

COLORREF CDC::SetTextColor(COLORREF crColor) {
    return ::SetTextColor(m_hDC, crColor);
}
COLORREF CDC::SetBkColor(COLORREF crColor) {
    return ::SetBkColor(m_hDC, crColor);
}
int CDC::SetBkMode(int nBkMode) {
    return ::SetBkMode(m_hDC, nBkMode);
}
int CDC::GetDeviceCaps(int nIndex) const {
    return ::GetDeviceCaps(m_hAttribDC, nIndex);
}

CPoint CDC::MoveTo(int x, int y) {
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
}
BOOL CDC::LineTo(int x, int y) {
    return ::LineTo(m_hDC, x, y);
}
BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) {
    return ::Rectangle(m_hDC, x1, y1, x2, y2);
}
BOOL CDC::Rectangle(LPCRECT r) {
    return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom);
}
BOOL CDC::Ellipse(LPCRECT r) {
    return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom);
}
void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
    ::FillRect(m_hDC, lpRect, *pBrush);
}
void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush) {
    ::FrameRect(m_hDC, lpRect, *pBrush);
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
    ::SetBkColor(m_hDC, clr);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, clr);
}

void CDC::Draw3dRect(LPCRECT r, COLORREF clrTopLeft, COLORREF clrBottomRight) {
    const int x = r->left;
    const int y = r->top;
    const int cx = r->right - r->left;
    const int cy = r->bottom - r->top;
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

BOOL CDC::TextOut(int x, int y, const CString& str) {
    return ::TextOut(m_hDC, x, y, str, str.GetLength());
}
int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
    return ::DrawText(m_hDC, str, str.GetLength(), lpRect, nFormat);
}
CSize CDC::GetTextExtent(const CString& str) const {
    SIZE s{0, 0};
    ::GetTextExtentPoint32(m_hAttribDC, str, str.GetLength(), &s);
    return s;
}
BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC != nullptr ? pSrcDC->m_hDC : nullptr, xSrc, ySrc,
                    dwRop);
}
void CDC::LPtoDP(LPPOINT lpPoints, int nCount) const {
    ::LPtoDP(m_hAttribDC, lpPoints, nCount);
}
void CDC::DPtoLP(LPPOINT lpPoints, int nCount) const {
    ::DPtoLP(m_hAttribDC, lpPoints, nCount);
}

void CDC::DPtoHIMETRIC(LPSIZE lpSize) const {
    if (!lpSize)
        return;
    constexpr int himetric_per_inch = 2540;
    const int across = ::GetDeviceCaps(m_hAttribDC, LOGPIXELSX);
    const int down = ::GetDeviceCaps(m_hAttribDC, LOGPIXELSY);
    lpSize->cx = ::MulDiv(lpSize->cx, himetric_per_inch, across > 0 ? across : 96);
    lpSize->cy = ::MulDiv(lpSize->cy, himetric_per_inch, down > 0 ? down : 96);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(mfc::detail::hwnd_of(pWnd)) {
    Attach(::BeginPaint(m_hWnd, &m_ps));
}
CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    Detach();
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(mfc::detail::hwnd_of(pWnd)) {
    Attach(::GetDC(m_hWnd));
}
CClientDC::~CClientDC() {
    ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(mfc::detail::hwnd_of(pWnd)) {
    Attach(::GetWindowDC(m_hWnd));
}
CWindowDC::~CWindowDC() {
    ::ReleaseDC(m_hWnd, Detach());
}
