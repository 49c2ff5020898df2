#include "figura/gdi_objects.h"

#include "vqutil/charset.h"
#include "win32/gdi_smoothing.h"

#include <cstring>
#include <utility>

CGDIObjectManager gdi;
CVQGDIObjects g_GDIObjects;

bool IsTransparent(COLORREF colour) noexcept {
    return colour == vq_transparent_color || ((colour >> 24) & 0x7F) == 0x7F || colour == 0xFFFFFFFFu;
}

CGDIState::~CGDIState() {
    Restore();
}

void CGDIState::Remember(HDC dc, HGDIOBJ previous, DWORD objectType) noexcept {
    if (m_hDC && m_hDC != dc)
        return; // one state follows one context
    m_hDC = dc;
    Record* record = objectType == OBJ_PEN ? &m_pen : objectType == OBJ_BRUSH ? &m_brush : &m_font;
    if (!record->saved) {
        record->original = previous;
        record->saved = true;
    }
}

void CGDIState::Restore() noexcept {
    if (!m_hDC)
        return;
    for (Record* record : {&m_pen, &m_brush, &m_font})
        if (record->saved) {
            if (record->original)
                SelectObject(m_hDC, record->original);
            *record = Record{};
        }
    m_hDC = nullptr;
}

namespace figura::detail {
namespace {

template <class T> std::string key_of(char kind, const T& value) {
    std::string key(1, kind);
    key.append(reinterpret_cast<const char*>(&value), sizeof(T));
    return key;
}

LOGPEN normal_pen(const LOGPEN& in) {
    LOGPEN pen{};
    pen.lopnStyle = in.lopnStyle;
    pen.lopnWidth.x = in.lopnWidth.x;
    pen.lopnColor = in.lopnColor & 0x00FFFFFF;
    return pen;
}

LOGBRUSH normal_brush(const LOGBRUSH& in) {
    LOGBRUSH brush{};
    brush.lbStyle = in.lbStyle;
    brush.lbColor = in.lbColor & 0x00FFFFFF;
    brush.lbHatch = in.lbStyle == BS_HATCHED ? in.lbHatch : 0;
    return brush;
}

// The face name is copied bounded: a name that fills the array without an end keeps 31 characters.
LOGFONT normal_font(const LOGFONT& in) {
    LOGFONT font{};
    std::memcpy(&font, &in, offsetof(LOGFONT, lfFaceName));
    std::size_t length = strnlen(in.lfFaceName, LF_FACESIZE);
    if (length > LF_FACESIZE - 1)
        length = LF_FACESIZE - 1;
    std::memcpy(font.lfFaceName, in.lfFaceName, length);
    return font;
}

HGDIOBJ select_remembering(HDC dc, HGDIOBJ object, DWORD objectType, CGDIState* state) {
    HGDIOBJ previous = SelectObject(dc, object);
    if (state && previous)
        state->Remember(dc, previous, objectType);
    return object;
}

} // namespace
} // namespace figura::detail

CGDIObjectManager::~CGDIObjectManager() {
    RemoveAll();
}

HGDIOBJ CGDIObjectManager::Find(const std::string& key, DWORD objectType, const void* logical) {
    std::lock_guard guard(m_lock);
    if (auto it = m_index.find(key); it != m_index.end()) {
        m_order.splice(m_order.begin(), m_order, it->second);
        return it->second->second.get();
    }
    HGDIOBJ object = nullptr;
    switch (objectType) {
    case OBJ_PEN:
        object = CreatePenIndirect(static_cast<const LOGPEN*>(logical));
        break;
    case OBJ_BRUSH:
        object = CreateBrushIndirect(static_cast<const LOGBRUSH*>(logical));
        break;
    default:
        object = CreateFontIndirect(static_cast<const LOGFONT*>(logical));
        break;
    }
    if (!object)
        return nullptr;
    m_order.emplace_front(key, win32::Gdi_object<HGDIOBJ>(object));
    m_index[key] = m_order.begin();
    if (m_order.size() > cache_capacity) {
        // A context that still holds the evicted object keeps drawing with it.
        m_index.erase(m_order.back().first);
        m_order.pop_back();
    }
    return object;
}

HPEN CGDIObjectManager::GetPen(const LOGPEN& logPen) {
    LOGPEN pen = figura::detail::normal_pen(logPen);
    return static_cast<HPEN>(Find(figura::detail::key_of('P', pen), OBJ_PEN, &pen));
}

HBRUSH CGDIObjectManager::GetBrush(const LOGBRUSH& logBrush) {
    LOGBRUSH brush = figura::detail::normal_brush(logBrush);
    return static_cast<HBRUSH>(Find(figura::detail::key_of('B', brush), OBJ_BRUSH, &brush));
}

HFONT CGDIObjectManager::GetFont(const LOGFONT& logFont) {
    LOGFONT font = figura::detail::normal_font(logFont);
    return static_cast<HFONT>(Find(figura::detail::key_of('F', font), OBJ_FONT, &font));
}

int CGDIObjectManager::SetSmoothingMode(HDC dc, int nMode) {
    return win32::set_smoothing_mode(dc, nMode);
}

HPEN CGDIObjectManager::SetPen(HDC dc, int nStyle, int nWidth, COLORREF colour, CGDIState* pState) {
    LOGPEN pen{};
    pen.lopnStyle = static_cast<UINT>(nStyle);
    pen.lopnWidth.x = nWidth;
    pen.lopnColor = colour;
    return SetPen(dc, pen, pState);
}

HPEN CGDIObjectManager::SetPen(HDC dc, const LOGPEN& logPen, CGDIState* pState) {
    HPEN pen = GetPen(logPen);
    if (!pen)
        return nullptr;
    return static_cast<HPEN>(figura::detail::select_remembering(dc, pen, OBJ_PEN, pState));
}

HBRUSH CGDIObjectManager::SetBrush(HDC dc, COLORREF colour, int nStyle, int nHatch, CGDIState* pState) {
    HBRUSH brush;
    if (IsTransparent(colour)) {
        brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    } else {
        LOGBRUSH logBrush{};
        logBrush.lbStyle = nStyle == BS_HATCHED ? BS_HATCHED : BS_SOLID;
        logBrush.lbColor = colour;
        logBrush.lbHatch =
            static_cast<ULONG_PTR>(nHatch >= HS_HORIZONTAL && nHatch <= HS_DIAGCROSS ? nHatch : HS_BDIAGONAL);
        brush = GetBrush(logBrush);
    }
    if (!brush)
        return nullptr;
    return static_cast<HBRUSH>(figura::detail::select_remembering(dc, brush, OBJ_BRUSH, pState));
}

HBRUSH CGDIObjectManager::SetBrushEx(HDC dc, COLORREF back, COLORREF fore, int nStyle, CGDIState* pState) {
    if (nStyle < HS_HORIZONTAL || nStyle > HS_DIAGCROSS)
        return SetBrush(dc, fore, BS_SOLID, 0, pState);
    if (IsTransparent(back)) {
        SetBkMode(dc, TRANSPARENT);
    } else {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, back & 0x00FFFFFF);
    }
    return SetBrush(dc, fore, BS_HATCHED, nStyle, pState);
}

HFONT CGDIObjectManager::SetFont(HDC dc, const LOGFONT& logFont, COLORREF text, COLORREF back,
                                 CGDIState* pState) {
    HFONT font = SetFont(dc, logFont, pState);
    SetTextColor(dc, text & 0x00FFFFFF);
    if (IsTransparent(back)) {
        SetBkMode(dc, TRANSPARENT);
    } else {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, back & 0x00FFFFFF);
    }
    return font;
}

HFONT CGDIObjectManager::SetFont(HDC dc, const LOGFONT& logFont, CGDIState* pState) {
    HFONT font = GetFont(logFont);
    if (!font)
        return nullptr;
    return static_cast<HFONT>(figura::detail::select_remembering(dc, font, OBJ_FONT, pState));
}

void CGDIObjectManager::GetDefaultLogFont(LOGFONT& logFont) {
    logFont = LOGFONT{};
    logFont.lfHeight = -MulDiv(8, 96, 72);
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = static_cast<BYTE>(vqGetDefaultCharSet());
    std::strcpy(logFont.lfFaceName, "MS Sans Serif");
}

namespace figura::detail {
namespace {
int CALLBACK note_found(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}
} // namespace
} // namespace figura::detail

bool CGDIObjectManager::is_font_available(const char* pszFaceName) {
    if (!pszFaceName || !*pszFaceName)
        return false;
    LOGFONT wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(wanted.lfFaceName, pszFaceName, LF_FACESIZE - 1);
    bool found = false;
    const win32::Memory_dc dc(nullptr);
    EnumFontFamiliesEx(dc.get(), &wanted, figura::detail::note_found, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

std::size_t CGDIObjectManager::GetCachedCount() const {
    std::lock_guard guard(m_lock);
    return m_order.size();
}

void CGDIObjectManager::RemoveAll() {
    std::lock_guard guard(m_lock);
    m_order.clear();
    m_index.clear();
}

namespace figura::detail {
namespace {

// A 16-pixel boxed plus or minus, drawn opaque.
HICON make_node_icon(bool expanded) {
    constexpr int side = 16;
    win32::Bitmap colour, mask;
    {
        const win32::Memory_dc memory(nullptr);
        HDC dc = memory.get();
        colour.reset(CreateCompatibleBitmap(dc, side, side));
        mask.reset(CreateCompatibleBitmap(dc, side, side));
        const win32::Selection selected(dc, mask.get());
        const RECT all{0, 0, side, side};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        selected.select(colour.get());
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const win32::Pen frame(CreatePen(PS_SOLID, 1, RGB(128, 128, 128)));
        const win32::Pen sign(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
        const win32::Selection pen_selected(dc, frame.get());
        const win32::Selection brush_selected(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, 3, 3, 13, 13);
        pen_selected.select(sign.get());
        MoveToEx(dc, 5, 8, nullptr);
        LineTo(dc, 11, 8);
        if (!expanded) {
            MoveToEx(dc, 8, 5, nullptr);
            LineTo(dc, 8, 11);
        }
    }
    return icon_from_bitmaps(std::move(mask), std::move(colour));
}

} // namespace
} // namespace figura::detail

HICON figura::detail::icon_from_bitmaps(win32::Bitmap mask, win32::Bitmap colour) {
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask.get();
    info.hbmColor = colour.get();
    return CreateIconIndirect(&info);
}

CVQGDIObjects::~CVQGDIObjects() {
    RemoveGDIObjects();
}

void CVQGDIObjects::Init() {
    RemoveGDIObjects();
    m_icons[icon_node_open] = figura::detail::make_node_icon(true);
    m_icons[icon_node_closed] = figura::detail::make_node_icon(false);
    LOGFONT logFont;
    CGDIObjectManager::GetDefaultLogFont(logFont);
    m_fonts[0].reset(CreateFontIndirect(&logFont));
    m_cursors[0] = LoadCursor(nullptr, IDC_SIZEWE);
    m_cursors[1] = LoadCursor(nullptr, IDC_SIZENS);
    m_bInitialized = true;
}

void CVQGDIObjects::RemoveGDIObjects() {
    for (auto& [kind, icon] : m_icons)
        if (icon)
            DestroyIcon(icon);
    // System cursors are shared and never destroyed.
    m_icons.clear();
    m_fonts.clear();
    m_cursors.clear();
    m_bInitialized = false;
}

HICON CVQGDIObjects::GetIcon(int nKind) const {
    auto it = m_icons.find(nKind);
    return it == m_icons.end() ? nullptr : it->second;
}

HFONT CVQGDIObjects::GetFont(int nIndex) const {
    auto it = m_fonts.find(nIndex);
    return it == m_fonts.end() ? nullptr : it->second.get();
}

HCURSOR CVQGDIObjects::GetCursor(int nIndex) const {
    auto it = m_cursors.find(nIndex);
    return it == m_cursors.end() ? nullptr : it->second;
}
