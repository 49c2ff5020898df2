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
    : CVQGraphObject(parent, x, y, 0, cx, cy),
      // No patterns, ids 0, every scale 1000, the line shown at 100 percent.
      m_lineInfo(std::make_shared<CSuperLineInfo>(0, 0, 0, 0, 0, 0, 1000, 1000, 1000, 1000, 1000, 1000, 1,
                                                  100, 100)),
      m_nPartSlot(partSlot) {}

std::unique_ptr<CVQGraphObject> CSuperLine::Clone() const {
    return std::unique_ptr<CVQGraphObject>(new CSuperLine(*this));
}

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

CSuperLine::Group CSuperLine::MakeGroup(CZadIvoruDoc* document, long id, bool partScales) const {
    // The part's figure is its pattern, drawn at the part's two scales when asked (a chosen part),
    // else at 1000 and 1000 (the parts a text names); a part the document does not have gives an empty
    // pattern at 1000 and 1000.
    const FigPartDef* part = document->GetSuperLinePartById(id);
    if (part == nullptr || !partScales)
        return Group{part, 1000, 1000, id};
    return Group{part, part->GetScale1(), part->GetScale2(), id};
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
        const Group part = MakeGroup(document, id, true);
        if (m_nPartSlot == 0)
            m_lineInfo->SetLinePatterns(part, Group{}, Group{});
        else
            m_lineInfo->SetLinePatterns(Group{nullptr, 1000, 10000, 0}, part, Group{});
        return;
    }
    const std::string text = value.IsEmpty() ? std::string() : value.GetString().str();
    m_bTextEmpty = text.empty();
    long ids[3] = {0, 0, 0};
    ParseParts(text, ids);
    m_lineInfo->SetLinePatterns(MakeGroup(document, ids[0], false), MakeGroup(document, ids[1], false),
                                MakeGroup(document, ids[2], false));
}

int CSuperLine::GetPartMask(bool& plain) const {
    plain = false;
    if (m_bTextMode) {
        if (m_bTextEmpty) {
            plain = true;
            return part_line;
        }
        return (m_lineInfo->GetStartPattern() != nullptr ? part_start : 0) |
               (m_lineInfo->GetLinePattern() != nullptr ? part_line : 0) |
               (m_lineInfo->GetEndPattern() != nullptr ? part_end : 0);
    }
    return m_nPartSlot != 0 ? part_line : part_start;
}

void CSuperLine::Draw(CDC* pDC, const RECT& cell) {
    if (pDC == nullptr || !IsVisible() || !m_lineInfo)
        return;
    bool plain = false;
    const int mask = GetPartMask(plain);
    HDC hdc = pDC->GetSafeHdc();
    const int x = static_cast<int>(cell.left) + GetXPos();
    const int y = static_cast<int>(cell.top) + GetYPos() + GetYSize() / 2;
    const POINT p1{x, y};
    const POINT p2{x + GetXSize() - 1, y};
    const win32::Pen pen_object{::CreatePen(PS_SOLID, 1, GetFontColor())};
    const win32::Brush red{::CreateSolidBrush(RGB(255, 0, 0))};
    const win32::Selection pen(hdc, pen_object.get());
    const win32::Selection brush(hdc, red.get());
    m_lineInfo->DrawSuperLine(hdc, p1, p2, 500, 500, 500, mask, 0, plain ? 1 : 0);
}
