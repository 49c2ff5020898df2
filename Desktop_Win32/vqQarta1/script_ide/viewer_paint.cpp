// Painting of the syntax viewer: off-screen, in runs of equal token colour, with nesting colours, the
// marked line, the selection, the caret and the caret-position text.
#include "figura/CZadIvoruDoc.h"
#include "figura/packed_picture.h"
#include "mfc/afx_gdi.h"
#include "script_ide/Ascii_editor.h"
#include "script_ide/CEditViewer.h"
#include "vqcore/vq_memory.h"
#include "win32/gdi_scoped.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace lx = vqcore::lex;

const COLORREF nesting_colours[8] = {RGB(0, 0, 255), RGB(0, 128, 0),   RGB(128, 0, 128),  RGB(255, 128, 64),
                                     RGB(0, 64, 64), RGB(255, 0, 255), RGB(128, 128, 64), RGB(0, 0, 0)};

COLORREF nesting_colour(int depth) {
    return depth == 0 ? nesting_colours[7] : nesting_colours[(depth - 1) % 7];
}

bool in(int t, int lo, int hi) {
    return t >= lo && t <= hi;
}

} // namespace

COLORREF CEditSyntaxViewer::GetTokenColor(int t, bool* emphasis, bool advance) {
    *emphasis = false;
    // Without colouring (the spreadsheet's cells) all text, parentheses included, has the text colour.
    if (!m_bSyntaxColoring || (m_pGlue && !m_pGlue->IsEditable()))
        return m_crText;
    if (t == lx::paren_open) {
        const COLORREF c = nesting_colour(nesting_depth);
        if (advance)
            ++nesting_depth;
        return c;
    }
    if (t == lx::paren_close) {
        if (advance && nesting_depth > 0)
            --nesting_depth;
        return nesting_colour(nesting_depth);
    }
    if (t == lx::comment)
        return RGB(128, 128, 128);
    if (t == lx::string_literal)
        return RGB(0, 128, 128);
    *emphasis = true;
    if (in(t, 100, 102) || in(t, 1058, 1070) || t == 1074 || t == 1075)
        return RGB(0, 128, 0);
    if (in(t, 140, 145) || in(t, 150, 153) || t == 159 || t == 178 || t == 184 || in(t, 2051, 2059))
        return RGB(0, 0, 150);
    if (in(t, 1007, 1012) || in(t, 1015, 1024) || t == 1028 || t == 1030 || in(t, 1040, 1048) || t == 1050 ||
        t == 1052 || in(t, 1055, 1057) || t == 1071 || in(t, 1076, 1078) || in(t, 1080, 1083) ||
        in(t, 2020, 2023) || t == 2034 || t == 2050)
        return RGB(0, 0, 200);
    *emphasis = false;
    return m_crText;
}

int CEditSyntaxViewer::draw_run(CDC* dc, POINT at, const char* text, int count, int tab_origin,
                                COLORREF colour, bool opaque, COLORREF back) {
    if (count <= 0)
        return 0;
    ::SetTextColor(dc->m_hDC, colour);
    ::SetBkMode(dc->m_hDC, opaque ? OPAQUE : TRANSPARENT);
    if (opaque)
        ::SetBkColor(dc->m_hDC, back);
    int tab = GetCharWidth(dc, 9);
    return static_cast<int>(LOWORD(::TabbedTextOut(dc->m_hDC, at.x, at.y, text, count, 1, &tab, tab_origin)));
}

void CEditSyntaxViewer::PaintText(CDC* dc, const RECT& client, const RECT&, Ascii_editor* editor) {
    if (!dc || !editor)
        return;
    PrepareDC(dc);
    UpdateVisibleLines(client);
    const int w = client.right - client.left, h = client.bottom - client.top;
    const RECT full{0, 0, w, h};
    const POINT origin = text_corner(full);
    const RECT m = MarginsInPixels(dc);
    const int lh = GetLineHeight(dc) + m_nLineSpacing;
    const Edit_caret& caret = editor->get_caret();
    int sel_from = -1, sel_to = -1;
    if (caret.has_selection()) {
        sel_from = caret.selection_start();
        sel_to = caret.selection_end();
    }
    nesting_depth = 0;
    Editor_line_iterator it(editor, true);
    const char* text = it.at_display_line(m_nFirstVisible);
    int line = m_nFirstVisible;
    for (; text && line <= m_nLastVisible; text = it.next(), ++line) {
        const int row = (line - m_nFirstVisible) * lh + m.top;
        const int len = it.current_length(false);
        const int line_pos = it.current_position();
        if (const auto at = static_cast<std::size_t>(it.current_line_index());
            at < m_lineBands.size() && m_lineBands[at] != CLR_NONE) {
            const POINT a = map(0, row);
            const POINT b = map(std::max(w, h), lh);
            RECT band{origin.x + a.x, origin.y + a.y, origin.x + a.x + b.x, origin.y + a.y + b.y};
            if (band.left > band.right)
                std::swap(band.left, band.right);
            if (band.top > band.bottom)
                std::swap(band.top, band.bottom);
            win32::fill_solid(dc->m_hDC, band, m_lineBands[at]);
        }
        if (line == m_nMarkedLine) {
            const POINT a = map(m.left - m_nHScroll + 1, row);
            const POINT b = map(1000, lh);
            RECT band{origin.x + a.x, origin.y + a.y, origin.x + a.x + b.x, origin.y + a.y + b.y};
            if (band.left > band.right)
                std::swap(band.left, band.right);
            if (band.top > band.bottom)
                std::swap(band.top, band.bottom);
            win32::fill_solid(dc->m_hDC, band, RGB(183, 220, 255));
        }
        const int tab_origin = m.left - m_nHScroll;
        // A wrapped part is lexed with the whole text line, so that a comment or a literal that runs
        // over the break keeps its colour; the tokens before the part only set the lexer's state.
        const SEditTextPart* whole = it.current_line();
        const char* line_text = whole ? whole->text : text;
        const int part_at = whole ? static_cast<int>(text - whole->text) : 0;
        const int part_end = part_at + len;
        m_lexer.set_source(line_text, static_cast<std::size_t>(whole ? whole->length : len));
        m_lexer.state[0] = m_lexer.state[1] = 0;
        // Where the last piece drawn ended, so that the next one starts there without measuring the
        // line again from its start.
        int known_at = 0, known_x = 0;
        int t = m_lexer.lexem_ex(true);
        while (t != lx::end_of_text && static_cast<int>(m_lexer.token_end()) <= part_at)
            t = m_lexer.lexem_ex(true);
        while (t != lx::end_of_text && static_cast<int>(m_lexer.token_start()) < part_end) {
            const int run_start = std::max(static_cast<int>(m_lexer.token_start()), part_at) - part_at;
            bool emphasis = false;
            const COLORREF colour = GetTokenColor(t, &emphasis, true);
            const bool nesting = t == lx::paren_open || t == lx::paren_close;
            int run_end = std::max(static_cast<int>(m_lexer.token_end()) - part_at, run_start + 1);
            int prev = t;
            t = m_lexer.lexem_ex(true);
            while (!nesting && t != lx::end_of_text && t != lx::paren_open && t != lx::paren_close &&
                   static_cast<int>(m_lexer.token_start()) < part_end) {
                bool e2 = false;
                const COLORREF c2 = GetTokenColor(t, &e2, false);
                if (t != lx::white_space && c2 != colour && !(e2 && prev == lx::dot))
                    break;
                run_end = std::max(static_cast<int>(m_lexer.token_end()) - part_at, run_end);
                prev = t;
                t = m_lexer.lexem_ex(true);
            }
            run_end = std::min(run_end, len);
            // Pieces before, inside and after the selection.
            const int a = run_start, b = run_end;
            const int s0 = std::clamp(sel_from - line_pos, a, b), s1 = std::clamp(sel_to - line_pos, a, b);
            auto piece = [&](int from, int to, bool selected) {
                if (to <= from)
                    return;
                const int x = known_at == from ? known_x : tabbed_width(dc, text, from);
                const POINT d = map(m.left - m_nHScroll + x, row);
                const POINT at{origin.x + d.x, origin.y + d.y};
                // A piece without a tab is as wide wherever it starts; one with a tab is measured anew.
                const bool tabs =
                    std::memchr(text + from, '\t', static_cast<std::size_t>(to - from)) != nullptr;
                known_at = tabs ? -1 : to;
                if (selected) {
                    known_x =
                        x + draw_run(dc, at, text + from, to - from, tab_origin,
                                     GetSysColor(COLOR_HIGHLIGHTTEXT), true, GetSysColor(COLOR_HIGHLIGHT));
                    return;
                }
                known_x = x + draw_run(dc, at, text + from, to - from, tab_origin, colour, false, 0);
                if (nesting && colour != m_crText) {
                    const POINT one = map(1, 0);
                    draw_run(dc, POINT{at.x + one.x, at.y + one.y}, text + from, to - from, tab_origin,
                             colour, false, 0);
                }
            };
            if (sel_from < 0 || s0 == s1) {
                piece(a, b, false);
            } else {
                piece(a, s0, false);
                piece(s0, s1, true);
                piece(s1, b, false);
            }
        }
        // A selected line break shows as a narrow band after the line's text.
        if (sel_from >= 0 && it.is_last_segment() && (it.current_flags() & 2) && line_pos + len >= sel_from &&
            line_pos + len < sel_to) {
            const int x = tabbed_width(dc, text, len);
            const POINT d = map(m.left - m_nHScroll + x, row);
            RECT r{origin.x + d.x, origin.y + d.y, origin.x + d.x + std::max(GetCharWidth(dc, ' '), 2),
                   origin.y + d.y + lh};
            win32::fill_solid(dc->m_hDC, r, GetSysColor(COLOR_HIGHLIGHT));
        }
    }
}

void CEditSyntaxViewer::Paint(CDC* dc, const RECT& client_in, const RECT& update) {
    if (!dc || !dc->m_hDC || !m_pEditor)
        return;
    const int saved = ::SaveDC(dc->m_hDC);
    const bool editable = !m_pGlue || m_pGlue->IsEditable() || m_pGlue->IsDisabled();
    const COLORREF back = editable ? m_crBackground : GetSysColor(COLOR_BTNFACE);
    RECT client = client_in;
    if (client.left > client.right)
        std::swap(client.left, client.right);
    if (client.top > client.bottom)
        std::swap(client.top, client.bottom);
    const int w = client.right - client.left, h = client.bottom - client.top;
    const win32::Memory_dc memory(dc->m_hDC);
    HDC mem = memory.get();
    // The off-screen bitmap is kept between paints while the size stays the same.
    if (m_buffer && (m_bufferSize.cx != w || m_bufferSize.cy != h))
        m_buffer.reset();
    if (!m_buffer && mem) {
        m_buffer.reset(::CreateCompatibleBitmap(dc->m_hDC, std::max(w, 1), std::max(h, 1)));
        m_bufferSize = SIZE{w, h};
    }
    if (mem && m_buffer) {
        const win32::Selection selected(mem, m_buffer.get());
        CDC mdc;
        mdc.Attach(mem);
        RECT all{0, 0, w, h};
        win32::fill_solid(mem, all, back);
        if (m_nBackgroundBitmap != 0)
            if (auto* doc = dynamic_cast<CZadIvoruDoc*>(m_pEditor->get_document())) {
                vq_memory dib;
                // Stretched over the whole client area on every paint, so that a partial repaint
                // matches what is already on screen.
                if (doc->GetBitmapById(m_nBackgroundBitmap, dib))
                    figura::paint_packed_picture(mem, all, dib, back, m_nBlendAlpha);
            }
        if (m_bDrawBorder)
            mdc.Draw3dRect(&all, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        if (!m_pGlue || m_pGlue->IsVisible()) {
            // Clip to the area inside the border.
            const win32::Region clip{::CreateRectRgn(1, 1, std::max(w - 1, 1), std::max(h - 1, 1))};
            ::SelectClipRgn(mem, clip.get());
            PaintText(&mdc, client, update, m_pEditor);
            ::SelectClipRgn(mem, nullptr);
        }
        // The separators follow the lines in view: they are found again on every paint.
        if (!m_pGlue || m_pGlue->IsVisible())
            CollectSymbolLines();
        if (m_bSyntaxColoring && m_bSymbolLines && !m_symbolLines.empty() &&
            (!m_pGlue || m_pGlue->IsVisible())) {
            const RECT m = MarginsInPixels(&mdc);
            const int lh = GetLineHeight(&mdc) + m_nLineSpacing;
            const win32::Pen black{::CreatePen(PS_SOLID, 1, RGB(0, 0, 0))};
            const win32::Selection pen(mem, black.get());
            for (int line : m_symbolLines) {
                const int y = (line - m_nFirstVisible) * lh + m.top;
                ::MoveToEx(mem, -m_nHScroll, y, nullptr);
                ::LineTo(mem, m_pEditor->get_text_width(&mdc) + w - m_nHScroll, y);
            }
        }
        mdc.Detach();
        ::BitBlt(dc->m_hDC, client.left, client.top, w, h, mem, 0, 0, SRCCOPY);
    }
    const bool moving = (GetAsyncKeyState(VK_UP) | GetAsyncKeyState(VK_DOWN) | GetAsyncKeyState(VK_PRIOR) |
                         GetAsyncKeyState(VK_NEXT) | GetAsyncKeyState(VK_RIGHT) | GetAsyncKeyState(VK_LEFT)) &
                        0x8000;
    DrawCaret(dc, moving ? 1 : 0);
    const Edit_caret& caret = m_pEditor->get_caret();
    m_strPosition =
        "Ln " + std::to_string(caret.display_line + 1) + ", Col " + std::to_string(caret.column + 1);
    if (m_pGlue && position_pane)
        position_pane(m_strPosition);
    ::RestoreDC(dc->m_hDC, saved);
}
