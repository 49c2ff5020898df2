#include "entity_grids/CSuperLine.h"

#include "figura/CZadIvoruDoc.h"
#include "figura/Super_line_toolkit.h"
#include "figura/grid_item.h"
#include "mfc/afx_gdi.h"
#include "vqgrid/CVQGrid.h"
#include "vqgrid/CVQItemFactory.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <string>

CSuperLine::CSuperLine(CVQGridItem* parent, int x, int y, int, int cx, int cy, unsigned char partSlot)
    : CVQGraphObject(parent, x, y, 0, cx, cy), m_nPartSlot(partSlot) {}

bool CSuperLine::ParseParts(const std::string& text, long ids[3]) {
    Super_line_parts parts;
    if (!Super_line_toolkit::parse_parts(text, parts))
        return false;
    ids[0] = parts.start;
    ids[1] = parts.line;
    ids[2] = parts.end;
    return true;
}

CZadIvoruDoc* CSuperLine::FindDocument() const {
    CVQGridItem* parent = GetParent();
    auto* grid = parent ? dynamic_cast<CVQGrid*>(parent->GetGrid()) : nullptr;
    CVQItemFactory* factory = grid ? grid->GetFactory() : nullptr;
    return factory ? dynamic_cast<CZadIvoruDoc*>(factory->GetDocument()) : nullptr;
}

CSuperLine::Group CSuperLine::MakeGroup(CZadIvoruDoc* document, long id) const {
    Group g;
    g.id = id;
    g.known = document->GetSuperLinePartById(id) != nullptr;
    return g;
}

void CSuperLine::SetDataValue(const variant& value) {
    SetDataValue(value, FindDocument());
}

void CSuperLine::SetDataValue(const variant& value, CZadIvoruDoc* document) {
    CVQGraphObject::SetDataValue(value);
    if (document == nullptr)
        return;
    if (!m_bTextMode) {
        const long id = value.IsEmpty() ? 0 : value.GetLong();
        const Group part = MakeGroup(document, id);
        if (m_nPartSlot == 0) {
            m_start = part;
            m_line = Group{};
        } else {
            m_start = Group{0, false, 1000, 10000};
            m_line = part;
        }
        m_end = Group{};
        return;
    }
    const std::string text = value.IsEmpty() ? std::string() : value.GetString().str();
    m_bTextEmpty = text.empty();
    long ids[3] = {0, 0, 0};
    ParseParts(text, ids);
    m_start = MakeGroup(document, ids[0]);
    m_line = MakeGroup(document, ids[1]);
    m_end = MakeGroup(document, ids[2]);
}

int CSuperLine::GetPartMask(bool& plain) const {
    plain = false;
    if (m_bTextMode) {
        if (m_bTextEmpty) {
            plain = true;
            return part_line;
        }
        return (m_start.known ? part_start : 0) | (m_line.known ? part_line : 0) |
               (m_end.known ? part_end : 0);
    }
    return m_nPartSlot != 0 ? part_line : part_start;
}

void CSuperLine::Draw(CDC* pDC, const RECT& cell) {
    if (pDC == nullptr || !IsVisible())
        return;
    bool plain = false;
    const int mask = GetPartMask(plain);
    HDC hdc = pDC->GetSafeHdc();
    const RECT r = GetRectIn(cell);
    const int y = r.top + (r.bottom - r.top) / 2;
    const POINT p1{r.left, y};
    const POINT p2{r.right - 1, y};
    const win32::Pen text_pen{::CreatePen(PS_SOLID, 1, ::GetTextColor(hdc))};
    const win32::Brush red{::CreateSolidBrush(RGB(255, 0, 0))};
    const win32::Selection pen(hdc, text_pen.get());
    const win32::Selection brush(hdc, red.get());
    // The line part runs between the ends; a known start or end part is marked by its figure.
    if ((mask & part_line) && (m_line.known || plain)) {
        ::MoveToEx(hdc, p1.x, p1.y, nullptr);
        ::LineTo(hdc, p2.x + 1, p2.y);
    }
    const int h = std::max(2, static_cast<int>(r.bottom - r.top) / 3);
    if ((mask & part_start) && m_start.known) {
        POINT tri[3] = {{p1.x, p1.y - h}, {p1.x + h, p1.y}, {p1.x, p1.y + h}};
        ::Polygon(hdc, tri, 3);
    }
    if ((mask & part_end) && m_end.known) {
        POINT tri[3] = {{p2.x, p2.y - h}, {p2.x - h, p2.y}, {p2.x, p2.y + h}};
        ::Polygon(hdc, tri, 3);
    }
}
