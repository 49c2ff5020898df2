// How a row of the Gantt tree paints itself into the tree: its cells from the last column to the
// first (band, text or circle, separator), the tree's lines and buttons in the tree column, and the
// line along its top; and which cursor it shows.
#include "VorelGantt/CGanttRowPresentation.h"
#include "VorelGantt/CWFTaskDo.h"
#include "VorelGantt/gantt_chart.h"
#include "VorelGantt/gantt_row_order.h"
#include "VorelGantt/gantt_tree.h"

#include "figura/gdi_objects.h"
#include "figura/icon_manager.h"
#include "figura/uIcon.h"
#include "figura/xdraw.h"
#include "mfc/afx_gdi.h"
#include "vqcore/variant.h"
#include "vqkernel/script_error.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace vorel_gantt {

namespace row_drawing {

constexpr COLORREF shapes_selected_colour = 0xCEFFFF; // red 255, green 255, blue 206

// Field n of a text of fields separated by line feeds; empty past the last.
std::string field(const std::string& text, int n) {
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) {
        const std::size_t feed = text.find('\n', at);
        if (feed == std::string::npos)
            return {};
        at = feed + 1;
    }
    const std::size_t end = text.find('\n', at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

long whole(const std::string& text) {
    return std::strtol(text.c_str(), nullptr, 10);
}

LOGFONT logfont_of(const Gantt_font& font, const CGanttTree& tree) {
    LOGFONT lf{};
    lf.lfHeight = -std::max(1L, tree.PointsToDevice(static_cast<double>(font.points_100) / 100.0));
    lf.lfWeight = font.weight;
    lf.lfItalic = font.italic ? 1 : 0;
    font.face.copy(lf.lfFaceName, sizeof(lf.lfFaceName) - 1);
    return lf;
}

// The pen of the lines along rows when no presentation names one.
constexpr LOGPEN plain_pen{PS_SOLID, POINT{1, 0}, RGB(0, 0, 0)};

} // namespace row_drawing

CGanttTreeRow::CellDescription CGanttTreeRow::CellDescription::Read(const std::string& description) {
    CellDescription d;
    if (description.find('\n') == std::string::npos) {
        d.text = description; // a plain value: the cell's text
        return d;
    }
    d.coloured = row_drawing::whole(row_drawing::field(description, 0)) != 0;
    if (d.coloured) {
        d.kind = row_drawing::whole(row_drawing::field(description, 1)) == 1 ? 1 : 0;
        d.colour = row_drawing::whole(row_drawing::field(description, 2));
    }
    d.text = row_drawing::field(description, 3);
    return d;
}

long CGanttTreeRow::PresentationId() {
    if (SensorIdToIdx(presentation_sensor) >= 0)
        return whole_number(presentation_sensor);
    return m_tree.RowStyleId(*this);
}

Gantt_row_presentation CGanttTreeRow::PresentationLook(bool default_presentation) {
    CGanttChart* chart = m_tree.chart();
    const long id = default_presentation ? 0 : PresentationId();
    if (chart == nullptr)
        return Gantt_row_presentation{};
    Gantt_row_presentation look = chart->GetRowPresentation(id, default_presentation)->Look();
    // A group row of the page's own source stands for no item of the plan: its band is the groups'.
    if (!default_presentation && id == 0 && IsGroup() && SensorIdToIdx(presentation_sensor) < 0 &&
        !look.has_band) {
        look.has_band = true;
        look.band_colour = chart->RowLook().group_band_colour;
    }
    return look;
}

bool CGanttTreeRow::HasStyle() {
    return PresentationId() != 0;
}

COLORREF CGanttTreeRow::GetBackColor() {
    const Gantt_row_presentation look = PresentationLook();
    return look.has_band ? look.band_colour : vq_transparent_color;
}

void CGanttTreeRow::SelectGridPen(HDC dc, bool default_presentation) {
    // Read afresh: the row's style may have changed since it was last drawn.
    if (const int idx = SensorIdToIdx(presentation_sensor); idx >= 0)
        SensorInvalidate_Idx(idx);
    Gantt_row_presentation look = PresentationLook(default_presentation);
    if (!look.has_pen && !default_presentation)
        look = PresentationLook(true); // a style without a pen takes the default's
    if (!look.has_pen) {
        gdi.SetPen(dc, row_drawing::plain_pen);
        return;
    }
    gdi.SetPen(dc, look.pen_style, static_cast<int>(look.pen_width), look.pen_colour);
}

long CGanttTreeRow::EvaluateIconId() {
    if (Item() == nullptr)
        return 0;
    try {
        return bound_whole_number(Evaluate("self.GetIconId()", 32));
    } catch (const basic_exeption&) {
        return 0; // an item without icons
    }
}

const uIcon& CGanttTreeRow::GetButtonGlyph(bool rotated, int state) {
    struct Glyphs {
        uIcon collapsed, other;
        bool made = false;
    };
    // Reachable until the process ends: the icons outlive every paint, and no destructor runs after
    // the drawing layer is gone.
    static Glyphs* const glyphs = new Glyphs[2];
    Glyphs& pair = glyphs[rotated ? 1 : 0];
    if (!pair.made) {
        if (!g_GDIObjects.IsInitialized())
            g_GDIObjects.Init();
        pair.collapsed.reset(g_GDIObjects.GetIcon(CVQGDIObjects::icon_node_closed), SIZE{32, 32});
        pair.other.reset(g_GDIObjects.GetIcon(CVQGDIObjects::icon_node_open), SIZE{32, 32});
        if (rotated) {
            pair.collapsed.set_rotation(90);
            pair.other.set_rotation(90);
        }
        pair.made = !pair.collapsed.is_empty() && !pair.other.is_empty();
    }
    return state == collapsed ? pair.collapsed : pair.other;
}

void CGanttTreeRow::DrawRow(HDC dc, long mode, long) {
    if (!IsRowVisible())
        return;
    CGanttChart* chart = m_tree.chart();
    const Gantt_row_look tree_look = chart != nullptr ? chart->RowLook() : Gantt_row_look{};
    const win32::Saved_dc saved(dc);
    const RECT row = GetRowRect();
    const RECT test = m_tree.TreeRect();
    if (mode == draw_clipped)
        ::IntersectClipRect(dc, test.left, test.top, test.right, test.bottom);
    const Gantt_row_presentation look = PresentationLook();
    SelectGridPen(dc, false);
    const auto& columns = m_tree.Columns();
    const bool vertical = m_tree.VerticalLayout();
    const CGanttTreeColumn* tree_column = m_tree.TreeColumn();
    for (int c = static_cast<int>(columns.size()) - 1; c >= 0; --c) {
        CGanttTreeColumn& column = *columns[static_cast<std::size_t>(c)];
        if (column.hidden)
            continue;
        RECT cell = GetCellRect(c);
        RECT band = row;
        if (vertical) {
            column.SetEdges(band);
            if (band.bottom < test.top)
                continue;
        } else {
            band.left = column.PixelStart() - m_tree.HorizontalOffset();
            band.right = column.PixelEnd() - m_tree.HorizontalOffset();
            if (band.left > test.right || band.right < test.left)
                continue;
        }
        DrawCellBackground(dc, look, band);
        ::InflateRect(&cell, -1, -1);
        if (!empty_row && (&column != tree_column || column.tree_text)) {
            const CellDescription d = CellDescription::Read(GetCellDescription(c));
            if (d.coloured && d.kind == 1)
                DrawCellCircle(dc, cell.left, cell.top, cell.right, cell.bottom, c, d);
            else
                DrawCellText(dc, cell.left, cell.top, cell.right, cell.bottom, c, d);
        }
        if (tree_look.separator_lines) {
            const win32::Pen separator{::CreatePen(tree_look.separator_style,
                                                   static_cast<int>(tree_look.separator_width),
                                                   tree_look.separator_colour)};
            const HGDIOBJ was = ::SelectObject(dc, separator.get());
            if (vertical) {
                draw_line(dc, cell.left, cell.top - 1, cell.right + 1, cell.top - 1);
            } else {
                draw_line(dc, cell.right, cell.top, cell.right, cell.bottom + 1);
            }
            ::SelectObject(dc, was);
        }
        if (mode != draw_clipped && &column == tree_column)
            DrawTree(dc);
    }
    if (chart == nullptr || chart->HasRowGridLines()) {
        SelectGridPen(dc, false);
        const RECT last = GetCellRect(static_cast<int>(m_tree.LastVisibleColumn()));
        if (vertical) {
            draw_line(dc, row.left, row.bottom, row.left, last.top);
        } else {
            draw_line(dc, row.left, row.top, last.right, row.top);
        }
        if (mode == draw_last) {
            SelectGridPen(dc, true);
            if (vertical) {
                draw_line(dc, row.right, row.bottom, row.right, last.top);
            } else {
                draw_line(dc, row.left, row.bottom, last.right, row.bottom);
            }
        }
    }
}

void CGanttTreeRow::DrawCellBackground(HDC dc, const Gantt_row_presentation& look, const RECT& r) {
    const COLORREF band =
        look.has_band && !IsTransparent(look.band_colour) ? look.band_colour : RGB(255, 255, 255);
    ::SetBkColor(dc, band);
    const CGanttChart* chart = m_tree.chart();
    if ((chart != nullptr && chart->IsPrinting()) || Output_device_kinds::is_non_screen(dc)) {
        win32::fill_solid(dc, r, band);
        return;
    }
    COLORREF colour = band;
    if (shapes_selected)
        colour = row_drawing::shapes_selected_colour;
    else if ((selected && !m_tree.Navigating()) || focused)
        colour = ::GetSysColor(COLOR_BTNFACE);
    win32::fill_solid(dc, r, colour);
}

void CGanttTreeRow::DrawCellText(HDC dc, long left, long top, long right, long bottom, int n,
                                 const CellDescription& d) {
    const win32::Saved_dc saved(dc);
    CGDIState state;
    ::SetBkMode(dc, TRANSPARENT);
    CGanttTreeColumn& column = *m_tree.Columns()[static_cast<std::size_t>(n)];
    CGanttChart* chart = m_tree.chart();
    const Gantt_row_look tree_look = chart != nullptr ? chart->RowLook() : Gantt_row_look{};
    std::string text = d.text;
    if (column.row_number) {
        text = std::to_string(GetNumberIndex() + 1);
        const RECT number = GetCellRect(0);
        if (shapes_selected)
            win32::fill_solid(dc, number, row_drawing::shapes_selected_colour);
        else if (!IsTransparent(tree_look.header_colour))
            win32::fill_solid(dc, number, tree_look.header_colour);
    }
    const long id = PresentationId();
    Gantt_font font = column.has_font ? column.font : Gantt_font{};
    COLORREF colour = column.has_font_colour ? column.font_colour : tree_look.text_colour;
    if (id != 0 && !column.row_number) {
        const Gantt_row_presentation look = PresentationLook();
        font = look.font;
        colour = look.text_colour;
    }
    if (d.coloured)
        colour = static_cast<COLORREF>(d.colour);
    LOGFONT lf = row_drawing::logfont_of(font, m_tree);
    const bool vertical = m_tree.VerticalLayout();
    if (vertical)
        lf.lfEscapement = lf.lfOrientation = 900;
    const bool bold_summaries = chart != nullptr && chart->settings().bold_summaries;
    // The page's group rows carry the summary the chart draws for them.
    if (bold_summaries && (HasSummaryBar() || summary_requested))
        lf.lfWeight = FW_BOLD;
    gdi.SetFont(dc, lf, colour, vq_transparent_color, &state);
    ::SetTextAlign(dc, static_cast<UINT>(column.alignment));
    const long t = m_tree.TextHeight(dc);
    const long off = t / 3;
    const long h = (GetLineHeightDP() - t) / 2;
    long x = 0, y = 0;
    RECT clip{};
    if (!vertical) {
        x = column.alignment == CGanttTreeColumn::align_right    ? right - off
            : column.alignment == CGanttTreeColumn::align_centre ? (left + right) / 2
                                                                 : left + off;
        y = top + h;
        clip = make_rect(column.PixelStart() - m_tree.HorizontalOffset(), top,
                         column.PixelEnd() - m_tree.HorizontalOffset(), bottom);
    } else {
        y = column.alignment == CGanttTreeColumn::align_right    ? top + off
            : column.alignment == CGanttTreeColumn::align_centre ? (top + bottom) / 2
                                                                 : bottom - off;
        x = left + h;
        clip = make_rect(left, top, right, bottom);
    }
    ::ExtTextOut(dc, static_cast<int>(x), static_cast<int>(y), ETO_CLIPPED, &clip, text.c_str(),
                 static_cast<UINT>(text.size()), nullptr);
}

void CGanttTreeRow::DrawCellCircle(HDC dc, long left, long top, long right, long bottom, int n,
                                   const CellDescription& d) {
    const win32::Saved_dc saved(dc);
    CGDIState state;
    const CGanttTreeColumn& column = *m_tree.Columns()[static_cast<std::size_t>(n)];
    const Gantt_font font = column.has_font ? column.font : Gantt_font{};
    const long r = m_tree.PointsToDevice(static_cast<double>(font.points_100) / 100.0) / 2;
    const long margin = r / 3;
    const long h = (GetLineHeightDP() - r) / 2;
    long cx = 0, cy = 0;
    if (!m_tree.VerticalLayout()) {
        cx = column.alignment == CGanttTreeColumn::align_right    ? right - margin - r
             : column.alignment == CGanttTreeColumn::align_centre ? (left + right) / 2
                                                                  : left + margin + r;
        cy = top + h;
    } else {
        cy = column.alignment == CGanttTreeColumn::align_right    ? top + margin + r
             : column.alignment == CGanttTreeColumn::align_centre ? (top + bottom) / 2
                                                                  : bottom - margin - r;
        cx = left + h;
    }
    gdi.SetPen(dc, PS_SOLID, 1, RGB(0, 0, 0), &state);
    gdi.SetBrush(dc, static_cast<COLORREF>(d.colour), 0, 3, &state);
    ::IntersectClipRect(dc, left, top, right, bottom);
    ::Ellipse(dc, cx - r, cy - r, cx + r, cy + r);
}

void CGanttTreeRow::DrawConnector(HDC dc, const RECT& c, unsigned flags, HBRUSH brush, const RECT* full) {
    const RECT row = GetRowRect();
    const long o = m_tree.IconHalf();
    const auto segment = [&](long l, long t, long r, long b) {
        const RECT s = make_rect(l, t, r, b);
        ::FillRect(dc, &s, brush);
    };
    if (!m_tree.VerticalLayout()) {
        const long x = c.left + o, ym = (c.top + c.bottom) / 2;
        if (flags & 1)
            segment(x, row.top, x + 1, ym);
        if (flags & 2)
            segment(x, ym, c.right + 1, ym + 1);
        if (flags & 4)
            segment(x, ym, x + 1, (full != nullptr ? full->bottom : c.bottom) + 1);
        if (flags & 8)
            segment(c.left, ym, x, ym + 1);
        return;
    }
    const long y = c.bottom - o, xm = (c.left + c.right) / 2;
    if (flags & 1)
        segment(row.left, y, xm + 1, y + 1);
    if (flags & 2)
        segment(xm, c.top, xm + 1, y);
    if (flags & 4)
        segment(xm, y, full != nullptr ? full->right : c.right, y + 1);
    if (flags & 8)
        segment(xm, y, xm + 1, c.bottom);
}

void CGanttTreeRow::DrawTree(HDC dc) {
    const CGanttTreeColumn* column = m_tree.TreeColumn();
    if (column == nullptr)
        return;
    const win32::Saved_dc saved(dc);
    RECT clip = GetRowRect();
    column->SetEdges(clip);
    if (!m_tree.VerticalLayout())
        ::OffsetRect(&clip, -m_tree.HorizontalOffset(), 0);
    // In logical units: the window origin is the context's business.
    ::IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    ::SetBkColor(dc, RGB(255, 255, 255));
    const HBRUSH brush = *CDC::GetHalftoneBrush();
    const RECT own = GetLevelCellRect(level, true), own_full = GetLevelCellRect(level, false);
    const long g = m_tree.ScreenToDevice(16), i = m_tree.ScreenToDevice(20);
    const bool vertical = m_tree.VerticalLayout();
    if (column->tree_lines) {
        for (long k = 0; k < level; ++k)
            if (HasSiblingAtLevel(k))
                DrawConnector(dc, GetLevelCellRect(k + 1, false), 5, brush, nullptr);
        DrawConnector(dc, own, static_cast<unsigned>(connector), brush, &own_full);
    }
    // The glyph's picture is kept at 32 pixels and drawn in a box of 16 at 96 dots an inch.
    const auto glyph = [&](const RECT& at) {
        const long x = vertical ? (at.left + at.right) / 2 - g / 2 : at.left;
        const long y = vertical ? at.top : (at.top + at.bottom) / 2 - g / 2;
        GetButtonGlyph(vertical, branch_state)
            .draw(dc, static_cast<int>(x), static_cast<int>(y), static_cast<int>(g), static_cast<int>(g));
    };
    if (branch_state != leaf)
        glyph(own);
    if (column->tree_icons) {
        const RECT icon = GetLevelCellRect(level + 1, true), icon_full = GetLevelCellRect(level + 1, false);
        if (branch_state == expanded && column->tree_lines)
            DrawConnector(dc, icon, 4, brush, &icon_full);
        SIZE size{0, 0};
        (void)icon_manager.GetIconHandleById(EvaluateIconId(), static_cast<int>(i), static_cast<int>(g), 8,
                                             &size, 0);
        if (!empty_row)
            glyph(icon);
    }
}

HCURSOR CGanttTreeRow::OnSetCursor(POINT p) const {
    const HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW); // NOLINT(performance-no-int-to-ptr)
    if (!m_tree.HasRowNumberColumn())
        return arrow;
    if (const HCURSOR own = m_tree.DragCursorFor(this, p))
        return own;
    if (const RECT number = GetCellRect(0); ::PtInRect(&number, p)) {
        const HCURSOR hand = CGanttTree::OwnCursor(CGanttTree::hand_cursor);
        return hand != nullptr ? hand : arrow;
    }
    return arrow;
}

} // namespace vorel_gantt
