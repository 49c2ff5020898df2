// Grid items: what a cell of a grid shows. Items are made with the library's own allocator, so a grid
// of any size frees them without going through the general heap for each one. Each class names itself
// exactly (GetClassName), so a creator can tell whether the item a cell holds is already the one it
// would make.
#pragma once

#include "vqkernel/fit_binding.h"
#include "win32/win32_types.h"
// GetClassName is a name the window layer maps; every user of the items must see the same mapping.
#include "win32/win32_user.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

class CDC;
class CWnd;

class CVQGridItem : public CFitServer {
public:
    CVQGridItem(CWnd* pGrid, const RECT& rect);
    ~CVQGridItem() override;
    CVQGridItem(const CVQGridItem&) = delete;
    CVQGridItem& operator=(const CVQGridItem&) = delete;

    // The library allocator: blocks of one size are kept for reuse. The plain form throws
    // std::bad_alloc, the nothrow form answers null.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept;
    // Items alive now (made by the allocator and not yet deleted).
    static std::size_t GetLiveItemCount() noexcept;

    // The exact name of the item's class; every class of item answers its own.
    virtual const char* GetClassName() const noexcept { return "CVQGridItem"; }
    // True when the item is exactly of the named class (not of a class derived from it).
    bool IsExactly(const char* className) const noexcept;

    CWnd* GetGrid() const noexcept { return m_pGrid; }
    void SetGrid(CWnd* pGrid) noexcept { m_pGrid = pGrid; }
    const RECT& GetRect() const noexcept { return m_rect; }
    // The grid moves its items as rows scroll and columns change width.
    virtual void SetRect(const RECT& rect) { m_rect = rect; }
    // The grid takes the item into one of its cells: called once, before the item is first laid out
    // there.
    virtual void Init(CWnd* pGrid) { m_pGrid = pGrid; }
    // A new item of the same class for another cell, in no grid; null for an item that is not copied.
    virtual CVQGridItem* Clone() const { return nullptr; }

    // What a grid asks of the item in its cell. Input answers true when the item used it.
    virtual void Draw(CDC* pDC);
    virtual bool OnLButtonDown(unsigned flags, POINT point);
    virtual bool OnLButtonUp(unsigned /*flags*/, POINT /*point*/) { return false; }
    virtual bool OnMouseMove(unsigned /*flags*/, POINT /*point*/) { return false; }
    virtual bool OnLButtonDblClk(unsigned flags, POINT point);
    virtual bool OnKeyDown(unsigned key, unsigned flags);
    virtual bool OnKeyUp(unsigned /*key*/, unsigned /*flags*/) { return false; }
    // A key pressed with Alt held; an item that leaves it lets the window's default (the menu keys) have
    // it.
    virtual bool OnSysKeyDown(unsigned /*key*/, unsigned /*flags*/) { return false; }
    virtual bool OnChar(unsigned ch);
    // The grid re-reads the item's data (its row changed or its data did).
    virtual void Update() {}
    virtual void SetFocus(bool on) { m_bFocus = on; }
    bool HasFocus() const noexcept { return m_bFocus; }
    virtual void SetSelected(bool on) { m_bSelected = on; }
    bool IsSelected() const noexcept { return m_bSelected; }
    virtual bool IsHidden() const { return false; }
    virtual bool IsDisabled() const { return false; }
    // The text the item stands for (copying, searching); empty for items without one.
    virtual std::string GetItemText() const { return {}; }
    // Takes a text as if the user had typed it (pasting); false when the item takes none.
    virtual bool SetItemText(const std::string& text);

    // Four words the item's factory keeps on it: row id, two of its own, placeholder flag.
    long* GetFactoryData() noexcept { return m_factoryData; }
    const long* GetFactoryData() const noexcept { return m_factoryData; }

private:
    CWnd* m_pGrid;
    RECT m_rect;
    long m_factoryData[4] = {0, 0, 0, 0};
    bool m_bFocus = false;
    bool m_bSelected = false;
};
