#include "win32/ctl_common.h"
#include "win32/ctl_imagelist.h"

#include <algorithm>
#include <vector>

namespace win32::detail {
namespace {

constexpr int separator_width = 8;

struct ToolbarState {
    std::vector<TBBUTTON> buttons;
    HIMAGELIST images = nullptr;
    bool own_images = false;
    int bitmap_cx = 16, bitmap_cy = 15;
    int button_cx = 23, button_cy = 22;
    int pressed = -1;
    bool tracking = false;
    HWND tips = nullptr;
    HFONT font = nullptr;
};

// Buttons run left to right; a wrapped button ends its row. A wrapped separator is the gap between
// two rows, lying across the toolbar.
std::vector<RECT> layout(const ToolbarState& s) {
    std::vector<RECT> out;
    int x = 2;
    int y = 2;
    for (const TBBUTTON& b : s.buttons) {
        if (b.fsState & TBSTATE_HIDDEN) {
            out.push_back(RECT{x, y, x, y});
            continue;
        }
        const bool separator = (b.fsStyle & TBSTYLE_SEP) != 0;
        const bool wrap = (b.fsState & TBSTATE_WRAP) != 0;
        const int gap = b.iBitmap > 0 ? b.iBitmap : separator_width;
        if (separator && wrap) {
            // After buttons the gap goes below their row; at the start of a row it is the row.
            const int top = x > 2 ? y + s.button_cy : y;
            out.push_back(RECT{2, top, 2 + s.button_cx, top + gap});
            x = 2;
            y = top + gap;
            continue;
        }
        const int w = separator ? gap : s.button_cx;
        out.push_back(RECT{x, y, x + w, y + s.button_cy});
        x += w;
        if (wrap) {
            x = 2;
            y += s.button_cy;
        }
    }
    return out;
}

int index_of(const ToolbarState& s, int cmd) {
    for (std::size_t i = 0; i < s.buttons.size(); ++i)
        if (!(s.buttons[i].fsStyle & TBSTYLE_SEP) && s.buttons[i].idCommand == cmd)
            return static_cast<int>(i);
    return -1;
}

int button_at(HWND, const ToolbarState& s, POINT p) {
    auto rects = layout(s);
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (!(s.buttons[i].fsStyle & TBSTYLE_SEP) && point_in(rects[i], p))
            return static_cast<int>(i);
    return -1;
}

void sync_tips(HWND hwnd, ToolbarState& s) {
    if (!s.tips)
        return;
    auto rects = layout(s);
    const int n = static_cast<int>(SendMessageA(s.tips, TTM_GETTOOLCOUNT, 0, 0));
    (void)n;
    for (std::size_t i = 0; i < s.buttons.size(); ++i) {
        if (s.buttons[i].fsStyle & TBSTYLE_SEP)
            continue;
        TOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = hwnd;
        ti.uId = static_cast<UINT_PTR>(s.buttons[i].idCommand);
        ti.rect = rects[i];
        ti.lpszText = LPSTR_TEXTCALLBACKA;
        SendMessageA(s.tips, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
        SendMessageA(s.tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

void autosize(HWND hwnd, ToolbarState& s) {
    HWND parent = GetParent(hwnd);
    if (!parent || (window_style(hwnd) & CCS_NORESIZE))
        return;
    RECT pc;
    GetClientRect(parent, &pc);
    const int h = s.button_cy + 6;
    const bool bottom = (window_style(hwnd) & CCS_BOTTOM) == CCS_BOTTOM;
    SetWindowPos(hwnd, nullptr, 0, bottom ? pc.bottom - h : 0, pc.right, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool button_enabled(const TBBUTTON& b) {
    return (b.fsState & TBSTATE_ENABLED) != 0;
}

void click(HWND hwnd, ToolbarState& s, int i) {
    TBBUTTON& b = s.buttons[static_cast<std::size_t>(i)];
    if (b.fsStyle & TBSTYLE_CHECK) {
        if ((b.fsStyle & TBSTYLE_GROUP) == TBSTYLE_GROUP) {
            // One button of a check group stays down: the group is the run of check-group buttons.
            if (!(b.fsState & TBSTATE_CHECKED)) {
                int a = i, z = i;
                while (a > 0 && (s.buttons[static_cast<std::size_t>(a - 1)].fsStyle & TBSTYLE_CHECKGROUP) ==
                                    TBSTYLE_CHECKGROUP)
                    --a;
                while (z + 1 < static_cast<int>(s.buttons.size()) &&
                       (s.buttons[static_cast<std::size_t>(z + 1)].fsStyle & TBSTYLE_CHECKGROUP) ==
                           TBSTYLE_CHECKGROUP)
                    ++z;
                for (int k = a; k <= z; ++k)
                    s.buttons[static_cast<std::size_t>(k)].fsState &= static_cast<BYTE>(~TBSTATE_CHECKED);
                b.fsState |= TBSTATE_CHECKED;
            }
        } else {
            b.fsState ^= TBSTATE_CHECKED;
        }
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    if (HWND p = control_parent(hwnd))
        SendMessageA(p, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(b.idCommand), BN_CLICKED),
                     reinterpret_cast<LPARAM>(hwnd));
}

void paint_toolbar(HWND hwnd, ToolbarState& s) {
    Painter p(hwnd);
    FillRect(p.hdc, &p.client, GetSysColorBrush(COLOR_BTNFACE));
    if (!(window_style(hwnd) & CCS_NODIVIDER)) {
        RECT top{0, 0, p.client.right, 2};
        DrawEdge(p.hdc, &top, EDGE_ETCHED, BF_TOP);
    }
    const bool flat = (window_style(hwnd) & TBSTYLE_FLAT) != 0;
    auto rects = layout(s);
    for (std::size_t i = 0; i < s.buttons.size(); ++i) {
        const TBBUTTON& b = s.buttons[i];
        RECT r = rects[i];
        if (b.fsState & TBSTATE_HIDDEN)
            continue;
        if (b.fsStyle & TBSTYLE_SEP) {
            if (b.fsState & TBSTATE_WRAP) {
                RECT line{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
                DrawEdge(p.hdc, &line, EDGE_ETCHED, BF_TOP);
                continue;
            }
            RECT line{(r.left + r.right) / 2 - 1, r.top + 1, (r.left + r.right) / 2 + 1, r.bottom - 1};
            DrawEdge(p.hdc, &line, EDGE_ETCHED, BF_LEFT);
            continue;
        }
        const bool down =
            static_cast<int>(i) == s.pressed || (b.fsState & (TBSTATE_CHECKED | TBSTATE_PRESSED));
        if (down) {
            if (b.fsState & TBSTATE_CHECKED && static_cast<int>(i) != s.pressed) {
                RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
                FillRect(p.hdc, &in, GetSysColorBrush(COLOR_3DLIGHT));
            }
            DrawEdge(p.hdc, &r, flat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
        } else if (!flat) {
            DrawEdge(p.hdc, &r, EDGE_RAISED, BF_RECT);
        }
        const int ix = r.left + (r.right - r.left - s.bitmap_cx) / 2 + (down ? 1 : 0);
        const int iy = r.top + (r.bottom - r.top - s.bitmap_cy) / 2 + (down ? 1 : 0);
        if (s.images)
            draw_image(s.images, b.iBitmap, p.hdc, ix, iy, !button_enabled(b));
    }
}

} // namespace

static LRESULT toolbar_messages(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, ToolbarState* s) {
    switch (msg) {
    case WM_CREATE:
        if (window_style(hwnd) & TBSTYLE_TOOLTIPS)
            s->tips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASS, "", WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                      hwnd, nullptr, nullptr, nullptr);
        autosize(hwnd, *s);
        return 0;
    case WM_DESTROY:
        if (s->tips)
            DestroyWindow(s->tips);
        s->tips = nullptr;
        if (s->own_images)
            ImageList_Destroy(s->images);
        s->images = nullptr;
        return 0;
    case WM_PAINT:
        paint_toolbar(hwnd, *s);
        return 0;
    case WM_SIZE:
        return 0;
    case WM_NOTIFY: {
        // Tool tips of the buttons ask the toolbar's parent for their text.
        auto* h = reinterpret_cast<NMHDR*>(lp);
        if (h && h->hwndFrom == s->tips)
            return SendMessageA(control_parent(hwnd), WM_NOTIFY, wp, lp);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (s->tips) {
            MSG m{hwnd, msg, wp, lp, 0, {}};
            SendMessageA(s->tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
        }
        if (s->tracking) {
            const int i = button_at(hwnd, *s, lparam_point(lp));
            const int want = i == s->pressed || (s->pressed < 0 && i >= 0) ? i : -1;
            (void)want;
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const int i = button_at(hwnd, *s, lparam_point(lp));
        if (i < 0 || !button_enabled(s->buttons[static_cast<std::size_t>(i)]))
            return 0;
        s->pressed = i;
        s->tracking = true;
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_LBUTTONUP:
        if (s->tracking) {
            const int i = button_at(hwnd, *s, lparam_point(lp));
            const int was = s->pressed;
            s->tracking = false;
            s->pressed = -1;
            ReleaseCapture();
            InvalidateRect(hwnd, nullptr, TRUE);
            if (i == was && i >= 0)
                click(hwnd, *s, i);
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (s->tracking) {
            s->tracking = false;
            s->pressed = -1;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wp);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case TB_BUTTONSTRUCTSIZE:
        return 0;
    case TB_SETBITMAPSIZE:
        s->bitmap_cx = LOWORD(lp);
        s->bitmap_cy = HIWORD(lp);
        s->button_cx = std::max(s->button_cx, s->bitmap_cx + 7);
        s->button_cy = std::max(s->button_cy, s->bitmap_cy + 7);
        return TRUE;
    case TB_SETBUTTONSIZE:
        s->button_cx = LOWORD(lp);
        s->button_cy = HIWORD(lp);
        return TRUE;
    case TB_ADDBITMAP: {
        const auto* ab = reinterpret_cast<const TBADDBITMAP*>(lp);
        if (!ab || ab->hInst)
            return -1;
        if (!s->images) {
            s->images = ImageList_Create(s->bitmap_cx, s->bitmap_cy, ILC_COLOR24 | ILC_MASK, 16, 16);
            s->own_images = true;
        }
        // The classic light grey of bitmap strips is their transparent colour.
        return ImageList_AddMasked(s->images, reinterpret_cast<HBITMAP>(ab->nID), RGB(192, 192, 192));
    }
    case TB_SETIMAGELIST: {
        HIMAGELIST old = s->images;
        if (s->own_images)
            ImageList_Destroy(old);
        s->images = reinterpret_cast<HIMAGELIST>(lp);
        s->own_images = false;
        if (s->images)
            ImageList_GetIconSize(s->images, &s->bitmap_cx, &s->bitmap_cy);
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(s->own_images ? nullptr : old);
    }
    case TB_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(s->images);
    case TB_ADDBUTTONSA:
    case TB_INSERTBUTTONA: {
        const auto* in = reinterpret_cast<const TBBUTTON*>(lp);
        if (!in)
            return FALSE;
        if (msg == TB_ADDBUTTONSA)
            for (WPARAM i = 0; i < wp && i < 4096; ++i)
                s->buttons.push_back(in[i]);
        else {
            const auto at = std::min<std::size_t>(wp, s->buttons.size());
            s->buttons.insert(s->buttons.begin() + static_cast<std::ptrdiff_t>(at), *in);
        }
        sync_tips(hwnd, *s);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case TB_DELETEBUTTON:
        if (wp >= s->buttons.size())
            return FALSE;
        s->buttons.erase(s->buttons.begin() + static_cast<std::ptrdiff_t>(wp));
        sync_tips(hwnd, *s);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case TB_BUTTONCOUNT:
        return static_cast<LRESULT>(s->buttons.size());
    case TB_GETBUTTON:
        if (wp >= s->buttons.size() || !lp)
            return FALSE;
        *reinterpret_cast<TBBUTTON*>(lp) = s->buttons[wp];
        return TRUE;
    case TB_COMMANDTOINDEX:
        return index_of(*s, static_cast<int>(wp));
    case TB_GETITEMRECT:
        return copy_item_rect(layout(*s), wp, lp);
    case TB_GETRECT: {
        const int i = index_of(*s, static_cast<int>(wp));
        if (i < 0 || !lp)
            return FALSE;
        *reinterpret_cast<RECT*>(lp) = layout(*s)[static_cast<std::size_t>(i)];
        return TRUE;
    }
    case TB_ENABLEBUTTON:
    case TB_CHECKBUTTON:
    case TB_PRESSBUTTON:
    case TB_HIDEBUTTON: {
        const int i = index_of(*s, static_cast<int>(wp));
        if (i < 0)
            return FALSE;
        const BYTE bit = msg == TB_ENABLEBUTTON  ? TBSTATE_ENABLED
                         : msg == TB_CHECKBUTTON ? TBSTATE_CHECKED
                         : msg == TB_PRESSBUTTON ? TBSTATE_PRESSED
                                                 : TBSTATE_HIDDEN;
        BYTE& st = s->buttons[static_cast<std::size_t>(i)].fsState;
        const BYTE was = st;
        st = LOWORD(lp) ? static_cast<BYTE>(st | bit) : static_cast<BYTE>(st & ~bit);
        // The command updates of every idle pass set the same states again: only a change repaints.
        if (st == was)
            return TRUE;
        if (msg == TB_HIDEBUTTON)
            sync_tips(hwnd, *s);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED: {
        const int i = index_of(*s, static_cast<int>(wp));
        if (i < 0)
            return FALSE;
        const BYTE st = s->buttons[static_cast<std::size_t>(i)].fsState;
        return (st & (msg == TB_ISBUTTONENABLED ? TBSTATE_ENABLED : TBSTATE_CHECKED)) ? TRUE : FALSE;
    }
    case TB_GETSTATE: {
        const int i = index_of(*s, static_cast<int>(wp));
        return i < 0 ? -1 : s->buttons[static_cast<std::size_t>(i)].fsState;
    }
    case TB_SETSTATE: {
        const int i = index_of(*s, static_cast<int>(wp));
        if (i < 0)
            return FALSE;
        BYTE& st = s->buttons[static_cast<std::size_t>(i)].fsState;
        if (st != static_cast<BYTE>(LOWORD(lp))) {
            st = static_cast<BYTE>(LOWORD(lp));
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return TRUE;
    }
    case TB_AUTOSIZE:
        autosize(hwnd, *s);
        return 0;
    case TB_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>(s->tips);
    case TB_SETTOOLTIPS:
        s->tips = reinterpret_cast<HWND>(wp);
        sync_tips(hwnd, *s);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

LRESULT CALLBACK toolbar_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return control_proc<ToolbarState, toolbar_messages>(hwnd, msg, wp, lp);
}

} // namespace win32::detail
