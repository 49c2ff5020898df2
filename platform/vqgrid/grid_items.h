// The grid items of the library: coloured cells, text cells (plain and bound), the title and
// placeholder rows, grabbed items of XY grids and cells that paint graph objects.
#pragma once

#include "figura/grid_item.h"
#include "vqgrid/CVQGraphObject.h"
#include "vqgrid/CVQTextObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDrawArea;
class CGraphicsManager;
class CShapeManager;
class CVQItemFactory;
class Graphic_item_area;
class qItem;

namespace vqgrid {
// The window of the grid a cell belongs to (null before the grid has one).
HWND grid_window(const CVQGridItem& item);
// Paints the rectangle in a plain colour; an empty rectangle paints nothing.
void fill(HDC hdc, const RECT& r, COLORREF color);
} // namespace vqgrid

// A cell with a background colour and edges. Selected cells show the selection colour.
class CVQColorGridItem : public CVQGridItem {
public:
    // A colour with this value lets the grid's background show.
    static constexpr COLORREF transparent = 0x7F000000;
    // Edge bits: 2 bottom line, 8 right line, 0x10 sunken frame.
    enum : int { edge_bottom = 2, edge_right = 8, edge_sunken = 0x10 };

    CVQColorGridItem(CWnd* pGrid, const RECT& rect, COLORREF color = transparent, int edgeStyle = 0);
    const char* GetClassName() const noexcept override { return "CVQColorGridItem"; }

    void SetColor(COLORREF color) noexcept { m_color = color; }
    COLORREF GetColor() const noexcept { return m_color; }
    void SetEdgeStyle(int style) noexcept { m_nEdge = style; }
    int GetEdgeStyle() const noexcept { return m_nEdge; }
    // One colour for the whole cell, whatever its state (transparent turns it off).
    void SetUniColor(COLORREF color) noexcept { m_uniColor = color; }
    COLORREF GetUniColor() const noexcept { return m_uniColor; }
    void SetDisplayMode(int mode) noexcept { m_nDisplayMode = mode; }
    int GetDisplayMode() const noexcept { return m_nDisplayMode; }
    void SetLinkMode(int mode) noexcept { m_nLinkMode = mode; }
    int GetLinkMode() const noexcept { return m_nLinkMode; }
    virtual void SetEditable(bool on) { m_bEditable = on; }
    bool IsEditable() const noexcept { return m_bEditable && !m_bLocked; }
    void LockItem(bool on) noexcept { m_bLocked = on; }
    bool IsLocked() const noexcept { return m_bLocked; }
    // The grid repaints the cell.
    void InvalidateItem();

    void Draw(CDC* pDC) override;

protected:
    // The colour the background is filled with now; transparent for none.
    COLORREF GetFillColor() const;

private:
    COLORREF m_color;
    COLORREF m_uniColor = transparent;
    int m_nEdge;
    int m_nDisplayMode = 0;
    int m_nLinkMode = 0;
    bool m_bEditable = false;
    bool m_bLocked = false;
};

// A cell that shows a text and, when editable, edits it in place: F2, Enter, a double click or typing
// opens the edit; Enter or leaving the edit commits, Escape cancels.
class CVQTextGridItem : public CVQColorGridItem, protected CVQTextObject::Owner {
public:
    CVQTextGridItem(CWnd* pGrid, const RECT& rect, const std::string& text = {});
    const char* GetClassName() const noexcept override { return "CVQTextGridItem"; }

    void SetText(const std::string& text);
    const std::string& GetText() const noexcept { return m_text.GetText(); }
    void SetFontColor(COLORREF color) noexcept { m_text.SetFontColor(color); }
    void SetFont(HFONT font) noexcept { m_text.SetFont(font); }
    void SetAlignment(UINT format) noexcept { m_text.SetAlignment(format); }
    // A printf-like format the shown number goes through ("%.2f"); empty shows the text as it is.
    void SetFormatStr(const std::string& format) { m_format = format; }
    const std::string& GetFormatStr() const noexcept { return m_format; }
    void SetObjectVerticalCenter(bool on) noexcept { m_text.SetVerticalCenter(on); }
    void SetPasswordMode(bool on) noexcept { m_text.SetPasswordMode(on); }
    void SetEditable(bool on) override;
    CVQTextObject& GetTextObject() noexcept { return m_text; }

    void Draw(CDC* pDC) override;
    bool OnKeyDown(unsigned key, unsigned flags) override;
    bool OnChar(unsigned ch) override;
    bool OnLButtonDblClk(unsigned flags, POINT point) override;
    std::string GetItemText() const override;
    bool SetItemText(const std::string& text) override;
    void SetRect(const RECT& rect) override;

    // Opens the in-place edit; `initial` replaces the text shown at the start.
    bool BeginEdit(const std::string* initial = nullptr);
    bool IsEditing() const noexcept { return m_text.IsEditing(); }

protected:
    // Where a committed text goes; the plain cell keeps it. Bound cells write through their binding.
    virtual bool CommitText(const std::string& text);
    // The rectangle the text is drawn and edited in (the cell less its objects).
    virtual RECT GetTextRect() const;
    void OnTextEdited(CVQTextObject& text, const std::string& value) override;

    CVQTextObject m_text;

private:
    std::string m_format;
};

// A text cell bound to the kernel item of its row: it shows its value expression and writes an edit
// through its destination statement with the typed text in UserInput. Without a row item, a cell
// linked to a data server (slot 0) with a data index reads and writes that server's data of the index.
class CFitTextGridItem : public CVQTextGridItem {
public:
    CFitTextGridItem(CWnd* pGrid, const RECT& rect);
    const char* GetClassName() const noexcept override { return "CFitTextGridItem"; }

    // The value expression; the destination defaults to the expression assigned when it names a member.
    void SetExpressions(const std::string& value, const std::string& destination = {});
    const std::string& GetValueExpression() const noexcept { return m_value; }
    const std::string& GetDestExpression() const noexcept { return m_dest; }
    // The item the expressions work on (the row's); the cell keeps a counted reference.
    void SetRowItem(qItem* item);
    qItem* GetRowItem() const noexcept { return GetServerItem(); }
    void Update() override;
    const std::string& GetLastError() const noexcept { return m_error; }

protected:
    bool CommitText(const std::string& text) override;
    // How a value shows as text; dates and numbers go through the format when one is set.
    virtual std::string FormatValue(const variant& value) const;

    std::string m_value;
    std::string m_dest;
    std::string m_error;
};

// A check box cell bound to its data server (slot 0) by its data index: it shows the value as ticked
// (non-zero) or not; a click on the box or the space bar writes the other state, where the server
// allows an edit of the index.
class CFitCheckGridItem : public CVQColorGridItem {
public:
    static constexpr int box_size = 13;
    explicit CFitCheckGridItem(CWnd* pGrid = nullptr, const RECT& rect = RECT{});
    const char* GetClassName() const noexcept override { return "CFitCheckGridItem"; }
    bool IsChecked() const noexcept { return m_bChecked; }
    // The box, centred in the cell.
    RECT GetBoxRect() const;
    void Update() override;
    void Draw(CDC* pDC) override;
    bool OnLButtonDown(unsigned flags, POINT point) override;
    bool OnKeyDown(unsigned key, unsigned flags) override;
    std::string GetItemText() const override { return m_bChecked ? "1" : "0"; }
    bool SetItemText(const std::string& text) override;
    // Writes a state to the server; false (nothing changes) when it refuses or the index is not editable.
    bool SetChecked(bool on);

private:
    bool m_bChecked = false;
};

// A cell of the title row: its column's caption on a button face; a click asks the factory to act.
class CVQHeaderRowGridItem : public CVQTextGridItem {
public:
    CVQHeaderRowGridItem(CWnd* pGrid = nullptr, const RECT& rect = RECT{}, const std::string& text = {});
    const char* GetClassName() const noexcept override { return "CVQHeaderRowGridItem"; }
    void SetColNumber(int col) noexcept { m_nCol = col; }
    int GetColNumber() const noexcept { return m_nCol; }
    void SetFactory(CVQItemFactory* factory) noexcept { m_pFactory = factory; }
    CVQItemFactory* GetFactory() const noexcept { return m_pFactory; }
    void Draw(CDC* pDC) override;
    bool OnLButtonDown(unsigned flags, POINT point) override;

private:
    int m_nCol = -1;
    CVQItemFactory* m_pFactory = nullptr;
};

// The placeholder row after the last item of a port: empty, marked in factory data word 3.
// Typing into one of its cells makes a new element of that text where the factory lets it
// (CVQItemFactory::CanTypeNewElement).
class CVQEmptyRowGridItem : public CVQTextGridItem {
public:
    CVQEmptyRowGridItem(CWnd* pGrid, const RECT& rect);
    const char* GetClassName() const noexcept override { return "CVQEmptyRowGridItem"; }
    // The factory a typed text goes to and the shown column of the cell; editable when it may.
    void SetEntry(CVQItemFactory* factory, int shown);

protected:
    bool CommitText(const std::string& text) override;

private:
    CVQItemFactory* m_pEntryFactory = nullptr;
    int m_nEntryCol = -1;
};

// An item of an XY grid: it sits in a raster cell (its item rectangle) and covers the cells it spans
// (its grabbed rectangle).
class CVQGrabedGridItem : public CVQColorGridItem {
public:
    CVQGrabedGridItem(CWnd* pGrid, const RECT& rect, COLORREF color = transparent);
    const char* GetClassName() const noexcept override { return "CVQGrabedGridItem"; }
    void SetGrabbedRect(const RECT& rect) noexcept { m_grabbed = rect; }
    const RECT& get_grabbed_rect() const noexcept { return m_grabbed; }
    RECT GetItemRect() const { return GetRect(); }
    // The raster cell the item sits in, at the top left of the cells it spans, as the factory last laid
    // it out; the item's rectangle while no factory laid one.
    void SetRasterCell(const RECT& rect) noexcept {
        m_raster = rect;
        m_bRaster = true;
    }
    RECT GetRasterCell() const { return m_bRaster ? m_raster : GetRect(); }
    void Draw(CDC* pDC) override;
    // A message of the XY factory (layout 1, zoom 6, drawn 8 ...); the base counts them.
    virtual void OnGridMessage(long code);
    int GetGridMessageCount() const noexcept { return m_nMessages; }
    long GetLastGridMessage() const noexcept { return m_nLastMessage; }

private:
    RECT m_grabbed{};
    RECT m_raster{};
    bool m_bRaster = false;
    int m_nMessages = 0;
    long m_nLastMessage = 0;
};

// An item that draws a chart inside its cell; the two words are the chart's own (kind and variant).
class CVQXYGridItem : public CVQGrabedGridItem {
public:
    CVQXYGridItem(CWnd* pGrid, const RECT& rect, int nFirst, int nSecond);
    const char* GetClassName() const noexcept override { return "CVQXYGridItem"; }
    int GetFirstWord() const noexcept { return m_nFirst; }
    int GetSecondWord() const noexcept { return m_nSecond; }

private:
    int m_nFirst;
    int m_nSecond;
};

// A whole spreadsheet inside a cell. The spreadsheet views have no library yet: the cell is the item
// that holds the place.
class Spreadsheet_xy_cell : public CVQXYGridItem {
public:
    Spreadsheet_xy_cell(CWnd* pGrid, const RECT& rect, int nFirst, int nSecond);
    const char* GetClassName() const noexcept override { return "Spreadsheet_xy_cell"; }

    // What scripts ask of the sheet in the cell, in sheet units: how many rows it shows and how they
    // lie, and a scroll or a page of them. A cell that shows no sheet answers 0 and moves nothing.
    virtual std::int32_t get_current_rows_no() { return 0; }
    virtual std::int32_t get_active_rows_area_height() { return 0; }
    virtual std::int32_t get_vertical_shift() { return 0; }
    virtual std::int32_t get_header_height() { return 0; }
    virtual bool shift_rows(std::int32_t amount) {
        (void)amount;
        return false;
    }
    virtual bool go_to_page(int page) {
        (void)page;
        return false;
    }
};

// A grabbed item that paints graph objects over its background, in their z order, and may show a
// drawing of shapes through a draw area of its own laid over the cell.
class CGraphicItem : public CVQGrabedGridItem {
public:
    CGraphicItem(CWnd* pGrid, const RECT& rect);
    ~CGraphicItem() override;
    const char* GetClassName() const noexcept override { return "CGraphicItem"; }
    CVQGraphObject* AddObject(std::unique_ptr<CVQGraphObject> object);
    int GetObjectCount() const noexcept { return static_cast<int>(m_objects.size()); }
    void Draw(CDC* pDC) override;
    bool OnLButtonDown(unsigned flags, POINT point) override;
    // The object under a point of the grid's client area, topmost first; null over none.
    CVQGraphObject* ObjectAt(POINT point) const;

    // Shows the manager's drawing in the cell (the item keeps the manager); null takes the drawing
    // away. Answers the area that shows it.
    CDrawArea* SetShapeManager(std::unique_ptr<CShapeManager> manager);
    CShapeManager* GetShapeManager() const noexcept { return m_manager.get(); }
    // The manager of the cell's own drawing, made over the graphics manager for a kind of cell that
    // has one; a plain graphic cell makes none and is given its drawing through SetShapeManager.
    virtual std::unique_ptr<CShapeManager> CreateShapeManager(CGraphicsManager* graphics);
    // The cell's drawing set up once: the manager CreateShapeManager makes (over the process's
    // graphics manager), shown in the cell's area. Answers the area; null when no manager was made.
    CDrawArea* InitShapeManager();
    // The area of the cell's drawing; null while the cell shows none.
    CDrawArea* GetDrawArea() const noexcept;
    // The rectangle the cell covers on the grid: its grabbed span once laid out, else its own.
    RECT GetCellRect() const;

    void SetRect(const RECT& rect) override;
    void OnGridMessage(long code) override;

protected:
    // The area follows the cell's place and the grid's window. A cell whose drawing a window of its
    // own shows lays the area out itself.
    virtual void PlaceArea();

private:
    std::vector<std::unique_ptr<CVQGraphObject>> m_objects;
    // The area goes before the manager it shows.
    std::unique_ptr<CShapeManager> m_manager;
    std::unique_ptr<Graphic_item_area> m_area;
};
