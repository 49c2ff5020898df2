// The activities presentation of a project painted in each orientation and saved as PNG; the saved
// picture is checked where the painter's own record of its work puts each cell, text, colour, circle,
// box, icon, pattern, selection and group ribbon or headline.
#include "sheet_fixture.h"
#include "win32/tests/png_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sheet_test;

struct Painted {
    std::unique_ptr<ctltest::Picture> picture;
    std::vector<Sheet_paint_record> records;
};

// Paints the sheet on a surface of the size with the active cell at (3, 3), keeping the painter's
// record, and reads the saved picture back.
Painted paint(Memory_sheet& sheet, const Sheet_paint_settings& settings, std::uint16_t kind, int width,
              int height, const std::string& name) {
    Painted out;
    Cell_font_cache fonts;
    Sheet_default_font font;
    font.given = Sheet_default_font::given_size;
    font.size = 9;
    Offscreen screen(width, height);
    fonts.set_device(GetDeviceCaps(screen.dc, LOGPIXELSY), 10000);
    fonts.set_default_font(font);
    Spreadsheet_layout l = layout_for(sheet, width, height, kind, 264583);
    l[Spreadsheet_layout::active_row] = 3;
    l[Spreadsheet_layout::active_column] = 3;
    Spreadsheet_painter p(screen.dc, sheet, fonts, settings, l, screen.rect(), screen.rect(), 0, 264583,
                          264583);
    p.set_log(&out.records);
    p.paint(nullptr);
    const std::string produced = ::testing::TempDir() + name + ".png";
    if (win32::detail::save_dc_png(screen.dc, produced.c_str()))
        out.picture = std::make_unique<ctltest::Picture>(produced);
    return out;
}

bool near(COLORREF p, COLORREF c, int tolerance = 12) {
    return std::abs(GetRValue(p) - GetRValue(c)) <= tolerance &&
           std::abs(GetGValue(p) - GetGValue(c)) <= tolerance &&
           std::abs(GetBValue(p) - GetBValue(c)) <= tolerance;
}
bool dark(COLORREF p) {
    return GetRValue(p) < 120 && GetGValue(p) < 120 && GetBValue(p) < 120;
}

struct Ink {
    long count = 0;
    RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    double cx = 0, cy = 0; // the centroid
};
template <class Pred> Ink ink_in(const ctltest::Picture& p, const Sheet_rect& r, Pred pred) {
    Ink ink;
    const SIZE size = p.size();
    for (std::int32_t y = std::max(r.top, 0); y < std::min(r.bottom, static_cast<std::int32_t>(size.cy)); ++y)
        for (std::int32_t x = std::max(r.left, 0); x < std::min(r.right, static_cast<std::int32_t>(size.cx));
             ++x)
            if (pred(p.at(x, y))) {
                ++ink.count;
                ink.cx += x;
                ink.cy += y;
                ink.box = RECT{std::min(ink.box.left, x), std::min(ink.box.top, y),
                               std::max(ink.box.right, x + 1), std::max(ink.box.bottom, y + 1)};
            }
    if (ink.count > 0) {
        ink.cx /= static_cast<double>(ink.count);
        ink.cy /= static_cast<double>(ink.count);
    }
    return ink;
}
template <class Pred> double share_in(const ctltest::Picture& p, const Sheet_rect& r, Pred pred) {
    const long all = static_cast<long>(std::max(0, r.right - r.left)) * std::max(0, r.bottom - r.top);
    return all == 0 ? 0.0 : static_cast<double>(ink_in(p, r, pred).count) / static_cast<double>(all);
}
Sheet_rect inset(const Sheet_rect& r, std::int32_t by) {
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

const Sheet_paint_record* find(const std::vector<Sheet_paint_record>& records, const char* op,
                               std::int32_t column, std::int32_t row) {
    for (const Sheet_paint_record& r : records)
        if (r.op == op && r.column == column && r.row == row)
            return &r;
    return nullptr;
}

// A unit step along an axis of the picture: +1 or -1 along x or y.
struct Step {
    int dx, dy;
};
double along(const Step& s, double x, double y) {
    return s.dx * x + s.dy * y;
}
double centre_along(const Step& s, const Sheet_rect& r) {
    return along(s, (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
}
std::int32_t length_along(const Step& s, const RECT& r) {
    return s.dx != 0 ? r.right - r.left : r.bottom - r.top;
}

struct Orientation {
    const char* name;
    std::uint16_t kind;
    int width, height;
    Step columns, rows; // where the next column and the next row lie
};
constexpr Orientation orientations[] = {{"plain", 2, 1000, 420, {1, 0}, {0, 1}},
                                        {"reversed", 3, 1000, 420, {-1, 0}, {0, -1}},
                                        {"transposed", 4, 420, 1000, {0, 1}, {-1, 0}},
                                        {"transposed_reversed", 5, 420, 1000, {0, -1}, {1, 0}}};

// The cells the painter laid out, by column and row.
Sheet_rect cell(const Painted& p, std::int32_t column, std::int32_t row) {
    const Sheet_paint_record* r = find(p.records, "cell", column, row);
    return r ? r->rect : Sheet_rect{};
}

// The columns and rows follow one another the orientation's way, the captions before the first row.
void expect_laid_out(const Painted& p, const Orientation& o) {
    const Sheet_rect a = cell(p, 3, 0), b = cell(p, 4, 0), below = cell(p, 3, 1);
    EXPECT_GT(centre_along(o.columns, b), centre_along(o.columns, a)) << "the next column";
    EXPECT_GT(centre_along(o.rows, below), centre_along(o.rows, a)) << "the next row";
    const Sheet_paint_record* caption = nullptr;
    for (const Sheet_paint_record& r : p.records)
        if (r.op == "caption" && r.column == 3)
            caption = &r;
    ASSERT_NE(caption, nullptr);
    EXPECT_LT(centre_along(o.rows, caption->rect), centre_along(o.rows, a)) << "the captions before the rows";
    EXPECT_GT(ink_in(*p.picture, caption->rect, dark).count, 10) << "the caption " << caption->text;
}

// Where a text's ink lies in its own box, in the text's directions: along its reading direction
// (columns) and down its glyphs (rows), each as a share of the box from its middle.
struct Glyph_shape {
    double u = 0, v = 0;
};
Glyph_shape shape(const Ink& ink, const Orientation& o) {
    const RECT& b = ink.box;
    const auto span = [&](const Step& s) {
        const double p = along(s, b.left, b.top), q = along(s, b.right - 1, b.bottom - 1);
        return std::pair{std::min(p, q), std::max(p, q)};
    };
    const auto [u0, u1] = span(o.columns);
    const auto [v0, v1] = span(o.rows);
    return {(along(o.columns, ink.cx, ink.cy) - (u0 + u1) / 2) / (u1 - u0 + 1),
            (along(o.rows, ink.cx, ink.cy) - (v0 + v1) / 2) / (v1 - v0 + 1)};
}

TEST(ActivitiesPresentation, PaintsEachCellWhereItsLayoutPutsItInEachOrientation) {
    const COLORREF icon_colours[] = {RGB(70, 110, 200), RGB(240, 200, 60), RGB(200, 60, 60)};
    // The texts as the plain sheet writes them: the other orientations show them turned with the sheet.
    Activities upright;
    Sheet_paint_settings upright_settings;
    upright_settings.bold_summary_lines = true;
    const Painted reference = paint(upright.sheet, upright_settings, 2, 1000, 420, "activities_upright");
    ASSERT_TRUE(reference.picture && reference.picture->ok());
    for (const Orientation& o : orientations) {
        SCOPED_TRACE(o.name);
        Activities a;
        Sheet_paint_settings settings;
        settings.bold_summary_lines = true;
        const Painted p =
            paint(a.sheet, settings, o.kind, o.width, o.height, std::string("activities_") + o.name);
        ASSERT_TRUE(p.picture && p.picture->ok());
        const ctltest::Picture& picture = *p.picture;
        expect_laid_out(p, o);

        int alike = 0, compared = 0;
        for (const Sheet_paint_record& r : p.records) {
            SCOPED_TRACE(r.op + " " + std::to_string(r.column) + "," + std::to_string(r.row) + " " + r.text);
            if (r.op == "text" && !r.text.empty()) {
                const Ink ink = ink_in(picture, r.rect, dark);
                ASSERT_GT(ink.count, 3) << "the text is written";
                if (r.row < 0 || r.text.size() < 5)
                    continue;
                EXPECT_GT(length_along(o.columns, ink.box), 2 * length_along(o.rows, ink.box))
                    << "runs along the column";
                if (r.column == 10) {
                    const double near_end = std::min(along(o.columns, r.rect.left, r.rect.top),
                                                     along(o.columns, r.rect.right - 1, r.rect.bottom - 1));
                    const double ink_start =
                        std::min(along(o.columns, ink.box.left, ink.box.top),
                                 along(o.columns, ink.box.right - 1, ink.box.bottom - 1));
                    EXPECT_LT(ink_start - near_end, 8) << "starts at the column's near end";
                }
                const Sheet_paint_record* same = find(reference.records, "text", r.column, r.row);
                ASSERT_NE(same, nullptr);
                const Glyph_shape mine = shape(ink, o),
                                  theirs =
                                      shape(ink_in(*reference.picture, same->rect, dark), orientations[0]);
                for (const auto& [m, t] : {std::pair{mine.u, theirs.u}, std::pair{mine.v, theirs.v}})
                    if (std::abs(t) > 0.02) {
                        ++compared;
                        alike += (m > 0) == (t > 0) ? 1 : 0;
                    }
            } else if (r.op == "colour") {
                EXPECT_GT(share_in(picture, inset(r.rect, 1), [&](COLORREF c) { return near(c, r.value); }),
                          0.9);
            } else if (r.op == "circle") {
                EXPECT_TRUE(near(
                    picture.at((r.rect.left + r.rect.right) / 2, (r.rect.top + r.rect.bottom) / 2), r.value));
            } else if (r.op == "checkbox") {
                const long marks = ink_in(picture, inset(r.rect, -2), dark).count;
                if (r.text == "checked")
                    EXPECT_GT(marks, 5) << "a check mark";
                else
                    EXPECT_LT(marks, 3) << "an empty box";
            } else if (r.op == "icon" && r.column == 2) {
                // The tree places the row's icon after its level's indent, somewhere in the cell.
                const bool group = a.sheet.rows[static_cast<std::size_t>(r.row)].record.flags &
                                   Tree_data_item::flag_has_children;
                const int expected = group ? 0 : r.row == 12 ? 2 : 1;
                for (int k = 0; k < 3; ++k) {
                    const long n = ink_in(picture, r.rect, [&](COLORREF c) {
                                       return near(c, icon_colours[k], 20);
                                   }).count;
                    if (k == expected)
                        EXPECT_GT(n, 40) << "the row's icon";
                    else
                        EXPECT_LT(n, 10) << "no other icon";
                }
            } else if (r.op == "pattern") {
                const double hatch = share_in(picture, inset(r.rect, 2), dark);
                EXPECT_GT(hatch, 0.05) << "hatched";
                EXPECT_LT(hatch, 0.7);
            } else if (r.op == "tree line") {
                EXPECT_GT(
                    ink_in(picture, inset(r.rect, -1), [](COLORREF c) { return GetRValue(c) < 200; }).count,
                    1);
            }
        }
        EXPECT_GE(compared, 20);
        EXPECT_GE(alike, compared * 9 / 10) << "the texts turned with the sheet";

        // The selected row and the current one in the selection's colour, the others white; the
        // current cell framed.
        const Sheet_paint_record* selection = nullptr;
        for (const Sheet_paint_record& r : p.records)
            if (r.op == "selection")
                selection = &r;
        ASSERT_NE(selection, nullptr);
        for (std::int32_t row = 0; row < static_cast<std::int32_t>(a.sheet.rows.size()); ++row) {
            const Sheet_rect notes = cell(p, 10, row);
            const COLORREF middle =
                picture.at((notes.left + notes.right) / 2, (notes.top + notes.bottom) / 2);
            EXPECT_TRUE(near(middle, (row == 3 || row == 4) ? selection->value : RGB(255, 255, 255), 6))
                << "row " << row;
        }
        const Sheet_paint_record* focus = find(p.records, "focus", 3, 3);
        ASSERT_NE(focus, nullptr);
        const Sheet_rect f = focus->rect;
        const auto frame = [](COLORREF c) { return near(c, GetSysColor(COLOR_BTNSHADOW), 6); };
        EXPECT_GT((share_in(picture, Sheet_rect{f.left, f.top, f.right, f.top + 1}, frame) +
                   share_in(picture, Sheet_rect{f.left, f.bottom - 1, f.right, f.bottom}, frame) +
                   share_in(picture, Sheet_rect{f.left, f.top, f.left + 1, f.bottom}, frame) +
                   share_in(picture, Sheet_rect{f.right - 1, f.top, f.right, f.bottom}, frame)) /
                      4,
                  0.6)
            << "the focus frame";

        // The phases' lines in bold: the same date written heavier.
        const Sheet_paint_record* bold = find(p.records, "text", 3, 0);
        const Sheet_paint_record* plain = find(p.records, "text", 3, 1);
        ASSERT_TRUE(bold && plain);
        ASSERT_EQ(bold->text, plain->text);
        EXPECT_GT(ink_in(picture, bold->rect, dark).count, ink_in(picture, plain->rect, dark).count * 6 / 5);
    }
}

// The phases as groups with attributes: labelled ribbons (headlines hidden) or headline bands.
TEST(ActivitiesPresentation, GroupedPhasesShowTheirRibbonsOrHeadlines) {
    const struct {
        const char* name;
        bool headlines;
        const Orientation& orientation;
    } cases[] = {
        {"activities_ribbons_plain", false, orientations[0]},
        {"activities_ribbons_transposed", false, orientations[2]},
        {"activities_headlines_plain", true, orientations[0]},
    };
    const struct {
        int row, last;
        const char* label;
        COLORREF colour;
    } phases[] = {{0, 3, "Site", RGB(205, 225, 245)},
                  {4, 9, "Foundations", RGB(245, 220, 195)},
                  {10, 12, "Structure", RGB(215, 235, 200)}};
    const COLORREF font_colour = RGB(40, 60, 110);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Orientation& o = c.orientation;
        Activities a;
        a.sheet.columns[0]->set_width(900);
        for (const auto& p : phases) {
            Group_attributes& g = a.sheet.attributes[p.row];
            g.back_colour = p.colour;
            g.label = p.label;
            g.options = Spreadsheet_painter::group_label_shown | 0x1000 | 0x4000 |
                        Spreadsheet_painter::group_own_font | Spreadsheet_painter::group_bold;
            g.font_colour = font_colour;
            g.border_colour = RGB(90, 110, 150);
            if (c.headlines)
                a.sheet.rows[static_cast<std::size_t>(p.row)].record.flags |=
                    Tree_data_item::flag_group_own_value;
        }
        Sheet_paint_settings settings;
        settings.bold_summary_lines = true;
        settings.show_headlines = c.headlines;
        a.sheet.groups_handler = true; // it gave the phases their attributes
        const Painted painted = paint(a.sheet, settings, o.kind, o.width, o.height, c.name);
        ASSERT_TRUE(painted.picture && painted.picture->ok());
        const ctltest::Picture& picture = *painted.picture;
        expect_laid_out(painted, o);
        const auto font_ink = [&](COLORREF p) { return near(p, font_colour, 35); };
        for (const auto& p : phases) {
            SCOPED_TRACE(p.label);
            const auto back = [&](COLORREF px) { return near(px, p.colour, 6); };
            const Sheet_paint_record* ribbon = find(painted.records, "ribbon", 0, p.row);
            ASSERT_NE(ribbon, nullptr);
            const Sheet_paint_record* label = find(painted.records, "ribbon label", 0, p.row);
            const Sheet_paint_record* headline = find(painted.records, "headline", -1, p.row);
            // The ribbon in the phase's colour over the phase's rows, from its first (a headline
            // under headlines) to its last.
            const Sheet_rect first = c.headlines && headline ? headline->rect : cell(painted, 1, p.row),
                             last = cell(painted, 1, p.last);
            ASSERT_GT(first.right, first.left);
            const Sheet_rect& rr = ribbon->rect;
            EXPECT_LE(
                std::min(along(o.rows, rr.left, rr.top), along(o.rows, rr.right, rr.bottom)),
                std::min(along(o.rows, first.left, first.top), along(o.rows, first.right, first.bottom)) + 1);
            EXPECT_GE(std::max(along(o.rows, rr.left, rr.top), along(o.rows, rr.right, rr.bottom)),
                      std::max(along(o.rows, last.left, last.top), along(o.rows, last.right, last.bottom)) -
                          1);
            EXPECT_GT(share_in(picture, inset(rr, 2), back), c.headlines ? 0.9 : 0.5) << "the phase's colour";
            if (c.headlines) {
                EXPECT_EQ(label, nullptr) << "no ribbon label under headlines";
                ASSERT_NE(headline, nullptr);
                // The headline band across the row in the phase's colour, its label in the font's colour.
                const Sheet_rect notes = cell(painted, 10, p.row + 1), band = headline->rect;
                EXPECT_TRUE(back(picture.at((notes.left + notes.right) / 2, (band.top + band.bottom) / 2)))
                    << "the band reaches the last column";
                bool labelled = false;
                for (const Sheet_paint_record& r : painted.records)
                    if (r.op == "headline label" && r.row == p.row) {
                        labelled = true;
                        EXPECT_EQ(r.text, p.label);
                        EXPECT_GT(ink_in(picture, r.rect, font_ink).count, 10) << "the headline's label";
                    }
                EXPECT_TRUE(labelled);
                continue;
            }
            EXPECT_EQ(headline, nullptr);
            ASSERT_NE(label, nullptr);
            // The label turned to run along the phase's rows; on a transposed sheet it lies as the
            // sheet's texts do.
            const Ink ink = ink_in(picture, label->rect, font_ink);
            ASSERT_GT(ink.count, 10) << "the ribbon's label";
            const Step& runs = (o.kind & 4) ? o.columns : o.rows;
            const Step& across = (o.kind & 4) ? o.rows : o.columns;
            EXPECT_GT(length_along(runs, ink.box), length_along(across, ink.box)) << "the label's direction";
        }
    }
}

} // namespace
