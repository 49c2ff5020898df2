// A sample of a document super line inside a list cell: a line whose start, middle and end parts are
// chosen by the cell's value (a part id, or in text mode "start, line, end" ids).
#pragma once

#include "figura/CSuperLineInfo.h"
#include "vqgrid/CVQGraphObject.h"

#include <memory>
#include <string>

class CZadIvoruDoc;

class CSuperLine : public CVQGraphObject {
public:
    using Group = CSuperLineInfo::Pattern_group;
    // Part mask bits of a drawing.
    enum : int { part_line = 1, part_start = 2, part_end = 4 };

    // `partSlot` 0 puts a numeric value's part at the start, anything else in the line.
    CSuperLine(CVQGridItem* parent, int x, int y, int, int cx, int cy, unsigned char partSlot);
    // A clone shares the line's parts with the object it was cloned from.
    std::unique_ptr<CVQGraphObject> Clone() const override;

    void SetTextMode(bool on) noexcept { m_bTextMode = on; }
    bool IsTextMode() const noexcept { return m_bTextMode; }
    const std::shared_ptr<CSuperLineInfo>& GetLineInfo() const noexcept { return m_lineInfo; }
    Group GetStart() const noexcept { return m_lineInfo->GetStartGroup(); }
    Group GetLine() const noexcept { return m_lineInfo->GetLineGroup(); }
    Group GetEnd() const noexcept { return m_lineInfo->GetEndGroup(); }

    // Reads the parts from the value with the document of the cell's grid; nothing changes without a
    // document.
    void SetDataValue(const variant& value) override;
    // The same with a given document (null: nothing changes).
    void SetDataValue(const variant& value, CZadIvoruDoc* document);
    void Draw(CDC* pDC, const RECT& cell) override;
    // Which parts a drawing shows, and whether it shows a plain line where a part is unknown.
    int GetPartMask(bool& plain) const;

    // "3, -2, 5": three whole numbers, each after an optional minus, separated by one separator token
    // each. False (ids untouched) for any other text.
    static bool ParseParts(const std::string& text, long ids[3]);

private:
    CZadIvoruDoc* FindDocument() const;
    Group MakeGroup(CZadIvoruDoc* document, long id, bool partScales) const;

    std::shared_ptr<CSuperLineInfo> m_lineInfo;
    unsigned char m_nPartSlot;
    bool m_bTextMode = false;
    bool m_bTextEmpty = false;
};
