#include "win32/region.h"

#include <algorithm>
#include <utility>

namespace win32::detail {

namespace {

using Span = std::pair<LONG, LONG>; // [first, second)

// Covered x spans of `rects` across the band [y0, y1), merged and sorted.
void band_spans(const std::vector<RECT>& rects, LONG y0, LONG y1, std::vector<Span>& out) {
    out.clear();
    for (const RECT& r : rects) {
        if (r.top <= y0 && r.bottom >= y1)
            out.emplace_back(r.left, r.right);
    }
    std::sort(out.begin(), out.end());
    std::size_t n = 0;
    for (const Span& s : out) {
        if (n > 0 && s.first <= out[n - 1].second)
            out[n - 1].second = std::max(out[n - 1].second, s.second);
        else
            out[n++] = s;
    }
    out.resize(n);
}

bool inside(const std::vector<Span>& spans, LONG x) {
    for (const Span& s : spans) {
        if (x >= s.first && x < s.second)
            return true;
    }
    return false;
}

} // namespace

Region::Region(const RECT& r) : Region(r.left, r.top, r.right, r.bottom) {}

Region::Region(LONG left, LONG top, LONG right, LONG bottom) {
    if (left < right && top < bottom)
        rects_.push_back(RECT{left, top, right, bottom});
}

RECT Region::bounds() const {
    if (rects_.empty())
        return RECT{0, 0, 0, 0};
    RECT b = rects_.front();
    for (const RECT& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

bool Region::contains(LONG x, LONG y) const {
    for (const RECT& r : rects_) {
        if (r.top > y)
            break;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    }
    return false;
}

bool Region::intersects(const RECT& q) const {
    if (q.left >= q.right || q.top >= q.bottom)
        return false;
    for (const RECT& r : rects_) {
        if (r.top >= q.bottom)
            break;
        if (r.left < q.right && q.left < r.right && r.top < q.bottom && q.top < r.bottom)
            return true;
    }
    return false;
}

long long Region::area() const {
    long long sum = 0;
    for (const RECT& r : rects_)
        sum += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    return sum;
}

void Region::offset(LONG dx, LONG dy) {
    for (RECT& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

Region Region::united(const Region& o) const {
    if (o.empty())
        return *this;
    if (empty())
        return o;
    return combine(*this, o, Op::unite);
}

Region Region::intersected(const Region& o) const {
    if (empty() || o.empty())
        return Region();
    return combine(*this, o, Op::intersect);
}

Region Region::subtracted(const Region& o) const {
    if (empty() || o.empty())
        return *this;
    return combine(*this, o, Op::subtract);
}

Region Region::xored(const Region& o) const {
    if (o.empty())
        return *this;
    if (empty())
        return o;
    return combine(*this, o, Op::exclusive);
}

bool Region::operator==(const Region& o) const {
    if (rects_.size() != o.rects_.size())
        return false;
    for (std::size_t i = 0; i < rects_.size(); ++i) {
        const RECT& a = rects_[i];
        const RECT& b = o.rects_[i];
        if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom)
            return false;
    }
    return true;
}

// Sweeps the horizontal bands between every distinct top and bottom, combines the x spans of both
// operands per band, and joins a band to the one above when their spans match. The result is the
// canonical banded form, so equal regions have equal rectangle lists.
Region Region::combine(const Region& a, const Region& b, Op op) {
    std::vector<LONG> ys;
    ys.reserve((a.rects_.size() + b.rects_.size()) * 2);
    for (const auto* list : {&a.rects_, &b.rects_}) {
        for (const RECT& r : *list) {
            ys.push_back(r.top);
            ys.push_back(r.bottom);
        }
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    Region out;
    std::vector<Span> sa, sb, xs, spans, prev;
    std::size_t prev_first = 0; // index in out.rects_ of the previous band's first rectangle
    LONG prev_bottom = 0;
    bool have_prev = false;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const LONG y0 = ys[i];
        const LONG y1 = ys[i + 1];
        band_spans(a.rects_, y0, y1, sa);
        band_spans(b.rects_, y0, y1, sb);

        std::vector<LONG> edges;
        for (const Span& s : sa) {
            edges.push_back(s.first);
            edges.push_back(s.second);
        }
        for (const Span& s : sb) {
            edges.push_back(s.first);
            edges.push_back(s.second);
        }
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

        spans.clear();
        for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
            const bool ina = inside(sa, edges[k]);
            const bool inb = inside(sb, edges[k]);
            bool in = false;
            switch (op) {
            case Op::unite:
                in = ina || inb;
                break;
            case Op::intersect:
                in = ina && inb;
                break;
            case Op::subtract:
                in = ina && !inb;
                break;
            case Op::exclusive:
                in = ina != inb;
                break;
            }
            if (!in)
                continue;
            if (!spans.empty() && spans.back().second == edges[k])
                spans.back().second = edges[k + 1];
            else
                spans.emplace_back(edges[k], edges[k + 1]);
        }

        if (spans.empty()) {
            have_prev = false;
            continue;
        }
        if (have_prev && prev_bottom == y0 && spans == prev) {
            for (std::size_t k = prev_first; k < out.rects_.size(); ++k)
                out.rects_[k].bottom = y1;
        } else {
            prev_first = out.rects_.size();
            for (const Span& s : spans)
                out.rects_.push_back(RECT{s.first, y0, s.second, y1});
            prev = spans;
        }
        prev_bottom = y1;
        have_prev = true;
    }
    return out;
}

} // namespace win32::detail
