#include "win32/ctl_common.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace win32::detail {
namespace {

constexpr int margin = 2;

struct EditState {
    std::string text;
    std::size_t anchor = 0; // selection start as the user began it
    std::size_t caret = 0;  // selection end, where the caret is
    std::size_t limit = 0x7FFFFFFE;
    bool modified = false;
    bool can_undo = false;
    std::string undo_text;
    std::size_t undo_anchor = 0, undo_caret = 0;
    char password = 0;
    HFONT font = nullptr;
    int first_line = 0; // multi-line: first visible line
    int x_offset = 0;   // pixels scrolled left
    bool tracking = false;
    HWND combo = nullptr; // the combo box this edit is the field of
};

bool multiline(HWND h) {
    return (window_style(h) & ES_MULTILINE) != 0;
}

std::size_t sel_min(const EditState& s) {
    return std::min(s.anchor, s.caret);
}
std::size_t sel_max(const EditState& s) {
    return std::max(s.anchor, s.caret);
}

bool is_cont(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t prev_pos(const std::string& t, std::size_t p) {
    if (p == 0)
        return 0;
    --p;
    while (p > 0 && is_cont(t[p]))
        --p;
    if (p > 0 && t[p] == '\n' && t[p - 1] == '\r')
        --p;
    return p;
}

std::size_t next_pos(const std::string& t, std::size_t p) {
    if (p >= t.size())
        return t.size();
    if (t[p] == '\r' && p + 1 < t.size() && t[p + 1] == '\n')
        return p + 2;
    ++p;
    while (p < t.size() && is_cont(t[p]))
        ++p;
    return p;
}

struct Line {
    std::size_t start, end; // end excludes the line break
};

std::vector<Line> split_lines(const std::string& t, bool multi) {
    std::vector<Line> out;
    if (!multi) {
        out.push_back({0, t.size()});
        return out;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\n') {
            const std::size_t end = (i > start && t[i - 1] == '\r') ? i - 1 : i;
            out.push_back({start, end});
            start = i + 1;
        }
    }
    out.push_back({start, t.size()});
    return out;
}

int line_of(const std::vector<Line>& lines, std::size_t pos) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (pos <= lines[i].end)
            return static_cast<int>(i);
    return static_cast<int>(lines.size()) - 1;
}

std::string shown(const EditState& s, const std::string& part) {
    if (!s.password)
        return part;
    std::size_t n = 0;
    for (char c : part)
        if (!is_cont(c))
            ++n;
    return std::string(n, s.password);
}

struct Measure {
    HDC dc;
    HGDIOBJ old;
    explicit Measure(HFONT f) : dc(CreateCompatibleDC(nullptr)), old(SelectObject(dc, control_font(f))) {}
    ~Measure() {
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
};

int x_of(const EditState& s, HDC dc, const Line& l, std::size_t pos) {
    return text_width(dc, shown(s, s.text.substr(l.start, std::min(pos, l.end) - l.start)));
}

std::size_t pos_at_x(const EditState& s, HDC dc, const Line& l, int x) {
    std::size_t p = l.start;
    int prev = 0;
    while (p < l.end) {
        std::size_t n = next_pos(s.text, p);
        n = std::min(n, l.end);
        const int w = x_of(s, dc, l, n);
        if (x < (prev + w) / 2)
            return p;
        prev = w;
        p = n;
    }
    return l.end;
}

RECT format_rect(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    r.left += margin;
    r.right -= margin;
    if (r.right < r.left)
        r.right = r.left;
    return r;
}

void mirror_text(HWND hwnd, const EditState& s) {
    DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.text.c_str()));
}

void scroll_to_caret(HWND hwnd, EditState& s) {
    const bool multi = multiline(hwnd);
    auto lines = split_lines(s.text, multi);
    const int li = line_of(lines, s.caret);
    const RECT fr = format_rect(hwnd);
    const int lh = font_line_height(s.font);
    if (multi) {
        const int visible = std::max(1, static_cast<int>((fr.bottom - fr.top) / lh));
        if (li < s.first_line)
            s.first_line = li;
        else if (li >= s.first_line + visible)
            s.first_line = li - visible + 1;
    }
    Measure m(s.font);
    const int x = x_of(s, m.dc, lines[static_cast<std::size_t>(li)], s.caret);
    const int width = fr.right - fr.left;
    if (x - s.x_offset > width - 1)
        s.x_offset = x - width + std::max(1, width / 4);
    if (x < s.x_offset)
        s.x_offset = std::max(0, x - width / 4);
    if (!multi && x < width)
        s.x_offset = 0;
}

void changed(HWND hwnd, EditState& s) {
    s.modified = true;
    mirror_text(hwnd, s);
    scroll_to_caret(hwnd, s);
    notify_command(hwnd, EN_UPDATE);
    InvalidateRect(hwnd, nullptr, TRUE);
    notify_command(hwnd, EN_CHANGE);
}

void save_undo(EditState& s) {
    s.undo_text = s.text;
    s.undo_anchor = s.anchor;
    s.undo_caret = s.caret;
    s.can_undo = true;
}

// Replaces the selection by `in` (already filtered); false when nothing could go in.
bool replace_selection(HWND hwnd, EditState& s, std::string in, bool undoable) {
    const DWORD style = window_style(hwnd);
    if (!(style & ES_MULTILINE)) {
        const auto nl = in.find_first_of("\r\n");
        if (nl != std::string::npos)
            in.resize(nl);
    }
    const std::size_t a = sel_min(s), b = sel_max(s);
    const std::size_t room = s.limit > s.text.size() - (b - a) ? s.limit - (s.text.size() - (b - a)) : 0;
    bool truncated = false;
    if (in.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && cut < in.size() && is_cont(in[cut]))
            --cut;
        in.resize(cut);
        truncated = true;
    }
    if (in.empty() && a == b) {
        if (truncated)
            notify_command(hwnd, EN_MAXTEXT);
        return false;
    }
    if (undoable)
        save_undo(s);
    s.text.replace(a, b - a, in);
    s.anchor = s.caret = a + in.size();
    changed(hwnd, s);
    if (truncated)
        notify_command(hwnd, EN_MAXTEXT);
    return true;
}

bool read_only(HWND hwnd) {
    return (window_style(hwnd) & ES_READONLY) != 0;
}

void set_selection(HWND hwnd, EditState& s, std::size_t anchor, std::size_t caret) {
    s.anchor = std::min(anchor, s.text.size());
    s.caret = std::min(caret, s.text.size());
    while (s.anchor > 0 && s.anchor < s.text.size() && is_cont(s.text[s.anchor]))
        --s.anchor;
    while (s.caret > 0 && s.caret < s.text.size() && is_cont(s.text[s.caret]))
        --s.caret;
    scroll_to_caret(hwnd, s);
    InvalidateRect(hwnd, nullptr, FALSE);
}

void copy(const EditState& s) {
    if (s.password || sel_min(s) == sel_max(s))
        return;
    clipboard_set_text(s.text.substr(sel_min(s), sel_max(s) - sel_min(s)));
}

void type_char(HWND hwnd, EditState& s, char32_t ch) {
    const DWORD style = window_style(hwnd);
    if (read_only(hwnd))
        return;
    if ((style & ES_NUMBER) && !(ch >= '0' && ch <= '9'))
        return;
    if ((style & ES_UPPERCASE) && ch >= 'a' && ch <= 'z')
        ch = ch - 'a' + 'A';
    if ((style & ES_LOWERCASE) && ch >= 'A' && ch <= 'Z')
        ch = ch - 'A' + 'a';
    std::string u;
    if (ch < 0x80)
        u += static_cast<char>(ch);
    else if (ch < 0x800) {
        u += static_cast<char>(0xC0 | (ch >> 6));
        u += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        u += static_cast<char>(0xE0 | (ch >> 12));
        u += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        u += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        u += static_cast<char>(0xF0 | (ch >> 18));
        u += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        u += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        u += static_cast<char>(0x80 | (ch & 0x3F));
    }
    replace_selection(hwnd, s, u, true);
}

void paste(HWND hwnd, EditState& s) {
    if (read_only(hwnd))
        return;
    std::string t = clipboard_text();
    if (window_style(hwnd) & ES_NUMBER) {
        for (char c : t)
            if (c < '0' || c > '9')
                return;
    }
    replace_selection(hwnd, s, t, true);
}

void undo(HWND hwnd, EditState& s) {
    if (!s.can_undo || read_only(hwnd))
        return;
    std::swap(s.text, s.undo_text);
    std::swap(s.anchor, s.undo_anchor);
    std::swap(s.caret, s.undo_caret);
    // Undoing again redoes, as the system's single-level undo does.
    changed(hwnd, s);
}

std::size_t hit(HWND hwnd, EditState& s, POINT p) {
    const bool multi = multiline(hwnd);
    auto lines = split_lines(s.text, multi);
    const RECT fr = format_rect(hwnd);
    const int lh = font_line_height(s.font);
    int li = multi ? s.first_line + (p.y - fr.top) / lh : 0;
    if (multi && p.y < fr.top)
        li = s.first_line - 1;
    li = std::clamp(li, 0, static_cast<int>(lines.size()) - 1);
    Measure m(s.font);
    return pos_at_x(s, m.dc, lines[static_cast<std::size_t>(li)], p.x - fr.left + s.x_offset);
}

bool is_word(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || is_cont(c) ||
           (static_cast<unsigned char>(c) >= 0xC0);
}

void key_down(HWND hwnd, EditState& s, WPARAM vk) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool multi = multiline(hwnd);
    auto lines = split_lines(s.text, multi);
    std::size_t c = s.caret;
    switch (vk) {
    case VK_LEFT:
        if (!shift && s.anchor != s.caret)
            c = sel_min(s);
        else if (ctrl) {
            c = prev_pos(s.text, c);
            while (c > 0 && !is_word(s.text[c]))
                c = prev_pos(s.text, c);
            while (c > 0 && is_word(s.text[prev_pos(s.text, c)]))
                c = prev_pos(s.text, c);
        } else
            c = prev_pos(s.text, c);
        break;
    case VK_RIGHT:
        if (!shift && s.anchor != s.caret)
            c = sel_max(s);
        else if (ctrl) {
            while (c < s.text.size() && is_word(s.text[c]))
                c = next_pos(s.text, c);
            while (c < s.text.size() && !is_word(s.text[c]))
                c = next_pos(s.text, c);
        } else
            c = next_pos(s.text, c);
        break;
    case VK_HOME:
        c = ctrl ? 0 : lines[static_cast<std::size_t>(line_of(lines, c))].start;
        break;
    case VK_END:
        c = ctrl ? s.text.size() : lines[static_cast<std::size_t>(line_of(lines, c))].end;
        break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        if (!multi)
            return;
        const int li = line_of(lines, c);
        const RECT fr = format_rect(hwnd);
        const int page = std::max(1, static_cast<int>((fr.bottom - fr.top) / font_line_height(s.font)));
        const int step = (vk == VK_UP || vk == VK_DOWN) ? 1 : page;
        const int to = std::clamp(li + ((vk == VK_UP || vk == VK_PRIOR) ? -step : step), 0,
                                  static_cast<int>(lines.size()) - 1);
        Measure m(s.font);
        const int x = x_of(s, m.dc, lines[static_cast<std::size_t>(li)], c);
        c = pos_at_x(s, m.dc, lines[static_cast<std::size_t>(to)], x);
        break;
    }
    case VK_DELETE:
        if (read_only(hwnd))
            return;
        if (shift) {
            copy(s);
            replace_selection(hwnd, s, "", true);
            return;
        }
        if (s.anchor == s.caret) {
            if (s.caret >= s.text.size())
                return;
            s.anchor = next_pos(s.text, s.caret);
        }
        replace_selection(hwnd, s, "", true);
        return;
    case VK_INSERT:
        if (ctrl)
            copy(s);
        else if (shift)
            paste(hwnd, s);
        return;
    default:
        return;
    }
    set_selection(hwnd, s, shift ? s.anchor : c, c);
}

void paint_edit(HWND hwnd, EditState& s) {
    Painter p(hwnd);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    HBRUSH bg =
        control_colors(hwnd, p.hdc, (read_only(hwnd) || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    FillRect(p.hdc, &p.client, bg);
    if (!enabled)
        SetTextColor(p.hdc, GetSysColor(COLOR_GRAYTEXT));
    HGDIOBJ oldFont = SelectObject(p.hdc, control_font(s.font));
    const bool multi = multiline(hwnd);
    const RECT fr = format_rect(hwnd);
    const int lh = font_line_height(s.font);
    auto lines = split_lines(s.text, multi);
    const bool focused = GetFocus() == hwnd;
    const bool show_sel = focused || (window_style(hwnd) & ES_NOHIDESEL);
    const std::size_t a = sel_min(s), b = sel_max(s);
    const DWORD align = window_style(hwnd) & (ES_CENTER | ES_RIGHT);
    SetBkMode(p.hdc, TRANSPARENT);
    int y = fr.top + (multi ? 0 : std::max(0, static_cast<int>((fr.bottom - fr.top - lh) / 2)));
    const int top_line = multi ? s.first_line : 0;
    IntersectClipRect(p.hdc, fr.left, p.client.top, fr.right, p.client.bottom);
    for (int li = top_line; li < static_cast<int>(lines.size()) && y < fr.bottom; ++li, y += lh) {
        const Line& l = lines[static_cast<std::size_t>(li)];
        const std::string whole = shown(s, s.text.substr(l.start, l.end - l.start));
        int x0 = fr.left - s.x_offset;
        const int w = text_width(p.hdc, whole);
        if (align == ES_RIGHT)
            x0 = fr.right - w - 1;
        else if (align == ES_CENTER)
            x0 = fr.left + (fr.right - fr.left - w) / 2;
        TextOut(p.hdc, x0, y, whole.c_str(), static_cast<int>(whole.size()));
        if (show_sel && a != b && a <= l.end && b >= l.start) {
            const std::size_t sa = std::max(a, l.start), sb = std::min(b, l.end);
            const int xa = x0 + x_of(s, p.hdc, l, sa), xb = x0 + x_of(s, p.hdc, l, sb) + (b > l.end ? 4 : 0);
            RECT hr{xa, y, xb, y + lh};
            FillRect(p.hdc, &hr, GetSysColorBrush(COLOR_HIGHLIGHT));
            const std::string part = shown(s, s.text.substr(sa, sb - sa));
            const COLORREF oldc = SetTextColor(p.hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            TextOut(p.hdc, xa, y, part.c_str(), static_cast<int>(part.size()));
            SetTextColor(p.hdc, oldc);
        }
        if (focused && s.caret >= l.start && s.caret <= l.end) {
            const int cx = x0 + x_of(s, p.hdc, l, s.caret);
            RECT cr{cx, y, cx + 1, y + lh};
            FillRect(p.hdc, &cr, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
    }
    SelectObject(p.hdc, oldFont);
}

} // namespace

static LRESULT edit_messages(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, EditState* s) {
    switch (msg) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
        if (cs && (cs->style & ES_PASSWORD))
            s->password = '*';
        if (cs && cs->lpszName)
            s->text = cs->lpszName;
        if (cs && !(cs->style & ES_MULTILINE)) {
            const auto nl = s->text.find_first_of("\r\n");
            if (nl != std::string::npos)
                s->text.resize(nl);
        }
        if (cs && cs->hwndParent && (cs->style & WS_CHILD)) {
            char cls[16]{};
            GetClassNameA(cs->hwndParent, cls, sizeof cls);
            if (std::string(cls) == WC_COMBOBOX)
                s->combo = cs->hwndParent;
        }
        LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
        mirror_text(hwnd, *s);
        return r;
    }
    case WM_PAINT:
        paint_edit(hwnd, *s);
        return 0;
    case WM_SETFONT:
    case WM_GETFONT:
        return font_message(hwnd, msg, wp, lp, s->font);
    case WM_SETTEXT: {
        std::string t = lp ? reinterpret_cast<const char*>(lp) : "";
        if (!multiline(hwnd)) {
            const auto nl = t.find_first_of("\r\n");
            if (nl != std::string::npos)
                t.resize(nl);
        }
        s->text = t;
        s->anchor = s->caret = 0;
        s->can_undo = false;
        s->modified = false;
        s->first_line = 0;
        s->x_offset = 0;
        mirror_text(hwnd, *s);
        notify_command(hwnd, EN_UPDATE);
        InvalidateRect(hwnd, nullptr, TRUE);
        notify_command(hwnd, EN_CHANGE);
        return TRUE;
    }
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (multiline(hwnd)) {
            code |= DLGC_WANTALLKEYS;
            const auto* m = reinterpret_cast<const MSG*>(lp);
            if (m && m->message == WM_KEYDOWN &&
                (m->wParam == VK_TAB || m->wParam == VK_ESCAPE ||
                 (m->wParam == VK_RETURN && !(window_style(hwnd) & ES_WANTRETURN))))
                code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
        }
        return code;
    }
    case WM_SETFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        notify_command(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        notify_command(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_KEYDOWN:
        if (s->combo && (wp == VK_UP || wp == VK_DOWN || wp == VK_F4 || wp == VK_RETURN || wp == VK_ESCAPE)) {
            SendMessageA(s->combo, msg, wp, lp);
            return 0;
        }
        key_down(hwnd, *s, wp);
        return 0;
    case WM_SYSKEYDOWN:
        if (s->combo && (wp == VK_UP || wp == VK_DOWN)) {
            SendMessageA(s->combo, msg, wp, lp);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_CHAR: {
        const char32_t ch = static_cast<char32_t>(wp);
        switch (ch) {
        case 1: // Ctrl+A
            set_selection(hwnd, *s, 0, s->text.size());
            return 0;
        case 3: // Ctrl+C
            copy(*s);
            return 0;
        case 0x16: // Ctrl+V
            paste(hwnd, *s);
            return 0;
        case 0x18: // Ctrl+X
            if (!read_only(hwnd) && !s->password) {
                copy(*s);
                replace_selection(hwnd, *s, "", true);
            }
            return 0;
        case 0x1A: // Ctrl+Z
            undo(hwnd, *s);
            return 0;
        case '\b':
            if (read_only(hwnd))
                return 0;
            if (s->anchor == s->caret) {
                if (s->caret == 0)
                    return 0;
                s->anchor = prev_pos(s->text, s->caret);
            }
            replace_selection(hwnd, *s, "", true);
            return 0;
        case '\r':
        case '\n':
            if (multiline(hwnd) && !read_only(hwnd))
                replace_selection(hwnd, *s, "\r\n", true);
            return 0;
        case '\t':
            if (multiline(hwnd) && !read_only(hwnd))
                replace_selection(hwnd, *s, "\t", true);
            return 0;
        default:
            if (ch >= 0x20 && ch != 0x7F)
                type_char(hwnd, *s, ch);
            return 0;
        }
    }
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        const std::size_t at = hit(hwnd, *s, lparam_point(lp));
        set_selection(hwnd, *s, (wp & MK_SHIFT) ? s->anchor : at, at);
        s->tracking = true;
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->tracking)
            set_selection(hwnd, *s, s->anchor, hit(hwnd, *s, lparam_point(lp)));
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking) {
            s->tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        s->tracking = false;
        return 0;
    case WM_LBUTTONDBLCLK: {
        std::size_t a = hit(hwnd, *s, lparam_point(lp)), b = a;
        while (a > 0 && is_word(s->text[a - 1]))
            --a;
        while (b < s->text.size() && is_word(s->text[b]))
            ++b;
        set_selection(hwnd, *s, a, b);
        return 0;
    }
    case EM_GETSEL: {
        const DWORD a = static_cast<DWORD>(sel_min(*s)), b = static_cast<DWORD>(sel_max(*s));
        if (wp)
            *reinterpret_cast<DWORD*>(wp) = a;
        if (lp)
            *reinterpret_cast<DWORD*>(lp) = b;
        return MAKELRESULT(static_cast<WORD>(std::min<DWORD>(a, 0xFFFF)),
                           static_cast<WORD>(std::min<DWORD>(b, 0xFFFF)));
    }
    case EM_SETSEL: {
        const auto start = static_cast<INT_PTR>(wp), end = static_cast<INT_PTR>(lp);
        if (start < 0) {
            set_selection(hwnd, *s, s->caret, s->caret);
            return 0;
        }
        const std::size_t e = end < 0 ? s->text.size() : static_cast<std::size_t>(end);
        set_selection(hwnd, *s, static_cast<std::size_t>(start), e);
        return 0;
    }
    case EM_REPLACESEL:
        replace_selection(hwnd, *s, lp ? reinterpret_cast<const char*>(lp) : "", wp != 0);
        return 0;
    case EM_SCROLLCARET:
        scroll_to_caret(hwnd, *s);
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case EM_GETMODIFY:
        return s->modified;
    case EM_SETMODIFY:
        s->modified = wp != 0;
        return 0;
    case EM_CANUNDO:
        return s->can_undo;
    case WM_UNDO:
    case EM_UNDO:
        if (!s->can_undo)
            return FALSE;
        undo(hwnd, *s);
        return TRUE;
    case EM_EMPTYUNDOBUFFER:
        s->can_undo = false;
        s->undo_text.clear();
        return 0;
    case EM_LIMITTEXT:
        s->limit = wp ? static_cast<std::size_t>(wp) : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(s->limit);
    case EM_SETREADONLY: {
        LONG_PTR st = GetWindowLongPtrA(hwnd, GWL_STYLE);
        st = wp ? (st | ES_READONLY) : (st & ~static_cast<LONG_PTR>(ES_READONLY));
        SetWindowLongPtrA(hwnd, GWL_STYLE, st);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR:
        s->password = static_cast<char>(wp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case EM_GETPASSWORDCHAR:
        return static_cast<unsigned char>(s->password);
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(split_lines(s->text, multiline(hwnd)).size());
    case EM_GETFIRSTVISIBLELINE:
        return multiline(hwnd) ? s->first_line : 0;
    case EM_LINEINDEX: {
        auto lines = split_lines(s->text, multiline(hwnd));
        const auto li = static_cast<INT_PTR>(wp) < 0 ? line_of(lines, s->caret) : static_cast<int>(wp);
        if (li >= static_cast<int>(lines.size()))
            return -1;
        return static_cast<LRESULT>(lines[static_cast<std::size_t>(li)].start);
    }
    case EM_LINEFROMCHAR: {
        auto lines = split_lines(s->text, multiline(hwnd));
        const std::size_t pos = static_cast<INT_PTR>(wp) < 0 ? s->caret : static_cast<std::size_t>(wp);
        return line_of(lines, pos);
    }
    case EM_LINELENGTH: {
        auto lines = split_lines(s->text, multiline(hwnd));
        const std::size_t pos = static_cast<INT_PTR>(wp) < 0 ? s->caret : static_cast<std::size_t>(wp);
        const Line& l = lines[static_cast<std::size_t>(line_of(lines, pos))];
        return static_cast<LRESULT>(l.end - l.start);
    }
    case EM_GETLINE: {
        auto lines = split_lines(s->text, multiline(hwnd));
        if (wp >= lines.size() || !lp)
            return 0;
        auto* buf = reinterpret_cast<char*>(lp);
        WORD room;
        std::memcpy(&room, buf, sizeof room);
        const Line& l = lines[wp];
        const std::size_t n = std::min<std::size_t>(room, l.end - l.start);
        std::memcpy(buf, s->text.data() + l.start, n);
        return static_cast<LRESULT>(n);
    }
    case EM_GETRECT:
        if (lp)
            *reinterpret_cast<RECT*>(lp) = format_rect(hwnd);
        return 0;
    case WM_COPY:
        copy(*s);
        return 0;
    case WM_CUT:
        if (!read_only(hwnd) && !s->password) {
            copy(*s);
            replace_selection(hwnd, *s, "", true);
        }
        return 0;
    case WM_PASTE:
        paste(hwnd, *s);
        return 0;
    case WM_CLEAR:
        if (!read_only(hwnd))
            replace_selection(hwnd, *s, "", true);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

LRESULT CALLBACK edit_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return control_proc<EditState, edit_messages>(hwnd, msg, wp, lp);
}

} // namespace win32::detail
