#include "display/paint.h"
#include "display/surface.h"
#include "win32/gdi_internal.h"
#include "win32/text_measure.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

using namespace win32::detail;

namespace {

struct TextTarget {
    ObjectPtr obj;
    Dc* dc = nullptr;
    display::Surface* surface = nullptr; // null when nothing can be painted
    display::Font font;
    display::FontMetrics metrics;
};

bool open_text(HDC hdc, TextTarget& t) {
    t.obj = find_dc(hdc);
    if (!t.obj)
        return false;
    t.dc = t.obj->dc.get();
    t.surface = dc_target(*t.dc);
    if (t.surface && t.surface->empty())
        t.surface = nullptr;
    t.font = font_of(*t.dc);
    t.metrics = display::font_metrics(t.font);
    return true;
}

std::string_view text_of(LPCSTR s, int c) {
    if (!s)
        return {};
    if (c < 0)
        return std::string_view(s);
    return std::string_view(s, static_cast<size_t>(c));
}

// Limits painting to `r` as well as to the DC's clipping.
void clip_to(display::PaintState& ps, const display::Rect& r) {
    if (!ps.clipped) {
        ps.clipped = true;
        ps.clip = {r};
        return;
    }
    std::vector<display::Rect> out;
    for (const display::Rect& c : ps.clip) {
        const display::Rect q{std::max(c.left, r.left), std::max(c.top, r.top), std::min(c.right, r.right),
                              std::min(c.bottom, r.bottom)};
        if (q.right > q.left && q.bottom > q.top)
            out.push_back(q);
    }
    ps.clip = std::move(out);
}

// Splits on tabs; `next_stop(x)` gives the position of the tab stop after x (pixels).
struct Piece {
    int x;
    std::string_view text;
};

int layout_tabs(const display::Font& f, std::string_view s, const std::function<int(int)>& next_stop,
                std::vector<Piece>* pieces) {
    int x = 0;
    size_t at = 0;
    while (true) {
        const size_t tab = s.find('\t', at);
        const std::string_view part =
            s.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at);
        if (pieces && !part.empty())
            pieces->push_back({x, part});
        x += part.empty() ? 0 : display::text_width(f, part);
        if (tab == std::string_view::npos)
            break;
        x = std::max(next_stop(x), x);
        at = tab + 1;
    }
    return x;
}

size_t utf8_next(std::string_view s, size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

// Rotates an offset given in the text's own frame onto the screen (y down, counter-clockwise angle).
display::Point rotate(int dx, int dy, int escapement) {
    if (escapement == 0)
        return {dx, dy};
    const double a = escapement / 10.0 * M_PI / 180.0;
    return {static_cast<int>(std::lround(dx * std::cos(a) + dy * std::sin(a))),
            static_cast<int>(std::lround(-dx * std::sin(a) + dy * std::cos(a)))};
}

} // namespace

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC lptm) {
    TextTarget t;
    if (!lptm || !open_text(hdc, t))
        return FALSE;
    const DcState& st = t.dc->st;
    const display::FontMetrics& m = t.metrics;
    TEXTMETRICA tm{};
    tm.tmHeight = length_to_logical_y(st, m.height);
    tm.tmAscent = length_to_logical_y(st, m.ascent);
    tm.tmDescent = length_to_logical_y(st, m.descent);
    tm.tmInternalLeading = length_to_logical_y(st, m.internal_leading);
    tm.tmExternalLeading = length_to_logical_y(st, m.external_leading);
    tm.tmAveCharWidth = length_to_logical_x(st, m.ave_char_width);
    tm.tmMaxCharWidth = length_to_logical_x(st, m.max_char_width);
    tm.tmWeight = m.weight;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = m.italic ? 1 : 0;
    tm.tmUnderlined = m.underline ? 1 : 0;
    tm.tmStruckOut = m.strike_out ? 1 : 0;
    // The pitch bit is set for variable-pitch fonts: the name says the opposite of what it means.
    tm.tmPitchAndFamily = static_cast<BYTE>((m.fixed_pitch ? 0 : TMPF_FIXED_PITCH) | TMPF_TRUETYPE |
                                            (m.fixed_pitch ? FF_MODERN : FF_SWISS));
    tm.tmCharSet = t.dc->st.font ? t.dc->st.font->font.lfCharSet : ANSI_CHARSET;
    *lptm = tm;
    return TRUE;
}

BOOL GetTextExtentPoint32(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz) {
    TextTarget t;
    if (!lpsz || c < 0 || (c > 0 && !lpString) || !open_text(hdc, t))
        return FALSE;
    const int w = display::text_width(t.font, text_of(lpString, c));
    lpsz->cx = length_to_logical_x(t.dc->st, w);
    lpsz->cy = length_to_logical_y(t.dc->st, t.metrics.height);
    return TRUE;
}

bool win32::text_wider_than(HDC hdc, LPCSTR text, int length, int width) {
    TextTarget t;
    if (length <= 0 || !text || !open_text(hdc, t))
        return false;
    if (width < 0)
        return true;
    // Pixels past this many are more than `width` logical units however the mapping rounds; up to it
    // the line is measured whole and its extent compared as GetTextExtentPoint32 gives it.
    const int limit =
        std::abs(length_to_device_x(t.dc->st, width)) + std::abs(length_to_device_x(t.dc->st, 1)) + 2;
    const int measured = display::text_width_within(t.font, text_of(text, length), limit);
    return measured > limit || length_to_logical_x(t.dc->st, measured) > width;
}

BOOL GetTextExtentExPoint(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                          LPINT lpnDx, LPSIZE lpSize) {
    TextTarget t;
    if (!lpSize || cchString < 0 || (cchString > 0 && !lpszString) || !open_text(hdc, t))
        return FALSE;
    const std::string_view s = text_of(lpszString, cchString);
    // Cumulative extent after each byte; continuation bytes share their character's end.
    const std::vector<int> units = display::text_char_ends(t.font, s);
    std::vector<int> ends(s.size(), 0);
    int fit = 0;
    size_t unit = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t next = utf8_next(s, i);
        // Characters beyond the basic plane take two UTF-16 units.
        unit += (static_cast<unsigned char>(s[i]) >= 0xF0) ? 2 : 1;
        const int px = units.empty() ? 0 : units[std::min(unit, units.size()) - 1];
        const int w = length_to_logical_x(t.dc->st, px);
        for (size_t k = i; k < next; ++k)
            ends[k] = w;
        if (nMaxExtent < 0 || w <= nMaxExtent)
            fit = static_cast<int>(next);
        i = next;
    }
    if (lpnDx)
        std::copy(ends.begin(), ends.end(), lpnDx);
    if (lpnFit)
        *lpnFit = fit;
    lpSize->cx = ends.empty() ? 0 : ends.back();
    lpSize->cy = length_to_logical_y(t.dc->st, t.metrics.height);
    return TRUE;
}

int GetTextFace(HDC hdc, int c, LPSTR lpName) {
    ObjectPtr d = find_dc(hdc);
    if (!d || !d->dc->st.font)
        return 0;
    const char* face = d->dc->st.font->font.lfFaceName;
    const int len = static_cast<int>(strnlen(face, LF_FACESIZE));
    if (!lpName)
        return len + 1;
    if (c <= 0)
        return 0;
    const int n = std::min(len, c - 1);
    std::memcpy(lpName, face, static_cast<size_t>(n));
    lpName[n] = '\0';
    return n;
}

namespace {

// Draws `s` with the DC's alignment at logical (x, y); `advances` optionally gives each character's step.
BOOL text_out(HDC hdc, int x, int y, std::string_view s, const INT* advances, UINT advance_count,
              const display::Rect* clip, const display::Rect* opaque) {
    TextTarget t;
    if (!open_text(hdc, t))
        return FALSE;
    DcState& st = t.dc->st;
    const bool update_cp = st.text_align & TA_UPDATECP;
    const POINT ref = update_cp ? st.position : POINT{x, y};
    int width = 0;
    std::vector<int> steps;
    const UINT horizontal = st.text_align & TA_CENTER;
    if (advances) {
        for (size_t i = 0; i < s.size() && steps.size() < advance_count; i = utf8_next(s, i))
            steps.push_back(length_to_device_x(st, advances[steps.size()]));
        for (int w : steps)
            width += w;
    } else if (horizontal != TA_LEFT || update_cp) {
        // Only a line placed by its end or middle, or moving the current position, needs its length.
        width = display::text_width(t.font, s);
    }
    int dx = 0;
    if (horizontal == TA_CENTER)
        dx = -width / 2;
    else if (horizontal == TA_RIGHT)
        dx = -width;
    int dy = 0;
    if ((st.text_align & TA_BASELINE) == TA_BASELINE)
        dy = -t.metrics.ascent;
    else if (st.text_align & TA_BOTTOM)
        dy = -t.metrics.height;
    if (update_cp) {
        const int logical_width = length_to_logical_x(st, width);
        const bool flipped = (st.viewport_ext.cx < 0) != (st.window_ext.cx < 0) && st.map_mode != MM_TEXT;
        const int step = flipped ? -logical_width : logical_width;
        if (horizontal == TA_RIGHT)
            st.position.x -= step;
        else if (horizontal != TA_CENTER)
            st.position.x += step;
    }
    if (!t.surface)
        return TRUE;
    t.dc->written = true;
    display::PaintState ps = paint_state(*t.dc);
    if (opaque) {
        display::PaintState fill = ps;
        fill.brush.kind = display::BrushKind::solid;
        fill.brush.rgb = ps.background;
        display::blit(*t.surface, fill, *opaque, nullptr, *opaque, 0xF0);
    }
    if (clip)
        clip_to(ps, *clip);
    const display::Point origin = to_surface(*t.dc, ref);
    if (steps.empty()) {
        const display::Point off = rotate(dx, dy, t.font.escapement);
        display::draw_text(*t.surface, ps, t.font, origin.x + off.x, origin.y + off.y, s);
        return TRUE;
    }
    int pen = 0;
    size_t k = 0;
    for (size_t i = 0; i < s.size() && k < steps.size(); i = utf8_next(s, i), ++k) {
        const size_t next = utf8_next(s, i);
        const display::Point off = rotate(dx + pen, dy, t.font.escapement);
        display::draw_text(*t.surface, ps, t.font, origin.x + off.x, origin.y + off.y, s.substr(i, next - i));
        pen += steps[k];
    }
    return TRUE;
}

} // namespace

BOOL TextOut(HDC hdc, int x, int y, LPCSTR lpString, int c) {
    if (c < 0 || (c > 0 && !lpString))
        return FALSE;
    return text_out(hdc, x, y, text_of(lpString, c), nullptr, 0, nullptr, nullptr);
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c,
                const INT* lpDx) {
    ObjectPtr d = find_dc(hdc);
    if (!d || (c > 0 && !lpString) || c > 0x7FFFFFF)
        return FALSE;
    display::Rect r{};
    if (lprect)
        r = rect_to_surface(*d->dc, *lprect);
    const bool opaque = lprect && (options & ETO_OPAQUE);
    const bool clipped = lprect && (options & ETO_CLIPPED);
    return text_out(hdc, x, y, text_of(lpString, static_cast<int>(c)), lpDx, c, clipped ? &r : nullptr,
                    opaque ? &r : nullptr);
}

namespace {

struct TabStops {
    int origin = 0;
    std::vector<int> stops; // pixels, relative to origin; one entry repeats
    int default_step = 64;
    int next(int x) const {
        const int rel = x - origin;
        if (stops.empty() || (stops.size() == 1 && stops[0] > 0)) {
            const int step = stops.empty() ? default_step : stops[0];
            if (step <= 0)
                return x;
            return origin + (rel / step + 1) * step;
        }
        for (int s : stops)
            if (s > rel)
                return origin + s;
        return x; // past the last stop: no further tabbing
    }
};

TabStops tab_stops(const TextTarget& t, int n, const INT* positions, int origin_px) {
    TabStops ts;
    ts.origin = origin_px;
    ts.default_step = 8 * std::max(t.metrics.ave_char_width, 1);
    for (int i = 0; i < n && positions; ++i)
        ts.stops.push_back(length_to_device_x(t.dc->st, std::abs(positions[i])));
    return ts;
}

LONG tabbed(HDC hdc, int x, int y, LPCSTR lpString, int chCount, int nTabPositions,
            const INT* lpnTabStopPositions, int nTabOrigin, bool draw) {
    TextTarget t;
    if (chCount < 0 || (chCount > 0 && !lpString) || nTabPositions < 0 || !open_text(hdc, t))
        return 0;
    const std::string_view s = text_of(lpString, chCount);
    const TabStops ts =
        tab_stops(t, nTabPositions, lpnTabStopPositions, length_to_device_x(t.dc->st, nTabOrigin - x));
    std::vector<Piece> pieces;
    const int width = layout_tabs(
        t.font, s, [&](int px) { return ts.next(px); }, &pieces);
    if (draw && t.surface) {
        t.dc->written = true;
        display::PaintState ps = paint_state(*t.dc);
        const display::Point origin = to_surface(*t.dc, POINT{x, y});
        for (const Piece& p : pieces)
            display::draw_text(*t.surface, ps, t.font, origin.x + p.x, origin.y, p.text);
    }
    const int w = std::min(length_to_logical_x(t.dc->st, width), 0xFFFF);
    const int h = std::min(length_to_logical_y(t.dc->st, t.metrics.height), 0xFFFF);
    return static_cast<LONG>(MAKELONG(static_cast<WORD>(w), static_cast<WORD>(h)));
}

} // namespace

LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR lpString, int chCount, int nTabPositions,
                   const INT* lpnTabStopPositions, int nTabOrigin) {
    return tabbed(hdc, x, y, lpString, chCount, nTabPositions, lpnTabStopPositions, nTabOrigin, true);
}

DWORD GetTabbedTextExtent(HDC hdc, LPCSTR lpString, int chCount, int nTabPositions,
                          const INT* lpnTabStopPositions) {
    return static_cast<DWORD>(
        tabbed(hdc, 0, 0, lpString, chCount, nTabPositions, lpnTabStopPositions, 0, false));
}

// ---- DrawText ----

namespace {

struct Line {
    std::string text;
    int underline = -1; // byte offset of the mnemonic character
};

// Removes the '&' markers: "&&" gives '&', "&x" underlines x.
Line strip_prefix(std::string_view s, bool prefixes) {
    Line out;
    if (!prefixes) {
        out.text.assign(s);
        return out;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) {
            if (s[i + 1] != '&')
                out.underline = static_cast<int>(out.text.size());
            ++i;
        } else if (s[i] == '&') {
            continue;
        }
        out.text.push_back(s[i]);
    }
    return out;
}

std::vector<std::string_view> split_lines(std::string_view s) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            out.push_back(s.substr(start, i - start));
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    out.push_back(s.substr(start));
    return out;
}

struct Measure {
    const display::Font& font;
    const TabStops* tabs; // null: tabs are plain characters
    int width(std::string_view s) const {
        if (!tabs)
            return display::text_width(font, s);
        return layout_tabs(
            font, s, [&](int x) { return tabs->next(x); }, nullptr);
    }
    // The width when it is at most `limit`, else some width past it: a long line is measured only as
    // far as it passes the limit.
    int width_within(std::string_view s, int limit) const {
        return tabs ? width(s) : display::text_width_within(font, s, limit);
    }
    // The start of `s` (bytes) past which no start fits within `limit`.
    std::size_t start_past(std::string_view s, int limit) const {
        return tabs ? s.size() : display::text_start_past(font, s, limit);
    }
};

// Greedy word wrap; a word wider than the line stays whole and overflows, unless `break_words`.
std::vector<Line> wrap(const Line& line, int max_width, const Measure& m, bool break_words) {
    std::vector<Line> out;
    const std::string_view s(line.text);
    size_t start = 0;
    while (start < s.size()) {
        size_t cut = std::string_view::npos;
        for (size_t pos = start;;) {
            size_t word_end = s.find(' ', pos);
            if (word_end == std::string_view::npos)
                word_end = s.size();
            if (m.width_within(s.substr(start, word_end - start), max_width) > max_width)
                break;
            cut = word_end;
            if (word_end == s.size())
                break;
            pos = word_end + 1;
        }
        if (cut == std::string_view::npos) {
            cut = std::min(s.find(' ', start), s.size());
            if (break_words) {
                size_t c = utf8_next(s, start); // at least one character per line
                while (c < cut &&
                       m.width_within(s.substr(start, utf8_next(s, c) - start), max_width) <= max_width)
                    c = utf8_next(s, c);
                cut = c;
            }
        }
        Line piece;
        piece.text = std::string(s.substr(start, cut - start));
        while (!piece.text.empty() && piece.text.back() == ' ')
            piece.text.pop_back();
        if (line.underline >= static_cast<int>(start) && line.underline < static_cast<int>(cut))
            piece.underline = line.underline - static_cast<int>(start);
        out.push_back(std::move(piece));
        start = cut;
        while (start < s.size() && s[start] == ' ')
            ++start;
    }
    if (out.empty())
        out.push_back(Line{});
    return out;
}

// The length of the longest start of `s`, whole characters only, for which `fits` holds; 0 when none
// does. The width of a start grows with its length, so the search halves the candidates at each step and
// a long text in a narrow box takes a few measurements rather than one per character.
template <class Fits>
size_t longest_fitting_start(const std::string& s, const Fits& fits) {
    std::vector<size_t> ends{0};
    for (size_t i = 0; i < s.size();) {
        i = utf8_next(s, i);
        ends.push_back(std::min(i, s.size()));
    }
    size_t lo = 0, hi = ends.size() - 1;
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (fits(std::string_view(s).substr(0, ends[mid])))
            lo = mid;
        else
            hi = mid - 1;
    }
    return ends[lo];
}

void ellipsize_end(Line& line, int max_width, const Measure& m) {
    if (m.width_within(line.text, max_width) <= max_width)
        return;
    // What stays is no wider than the box: it is sought only in the start of the line that passes it.
    const std::string head = line.text.substr(0, m.start_past(line.text, max_width));
    const std::string body = head.substr(0, longest_fitting_start(head, [&](std::string_view start) {
                                             return m.width(std::string(start) + "...") <= max_width;
                                         }));
    line.text = body + "...";
    if (line.underline >= static_cast<int>(body.size()))
        line.underline = -1;
}

void ellipsize_path(Line& line, int max_width, const Measure& m) {
    if (m.width_within(line.text, max_width) <= max_width)
        return;
    const size_t sep = line.text.find_last_of("\\/");
    if (sep == std::string::npos) {
        ellipsize_end(line, max_width, m);
        return;
    }
    std::string head = line.text.substr(0, sep);
    const std::string tail = line.text.substr(sep);
    head.resize(m.start_past(head, max_width));
    head.resize(longest_fitting_start(head, [&](std::string_view start) {
        return m.width(std::string(start) + "..." + tail) <= max_width;
    }));
    line.text = head + "..." + tail;
    line.underline = -1;
}

} // namespace

namespace {

int draw_text_impl(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format, int tab_chars) {
    TextTarget t;
    if (!lprc || (cchText != 0 && !lpchText) || !open_text(hdc, t))
        return 0;
    std::string_view text = text_of(lpchText, cchText);
    const display::Rect box = rect_to_surface(*t.dc, *lprc);
    const int box_w = box.right - box.left;
    const bool single = format & DT_SINGLELINE;
    const bool calc = format & DT_CALCRECT;
    // One line drawn from the box's left edge shows no more of itself than reaches across the box (the
    // surface, unclipped), and a little further where ink spills: the rest is never copied or measured.
    // What an ellipsis keeps lies within that start too.
    if (single && !calc && (format & DT_NOPREFIX) && !(format & (DT_CENTER | DT_RIGHT | DT_EXPANDTABS))) {
        const int across =
            (format & DT_NOCLIP) && t.surface ? std::max(box_w, t.surface->width() - box.left) : box_w;
        const int spill = 2 * (t.metrics.height + t.metrics.max_char_width);
        text = text.substr(0, display::text_start_past(t.font, text, std::max(across, 0) + spill));
    }
    TabStops tabs;
    tabs.origin = 0;
    tabs.default_step = std::max(1, tab_chars) * std::max(t.metrics.ave_char_width, 1);
    const Measure m{t.font, (format & DT_EXPANDTABS) ? &tabs : nullptr};

    std::vector<Line> lines;
    const bool prefixes = !(format & DT_NOPREFIX);
    if (single) {
        lines.push_back(strip_prefix(text, prefixes));
    } else {
        for (std::string_view raw : split_lines(text)) {
            const Line l = strip_prefix(raw, prefixes);
            if (format & DT_WORDBREAK) {
                for (Line& w : wrap(l, box_w, m, format & DT_EDITCONTROL))
                    lines.push_back(std::move(w));
            } else {
                lines.push_back(l);
            }
        }
    }
    if (!calc || (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS))) {
        for (Line& l : lines) {
            if (format & DT_PATH_ELLIPSIS)
                ellipsize_path(l, box_w, m);
            else if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))
                ellipsize_end(l, box_w, m);
        }
    }

    const int line_h = t.metrics.height + ((format & DT_EXTERNALLEADING) ? t.metrics.external_leading : 0);
    const int total_h = line_h * static_cast<int>(lines.size());
    if (calc) {
        int widest = 0;
        for (const Line& l : lines)
            widest = std::max(widest, m.width(l.text));
        // Grows or shrinks the rectangle to the text, keeping its top-left corner.
        const POINT corner = to_logical(t.dc->st, POINT{box.left - t.dc->origin.x, box.top - t.dc->origin.y});
        const POINT far = to_logical(
            t.dc->st, POINT{box.left + widest - t.dc->origin.x, box.top + total_h - t.dc->origin.y});
        lprc->right = lprc->left + (far.x - corner.x);
        lprc->bottom = lprc->top + (far.y - corner.y);
        return length_to_logical_y(t.dc->st, total_h);
    }

    int y = box.top;
    if (single && (format & DT_VCENTER))
        y = box.top + (box.bottom - box.top - line_h) / 2;
    else if (single && (format & DT_BOTTOM))
        y = box.bottom - line_h;

    if (t.surface) {
        t.dc->written = true;
        display::PaintState ps = paint_state(*t.dc);
        if (!(format & DT_NOCLIP))
            clip_to(ps, box);
        int line_y = y;
        for (const Line& l : lines) {
            int x = box.left;
            if (format & DT_CENTER)
                x = box.left + (box_w - m.width(l.text)) / 2;
            else if (format & DT_RIGHT)
                x = box.right - m.width(l.text);
            if (!(format & DT_PREFIXONLY)) {
                if (format & DT_EXPANDTABS) {
                    std::vector<Piece> pieces;
                    layout_tabs(
                        t.font, l.text, [&](int px) { return tabs.next(px); }, &pieces);
                    for (const Piece& p : pieces)
                        display::draw_text(*t.surface, ps, t.font, x + p.x, line_y, p.text);
                } else {
                    display::draw_text(*t.surface, ps, t.font, x, line_y, l.text);
                }
            }
            if (l.underline >= 0 && !(format & DT_HIDEPREFIX)) {
                const std::string_view s(l.text);
                const size_t u = static_cast<size_t>(l.underline);
                const int x0 = x + m.width(s.substr(0, u));
                const int x1 = x + m.width(s.substr(0, utf8_next(s, u)));
                display::PaintState line = ps;
                line.brush.kind = display::BrushKind::solid;
                line.brush.rgb = ps.text_color;
                const int uy = line_y + t.metrics.ascent + 1;
                const display::Rect r{x0, uy, x1, uy + 1};
                display::blit(*t.surface, line, r, nullptr, r, 0xF0);
            }
            line_y += line_h;
        }
    }
    const int result = (single && (format & (DT_VCENTER | DT_BOTTOM))) ? (y - box.top) + line_h : total_h;
    return std::max(1, length_to_logical_y(t.dc->st, result));
}

} // namespace

int DrawText(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    int tab_chars = 8;
    // With DT_TABSTOP the second byte is the tab size, not flags.
    if (format & DT_TABSTOP) {
        tab_chars = static_cast<int>((format >> 8) & 0xFF);
        format &= ~0xFF00u;
    }
    return draw_text_impl(hdc, lpchText, cchText, lprc, format, tab_chars);
}

int DrawTextEx(HDC hdc, LPSTR lpchText, int cchText, LPRECT lprc, UINT format, DRAWTEXTPARAMS* lpdtp) {
    if (!lprc)
        return 0;
    RECT r = *lprc;
    if (lpdtp) {
        r.left += lpdtp->iLeftMargin;
        r.right -= lpdtp->iRightMargin;
    }
    int tab_chars = 8;
    if (format & DT_TABSTOP) {
        tab_chars = static_cast<int>((format >> 8) & 0xFF);
        format &= ~0xFF00u;
    }
    if (lpdtp && lpdtp->iTabLength > 0)
        tab_chars = lpdtp->iTabLength;
    const int h = draw_text_impl(hdc, lpchText, cchText, &r, format, tab_chars);
    if (format & DT_CALCRECT) {
        lprc->right = r.right + (lpdtp ? lpdtp->iRightMargin : 0);
        lprc->bottom = r.bottom;
    }
    if (lpdtp)
        lpdtp->uiLengthDrawn =
            static_cast<UINT>(cchText < 0 && lpchText ? std::strlen(lpchText) : std::max(cchText, 0));
    return h;
}

// ---- Font enumeration ----

int EnumFontFamiliesEx(HDC hdc, LPLOGFONT lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam, DWORD) {
    ObjectPtr d = find_dc(hdc);
    if (!d || !lpLogfont || !lpProc)
        return 0;
    const std::string wanted(lpLogfont->lfFaceName, strnlen(lpLogfont->lfFaceName, LF_FACESIZE));
    int result = 1;
    for (const std::string& family : display::font_families()) {
        if (family.size() >= LF_FACESIZE || (!wanted.empty() && family != wanted))
            continue;
        ENUMLOGFONTEXA elf{};
        std::memcpy(elf.elfLogFont.lfFaceName, family.data(), family.size());
        std::memcpy(elf.elfFullName, family.data(), family.size());
        std::memcpy(elf.elfStyle, "Regular", 8);
        std::memcpy(elf.elfScript, "Western", 8);
        display::Font f;
        f.face = family;
        f.height = -16;
        const display::FontMetrics m = display::font_metrics(f);
        elf.elfLogFont.lfHeight = m.height;
        elf.elfLogFont.lfWeight = FW_NORMAL;
        elf.elfLogFont.lfCharSet =
            lpLogfont->lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lpLogfont->lfCharSet;
        elf.elfLogFont.lfOutPrecision = OUT_TT_PRECIS;
        elf.elfLogFont.lfPitchAndFamily =
            static_cast<BYTE>(m.fixed_pitch ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS));
        NEWTEXTMETRICA ntm{};
        ntm.tm.tmHeight = m.height;
        ntm.tm.tmAscent = m.ascent;
        ntm.tm.tmDescent = m.descent;
        ntm.tm.tmInternalLeading = m.internal_leading;
        ntm.tm.tmExternalLeading = m.external_leading;
        ntm.tm.tmAveCharWidth = m.ave_char_width;
        ntm.tm.tmMaxCharWidth = m.max_char_width;
        ntm.tm.tmWeight = FW_NORMAL;
        ntm.tm.tmPitchAndFamily = static_cast<BYTE>((m.fixed_pitch ? 0 : TMPF_FIXED_PITCH) | TMPF_TRUETYPE |
                                                    (m.fixed_pitch ? FF_MODERN : FF_SWISS));
        ntm.tm.tmCharSet = elf.elfLogFont.lfCharSet;
        ntm.ntmSizeEM = 2048;
        ntm.ntmCellHeight = static_cast<UINT>(m.height);
        ntm.ntmAvgWidth = static_cast<UINT>(m.ave_char_width);
        result = lpProc(&elf.elfLogFont, &ntm.tm, TRUETYPE_FONTTYPE, lParam);
        if (result == 0)
            break;
    }
    return result;
}

int EnumFontFamilies(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam) {
    LOGFONTA lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    if (lpLogfont)
        std::strncpy(lf.lfFaceName, lpLogfont, LF_FACESIZE - 1);
    return EnumFontFamiliesEx(hdc, &lf, lpProc, lParam, 0);
}
