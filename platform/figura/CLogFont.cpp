#include "figura/CLogFont.h"

#include "figura/CTimeLocShapeManager.h"
#include "figura/gdi_objects.h"
#include "vqcore/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string_view> split_fields(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(';', start);
        parts.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string_view face_name_part(std::string_view field) noexcept {
    field = trimmed(field);
    // A face name ends at a null, and holds what the font record's name holds: no character is cut.
    field = field.substr(0, field.find('\0'));
    if (field.size() <= sizeof(LOGFONT::lfFaceName) - 1)
        return field;
    // A character takes at most four bytes: a longer run of continuation bytes is no character.
    std::size_t n = sizeof(LOGFONT::lfFaceName) - 1;
    for (int back = 0; back < 3 && (static_cast<unsigned char>(field[n]) & 0xC0) == 0x80; ++back)
        --n;
    return field.substr(0, n);
}

namespace {

// A whole number of a field; false for an empty field or one that starts with no digit.
bool whole_number(std::string_view field, long& out) {
    field = trimmed(field);
    if (field.empty())
        return false;
    const bool negative = field.front() == '-';
    if (negative || field.front() == '+')
        field.remove_prefix(1);
    if (field.empty() || field.front() < '0' || field.front() > '9')
        return false;
    long v = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            break;
        v = std::min(v * 10 + (c - '0'), 0x7FFFFFFFL / 10);
    }
    out = negative ? -v : v;
    return true;
}

} // namespace

CLogFont::CLogFont() noexcept : LOGFONT{} {
    CGDIObjectManager::GetDefaultLogFont(*this);
}

void CLogFont::InitFromMultiValueString(std::string_view text) {
    const std::vector<std::string_view> parts = split_fields(text);
    if (const std::string_view face = face_name_part(parts[0]); !face.empty()) {
        std::memcpy(lfFaceName, face.data(), face.size());
        lfFaceName[face.size()] = '\0';
    }
    // The size is written with a point before its decimals whatever the locale; sizes no font has
    // keep the one the font had.
    if (parts.size() > 1 && !trimmed(parts[1]).empty()) {
        const double points = number_text::leading_double(trimmed(parts[1]));
        if (points >= 1 && points <= 1000)
            m_points_100 = std::lround(points * 100);
    }
    long v = 0;
    if (parts.size() > 2 && whole_number(parts[2], v) && v >= 0 && v <= 1000)
        lfWeight = static_cast<LONG>(v);
    if (parts.size() > 3 && whole_number(parts[3], v))
        lfItalic = v != 0 ? 1 : 0;
    if (parts.size() > 4 && whole_number(parts[4], v))
        m_color = static_cast<COLORREF>(v) & 0x00FFFFFFu;
    SetPixSize(nullptr);
}

void CLogFont::SetPixSize(const CEntityShapeManager* manager) noexcept {
    // Points to HIMETRIC (2540 to the inch, 72 points to the inch), then to the drawing's pixels.
    const double himetric = static_cast<double>(m_points_100) / 100.0 * 2540.0 / 72.0;
    const long pixels = manager != nullptr
                            ? manager->convHimetric2DP(himetric)
                            : std::lround(static_cast<double>(m_points_100) / 100.0 * 96.0 / 72.0);
    lfHeight = -std::max(1L, pixels);
}
