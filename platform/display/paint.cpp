#include "display/paint.h"

#include "display/drawn_texts.h"
#include "display/pdf.h"
#include "display/qt_app.h"
#include "display/qt_detail.h"
#include "display/shaped_text.h"
#include "display/surface.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace display {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

QColor qcolor(std::uint32_t rgb) {
    return QColor::fromRgb(kOpaque | rgb);
}

QRegion qregion(const std::vector<Rect>& rects) {
    std::vector<QRect> q;
    q.reserve(rects.size());
    for (const Rect& r : rects)
        if (r.right > r.left && r.bottom > r.top)
            q.emplace_back(r.left, r.top, r.right - r.left, r.bottom - r.top);
    QRegion region;
    if (!q.empty())
        region.setRects(q.data(), static_cast<int>(q.size()));
    return region;
}

// Qt's raster operations cover all sixteen binary ones; black and white become plain copies.
bool apply_rop(QPainter& p, Rop2 rop, std::uint32_t& color) {
    using M = QPainter::CompositionMode;
    M mode = M::CompositionMode_SourceOver;
    switch (rop) {
    case Rop2::black:
        color = 0;
        break;
    case Rop2::white:
        color = 0xFFFFFF;
        break;
    case Rop2::nop:
        return false;
    case Rop2::copy_pen:
        break;
    case Rop2::not_merge_pen:
        mode = M::RasterOp_NotSourceAndNotDestination;
        break;
    case Rop2::mask_not_pen:
        mode = M::RasterOp_NotSourceAndDestination;
        break;
    case Rop2::not_copy_pen:
        mode = M::RasterOp_NotSource;
        break;
    case Rop2::mask_pen_not:
        mode = M::RasterOp_SourceAndNotDestination;
        break;
    case Rop2::not_dest:
        mode = M::RasterOp_NotDestination;
        break;
    case Rop2::xor_pen:
        mode = M::RasterOp_SourceXorDestination;
        break;
    case Rop2::not_mask_pen:
        mode = M::RasterOp_NotSourceOrNotDestination;
        break;
    case Rop2::mask_pen:
        mode = M::RasterOp_SourceAndDestination;
        break;
    case Rop2::not_xor_pen:
        mode = M::RasterOp_NotSourceXorDestination;
        break;
    case Rop2::merge_not_pen:
        mode = M::RasterOp_NotSourceOrDestination;
        break;
    case Rop2::merge_pen_not:
        mode = M::RasterOp_SourceOrNotDestination;
        break;
    case Rop2::merge_pen:
        mode = M::RasterOp_SourceOrDestination;
        break;
    }
    p.setCompositionMode(mode);
    return true;
}

bool begin(QPainter& p, Surface& s, const PaintState& st) {
    if (s.empty() || (st.clipped && st.clip.empty()))
        return false;
    if (!p.begin(&s.impl()->image))
        return false;
    p.setRenderHint(QPainter::Antialiasing, st.antialias);
    if (st.clipped)
        p.setClipRegion(qregion(st.clip));
    return true;
}

// Windows' cosmetic dash patterns, in pixels.
QList<qreal> dashes(PenStyle style) {
    switch (style) {
    case PenStyle::dash:
        return {18, 6};
    case PenStyle::dot:
        return {3, 3};
    case PenStyle::dash_dot:
        return {9, 6, 3, 6};
    case PenStyle::dash_dot_dot:
        return {9, 3, 3, 3, 3, 3};
    default:
        return {};
    }
}

bool has_pen(const PaintState& st) {
    return st.pen.style != PenStyle::null;
}

QPen qpen(const Pen& pen, std::uint32_t color, bool for_gaps) {
    const int w = std::max(pen.width, 1);
    QPen q(qcolor(color));
    if (w <= 1) {
        q.setWidth(0); // cosmetic: exactly one pixel
        q.setCapStyle(Qt::FlatCap);
        q.setJoinStyle(Qt::MiterJoin);
    } else {
        q.setWidth(w);
        q.setCapStyle(Qt::RoundCap);
        q.setJoinStyle(Qt::RoundJoin);
    }
    // Dashes exist only for one-pixel pens; wider ones draw solid.
    if (w <= 1 && !for_gaps && !dashes(pen.style).isEmpty())
        q.setDashPattern(dashes(pen.style));
    return q;
}

Qt::BrushStyle hatch_style(int hatch) {
    switch (hatch) {
    case 0:
        return Qt::HorPattern;
    case 1:
        return Qt::VerPattern;
    case 2:
        return Qt::FDiagPattern;
    case 3:
        return Qt::BDiagPattern;
    case 4:
        return Qt::CrossPattern;
    default:
        return Qt::DiagCrossPattern;
    }
}

// Sets the brush; returns false when the interior is not painted at all.
bool set_brush(QPainter& p, const PaintState& st, std::uint32_t color) {
    const Brush& b = st.brush;
    switch (b.kind) {
    case BrushKind::null:
        p.setBrush(Qt::NoBrush);
        return false;
    case BrushKind::solid:
        p.setBrush(qcolor(color));
        break;
    case BrushKind::hatch:
        p.setBrush(QBrush(qcolor(color), hatch_style(b.hatch)));
        p.setBackgroundMode(st.opaque_background ? Qt::OpaqueMode : Qt::TransparentMode);
        p.setBackground(qcolor(st.background));
        break;
    case BrushKind::pattern:
        if (!b.pattern || b.pattern->empty()) {
            p.setBrush(Qt::NoBrush);
            return false;
        }
        p.setBrush(QBrush(b.pattern->impl()->image));
        break;
    }
    p.setBrushOrigin(st.brush_origin.x, st.brush_origin.y);
    return true;
}

// Readies the painter to stroke with the pen and gives the pen's colour after the raster operation;
// false when nothing is to be stroked.
bool begin_stroke(QPainter& p, const PaintState& st, std::uint32_t& color) {
    if (!has_pen(st))
        return false;
    color = st.pen.rgb;
    if (!apply_rop(p, st.rop, color))
        return false;
    p.setBrush(Qt::NoBrush);
    return true;
}

// Strokes with the pen, painting dash gaps in the background colour when the mode is opaque.
template <class Draw> void stroke(QPainter& p, const PaintState& st, Draw draw) {
    std::uint32_t color = 0;
    if (!begin_stroke(p, st, color))
        return;
    if (st.opaque_background && st.rop == Rop2::copy_pen && std::max(st.pen.width, 1) <= 1 &&
        !dashes(st.pen.style).isEmpty()) {
        p.setPen(qpen(st.pen, st.background, true));
        draw();
    }
    p.setPen(qpen(st.pen, color, false));
    draw();
}

template <class Draw> void fill(QPainter& p, const PaintState& st, Draw draw) {
    std::uint32_t color = st.brush.rgb;
    if (!apply_rop(p, st.rop, color))
        return;
    p.setPen(Qt::NoPen);
    if (set_brush(p, st, color))
        draw();
}

std::vector<QPoint> qpoints(const Point* pts, int n) {
    std::vector<QPoint> q;
    q.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        q.emplace_back(pts[i].x, pts[i].y);
    return q;
}

// A pen drawn "inside frame" keeps its whole width within the bounding rectangle.
Rect frame_rect(const PaintState& st, Rect r) {
    if (st.pen.style == PenStyle::inside_frame && st.pen.width > 1) {
        const int in = st.pen.width / 2;
        r.left += in;
        r.top += in;
        r.right -= in - (st.pen.width % 2 == 0 ? 1 : 0);
        r.bottom -= in - (st.pen.width % 2 == 0 ? 1 : 0);
    }
    return r;
}

// The outline of a shape bounded by [left,right) x [top,bottom) runs through its last pixels.
QRect outline_rect(const Rect& r) {
    return QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1);
}

// Curves go through pixel centres, or the aliased rasteriser spills one pixel left of the box.
QRectF curve_rect(const Rect& r) {
    return QRectF(r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1);
}

// ---- Recording for vector output ----

// Open while a public primitive paints a recording surface: the outermost one records what it draws,
// the ones it paints through (a rectangle's sides are filled boxes) record nothing.
class Recorder {
public:
    Recorder(const Surface& s, const PaintState& st) {
        Vector_page* page = s.recording();
        if (page == nullptr)
            return;
        page_ = page->impl();
        // Raster operations that mix with what is below (XOR tracking, masks) have no vector form; a
        // printout draws none of them but blits, which keep their pixels.
        outer_ = page_->depth++ == 0 &&
                 (st.rop == Rop2::copy_pen || st.rop == Rop2::black || st.rop == Rop2::white) &&
                 !(st.clipped && st.clip.empty());
        if (!outer_)
            return;
        plain_ = st;
        plain_.clip.clear();
        plain_.clipped = false;
        if (st.clipped) {
            std::vector<QRect> rects;
            rects.reserve(st.clip.size());
            for (const Rect& r : st.clip)
                if (r.right > r.left && r.bottom > r.top)
                    rects.emplace_back(r.left, r.top, r.right - r.left, r.bottom - r.top);
            if (!page_->last_clip || rects != page_->last_rects) {
                page_->last_rects = std::move(rects);
                page_->last_clip = std::make_shared<const QRegion>(qregion(st.clip));
            }
            clip_ = page_->last_clip;
        }
    }
    ~Recorder() {
        if (page_ != nullptr)
            --page_->depth;
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool active() const { return outer_; }
    // The state without its clip, which the mark keeps apart.
    const PaintState& state() const { return plain_; }
    void add(std::function<void(QPainter&)> draw) {
        if (outer_)
            page_->ops.push_back(detail::Vector_op{clip_, std::move(draw)});
    }

private:
    detail::VectorPageImpl* page_ = nullptr;
    bool outer_ = false;
    PaintState plain_;
    std::shared_ptr<const QRegion> clip_;
};

// On paper a one-pixel pen is one device pixel wide, not the thinnest line a viewer can show.
QPen paper_pen(const Pen& pen, std::uint32_t color) {
    QPen q = qpen(pen, color, false);
    if (q.width() == 0)
        q.setWidthF(1.0);
    return q;
}

template <class Draw> void paper_stroke(QPainter& p, const PaintState& st, Draw draw) {
    std::uint32_t color = 0;
    if (!begin_stroke(p, st, color))
        return;
    p.setPen(paper_pen(st.pen, color));
    draw();
}

// Whether a stroke along the points may leave a pixel on the surface inside the clip: its box, widened
// by the pen (round ends and joins reach half the width out), meets them. A chart paints many lines
// that run wholly outside the part being painted; those are never handed to the stroker.
bool stroke_may_show(const Surface& s, const PaintState& st, const Point* pts, int n) {
    std::int64_t l = pts[0].x, t = pts[0].y, r = l, b = t;
    for (int i = 1; i < n; ++i) {
        l = std::min<std::int64_t>(l, pts[i].x);
        r = std::max<std::int64_t>(r, pts[i].x);
        t = std::min<std::int64_t>(t, pts[i].y);
        b = std::max<std::int64_t>(b, pts[i].y);
    }
    const int pad = std::max(st.pen.width, 1) + 2;
    l -= pad;
    t -= pad;
    r += pad;
    b += pad;
    const auto meets = [&](std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
        return l < right && left < r && t < bottom && top < b;
    };
    if (!meets(0, 0, s.width(), s.height()))
        return false;
    if (!st.clipped)
        return true;
    for (const Rect& c : st.clip)
        if (meets(c.left, c.top, c.right, c.bottom))
            return true;
    return false;
}

// A one-pixel solid pen along rows and columns only (grid lines, row lines, frames) lands straight on
// the pixels: each segment covers its pixels from its first point up to, not including, its last, as the
// stroker would, without a painter begun for each line.
bool thin_straight_lines(Surface& s, const PaintState& st, const Point* pts, int n) {
    if (std::max(st.pen.width, 1) > 1 ||
        (st.pen.style != PenStyle::solid && st.pen.style != PenStyle::inside_frame))
        return false;
    for (int i = 1; i < n; ++i)
        if (pts[i].x != pts[i - 1].x && pts[i].y != pts[i - 1].y)
            return false;
    // Worked out wide and kept just around the surface, so that no end far off it overflows.
    const auto along = [](std::int64_t v, int size) {
        return static_cast<int>(std::clamp<std::int64_t>(v, -1, static_cast<std::int64_t>(size) + 1));
    };
    const auto run = [&](std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
        return Rect{along(left, s.width()), along(top, s.height()), along(right, s.width()),
                    along(bottom, s.height())};
    };
    std::vector<Rect> runs;
    runs.reserve(static_cast<std::size_t>(n - 1));
    for (int i = 1; i < n; ++i) {
        const std::int64_t ax = pts[i - 1].x, ay = pts[i - 1].y, bx = pts[i].x, by = pts[i].y;
        if (ay == by && ax < bx)
            runs.push_back(run(ax, ay, bx, ay + 1));
        else if (ay == by && ax > bx)
            runs.push_back(run(bx + 1, ay, ax + 1, ay + 1));
        else if (ax == bx && ay < by)
            runs.push_back(run(ax, ay, ax + 1, by));
        else if (ax == bx && ay > by)
            runs.push_back(run(ax, by + 1, ax + 1, ay + 1));
    }
    PaintState ink = st;
    ink.brush = Brush{BrushKind::solid, st.pen.rgb, 0, nullptr};
    fill_rects(s, ink, runs);
    return true;
}

} // namespace

void draw_polyline(Surface& s, const PaintState& st, const Point* pts, int n) {
    if (n < 2 || !stroke_may_show(s, st, pts, n))
        return;
    if (Recorder rec(s, st); rec.active()) {
        std::vector<QPointF> q;
        q.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            q.emplace_back(pts[i].x + 0.5, pts[i].y + 0.5);
        rec.add([st = rec.state(), q = std::move(q)](QPainter& p) {
            paper_stroke(p, st, [&] { p.drawPolyline(q.data(), static_cast<int>(q.size())); });
        });
    }
    if (thin_straight_lines(s, st, pts, n))
        return;
    QPainter p;
    if (!begin(p, s, st))
        return;
    const auto q = qpoints(pts, n);
    stroke(p, st, [&] { p.drawPolyline(q.data(), n); });
}

void draw_polygon(Surface& s, const PaintState& st, const Point* pts, int n) {
    if (n < 2)
        return;
    const int counts[1] = {n};
    draw_poly_polygon(s, st, pts, counts, 1);
}

void draw_poly_polygon(Surface& s, const PaintState& st, const Point* pts, const int* counts, int polys) {
    if (Recorder rec(s, st); rec.active()) {
        QPainterPath path;
        path.setFillRule(st.winding_fill ? Qt::WindingFill : Qt::OddEvenFill);
        int at = 0;
        for (int i = 0; i < polys; ++i) {
            if (counts[i] >= 2) {
                QPolygonF ring;
                for (int k = 0; k < counts[i]; ++k)
                    ring << QPointF(pts[at + k].x + 0.5, pts[at + k].y + 0.5);
                path.addPolygon(ring);
                path.closeSubpath();
            }
            at += std::max(counts[i], 0);
        }
        rec.add([st = rec.state(), path](QPainter& p) {
            fill(p, st, [&] { p.drawPath(path); });
            paper_stroke(p, st, [&] { p.drawPath(path); });
        });
    }
    QPainter p;
    if (!begin(p, s, st))
        return;
    QPainterPath path;
    path.setFillRule(st.winding_fill ? Qt::WindingFill : Qt::OddEvenFill);
    std::vector<std::vector<QPoint>> rings;
    int at = 0;
    for (int i = 0; i < polys; ++i) {
        if (counts[i] < 2) {
            at += std::max(counts[i], 0);
            continue;
        }
        rings.push_back(qpoints(pts + at, counts[i]));
        path.addPolygon(QPolygonF(QPolygon(QList<QPoint>(rings.back().begin(), rings.back().end()))));
        path.closeSubpath();
        at += counts[i];
    }
    fill(p, st, [&] { p.drawPath(path); });
    stroke(p, st, [&] {
        for (const auto& ring : rings)
            p.drawPolygon(ring.data(), static_cast<int>(ring.size()));
    });
}

void draw_rectangle(Surface& s, const PaintState& st, const Rect& in) {
    const Rect r = frame_rect(st, in);
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    if (Recorder rec(s, st); rec.active())
        rec.add([st = rec.state(), r](QPainter& p) {
            fill(p, st, [&] { p.drawRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)); });
            paper_stroke(p, st, [&] { p.drawRect(curve_rect(r)); });
        });
    const bool thin_pen =
        !has_pen(st) || (std::max(st.pen.width, 1) <= 1 &&
                         (st.pen.style == PenStyle::solid || st.pen.style == PenStyle::inside_frame));
    if (thin_pen) {
        // Straight on the pixels: exact edges and each pixel touched once, which XOR drawing needs.
        const int inset = has_pen(st) ? 1 : 0;
        const Rect interior{r.left + inset, r.top + inset, r.right - 1, r.bottom - 1};
        if (interior.right > interior.left && interior.bottom > interior.top)
            fill_rects(s, st, {interior});
        if (has_pen(st)) {
            PaintState outline = st;
            outline.brush = Brush{BrushKind::solid, st.pen.rgb, 0, nullptr};
            std::vector<Rect> sides{{r.left, r.top, r.right, r.top + 1}};
            if (r.bottom - r.top > 1)
                sides.push_back({r.left, r.bottom - 1, r.right, r.bottom});
            if (r.bottom - r.top > 2) {
                sides.push_back({r.left, r.top + 1, r.left + 1, r.bottom - 1});
                if (r.right - r.left > 1)
                    sides.push_back({r.right - 1, r.top + 1, r.right, r.bottom - 1});
            }
            fill_rects(s, outline, sides);
        }
        return;
    }
    QPainter p;
    if (!begin(p, s, st))
        return;
    const QRect interior(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1);
    if (interior.width() > 0 && interior.height() > 0)
        fill(p, st, [&] { p.drawRect(interior); });
    stroke(p, st, [&] { p.drawRect(outline_rect(r)); });
}

void draw_round_rect(Surface& s, const PaintState& st, const Rect& in, int ew, int eh) {
    const Rect r = frame_rect(st, in);
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    if (Recorder rec(s, st); rec.active())
        rec.add([st = rec.state(), q = curve_rect(r), ew, eh](QPainter& p) {
            fill(p, st, [&] { p.drawRoundedRect(q, ew / 2.0, eh / 2.0, Qt::AbsoluteSize); });
            paper_stroke(p, st, [&] { p.drawRoundedRect(q, ew / 2.0, eh / 2.0, Qt::AbsoluteSize); });
        });
    QPainter p;
    if (!begin(p, s, st))
        return;
    const QRectF q = curve_rect(r);
    fill(p, st, [&] { p.drawRoundedRect(q, ew / 2.0, eh / 2.0, Qt::AbsoluteSize); });
    stroke(p, st, [&] { p.drawRoundedRect(q, ew / 2.0, eh / 2.0, Qt::AbsoluteSize); });
}

void draw_ellipse(Surface& s, const PaintState& st, const Rect& in) {
    const Rect r = frame_rect(st, in);
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    if (Recorder rec(s, st); rec.active())
        rec.add([st = rec.state(), q = curve_rect(r)](QPainter& p) {
            fill(p, st, [&] { p.drawEllipse(q); });
            paper_stroke(p, st, [&] { p.drawEllipse(q); });
        });
    QPainter p;
    if (!begin(p, s, st))
        return;
    const QRectF q = curve_rect(r);
    fill(p, st, [&] { p.drawEllipse(q); });
    stroke(p, st, [&] { p.drawEllipse(q); });
}

void draw_arc(Surface& s, const PaintState& st, const Rect& in, Point start, Point end, ArcKind kind) {
    const Rect r = frame_rect(st, in);
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    QPainter p;
    if (!begin(p, s, st))
        return;
    const QRectF q = curve_rect(r);
    const double cx = (r.left + r.right - 1) / 2.0;
    const double cy = (r.top + r.bottom - 1) / 2.0;
    const double a = std::max(q.width() / 2.0, 0.5);
    const double b = std::max(q.height() / 2.0, 0.5);
    // Qt measures angles on the ellipse's parameter; the GDI gives radial directions.
    auto angle = [&](Point pt) {
        const double dx = pt.x - cx;
        const double dy = cy - pt.y;
        return std::atan2(a * dy, b * dx) * 180.0 / M_PI;
    };
    const double a0 = angle(start);
    double span = angle(end) - a0;
    while (span <= 0)
        span += 360.0;
    const int qa = static_cast<int>(std::lround(a0 * 16));
    const int qs = static_cast<int>(std::lround(span * 16));
    // The chord's or the pie's fill, then the outline as `outline` draws lines: with the screen's pen
    // here, with the paper's when a print page records it.
    const auto figure = [q, qa, qs, kind](QPainter& p, const PaintState& state, auto outline) {
        if (kind == ArcKind::chord)
            fill(p, state, [&] { p.drawChord(q, qa, qs); });
        else if (kind == ArcKind::pie)
            fill(p, state, [&] { p.drawPie(q, qa, qs); });
        outline(p, state, [&] {
            if (kind == ArcKind::arc)
                p.drawArc(q, qa, qs);
            else if (kind == ArcKind::chord)
                p.drawChord(q, qa, qs);
            else
                p.drawPie(q, qa, qs);
        });
    };
    if (Recorder rec(s, st); rec.active())
        rec.add([st = rec.state(), figure](QPainter& p) {
            figure(p, st,
                   [](QPainter& on, const PaintState& state, auto draw) { paper_stroke(on, state, draw); });
        });
    figure(p, st, [](QPainter& on, const PaintState& state, auto draw) { stroke(on, state, draw); });
}

// ---- Blits: done on the pixels directly, so every ternary operation is exact. ----

namespace {

// One bit row per hatch style, eight rows, bit 7 = leftmost pixel.
constexpr std::uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}, // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // backward diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08}, // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // diagonal cross
};

struct BrushPixels {
    const PaintState& st;
    // Colour of the brush at (x, y); `ink` tells whether it is a hatch line (false for a gap).
    std::uint32_t at(int x, int y, bool* ink) const {
        const Brush& b = st.brush;
        if (ink)
            *ink = true;
        switch (b.kind) {
        case BrushKind::null:
            return 0;
        case BrushKind::solid:
            return b.rgb;
        case BrushKind::hatch: {
            const int hx = ((x - st.brush_origin.x) % 8 + 8) % 8;
            const int hy = ((y - st.brush_origin.y) % 8 + 8) % 8;
            const bool on = (kHatch[std::clamp(b.hatch, 0, 5)][hy] >> (7 - hx)) & 1;
            if (ink)
                *ink = on;
            return on ? b.rgb : st.background;
        }
        case BrushKind::pattern: {
            if (!b.pattern || b.pattern->empty())
                return 0;
            const int w = b.pattern->width(), h = b.pattern->height();
            return b.pattern->pixel(((x - st.brush_origin.x) % w + w) % w,
                                    ((y - st.brush_origin.y) % h + h) % h);
        }
        }
        return 0;
    }
    bool uniform() const { return st.brush.kind == BrushKind::solid || st.brush.kind == BrushKind::null; }
};

inline std::uint32_t rop3_apply(std::uint8_t rop, std::uint32_t P, std::uint32_t S, std::uint32_t D) {
    switch (rop) {
    case 0x00:
        return 0;
    case 0xFF:
        return 0xFFFFFF;
    case 0xCC:
        return S;
    case 0xF0:
        return P;
    case 0xAA:
        return D;
    case 0x55:
        return ~D;
    case 0x33:
        return ~S;
    case 0x66:
        return S ^ D;
    case 0x88:
        return S & D;
    case 0xEE:
        return S | D;
    case 0x44:
        return S & ~D;
    case 0x11:
        return ~(S | D);
    case 0xC0:
        return P & S;
    case 0xBB:
        return ~S | D;
    case 0x5A:
        return P ^ D;
    case 0xFB:
        return P | ~S | D;
    case 0xB8:
        return (S & P) | (~S & D); // source selects pattern over destination
    case 0xE2:
        return (S & D) | (~S & P);
    default:
        break;
    }
    std::uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((rop >> i) & 1))
            continue;
        r |= ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
    }
    return r;
}

constexpr bool rop_uses_source(std::uint8_t rop) {
    return ((rop >> 2) & 0x33) != (rop & 0x33);
}
constexpr bool rop_uses_pattern(std::uint8_t rop) {
    return ((rop >> 4) & 0x0F) != (rop & 0x0F);
}
constexpr bool rop_uses_destination(std::uint8_t rop) {
    return ((rop >> 1) & 0x55) != (rop & 0x55);
}

template <class Fn> void for_each_clipped(const Surface& s, const PaintState& st, const Rect& r, Fn fn) {
    auto run = [&](Rect c) {
        c.left = std::max({c.left, r.left, 0});
        c.top = std::max({c.top, r.top, 0});
        c.right = std::min({c.right, r.right, s.width()});
        c.bottom = std::min({c.bottom, r.bottom, s.height()});
        if (c.right > c.left && c.bottom > c.top)
            fn(c);
    };
    if (!st.clipped)
        run(Rect{0, 0, s.width(), s.height()});
    else
        for (const Rect& c : st.clip)
            run(c);
}

} // namespace

namespace {

// Applies `op(P, S, D)` over the clipped destination; the common operations get their own loops.
template <class Op>
void blit_loop(Surface& dst, const PaintState& st, const Rect& dr, const Surface* src, const Rect& sr,
               bool uses_src, bool uses_pat, bool uses_dst, Op op) {
    const BrushPixels brush{st};
    const std::uint32_t solid = brush.at(0, 0, nullptr);
    const bool uniform = brush.uniform();
    // A hatch in transparent mode leaves its gaps alone.
    const bool skip_gaps = uses_pat && st.brush.kind == BrushKind::hatch && !st.opaque_background;
    const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    const bool stretched = uses_src && (sw != dw || sh != dh);
    const int stride = dst.stride_words();
    std::uint32_t* bits = dst.bits();
    const std::uint32_t* sbits = uses_src ? src->bits() : nullptr;
    const int sstride = uses_src ? src->stride_words() : 0;
    const int swidth = uses_src ? src->width() : 0, sheight = uses_src ? src->height() : 0;
    for_each_clipped(dst, st, dr, [&](const Rect& c) {
        // One colour over the whole rectangle (a background, a cell): its first row is filled and the
        // others are copied from it.
        if (!uses_src && !uses_dst && (!uses_pat || uniform)) {
            const std::uint32_t colour = kOpaque | (op(uses_pat ? solid : 0, 0, 0) & 0xFFFFFF);
            const int n = c.right - c.left;
            std::uint32_t* first = bits + static_cast<std::ptrdiff_t>(c.top) * stride + c.left;
            std::fill_n(first, n, colour);
            for (int y = c.top + 1; y < c.bottom; ++y)
                std::memcpy(bits + static_cast<std::ptrdiff_t>(y) * stride + c.left, first,
                            static_cast<size_t>(n) * sizeof(std::uint32_t));
            return;
        }
        // A hatch repeats every 8 pixels each way: which of a row's 8 columns are its lines is worked out
        // once for the rectangle, and each row lays its columns in steps of 8. In transparent mode only
        // the lines are visited: a narrow band (a day off) costs its lines, not a lookup per pixel.
        if (uses_pat && !uses_src && st.brush.kind == BrushKind::hatch) {
            const auto mod8 = [](int v) { return ((v % 8) + 8) % 8; };
            const int hx0 = mod8(c.left - st.brush_origin.x);
            const std::uint8_t* hatch = kHatch[std::clamp(st.brush.hatch, 0, 5)];
            std::uint8_t ink[8]; // per pattern row: bit i set where column c.left + i (mod 8) is a line
            for (int hy = 0; hy < 8; ++hy) {
                ink[hy] = 0;
                for (int i = 0; i < 8; ++i)
                    if ((hatch[hy] >> (7 - ((hx0 + i) & 7))) & 1U)
                        ink[hy] = static_cast<std::uint8_t>(ink[hy] | (1U << i));
            }
            const int n = std::min(8, c.right - c.left);
            for (int y = c.top, hy = mod8(c.top - st.brush_origin.y); y < c.bottom; ++y, hy = (hy + 1) & 7) {
                std::uint32_t* row = bits + static_cast<std::ptrdiff_t>(y) * stride;
                for (int i = 0; i < n; ++i) {
                    const bool line = ((ink[hy] >> i) & 1U) != 0;
                    if (!line && skip_gaps)
                        continue;
                    const std::uint32_t P = line ? st.brush.rgb : st.background;
                    for (int x = c.left + i; x < c.right; x += 8)
                        row[x] = kOpaque | (op(P, 0, row[x] & 0xFFFFFF) & 0xFFFFFF);
                }
            }
            return;
        }
        for (int y = c.top; y < c.bottom; ++y) {
            std::uint32_t* row = bits + static_cast<std::ptrdiff_t>(y) * stride;
            int sy = 0;
            const std::uint32_t* srow = nullptr;
            if (uses_src) {
                // Nearest source pixel: the centre of the destination pixel mapped back.
                sy = stretched ? sr.top + static_cast<int>(std::floor(((y - dr.top) + 0.5) * sh / dh))
                               : sr.top + (y - dr.top);
                if (sy >= 0 && sy < sheight)
                    srow = sbits + static_cast<std::ptrdiff_t>(sy) * sstride;
            }
            // One-to-one rows inside the source with a plain colour or no pattern: a straight loop the
            // compiler can vectorise.
            if (!stretched && (!uses_pat || uniform)) {
                const int sx0 = sr.left + (c.left - dr.left), sx1 = sr.left + (c.right - dr.left);
                if (!uses_src || (srow && sx0 >= 0 && sx1 <= swidth)) {
                    const std::uint32_t* s = uses_src ? srow + sx0 : nullptr;
                    const std::uint32_t P = uses_pat ? solid : 0;
                    std::uint32_t* d = row + c.left;
                    const int n = c.right - c.left;
                    for (int i = 0; i < n; ++i) {
                        const std::uint32_t S = uses_src ? (s[i] & 0xFFFFFF) : 0;
                        d[i] = kOpaque | (op(P, S, d[i] & 0xFFFFFF) & 0xFFFFFF);
                    }
                    continue;
                }
            }
            for (int x = c.left; x < c.right; ++x) {
                std::uint32_t S = 0;
                if (uses_src) {
                    const int sx =
                        stretched ? sr.left + static_cast<int>(std::floor(((x - dr.left) + 0.5) * sw / dw))
                                  : sr.left + (x - dr.left);
                    // Source pixels outside the source bitmap read as white.
                    S = (srow && sx >= 0 && sx < swidth) ? (srow[sx] & 0xFFFFFF) : 0xFFFFFF;
                }
                bool ink = true;
                const std::uint32_t P = uses_pat ? (uniform ? solid : brush.at(x, y, &ink)) : 0;
                if (!ink && skip_gaps)
                    continue;
                row[x] = kOpaque | (op(P, S, row[x] & 0xFFFFFF) & 0xFFFFFF);
            }
        }
    });
}

} // namespace

namespace {
void blit_pixels(Surface& dst, const PaintState& st, const Rect& dr, const Surface* src, const Rect& sr,
                 std::uint8_t rop);
} // namespace

void blit(Surface& dst, const PaintState& st, const Rect& dr, const Surface* src, const Rect& sr,
          std::uint8_t rop) {
    if (dst.recording() == nullptr) // the screen and memory bitmaps: pixels only
        return blit_pixels(dst, st, dr, src, sr, rop);
    PaintState plain = st;
    plain.rop = Rop2::copy_pen; // a blit brings its own operation
    Recorder rec(dst, plain);
    blit_pixels(dst, st, dr, src, sr, rop);
    if (!rec.active() || dr.right <= dr.left || dr.bottom <= dr.top)
        return;
    if (!rop_uses_source(rop) && !rop_uses_destination(rop)) {
        // A box of the brush, of black or of white: a filled vector box.
        PaintState box = rec.state();
        if (rop == 0x00 || rop == 0xFF)
            box.brush = Brush{BrushKind::solid, rop == 0x00 ? 0u : 0xFFFFFFu, 0, nullptr};
        else if (rop != 0xF0)
            return;
        rec.add([box, dr](QPainter& p) {
            fill(p, box, [&] { p.drawRect(QRect(dr.left, dr.top, dr.right - dr.left, dr.bottom - dr.top)); });
        });
        return;
    }
    // A picture (an icon, a mask and its image): the pixels it left, as a picture of its box.
    const QRect area =
        QRect(dr.left, dr.top, dr.right - dr.left, dr.bottom - dr.top).intersected(dst.impl()->image.rect());
    if (area.isEmpty())
        return;
    rec.add([picture = dst.impl()->image.copy(area), area](QPainter& p) {
        p.drawImage(area.topLeft(), picture);
    });
}

namespace {
void blit_pixels(Surface& dst, const PaintState& st, const Rect& dr, const Surface* src, const Rect& sr,
                 std::uint8_t rop) {
    if (dst.empty() || dr.right <= dr.left || dr.bottom <= dr.top || (st.clipped && st.clip.empty()))
        return;
    const bool uses_src = rop_uses_source(rop);
    if (uses_src && (!src || src->empty() || sr.right == sr.left || sr.bottom == sr.top))
        return;
    // Copy the source first when it is the destination, so overlapping moves read unchanged pixels.
    Surface copy;
    if (uses_src && src == &dst) {
        copy = dst;
        src = &copy;
    }
    const bool uses_pat = rop_uses_pattern(rop);
    const bool uses_dst = rop_uses_destination(rop);
    using U = std::uint32_t;
    switch (rop) {
    case 0xCC:
        return blit_loop(dst, st, dr, src, sr, true, false, false, [](U, U S, U) { return S; });
    case 0xF0:
        return blit_loop(dst, st, dr, src, sr, false, true, false, [](U P, U, U) { return P; });
    case 0x00:
        return blit_loop(dst, st, dr, src, sr, false, false, false, [](U, U, U) { return U{0}; });
    case 0xFF:
        return blit_loop(dst, st, dr, src, sr, false, false, false, [](U, U, U) { return U{0xFFFFFF}; });
    case 0x55:
        return blit_loop(dst, st, dr, src, sr, false, false, true, [](U, U, U D) { return ~D; });
    case 0x5A:
        return blit_loop(dst, st, dr, src, sr, false, true, true, [](U P, U, U D) { return P ^ D; });
    case 0x66:
        return blit_loop(dst, st, dr, src, sr, true, false, true, [](U, U S, U D) { return S ^ D; });
    case 0x88:
        return blit_loop(dst, st, dr, src, sr, true, false, true, [](U, U S, U D) { return S & D; });
    case 0xEE:
        return blit_loop(dst, st, dr, src, sr, true, false, true, [](U, U S, U D) { return S | D; });
    default:
        return blit_loop(dst, st, dr, src, sr, uses_src, uses_pat, uses_dst,
                         [rop](U P, U S, U D) { return rop3_apply(rop, P, S, D); });
    }
}
} // namespace

void fill_rects(Surface& s, const PaintState& st, const std::vector<Rect>& rects) {
    if (st.brush.kind == BrushKind::null || st.rop == Rop2::nop || s.empty())
        return;
    if (Recorder rec(s, st); rec.active()) {
        std::vector<QRect> boxes;
        boxes.reserve(rects.size());
        for (const Rect& r : rects)
            if (r.right > r.left && r.bottom > r.top)
                boxes.emplace_back(r.left, r.top, r.right - r.left, r.bottom - r.top);
        rec.add([st = rec.state(), boxes = std::move(boxes)](QPainter& p) {
            fill(p, st, [&] {
                for (const QRect& b : boxes)
                    p.drawRect(b);
            });
        });
    }
    // The binary operation as a pattern/destination ternary one.
    const int r2 = static_cast<int>(st.rop) - 1;
    std::uint8_t rop3 = 0;
    for (int i = 0; i < 8; ++i) {
        const int p = (i >> 2) & 1, d = i & 1;
        if ((r2 >> ((p << 1) | d)) & 1)
            rop3 |= static_cast<std::uint8_t>(1 << i);
    }
    const bool skip_gaps = st.brush.kind == BrushKind::hatch && !st.opaque_background;
    const BrushPixels brush{st};
    const int stride = s.stride_words();
    std::uint32_t* bits = s.bits();
    if (st.brush.kind == BrushKind::solid && st.rop == Rop2::copy_pen) {
        const std::uint32_t colour = kOpaque | (st.brush.rgb & 0xFFFFFF);
        for (const Rect& r : rects)
            for_each_clipped(s, st, r, [&](const Rect& c) {
                for (int y = c.top; y < c.bottom; ++y)
                    std::fill_n(bits + static_cast<std::ptrdiff_t>(y) * stride + c.left, c.right - c.left,
                                colour);
            });
        return;
    }
    for (const Rect& r : rects) {
        for_each_clipped(s, st, r, [&](const Rect& c) {
            for (int y = c.top; y < c.bottom; ++y) {
                std::uint32_t* row = bits + static_cast<std::ptrdiff_t>(y) * stride;
                for (int x = c.left; x < c.right; ++x) {
                    bool ink = true;
                    const std::uint32_t P = brush.at(x, y, &ink);
                    if (skip_gaps && !ink)
                        continue;
                    row[x] = kOpaque | (rop3_apply(rop3, P, 0, row[x] & 0xFFFFFF) & 0xFFFFFF);
                }
            }
        });
    }
}

// ---- Fonts and text ----

namespace {

struct FontEntry {
    QFont font;
    FontMetrics metrics;
    std::uint64_t serial = 0; // names the font in the text caches; never reused
};

QString family_for(const std::string& face) {
    std::string f = face;
    std::transform(f.begin(), f.end(), f.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::pair<const char*, const char*> aliases[] = {
        {"arial", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"ms shell dlg", "Liberation Sans"},
        {"ms shell dlg 2", "Liberation Sans"},
        {"tahoma", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"verdana", "Liberation Sans"},
        {"system", "Liberation Sans"},
        {"courier new", "Liberation Mono"},
        {"courier new ce", "Liberation Mono"},
        {"courier", "Liberation Mono"},
        {"times new roman", "Liberation Serif"},
        {"", "Liberation Sans"},
    };
    for (const auto& [from, to] : aliases)
        if (f == from)
            return QString::fromLatin1(to);
    return QString::fromStdString(face);
}

QFont make_qfont(const Font& f) {
    QFont q(family_for(f.face));
    q.setStyleStrategy(QFont::PreferDefault);
    q.setHintingPreference(QFont::PreferFullHinting);
    q.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight <= 0 ? 400 : f.weight, 1, 1000)));
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setStrikeOut(f.strike_out);
    q.setKerning(false);
    int h = f.height == 0 ? -13 : f.height;
    if (h < 0) {
        q.setPixelSize(std::max(-h, 1));
    } else {
        // A positive height is the whole cell: scale the em so ascent + descent comes to it.
        q.setPixelSize(std::max(h, 1));
        const QFontMetricsF m(q);
        const double cell = m.ascent() + m.descent();
        if (cell > 0)
            q.setPixelSize(std::max(1, static_cast<int>(std::lround(h * h / cell))));
    }
    if (f.width > 0) {
        const QFontMetrics m(q);
        const int natural = std::max(m.averageCharWidth(), 1);
        q.setStretch(std::clamp(f.width * 100 / natural, 1, 4000));
    }
    return q;
}

FontEntry font_copy(const Font& f) {
    static std::mutex mutex;
    static std::vector<std::unique_ptr<std::pair<Font, FontEntry>>> cache;
    std::lock_guard lock(mutex);
    for (const auto& e : cache)
        if (e->first == f)
            return e->second;
    detail::ensure_fonts();
    static std::uint64_t serials = 0;
    auto e = std::make_unique<std::pair<Font, FontEntry>>();
    e->first = f;
    FontEntry& fe = e->second;
    fe.serial = ++serials;
    fe.font = make_qfont(f);
    const QFontMetrics m(fe.font);
    FontMetrics& out = fe.metrics;
    out.ascent = m.ascent();
    out.descent = m.descent();
    out.height = out.ascent + out.descent;
    out.internal_leading = std::max(0, out.height - fe.font.pixelSize());
    out.external_leading = m.leading();
    out.ave_char_width = m.averageCharWidth();
    out.max_char_width = m.maxWidth();
    out.weight = f.weight <= 0 ? 400 : f.weight;
    out.italic = f.italic;
    out.underline = f.underline;
    out.strike_out = f.strike_out;
    const QFontInfo info(fe.font);
    out.fixed_pitch = info.fixedPitch();
    out.face = info.family().toStdString();
    // A small bounded cache: programs use a handful of fonts, but a bad caller must not grow it forever.
    if (cache.size() > 256)
        cache.erase(cache.begin());
    cache.push_back(std::move(e));
    return cache.back()->second;
}

} // namespace

FontMetrics font_metrics(const Font& f) {
    return font_copy(f).metrics;
}

// A sheet measures and draws the same texts at every frame of a scroll: their widths are kept per font,
// in a table that is emptied when it fills. It holds a few screens of texts (a page brought into view
// brings texts not measured yet anyway): paging through a long sheet keeps no more than that.
class Text_widths {
public:
    int width(const FontEntry& e, std::string_view utf8) {
        // A text of a few screens' length is measured afresh: a table of such keys would outgrow the
        // texts it saves measuring.
        if (utf8.size() > max_text) {
            const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
            detail::count_shaped(static_cast<std::size_t>(text.size()));
            return QFontMetrics(e.font).horizontalAdvance(text);
        }
        std::lock_guard lock(m_mutex);
        m_key.font = e.serial;
        m_key.text.assign(utf8);
        if (const auto it = m_widths.find(m_key); it != m_widths.end())
            return it->second;
        const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        detail::count_shaped(static_cast<std::size_t>(text.size()));
        const int w = QFontMetrics(e.font).horizontalAdvance(text);
        if (m_widths.size() >= max_entries)
            m_widths.clear();
        m_widths.emplace(m_key, w);
        return w;
    }

private:
    static constexpr std::size_t max_entries = 1 << 12;
    static constexpr std::size_t max_text = 1 << 14;
    std::mutex m_mutex;
    detail::Font_text m_key;
    std::unordered_map<detail::Font_text, int, detail::Font_text_hash> m_widths;
};

int cached_text_width(const FontEntry& e, std::string_view utf8) {
    static Text_widths widths;
    return widths.width(e, utf8);
}

namespace {

// Decodes the character at `i` and steps past it; a byte that starts no character stands for one.
char32_t decode_utf8(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int more = b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : 0;
    char32_t c = more == 0 ? b : (b & (0x3F >> more));
    std::size_t j = i + 1;
    for (int k = 0; k < more; ++k, ++j) {
        if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
    }
    i = j;
    return c;
}

// Characters drawn with the one before them (marks, joiners, variation selectors): a start of a text
// never ends between them.
bool joins_previous(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

// A start of a text that reaches at least so many pixels of advance: its length in bytes and its advance,
// or the whole text (advance -1, not measured) when that is short enough never to reach further. Each
// character that shows advances the line a pixel or more, so a start of `reach` characters and a few
// more is measured first; each further one holds twice as many, so a text that hardly advances costs at
// most twice what it shows. A long line is laid out only as far as it can show, or as a measure needs.
struct Text_start {
    std::size_t bytes = 0;
    int advance = -1;
};

Text_start reaching_start(const FontEntry& e, std::string_view utf8, std::int64_t reach) {
    // Lines of an ordinary length are taken whole, as they are kept shaped and measured.
    constexpr std::int64_t spare = 16, ordinary = 2048;
    std::int64_t chars = std::max<std::int64_t>(reach, 0) + spare;
    if (static_cast<std::int64_t>(utf8.size()) <= std::max(chars, ordinary))
        return {utf8.size(), -1};
    std::size_t at = 0;
    std::int64_t taken = 0;
    for (;;) {
        for (; at < utf8.size() && taken < chars; ++taken)
            decode_utf8(utf8, at);
        for (std::size_t next = at; at < utf8.size() && joins_previous(decode_utf8(utf8, next)); next = at)
            at = next;
        if (at >= utf8.size())
            return {utf8.size(), -1};
        const QString start = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(at));
        detail::count_shaped(static_cast<std::size_t>(start.size()));
        const int advance = QFontMetrics(e.font).horizontalAdvance(start);
        if (advance >= reach)
            return {at, advance};
        chars *= 2;
    }
}

} // namespace

int text_width(const Font& f, std::string_view utf8) {
    return cached_text_width(font_copy(f), utf8);
}

int text_width_within(const Font& f, std::string_view utf8, int limit) {
    const FontEntry e = font_copy(f);
    const Text_start start = reaching_start(e, utf8, static_cast<std::int64_t>(limit) + 1);
    return start.bytes < utf8.size() ? start.advance : cached_text_width(e, utf8);
}

std::size_t text_start_past(const Font& f, std::string_view utf8, int limit) {
    return reaching_start(font_copy(f), utf8, static_cast<std::int64_t>(limit) + 1).bytes;
}

namespace {

// Where a primitive may leave pixels: the surface, within the bounds of the clip.
Rect paintable_box(const Surface& s, const PaintState& st) {
    Rect box{0, 0, s.width(), s.height()};
    if (!st.clipped)
        return box;
    Rect bound{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const Rect& c : st.clip) {
        if (c.right <= c.left || c.bottom <= c.top)
            continue;
        bound = {std::min(bound.left, c.left), std::min(bound.top, c.top), std::max(bound.right, c.right),
                 std::max(bound.bottom, c.bottom)};
    }
    return {std::max(box.left, bound.left), std::max(box.top, bound.top), std::min(box.right, bound.right),
            std::min(box.bottom, bound.bottom)};
}

} // namespace

std::vector<int> text_char_ends(const Font& f, std::string_view utf8) {
    const FontEntry e = font_copy(f);
    const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    detail::count_shaped(static_cast<std::size_t>(s.size()));
    // One layout for the whole line: measuring every prefix separately would be quadratic.
    QTextLayout layout(s, e.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    std::vector<int> ends;
    ends.reserve(static_cast<size_t>(s.size()));
    for (qsizetype i = 1; i <= s.size(); ++i)
        ends.push_back(line.isValid() ? static_cast<int>(std::lround(line.cursorToX(static_cast<int>(i))))
                                      : 0);
    return ends;
}

void draw_text(Surface& s, const PaintState& st, const Font& f, int x, int y, std::string_view whole) {
    if (whole.empty())
        return;
    detail::note_drawn_text(whole);
    const FontEntry e = font_copy(f);
    const Rect box = paintable_box(s, st);
    if (box.right <= box.left || box.bottom <= box.top)
        return;
    // Ink reaches a little beyond a character's cell (italics, accents): a line is drawn as far as the
    // box, and that much further.
    const std::int64_t spill = static_cast<std::int64_t>(e.metrics.height) + e.metrics.max_char_width;
    std::int64_t reach = 0;
    if (f.escapement == 0) {
        if (y - spill >= box.bottom || y + e.metrics.height + spill <= box.top || x - spill >= box.right)
            return;
        reach = box.right - static_cast<std::int64_t>(x) + spill;
    } else {
        // A turned line can run any way from its start, as far as the box's farthest corner.
        double far = 0;
        for (const double cx : {box.left, box.right})
            for (const double cy : {box.top, box.bottom})
                far = std::max(far, std::hypot(cx - x, cy - y));
        reach = static_cast<std::int64_t>(std::min(far, 1e12)) + spill;
    }
    // Only the start of the line that can show is laid out: beyond it nothing of the line lands in the
    // box. Such a start of a longer line is not kept shaped.
    const Text_start start = reaching_start(e, whole, reach);
    const bool cut = start.bytes < whole.size();
    const std::string_view utf8 = whole.substr(0, start.bytes);
    const auto fill_width = [&] { return cut ? start.advance : cached_text_width(e, utf8); };
    QPainter p;
    if (!begin(p, s, st))
        return;
    // A rotated line is laid out as it is drawn; a level one comes shaped from the kept lines. Glyphs are
    // placed in surface pixels: a painter's translation would move an underline twice.
    const std::shared_ptr<const detail::Shaped_line> shaped =
        f.escapement == 0 && !cut ? detail::shaped_line(e.serial, e.font, utf8) : nullptr;
    // On paper the line stays text in its font, placed where the pixels put it.
    const auto record = [&] {
        Recorder rec(s, st);
        if (!rec.active())
            return;
        rec.add([st = rec.state(), font = e.font, x, y, ascent = e.metrics.ascent, height = e.metrics.height,
                 escapement = f.escapement, width = st.opaque_background ? fill_width() : 0,
                 text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))](QPainter& p) {
            p.save();
            p.translate(x, y);
            if (escapement != 0)
                p.rotate(-escapement / 10.0);
            if (st.opaque_background)
                p.fillRect(QRect(0, 0, width, height), qcolor(st.background));
            p.setFont(font);
            p.setPen(qcolor(st.text_color));
            p.drawText(QPointF(0, ascent), text);
            p.restore();
        });
    };
    if (shaped && !shaped->direct) {
        record();
        if (st.opaque_background)
            p.fillRect(QRect(x, y, fill_width(), e.metrics.height), qcolor(st.background));
        p.setPen(qcolor(st.text_color));
        detail::draw_shaped_line(p, *shaped, e.font, QPointF(x, y + e.metrics.ascent));
        return;
    }
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    detail::count_shaped(static_cast<std::size_t>(text.size()));
    record();
    p.setFont(e.font);
    p.translate(x, y);
    if (f.escapement != 0)
        p.rotate(-f.escapement / 10.0);
    if (st.opaque_background)
        p.fillRect(QRect(0, 0, fill_width(), e.metrics.height), qcolor(st.background));
    p.setPen(qcolor(st.text_color));
    p.drawText(0, e.metrics.ascent, text);
}

Vector_page::Vector_page() : impl_(std::make_unique<detail::VectorPageImpl>()) {}

Vector_page::~Vector_page() = default;

std::size_t Vector_page::marks() const {
    return impl_->ops.size();
}

void detail::replay(QPainter& p, const VectorPageImpl& page) {
    const QRegion* clip = nullptr;
    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const Vector_op& op : page.ops) {
        if (op.clip.get() != clip) {
            clip = op.clip.get();
            if (clip != nullptr)
                p.setClipRegion(*clip);
            else
                p.setClipping(false);
        }
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        op.draw(p);
    }
    p.setClipping(false);
}

std::vector<std::string> font_families() {
    detail::ensure_fonts();
    std::vector<std::string> out;
    for (const QString& f : QFontDatabase::families())
        out.push_back(f.toStdString());
    for (const char* alias : {"Arial", "Courier New", "MS Sans Serif", "Tahoma", "Times New Roman"})
        out.emplace_back(alias);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace display
