// Drawing objects shared by the whole program: the cached pens, brushes and fonts of `gdi`, and the
// icons, fonts and cursors of `g_GDIObjects`.
#pragma once

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

// Passed as a brush or background colour: paint nothing.
inline constexpr COLORREF vq_transparent_color = 0x1000000;

// Whether the colour paints nothing: the transparent marker, a uni-colour of alpha 127, or all bits.
bool IsTransparent(COLORREF colour) noexcept;

// Remembers the pen, brush and font a device context had before the first change made through it,
// and puts them back on Restore or destruction.
class CGDIState {
public:
    CGDIState() noexcept = default;
    ~CGDIState();
    CGDIState(const CGDIState&) = default;
    CGDIState& operator=(const CGDIState&) = default;

    void Remember(HDC dc, HGDIOBJ previous, DWORD objectType) noexcept;
    void Restore() noexcept;
    HDC GetDC() const noexcept { return m_hDC; }

private:
    struct Record {
        HGDIOBJ original = nullptr;
        bool saved = false;
    };
    HDC m_hDC = nullptr;
    Record m_pen;
    Record m_brush;
    Record m_font;
};

// Creates GDI objects by value and keeps the most recently used 256, so that painting code selects
// them freely without creating or deleting anything.
class CGDIObjectManager {
public:
    static constexpr std::size_t cache_capacity = 256;

    CGDIObjectManager() = default;
    ~CGDIObjectManager();
    CGDIObjectManager(const CGDIObjectManager&) = delete;
    CGDIObjectManager& operator=(const CGDIObjectManager&) = delete;

    // Each Set* selects the object into the context and answers it; the object stays the manager's.
    // With a state, the context's original object is remembered there first.
    HPEN SetPen(HDC dc, int nStyle, int nWidth, COLORREF colour, CGDIState* pState = nullptr);
    HPEN SetPen(HDC dc, const LOGPEN& logPen, CGDIState* pState = nullptr);
    // Style 0 solid, 2 hatched with nHatch (0-5); the transparent colour selects the null brush.
    HBRUSH SetBrush(HDC dc, COLORREF colour, int nStyle = 0, int nHatch = 3, CGDIState* pState = nullptr);
    // Style -1 is solid in the fore colour; 0-5 hatch in the fore colour over the back colour, which
    // may be transparent.
    HBRUSH SetBrushEx(HDC dc, COLORREF back, COLORREF fore, int nStyle, CGDIState* pState = nullptr);
    // Also sets the text colour; a transparent background draws text in TRANSPARENT mode, any other
    // in OPAQUE mode on that colour.
    HFONT SetFont(HDC dc, const LOGFONT& logFont, COLORREF text, COLORREF back, CGDIState* pState = nullptr);
    HFONT SetFont(HDC dc, const LOGFONT& logFont, CGDIState* pState = nullptr);

    // The context's smoothing mode (4: edges anti-aliased); answers the mode it had, -1 for a mode
    // outside 0-6 (nothing changes).
    static int SetSmoothingMode(HDC dc, int nMode);

    // The same objects, made or found without selecting them.
    HPEN GetPen(const LOGPEN& logPen);
    HBRUSH GetBrush(const LOGBRUSH& logBrush);
    HFONT GetFont(const LOGFONT& logFont);

    // "MS Sans Serif" of 8 points at 96 dpi, in the program's default character set.
    static void GetDefaultLogFont(LOGFONT& logFont);
    bool is_font_available(const char* pszFaceName);

    std::size_t GetCachedCount() const;
    // Deletes every cached object (all are made again on demand).
    void RemoveAll();

private:
    HGDIOBJ Find(const std::string& key, DWORD objectType, const void* logical);

    mutable std::mutex m_lock;
    // Most recent first.
    using Cached = std::pair<std::string, win32::Gdi_object<HGDIOBJ>>;
    std::list<Cached> m_order;
    std::unordered_map<std::string, std::list<Cached>::iterator> m_index;
};

extern CGDIObjectManager gdi;

// Icons, fonts and cursors that painters of the whole program share, made at start-up and made again
// when the system colours change.
class CVQGDIObjects {
public:
    enum : int {
        icon_node_open = 1,   // an expanded tree node
        icon_node_closed = 2, // a collapsed tree node
    };

    CVQGDIObjects() = default;
    ~CVQGDIObjects();
    CVQGDIObjects(const CVQGDIObjects&) = delete;
    CVQGDIObjects& operator=(const CVQGDIObjects&) = delete;

    // Makes the objects; a second call makes them anew.
    void Init();
    void RemoveGDIObjects();
    bool IsInitialized() const noexcept { return m_bInitialized; }

    // Icon kinds 1 and 2; null for others or before Init.
    HICON GetIcon(int nKind) const;
    // Font 0: the default dialog font; null for others or before Init.
    HFONT GetFont(int nIndex) const;
    // Split cursors: 0 for a vertical bar (moves sideways), 1 for a horizontal bar.
    HCURSOR GetCursor(int nIndex) const;

    // A uni-colour holds an alpha in bits 24-30: 0 opaque, 127 transparent, others blended.
    static int UniColorGetAlpha(COLORREF colour) noexcept { return static_cast<int>((colour >> 24) & 0x7F); }
    static COLORREF UniColorGetRGB(COLORREF colour) noexcept { return colour & 0x00FFFFFF; }

private:
    bool m_bInitialized = false;
    std::map<int, HICON> m_icons;
    std::map<int, win32::Font> m_fonts;
    std::map<int, HCURSOR> m_cursors;
};

extern CVQGDIObjects g_GDIObjects;

inline int UniColorGetAlpha(COLORREF colour) noexcept {
    return CVQGDIObjects::UniColorGetAlpha(colour);
}
inline COLORREF UniColorGetRGB(COLORREF colour) noexcept {
    return CVQGDIObjects::UniColorGetRGB(colour);
}

namespace figura::detail {
// An icon of the two bitmaps; they go once the icon holds its copies.
HICON icon_from_bitmaps(win32::Bitmap mask, win32::Bitmap colour);
} // namespace figura::detail
