// A font as settings describe it: a LOGFONT with the size in points it was given and its text colour.
// A settings text reads "face;points;weight;italic;colour" ("Sans;9;700;0;255"); a part left out,
// empty or not a number keeps what the font had. The height in pixels follows the drawing it is
// used in (SetPixSize).
#pragma once

#include "win32/win32_gdi.h"

#include <string_view>

class CEntityShapeManager;

// The face name a settings text's first part gives: trimmed, ended at a null, and as much of it as a
// font record's name holds without cutting a character (empty: the font keeps its face).
std::string_view face_name_part(std::string_view field) noexcept;

class CLogFont : public LOGFONT {
public:
    // The library's default font (CGDIObjectManager::GetDefaultLogFont), 8 points, black.
    CLogFont() noexcept;

    void InitFromMultiValueString(std::string_view text);
    // The height for the manager's current zoom: the size in points in device pixels (the zoom of 1
    // without a manager).
    void SetPixSize(const CEntityShapeManager* manager) noexcept;

    // Hundredths of a point.
    long GetPointSize() const noexcept { return m_points_100; }
    void SetPointSize(long points_100) noexcept { m_points_100 = points_100; }
    COLORREF GetColor() const noexcept { return m_color; }

private:
    long m_points_100 = 800;
    COLORREF m_color = 0;
};
