#include "VorelGantt/gantt_row_order.h"

#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/gantt_tree.h"
#include "vqcore/string_collate.h"
#include "vqcore/vq_exception.h"
#include "vqkernel/fit_binding.h"
#include "win32/gdi_scoped.h"

#include <cstdint>
#include <functional>

namespace vorel_gantt {

namespace {

using T = std::uint32_t;

bool is_none(T t) noexcept {
    return t == variant::vt_empty || t == variant::vt_null;
}
bool is_integer(T t) noexcept {
    return t == variant::vt_long || t == variant::vt_bool;
}
bool is_decimal(T t) noexcept {
    return t == variant::vt_number || t == variant::vt_currency;
}
bool is_numeric(T t) noexcept {
    return is_integer(t) || is_decimal(t) || t == variant::vt_span;
}

// A number, span or integer as one decimal number; a span by its whole-number value (minutes).
vq_number as_number(const variant& v) {
    if (v.GetType() == variant::vt_span)
        return vq_number(static_cast<long>(v.GetSpan().GetData()));
    if (is_integer(v.GetType()))
        return vq_number(static_cast<long>(v.GetLong()));
    return v.ToNumber();
}

// Texts by the installed collation; a missing text is below any present one.
int collate(const char* a, const char* b) {
    if (a == nullptr || b == nullptr)
        return (a != nullptr) - (b != nullptr);
    return string_collate_fun(a, b);
}

// What a span reads as against a span on the left: a span, an integer or number by its whole value,
// nothing as the empty span. Other kinds have no span.
bool read_as_span(const variant& v, std::int64_t& minutes) {
    const T t = v.GetType();
    if (t == variant::vt_span)
        minutes = v.GetSpan().GetData();
    else if (is_none(t))
        minutes = 0;
    else if (is_integer(t))
        minutes = v.GetLong();
    else if (is_decimal(t))
        minutes = as_number(v).GetLong();
    else
        return false;
    return true;
}

} // namespace

bool value_less(const variant& a, const variant& b) {
    if (a.IsFlagOn(variant::flag_invalid) || b.IsFlagOn(variant::flag_invalid))
        return false;
    const T at = a.GetType(), bt = b.GetType();
    if (is_none(bt)) {
        if (at == variant::vt_string || at == variant::vt_date)
            return false;
        return a.ToDouble() < 0;
    }
    if (is_none(at)) {
        if (bt == variant::vt_string)
            return collate("", b.GetString().c_str()) < 0;
        if (bt == variant::vt_date)
            return true;
        if (is_numeric(bt))
            return vq_number(0L) < as_number(b);
        b._Throw(variant_error::type_mismatch);
    }
    if (is_integer(at)) {
        if (is_numeric(bt))
            return as_number(a) < as_number(b);
        b._Throw(variant_error::type_mismatch);
    }
    if (at == variant::vt_string) {
        if (bt == variant::vt_string)
            return collate(a.GetString().c_str(), b.GetString().c_str()) < 0;
        b._Throw(variant_error::type_mismatch);
    }
    if (is_decimal(at)) {
        if (bt == variant::vt_long || is_decimal(bt) || bt == variant::vt_span)
            return as_number(a) < as_number(b);
        b._Throw(variant_error::type_mismatch);
    }
    if (at == variant::vt_date) {
        if (bt == variant::vt_date)
            return a.GetDate().GetData() < b.GetDate().GetData();
        b._Throw(variant_error::type_mismatch);
    }
    if (at == variant::vt_span) {
        std::int64_t other = 0;
        if (read_as_span(b, other))
            return a.GetSpan().GetData() < other;
        b._Throw(variant_error::type_mismatch);
    }
    a._Throw(variant_error::type_mismatch);
}

bool value_greater(const variant& a, const variant& b) {
    if (a.IsFlagOn(variant::flag_invalid) || b.IsFlagOn(variant::flag_invalid))
        return false;
    const T at = a.GetType(), bt = b.GetType();
    if (is_none(bt)) {
        if (at == variant::vt_string)
            return collate(a.GetString().c_str(), "") > 0;
        if (at == variant::vt_date)
            return true;
        return a.ToDouble() > 0;
    }
    if (is_none(at)) {
        if (bt == variant::vt_string || bt == variant::vt_date)
            return false;
        if (is_numeric(bt))
            return as_number(b) < vq_number(0L);
        b._Throw(variant_error::type_mismatch);
    }
    if (is_integer(at)) {
        if (is_numeric(bt))
            return as_number(b) < as_number(a);
        b._Throw(variant_error::type_mismatch);
    }
    if (at == variant::vt_string) {
        if (bt == variant::vt_string)
            return collate(a.GetString().c_str(), b.GetString().c_str()) > 0;
        b._Throw(variant_error::type_mismatch);
    }
    if (is_decimal(at)) {
        if (bt == variant::vt_long || is_decimal(bt) || bt == variant::vt_span)
            return as_number(b) < as_number(a);
        b._Throw(variant_error::type_mismatch);
    }
    if (at == variant::vt_date) {
        if (bt == variant::vt_date)
            return a.GetDate().GetData() > b.GetDate().GetData();
        b._Throw(variant_error::type_mismatch);
    }
    if (at == variant::vt_span) {
        // Against any other kind the span is compared with the empty span.
        const std::int64_t other = bt == variant::vt_span ? b.GetSpan().GetData() : 0;
        return a.GetSpan().GetData() > other;
    }
    a._Throw(variant_error::type_mismatch);
}

bool value_less(long a, const variant& b) {
    return value_less(variant(a), b);
}
bool value_greater(long a, const variant& b) {
    return value_greater(variant(a), b);
}
bool value_less(const variant& a, long b) {
    return value_less(a, variant(b));
}
bool value_greater(const variant& a, long b) {
    return value_greater(a, variant(b));
}
bool value_less(const vq_number& a, const variant& b) {
    return value_less(variant(a), b);
}
bool value_greater(const vq_number& a, const variant& b) {
    return value_greater(variant(a), b);
}
bool value_less(const vq_date& a, const variant& b) {
    return value_less(variant(a), b);
}
bool value_greater(const vq_date& a, const variant& b) {
    return value_greater(variant(a), b);
}

namespace {
Sort_entry g_sort_specification[3];
} // namespace

void set_sort_specification(const std::vector<Sort_key>& keys) {
    for (std::size_t k = 0; k < 3; ++k) {
        Sort_entry& entry = g_sort_specification[k];
        entry = Sort_entry{};
        if (k < keys.size()) {
            entry.name = keys[k].name;
            entry.ascending = keys[k].ascending ? 1 : 0;
        }
    }
}

const Sort_entry* sort_specification() noexcept {
    return g_sort_specification;
}

int compare_tree_rows(const void* p, const void* q) {
    const auto* a = *static_cast<const CGanttTreeRow* const*>(p);
    const auto* b = *static_cast<const CGanttTreeRow* const*>(q);
    if (a == nullptr || b == nullptr)
        return 0;
    for (int k = 0; k < 3; ++k) {
        const Sort_entry& key = g_sort_specification[k];
        if (key.name.empty())
            return 0;
        const variant& x = a->sort_variants[k];
        const variant& y = b->sort_variants[k];
        if (value_less(x, y))
            return key.ascending ? -1 : 1;
        if (value_greater(x, y))
            return key.ascending ? 1 : -1;
    }
    return 0;
}

int compare_task_shapes(const void* p, const void* q) {
    const auto* a = *static_cast<const CGanttTaskDo* const*>(p);
    const auto* b = *static_cast<const CGanttTaskDo* const*>(q);
    if (a == b)
        return 0; // a shape is never before itself: a sort may compare an element with itself
    if (a->GetStartKey() != b->GetStartKey())
        return a->GetStartKey() < b->GetStartKey() ? -1 : 1;
    if (a->GetEndKey() != b->GetEndKey())
        return a->GetEndKey() < b->GetEndKey() ? -1 : 1;
    return std::less<const CGanttTaskDo*>()(a, b) ? -1 : 1;
}

HBITMAP rotate_bitmap(HDC dc, HBITMAP source, int angle) {
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270)
        return nullptr;
    BITMAP bm{};
    if (source == nullptr || GetObject(source, sizeof bm, &bm) == 0)
        return nullptr;
    const long w = bm.bmWidth, h = bm.bmHeight;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h));
    if (GetDIBits(dc, source, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS) == 0)
        return nullptr;
    const bool turned = angle == 90 || angle == 270;
    const long cw = turned ? h : w, ch = turned ? w : h;
    std::vector<std::uint32_t> copy(pixels.size());
    for (long j = 0; j < h; ++j)
        for (long i = 0; i < w; ++i) {
            long x = i, y = j;
            if (angle == 90) {
                x = h - 1 - j;
                y = i;
            } else if (angle == 180) {
                x = w - 1 - i;
                y = h - 1 - j;
            } else if (angle == 270) {
                x = j;
                y = w - 1 - i;
            }
            copy[static_cast<std::size_t>(x + y * cw)] = pixels[static_cast<std::size_t>(i + j * w)];
        }
    BITMAPINFO out{};
    out.bmiHeader = info.bmiHeader;
    out.bmiHeader.biWidth = cw;
    out.bmiHeader.biHeight = ch;
    return CreateDIBitmap(dc, &out.bmiHeader, CBM_INIT, copy.data(), &out, DIB_RGB_COLORS);
}

HICON Rotated_icons::get_rotated_icon(HDC dc, HICON icon, int angle) {
    if (icon == nullptr)
        return nullptr;
    if (auto found = m_icons.find(icon); found != m_icons.end())
        return found->second;
    ICONINFO parts{};
    if (!GetIconInfo(icon, &parts))
        return nullptr;
    ICONINFO turned = parts;
    turned.hbmMask = rotate_bitmap(dc, parts.hbmMask, angle);
    turned.hbmColor = rotate_bitmap(dc, parts.hbmColor, angle);
    // The icon keeps copies of its bitmaps: all four go when the copy is made.
    const win32::Bitmap old_mask(parts.hbmMask), old_colour(parts.hbmColor);
    const win32::Bitmap new_mask(turned.hbmMask), new_colour(turned.hbmColor);
    HICON copy = nullptr;
    if (turned.hbmMask != nullptr && (parts.hbmColor == nullptr || turned.hbmColor != nullptr))
        copy = CreateIconIndirect(&turned);
    if (copy != nullptr)
        m_icons.emplace(icon, copy);
    return copy;
}

void Rotated_icons::destroy_rotated_icons() {
    for (auto& [source, copy] : m_icons)
        DestroyIcon(copy);
    m_icons.clear();
}

void draw_line(HDC dc, long x1, long y1, long x2, long y2) {
    MoveToEx(dc, static_cast<int>(x1), static_cast<int>(y1), nullptr);
    LineTo(dc, static_cast<int>(x2), static_cast<int>(y2));
}

long get_item_long_data(CFitClient* object) {
    long out = 0;
    if (object == nullptr || object->GetLongData(out, CGanttTreeRow::data_item) == 0)
        return 0;
    return out;
}

} // namespace vorel_gantt
