// Graph objects: small drawables that live inside a grid cell (buttons, marks, swatches), placed
// relative to the cell's top-left corner.
#pragma once

#include "win32/win32_types.h"

#include "vqcore/variant.h"

#include <memory>

class CDC;
class CVQGridItem;

class CVQGraphObject {
public:
    CVQGraphObject(CVQGridItem* pParent, int x, int y, int z, int cx, int cy);
    virtual ~CVQGraphObject();
    CVQGraphObject& operator=(const CVQGraphObject&) = delete;

    // A new object of the same class with the same base state and the same own fields.
    virtual std::unique_ptr<CVQGraphObject> Clone() const;
    // What kind of object this is: 0 for the plain ones (a tree cell's icon painter answers 3).
    virtual int GetObjectType() const { return 0; }
    // A point relative to the cell's top-left corner.
    virtual bool IsPointInside(POINT relative) const;
    // Orders objects as the cell stacks them: by z, then top to bottom and left to right; -1, 0 or 1.
    virtual int Compare(const CVQGraphObject& other) const;
    virtual void SetRect(const RECT& rect) noexcept { m_rect = rect; }
    virtual int GetXPos() const noexcept { return m_rect.left; }
    virtual void SetXPos(int x) noexcept;
    virtual int GetYPos() const noexcept { return m_rect.top; }
    virtual void SetYPos(int y) noexcept;
    virtual int GetXSize() const noexcept { return m_rect.right - m_rect.left; }
    virtual void SetXSize(int cx) noexcept { m_rect.right = m_rect.left + cx; }
    virtual int GetYSize() const noexcept { return m_rect.bottom - m_rect.top; }
    virtual void SetYSize(int cy) noexcept { m_rect.bottom = m_rect.top + cy; }
    // Moves the right or bottom edge, the left and top edges staying.
    virtual void SetXEndPos(int x) noexcept { m_rect.right = x; }
    virtual void SetYEndPos(int y) noexcept { m_rect.bottom = y; }
    // The mouse over the object, with the point relative to the cell; true when the object used it.
    virtual bool OnMouseMove(unsigned flags, POINT point);
    virtual bool OnLButtonDown(unsigned flags, POINT point);
    virtual bool OnLButtonUp(unsigned flags, POINT point);
    virtual bool OnRButtonDown(unsigned flags, POINT point);
    virtual bool OnRButtonUp(unsigned flags, POINT point);
    virtual bool OnLButtonDblClk(unsigned flags, POINT point);
    virtual bool OnRButtonDblClk(unsigned flags, POINT point);
    // Sets a cursor of its own for the point; false leaves the cell's.
    virtual bool SetCursor(POINT point);
    // Paints the object for a cell at `cell`.
    virtual void Draw(CDC* pDC, const RECT& cell);
    // Paints the object now into the cell's grid window.
    virtual void RedrawObject();
    // Has the cell painted again where the object lies.
    virtual void InvalidateObject();
    virtual void Activate() { m_bActive = true; }
    virtual void Deactivate() { m_bActive = false; }
    virtual bool IsActive() const { return m_bActive; }
    // The value the object shows (a colour, a line kind ...); the base keeps it.
    virtual void SetDataValue(const variant& value);
    // The colours the object draws in (the cell's text and background colours).
    virtual void SetFontColor(COLORREF color) noexcept { m_fontColor = color; }
    virtual COLORREF GetFontColor() const noexcept { return m_fontColor; }
    virtual void SetFontBackColor(COLORREF color) noexcept { m_fontBackColor = color; }
    virtual COLORREF GetFontBackColor() const noexcept { return m_fontBackColor; }

    CVQGridItem* GetParent() const noexcept { return m_pParent; }
    void SetParent(CVQGridItem* pParent) noexcept { m_pParent = pParent; }
    void SetPosition(int x, int y) noexcept;
    void SetSize(int cx, int cy) noexcept;
    // The object's rectangle relative to the cell.
    RECT GetRect() const noexcept { return m_rect; }
    // Where the object lies when the cell is at `cell`.
    RECT GetRectIn(const RECT& cell) const noexcept;
    int GetZ() const noexcept { return m_nZ; }
    void SetVisible(bool on) noexcept { m_bVisible = on; }
    bool IsVisible() const noexcept { return m_bVisible; }
    const variant& GetDataValue() const noexcept { return m_value; }

protected:
    // For Clone: the base state copied.
    CVQGraphObject(const CVQGraphObject&) = default;

private:
    CVQGridItem* m_pParent;
    RECT m_rect;
    int m_nZ;
    bool m_bVisible = true;
    bool m_bActive = false;
    COLORREF m_fontColor = 0x000000;
    COLORREF m_fontBackColor = 0xFFFFFF;
    variant m_value;
};

// A drop-down button drawn at the right edge of a cell: the list, date and palette cells have one.
class CVQComboBoxOb : public CVQGraphObject {
public:
    explicit CVQComboBoxOb(CVQGridItem* pParent, int width = 16);
    std::unique_ptr<CVQGraphObject> Clone() const override;
    // Keeps the button at the right edge of a cell of the given size.
    void FitToCell(const RECT& cell);
    void Draw(CDC* pDC, const RECT& cell) override;
    void SetDroppedDown(bool on) noexcept { m_bDropped = on; }
    bool IsDroppedDown() const noexcept { return m_bDropped; }

private:
    int m_nWidth;
    bool m_bDropped = false;
};
