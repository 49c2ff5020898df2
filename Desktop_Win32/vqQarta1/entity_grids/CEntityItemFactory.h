// The item factory of entity grids: the elements of a collection as rows, one column per expression
// with the cell kind that edits it, the grid's row actions, and the filter and user order that the
// grid's script methods set.
#pragma once

#include "vqgrid/CVQItemFactory.h"
#include "vqgrid/grid_items.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CDocument;
class qItem;
class qItemPtr;
class qType;

// One row's change of a layout pass, as the row-synchronisation script sees it.
struct CSyncRowInfo {
    // Event bits.
    enum : int { ev_new = 2, ev_gone = 4, ev_height = 8, ev_row = 16, ev_top = 32, ev_listed = 64 };
    qItem* item = nullptr;
    qItem* rootItem = nullptr;
    qItem* syncItem = nullptr;
    int top = 0, oldTop = 0;
    int row = 0, oldRow = 0;
    long rowId = 0;
    int height = 0, oldHeight = 0;
    int rowClass = 0;
    int events = 0;
};

enum class Entity_cell_kind { text, check, date, list, palette, tree, password };

struct Entity_column {
    std::string name;
    std::string title;
    int width = 90;
    Entity_cell_kind kind = Entity_cell_kind::text;
    std::string value_expression;
    // Empty: the value expression assigned, when it names a member.
    std::string dest_expression;
    std::string state_expression;
    // List cells: the collection the choices come from.
    std::string collection_expression;
    // The collection expression runs on the grid's data server item instead of the row's item.
    bool choices_from_server = false;
    bool allow_none = false;
    std::string format;
    // Saved with the layout.
    long data_kind = 0; // the property's value kind, or a type id for references; 0 the item itself
    long type_id = 0;
    long flags = 0;
    std::string index_name;
    std::string presentation_data;
    long display_type = 0;
    std::string select_action;
    std::string new_data_action;
    std::string combo_columns;
    std::string main_column;
    std::string combo_items_type;
    long combo_context = 0;
    // The column's identity in presets: the id of its saved element, 0 for a column made at run time.
    long preset_key = 0;
};

// The title cell of an entity grid column: it asks the factory for its column.
class CVQEntityHeaderRowGridItem : public CVQHeaderRowGridItem {
public:
    CVQEntityHeaderRowGridItem() = default;
    const char* GetClassName() const noexcept override { return "CVQEntityHeaderRowGridItem"; }
};

class CEntityItemFactory : public CVQPortItemFactory {
public:
    CEntityItemFactory(CDocument* document = nullptr, qType* type = nullptr, long id = 0, int flag = 1);
    ~CEntityItemFactory() override;

    qType* GetEntityType() const noexcept { return m_pType; }
    int AddEntityColumn(const Entity_column& column);
    const Entity_column* GetEntityColumn(int all) const;
    std::string GetColumnExpression(int all) const;
    Entity_cell_kind GetColumnKind(int all) const;

    // No element may be created or deleted, and no cell changes.
    void SetReadOnly(bool on) noexcept { m_bReadOnly = on; }
    bool IsReadOnly() const noexcept { return m_bReadOnly; }
    // The grid's script actions by name ("_ppActionOnRowChoice", "_ppActionOnKeyInRow" ...).
    void SetAction(const std::string& name, const std::string& text);
    std::string GetAction(const std::string& name) const;

    // ---- Row synchronisation: "_ppRowSyncModeAction" hears of every row a layout pass moved.
    void EnableRowSync(bool on) noexcept { m_bRowSync = on; }
    bool IsRowSyncOn() const { return m_bRowSync && !GetAction("_ppRowSyncModeAction").empty(); }
    // Runs the action for one record: on the row's item (else the data server's), the record's numbers
    // and items bound as script variables (_ppSyncEvents, _ppSyncRow, _ppSyncOldRow, _ppSyncTop,
    // _ppSyncOldTop, _ppSyncHeight, _ppSyncOldHeight, _ppSyncRowClass, _ppSyncItem).
    virtual void ResolveSyncTarget(const CSyncRowInfo& info);
    // The records of the last synchronisation, in the order they were resolved.
    const std::vector<CSyncRowInfo>& GetLastSyncRecords() const noexcept { return m_syncLog; }
    void ClearSyncRecords() { m_syncLog.clear(); }

    // ---- Filter and user order (the rows a port lists, narrowed and sorted here)
    // A condition on each element ("self.Hours > 4"); empty shows every element.
    void SetFilter(const std::string& text);
    const std::string& GetFilter() const noexcept { return m_filter; }
    // Sorts by the named columns' values; no columns gives the port's own order.
    void SetUserOrder(bool ascending, const std::vector<std::string>& columns);
    const std::vector<std::string>& GetUserOrder() const noexcept { return m_order; }
    bool IsUserOrderAscending() const noexcept { return m_bAscending; }
    void OnHeaderClick(int shown) override;

    long GetRowsTotal() override;
    Doc_item* GetRowDocItem(long row) override;
    long FindRow(Doc_item* item) override;
    bool IsPlaceholderRow(long row) override;
    void PrepareRows(long first, long count) override;
    long GetFactoryId() const override { return 0x45475244; }

    CVQGridItem* CreateHeaderRowItem(int shown) override;
    CVQGridItem* CreateCellItem(int shown, long row, Doc_item* item) override;
    bool UpdateCellItem(int shown, CVQGridItem* cell, Doc_item* item) override;

    // The row view is computed again at the next read (elements changed).
    void InvalidateView() noexcept { m_bViewValid = false; }

    // ---- Column names: unique, letters, digits and "_" only ("a b" -> "a_b", then "a_b_1" ...).
    // `except` is a column whose own name does not count as a clash.
    std::string MakeUniqueColumnName(const std::string& name, int except = -1) const;
    int FindColumnByPresetKey(long key) const;
    long GetColumnPresetKey(int all) const;
    // The number of a presentation-type name ("TXT" 0, "PAT" 8, "SL" 5, "SLF" 20, "SLE" 9, "AF" 6,
    // "COL" 1, "WINLINE" 12); -1 for any other.
    static long GetPresentationType(const std::string& name);

    // ---- Texts of the special cells: (column, special row), row 0 the title row.
    void SetHeaderCellText(int col, int row, const std::string& text);
    std::string GetHeaderCellText(int col, int row) const;
    const std::map<std::pair<int, int>, std::string>& GetHeaderCellTexts() const noexcept {
        return m_headerCellTexts;
    }

    // ---- Special rows: 0 the title row, then the extra header rows, then the footer rows; the extra
    // count includes the footer rows.
    long GetExtraHeaderRows() const noexcept { return m_extraHeaderRows; }
    long GetFooterRows() const noexcept { return m_footerRows; }
    long GetUpperHeaderRows() const noexcept { return m_extraHeaderRows - m_footerRows; }
    void SetSpecialRows(long upper, long footer);
    // The special row a context menu was opened on (a footer row's is its own number + 1).
    void SetMenuRow(long row) noexcept { m_menuRow = row; }
    long GetMenuRow() const noexcept { return m_menuRow; }
    // Adds an empty special row below the menu row; the texts below move down. Answers 1.
    long InsertSpecialRow(long position);
    // Removes the menu row's special row and its texts; the texts below move up. The title row is
    // never removed. Answers 1 when a row went, else 0.
    long RemoveSpecialRow(long position);
    // The factory's own commands: 33010 inserts and 33011 removes a special row at the menu row.
    // False for any other command.
    bool OnFactoryCommand(unsigned command);

    // ---- Saved layout, kept in the grid's "GridType" item.
    enum : long { settings_locked = 1, settings_none = 2 };
    void SetSettingsItem(qItem* item, long = 1);
    qItem* GetSettingsItem() const;
    void SetSettingsFlags(long flags) noexcept { m_settingsFlags = flags; }
    long GetSettingsFlags() const noexcept { return m_settingsFlags; }
    // Brings back the saved columns, special cell texts and presets. A damaged layout changes
    // nothing (the columns the grid was given stay), tells the user and answers false.
    bool LoadState();
    // Writes the layout into the settings item; false when there is none or settings are off.
    bool SaveState();
    const std::string& GetLastStateError() const noexcept { return m_stateError; }

private:
    void SpecialRowsChanged();
    void ReplaceColumns(std::vector<Entity_column> columns);
    bool HasView() const noexcept { return !m_filter.empty() || !m_order.empty(); }
    void BuildView();

    qType* m_pType;
    long m_nId;
    bool m_bReadOnly = false;
    std::vector<Entity_column> m_entityColumns; // per "all" column
    std::map<std::string, std::string> m_actions;
    std::string m_filter;
    std::vector<std::string> m_order;
    bool m_bAscending = true;
    bool m_bViewValid = false;
    std::vector<long> m_view; // port positions in shown order
    bool m_bRowSync = false;
    std::vector<CSyncRowInfo> m_syncLog;
    std::map<long, long> m_viewIndex;
    std::map<std::pair<int, int>, std::string> m_headerCellTexts;
    long m_extraHeaderRows = 0;
    long m_footerRows = 0;
    long m_menuRow = 0;
    std::unique_ptr<qItemPtr> m_settingsItem;
    long m_settingsFlags = 0;
    std::string m_stateError;
};

// A factory of one row and one cell (combo grids): the same item for row 0, none for other rows. The
// factory owns the item; the grid handing it back frees nothing.
class CVQOneItemFactory : public Item_factory_with_header_creatots {
public:
    explicit CVQOneItemFactory(CVQGridItem* item = nullptr);
    ~CVQOneItemFactory() override;
    CVQOneItemFactory(const CVQOneItemFactory&) = delete;
    CVQOneItemFactory& operator=(const CVQOneItemFactory&) = delete;
    // Takes the item, deleting the one held before.
    void SetItem(CVQGridItem* item);
    CVQGridItem* GetOneItem() const noexcept { return m_pItem; }
    long GetRowsTotal() override { return m_pItem ? 1 : 0; }
    CVQGridItem* GetItem(int shown, long row) override;
    bool UpdateItem(CVQGridItem* item, int shown, long row) override;
    void FreeItem(CVQGridItem* item) override;

private:
    CVQGridItem* m_pItem = nullptr;
};
