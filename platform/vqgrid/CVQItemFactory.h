// Item factories: what a grid shows. A factory owns the column model and makes the items of the
// cells; the grid asks it for the rows it loads and hands items back when rows go.
//
// Column indexes come in three spaces: "all" (the model, in the order columns were added), "shown"
// (the visible ones in display order) and "grid" (shown columns counted after the grid's header
// columns). -1 means none.
#pragma once

#include "vqkernel/fit_binding.h"

#include "vqcore/h_ptr.h"
#include "win32/win32_user.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CDocument;
class CVQDocPort;
class CVQGrid;
class CVQGridItem;
class Doc_item;

namespace print {
class Page_renderer;
}

struct Grid_column {
    std::string name;
    std::string title;
    int width = 80;
    bool visible = true;
    bool fixed = false;
};

class CVQItemFactory {
public:
    CVQItemFactory();
    virtual ~CVQItemFactory();
    CVQItemFactory(const CVQItemFactory&) = delete;
    CVQItemFactory& operator=(const CVQItemFactory&) = delete;

    // True while a grid of this thread handles the user's input (a key, a character, a mouse button or
    // the wheel), so that what a focus change runs knows it came from the user.
    static bool GetInUserInputProcessing() noexcept;
    // Marks the handling of one input message; nests.
    class User_input_scope {
    public:
        explicit User_input_scope(bool input) noexcept;
        ~User_input_scope();
        User_input_scope(const User_input_scope&) = delete;
        User_input_scope& operator=(const User_input_scope&) = delete;
        // The messages that are the user's input.
        static bool is_input_message(unsigned message) noexcept;

    private:
        bool m_input;
    };

    CVQGrid* GetGrid() const noexcept { return m_pGrid; }
    // Called by the grid it serves (null when the grid lets it go).
    virtual void Init(CVQGrid* grid);
    // The port the rows come from; null once it is gone (the factory only observes it).
    CVQDocPort* GetDocPort() const noexcept;
    virtual void SetDocPort(CVQDocPort* port);
    // The document the factory was given (a factory may know another way to its document).
    virtual CDocument* GetDocument() const { return m_pDocument; }
    void SetDocument(CDocument* document) noexcept { m_pDocument = document; }

    // ---- Column model
    int GetColsNumber() const noexcept { return static_cast<int>(m_columns.size()); }
    int GetShownColsNumber() const noexcept { return static_cast<int>(m_shown.size()); }
    // Appends a column (shown last when visible); answers its index in "all".
    int AddColumn(const Grid_column& column);
    bool RemoveColumn(int all);
    // `count` plain columns named "C1", "C2" ..., the first `fixed` of them fixed.
    void InitCustomColumns(int count, int fixed);
    bool ShowColumn(int all, int width, bool visible);
    // The first `count` columns keep their place and width; the others do not.
    void SetFixedColumns(int count);
    int ColumnsAllToShown(int all) const;
    int ColumnsShownToAll(int shown) const;
    int ColumnsGridToShown(int grid) const;
    // Moves a shown column to another shown position; fixed columns stay where they are.
    virtual bool MoveColToPosition(int shown, int newShown);
    // The user dropped a column dragged from shown position `moved`; it now stands at `target`.
    virtual void ColumnMovedOnPlaceOf(int moved, int target) {
        (void)moved;
        (void)target;
    }
    // The user dragged a shown column out of the grid: it is hidden, unless it is fixed or the last
    // one shown. False when it stays.
    virtual bool ColumnDragOut(int shown);
    // Whether the focus stops at the first and last columns; otherwise moving past them goes on
    // to the other end of the next or previous row.
    virtual bool IsStopColumn() const { return true; }
    // A fixed column keeps its place and width.
    virtual bool IsColumnFixed(int all) const;
    const Grid_column* GetColumn(int all) const;
    // Presets name columns: a renamed column keeps its place in them under the new name.
    bool SetColumnName(int all, const std::string& name, const std::string& title);
    int FindColumn(const std::string& name) const;
    int GetShownColumnWidth(int shown) const;
    void SetShownColumnWidth(int shown, int width);
    virtual std::string GetColumnTitle(int all) const;

    // ---- Presets: the shown columns in order with their widths ("Name:120;Start:80").
    std::string GetPresetString() const;
    // Keeps a named preset; false when the text names no column.
    bool SetPresetString(const std::string& name, const std::string& text);
    bool FindPreset(const std::string& name) const;
    // Applies a named preset (it becomes the active one).
    bool ReadPreset(const std::string& name);
    // Applies the active preset again (after columns changed).
    bool CheckPreset();
    void RemoveAllPresets();
    // The kept presets by name, for saving them.
    std::vector<std::string> GetPresetNames() const;
    std::string GetPresetText(const std::string& name) const;
    const std::string& GetActivePreset() const noexcept { return m_activePreset; }
    // Whether a preset was kept or chosen since the flag was last cleared (with `reset`).
    bool isPresetChanged(bool reset) noexcept {
        return reset ? std::exchange(m_presetChanged, false) : m_presetChanged;
    }

    // ---- Rows. `row` is a data row: 0 the first row of the data, counted over all of it.
    virtual long GetRowsTotal() = 0;
    // Before a pass loads the rows first .. first + count - 1.
    virtual void PrepareRows(long first, long count);
    // The item of a cell (shown column, data row); null leaves the cell empty.
    virtual CVQGridItem* GetItem(int shown, long row) = 0;
    // Makes an item that showed another row show this one; false when it cannot (it is then freed).
    virtual bool UpdateItem(CVQGridItem* item, int shown, long row);
    virtual void FreeItem(CVQGridItem* item);
    // The cell of the title row.
    virtual CVQGridItem* CreateHeaderRowItem(int shown);
    // The cell of a special row: 0 the title row, then the extra header rows above the data, then the
    // footer rows. Only the title row has cells unless a factory gives others.
    virtual CVQGridItem* CreateSpecialRowItem(int shown, int special);
    // A reread asks a special row's cell to read again; false frees it and makes a new one.
    virtual bool UpdateSpecialRowItem(CVQGridItem* item, int shown, int special);
    // Row height in pixels; 0 or less takes the grid's default.
    virtual int GetGridRowSize(long row);
    // A key that names a row whatever its place (multi-selection keeps rows by it).
    virtual std::uint64_t GetRowKey(long row);
    // The row of a key among the rows now; -1 when it is not there.
    virtual long FindRowByKey(std::uint64_t key);
    // The document item of a row; null for rows without one.
    virtual Doc_item* GetRowDocItem(long row);
    virtual long FindRow(Doc_item* item);
    virtual bool IsPlaceholderRow(long row);
    // Typing into the placeholder row's cell of a shown column: whether it may make a new element (the
    // base: no), and the element made of the text typed there; false when none was made.
    virtual bool CanTypeNewElement(int shown);
    virtual bool NewElementFromText(int shown, const std::string& text);
    virtual void OnHeaderClick(int shown);
    // The user finished resizing a shown column (the width is already the column's).
    virtual void OnColSizeChanged(int shown, int width) {
        (void)shown;
        (void)width;
    }
    // After each layout pass, with every item placed.
    virtual void OnLayoutDone() {}
    // After the grid painted every item (overlays draw then).
    virtual void OnGridDrawn() {}
    // A factory that lays its items out itself prints them onto the pages and answers how many it
    // made; -1 leaves the printing to the grid's rows and columns.
    virtual int PrintPages(print::Page_renderer& pages) {
        (void)pages;
        return -1;
    }
    // ---- Vertical scrolling. After the grid set its scroll bars from its rows, the factory may set
    // them otherwise (a port that lists a window onto a longer list scrolls over the whole list).
    virtual void SetupScrollers() {}
    // The user asked to scroll to a position of the vertical bar (`bar` SB_VERT); true when the
    // factory scrolled, false leaves the grid to scroll its rows itself.
    virtual bool ScrollVTo(long position, int bar);
    // Before the grid builds its context menu: the menu manager forgets the last context menu's
    // context.
    virtual void ResetContextMenu();
    // A fixed number per factory class, for the settings it saves.
    virtual long GetFactoryId() const { return 0x47524944; }
    // The grid cell (grid column, grid row) of an item the grid shows; false for none.
    bool ItemToCell(const CVQGridItem* item, int& col, int& row) const;
    // The first shown column at or after `from` that is not hidden; -1 for none. The other words are
    // kept for the grid's callers.
    int GetFirstColumn(int from, int, int) const;
    // Whether a click on a column title sorts the rows (on by default).
    void AllowUserSort(bool on) noexcept { m_bUserSort = on; }
    bool IsUserSortAllowed() const noexcept { return m_bUserSort; }
    // A command of the grid's menu: non-zero when the factory took it; none here.
    virtual int OnCommand(unsigned command, long parameter) {
        (void)command;
        (void)parameter;
        return 0;
    }
    // The rows are read again (the grid keeps its focus).
    virtual void RefreshGridContents(int first, long second);
    // A double click no cell took, at (x, y) of the grid: non-zero when the factory took it; none here.
    virtual int OnLButtonDblClk(unsigned flags, int x, int y) {
        (void)flags;
        (void)x;
        (void)y;
        return 0;
    }
    // The focus has rested on (shown, data row) a while since it moved there: non-zero when the
    // factory did something with it; nothing here.
    virtual int OnSomeTimeAfterFocus(int shown, long data) {
        (void)shown;
        (void)data;
        return 0;
    }

protected:
    // Columns changed: the grid lays itself out again.
    void ColumnsChanged();

private:
    CVQGrid* m_pGrid = nullptr;
    h_ptr m_port;
    CDocument* m_pDocument = nullptr;
    std::vector<Grid_column> m_columns;
    std::vector<int> m_shown; // "all" index per shown position
    std::map<std::string, std::string> m_presets;
    std::string m_activePreset;
    bool m_presetChanged = false;
    bool m_bUserSort = true;
};

// A factory whose title row cells carry the column captions.
class Item_factory_with_header_creatots : public CVQItemFactory {
public:
    CVQGridItem* CreateHeaderRowItem(int shown) override;
};

// The data-binding object a factory keeps per row: its id, height and the texts of its columns ("all"
// order). The two words are the grid library's, zero at creation.
class RowInfo : public CFitClient {
public:
    explicit RowInfo(long id = 0) : m_nId(id) {}
    ~RowInfo() override = default;
    long GetId() const noexcept { return m_nId; }
    int m_nHeight = 0;
    std::vector<std::string> m_texts;
    std::int32_t m_gridWords[2] = {0, 0};

private:
    long m_nId;
};

// Rows held by the factory itself, each a RowInfo; cells are text items that write into it.
class CVQSampleItemFactory : public Item_factory_with_header_creatots {
public:
    CVQSampleItemFactory();
    ~CVQSampleItemFactory() override;

    // A new row info, not yet kept by the factory (a derived factory makes its own kind).
    virtual std::unique_ptr<RowInfo> CreateNewRowInfo();
    // A new row info appended as the last row.
    RowInfo* AddRowInfo();
    // Inserts at a data row (-1 or past the end appends); answers the row.
    long InsertRow(long row, std::unique_ptr<RowInfo> info);
    bool RemoveRow(long row);
    virtual RowInfo* GetRowInfo(long row) const;
    // The row of an item the factory made; false for foreign items.
    bool FindItem(const CVQGridItem* item, long& row) const;
    // Row walking: position 0 is the first row info; -1 past the last.
    virtual long GetFirstRowInfoPosition() const { return m_rows.empty() ? -1 : 0; }
    virtual RowInfo* GetNextRowInfo(long& position) const;

    long GetRowsTotal() override { return static_cast<long>(m_rows.size()); }
    CVQGridItem* GetItem(int shown, long row) override;
    bool UpdateItem(CVQGridItem* item, int shown, long row) override;
    int GetGridRowSize(long row) override;
    std::uint64_t GetRowKey(long row) override;
    long FindRowByKey(std::uint64_t key) override;
    // The text a cell edit wrote into its row (the row may have moved meanwhile).
    bool WriteCell(long rowId, int all, const std::string& text);

private:
    std::vector<std::unique_ptr<RowInfo>> m_rows;
    long m_nNextId = 1;
};

// Rows read from a document port: one per document item, plus an empty placeholder row after the last.
// The factory keeps a row info per document item whose cells it made, until the port changes.
class CVQPortItemFactory : public CVQSampleItemFactory {
public:
    CVQPortItemFactory();
    ~CVQPortItemFactory() override;

    void SetDocPort(CVQDocPort* port) override;
    void SetContext(long context) noexcept { m_nContext = context; }
    long GetContext() const noexcept { return m_nContext; }
    void SetFocusVirtual(bool on) noexcept { m_bFocusVirtual = on; }
    void SetSmartReread(bool on) noexcept { m_bSmartReread = on; }
    void SetDocPortServer(CFitServer* server) noexcept { m_pPortServer = server; }
    CFitServer* GetDocPortServer() const noexcept { return m_pPortServer; }
    void SetPlaceholderRow(bool on) noexcept { m_bPlaceholder = on; }
    // The column that keeps the focus when the rows are read again; -1 none.
    void SetFocusColumn(long column) noexcept { m_nFocusColumn = column; }
    long GetFocusColumn() const noexcept { return m_nFocusColumn; }
    // How the grid reads the port, as its owner set it; -1 until set.
    void SetDocPortMode(int mode) noexcept { m_nDocPortMode = mode; }
    virtual int GetDocPortMode() const { return m_nDocPortMode; }
    // Called by the grid when another item gets the focus.
    virtual void OnNewItemFocused(Doc_item* now, Doc_item* before);
    // An option of the columns a port factory may answer; none are defined, so 0.
    virtual long QueryColumnOption(long option) const {
        (void)option;
        return 0;
    }

    long GetRowsTotal() override;
    void PrepareRows(long first, long count) override;
    CVQGridItem* GetItem(int shown, long row) override;
    bool UpdateItem(CVQGridItem* item, int shown, long row) override;
    std::uint64_t GetRowKey(long row) override;
    long FindRowByKey(std::uint64_t key) override;
    Doc_item* GetRowDocItem(long row) override;
    long FindRow(Doc_item* item) override;
    bool IsPlaceholderRow(long row) override;
    // The document item of the top data row shown (null for none or the placeholder row).
    Doc_item* GetTopRowDocItem();
    // The document item of the focused row (null for none or the placeholder row).
    Doc_item* GetFocusedItem();
    // The port's list against the rows last read: true when the number of items changed since.
    bool UpdateDocPort();

    // ---- Row infos, one per document item shown. By data row: the row info of that row's item.
    RowInfo* GetRowInfo(long row) const override;
    // Null when the item's row was never made or its item went.
    RowInfo* GetRowInfo(const Doc_item* item) const;
    // The row info of a document item, made (CreateNewRowInfo) when it has none.
    RowInfo* KeepRowInfo(const Doc_item* item);
    long GetFirstRowInfoPosition() const override { return m_rowInfos.empty() ? -1 : 0; }
    RowInfo* GetNextRowInfo(long& position) const override;
    long GetRowInfoCount() const noexcept { return static_cast<long>(m_rowInfos.size()); }

    // The cell of a document item's row, and the same for an item kept from another row.
    virtual CVQGridItem* CreateCellItem(int shown, long row, Doc_item* item) = 0;
    virtual bool UpdateCellItem(int shown, CVQGridItem* cell, Doc_item* item) = 0;

protected:
    // The items of the port (0 without one).
    long ItemCount();
    // The empty row after the last item: only where the rows reach the end of the port's list.
    bool HasPlaceholderRow();
    // The scroll range of the port's whole list, for a grid whose window lives; false (the range left
    // as it was) without a grid window, a port or a range of the port's.
    bool GetWholeListScrollRange(long& first, long& last);
    // The scroll information of the fields `mask` names, with that range as the bar's.
    static SCROLLINFO ScrollRangeInfo(UINT mask, long first, long last);

private:
    CFitServer* m_pPortServer = nullptr;
    long m_nContext = 0;
    bool m_bFocusVirtual = false;
    bool m_bSmartReread = false;
    bool m_bPlaceholder = true;
    int m_nDocPortMode = -1;
    long m_nFocusColumn = -1;
    long m_nKnownItems = -1;
    // By document item, compared only: each entry also holds its item's handle, so an item made where
    // a gone one stood never takes the gone one's row info.
    struct Kept_row_info {
        std::uint32_t handle = 0;
        std::unique_ptr<RowInfo> info;
    };
    std::map<const Doc_item*, Kept_row_info> m_rowInfos;
};
