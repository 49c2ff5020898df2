// Graph objects: small drawables that live inside a grid cell (buttons, marks, swatches), placed
// relative to the cell's top-left corner.
#pragma once

#include "win32/win32_types.h"

#include "vqcore/variant.h"

class CDC;
class CVQGridItem;

class CVQGraphObject {
public:
    CVQGraphObject(CVQGridItem* pParent, int x, int y, int z, int cx, int cy);
    virtual ~CVQGraphObject();
    CVQGraphObject(const CVQGraphObject&) = delete;
    CVQGraphObject& operator=(const CVQGraphObject&) = delete;

    CVQGridItem* GetParent() const noexcept { return m_pParent; }
    void SetPosition(int x, int y) noexcept;
    void SetSize(int cx, int cy) noexcept;
    // The object's rectangle relative to the cell.
    RECT GetRect() const noexcept { return m_rect; }
    // Where the object lies when the cell is at `cell`.
    RECT GetRectIn(const RECT& cell) const noexcept;
    int GetZ() const noexcept { return m_nZ; }
    void SetVisible(bool on) noexcept { m_bVisible = on; }
    bool IsVisible() const noexcept { return m_bVisible; }

    // A point relative to the cell's top-left corner.
    virtual bool IsPointInside(POINT relative) const;
    // Paints the object for a cell at `cell`.
    virtual void Draw(CDC* pDC, const RECT& cell);
    // The value the object shows (a colour, a line kind ...); the base keeps it.
    virtual void SetDataValue(const variant& value);
    const variant& GetDataValue() const noexcept { return m_value; }

private:
    CVQGridItem* m_pParent;
    RECT m_rect;
    int m_nZ;
    bool m_bVisible = true;
    variant m_value;
};

// A drop-down button drawn at the right edge of a cell: the list, date and palette cells have one.
class CVQComboBoxOb : public CVQGraphObject {
public:
    explicit CVQComboBoxOb(CVQGridItem* pParent, int width = 16);
    // Keeps the button at the right edge of a cell of the given size.
    void FitToCell(const RECT& cell);
    void Draw(CDC* pDC, const RECT& cell) override;
    void SetDroppedDown(bool on) noexcept { m_bDropped = on; }
    bool IsDroppedDown() const noexcept { return m_bDropped; }

private:
    int m_nWidth;
    bool m_bDropped = false;
};
