#include "figura/button_utils.h"

#include "figura/blend.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <optional>

namespace Button_utils {

unsigned GetButtonDrawState(bool pressed, bool hot, unsigned style, bool highlighted) {
    (void)style;
    unsigned byte = 0;
    if (pressed)
        byte |= state_pressed;
    if (hot)
        byte |= state_hot;
    if (highlighted)
        byte |= state_latched;
    return byte << 8;
}

void DrawFocusRect(HDC dc, const RECT& rect) {
    if (rect.right - rect.left < 2 || rect.bottom - rect.top < 2)
        return;
    ::DrawFocusRect(dc, &rect);
}

SIZE GetBestIconSize(HDC dc, const RECT& rect, const std::string& caption, unsigned style) {
    (void)dc;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const bool beside =
        !caption.empty() && (style & style_caption_shown) != 0 && (style & layout_icon_only) == 0;
    int side = beside && height < 40 ? 16 : 32;
    side = std::min(side, std::max(8, std::min(width, height) - 4));
    return SIZE{side, side};
}

void DrawPushButton(HDC dc, const Push_button_face& f) {
    RECT r = f.rect;
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    win32::fill_solid(dc, r, f.face);
    const bool sunken = f.pressed || f.checked;
    const bool flat = (f.style & style_flat) != 0;
    if (!flat || f.hot || sunken)
        DrawFrame(dc, r, button_frame | (sunken ? button_pressed | 2 : 2), f.face);
    if (f.is_default) {
        const win32::Brush frame{::CreateSolidBrush(::GetSysColor(COLOR_WINDOWFRAME))};
        ::FrameRect(dc, &r, frame.get());
    }
    RECT inner = r;
    ::InflateRect(&inner, -3, -3);
    if (sunken)
        ::OffsetRect(&inner, 1, 1);
    const bool show_caption = !f.caption.empty() && (f.style & layout_icon_only) == 0 &&
                              (f.icon == nullptr || (f.style & style_caption_shown) != 0);
    RECT text = inner;
    if (f.icon != nullptr) {
        const int cx = f.icon_size.cx, cy = f.icon_size.cy;
        int x = inner.left + (inner.right - inner.left - cx) / 2;
        int y = inner.top + (inner.bottom - inner.top - cy) / 2;
        if (show_caption) {
            if ((f.style & layout_icon_left) != 0) {
                x = inner.left;
                text.left = x + cx + 4;
            } else if ((f.style & layout_icon_right) != 0) {
                x = inner.right - cx;
                text.right = x - 4;
            } else if ((f.style & layout_icon_below) != 0) {
                y = inner.bottom - cy;
                text.bottom = y;
            } else { // above, or centred: the icon over the caption
                y = inner.top;
                text.top = y + cy;
            }
        }
        ::DrawIconEx(dc, x, y, f.icon, cx, cy, 0, nullptr, DI_NORMAL);
    }
    if (show_caption) {
        std::optional<win32::Font> font;
        std::optional<win32::Selection> selected;
        if (f.font != nullptr) {
            font.emplace(::CreateFontIndirect(f.font));
            selected.emplace(dc, font->get());
        }
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(f.inactive != 0 ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        if (!f.keyboard_cues)
            format |= DT_HIDEPREFIX;
        ::DrawText(dc, f.caption.c_str(), static_cast<int>(f.caption.size()), &text, format);
    }
    if (f.focused) {
        RECT focus = r;
        ::InflateRect(&focus, -4, -4);
        DrawFocusRect(dc, focus);
    }
}

} // namespace Button_utils
