// The item factory of entity grids: the elements of a collection as rows, one column per expression
// with the cell kind that edits it, the grid's row actions, and the filter and user order that the
// grid's script methods set.
#pragma once

#include "entity_grids/CEIFCacheObject.h"
#include "entity_grids/CEIFRemoteControl.h"
#include "entity_grids/RowInfoSensored.h"

#include "vqcore/h_ptr.h"
#include "vqgrid/CVQItemFactory.h"
#include "vqgrid/grid_items.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/qItemLivePtr.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CDocument;
class CGridTypeDef;
class CVQCollectionDocPort;
struct CGridColumnDef;
class CMenu;
class qItem;
class qItemPtr;
class qType;
struct qMember;
class iSensor_class;

// One row's change of a layout pass, as the row-synchronisation script sees it. Its items are live
// references: a record kept after a pass reads null for an item that has gone since.
struct CSyncRowInfo {
    // Event bits.
    enum : int {
        ev_size = 1,
        ev_new = 2,
        ev_gone = 4,
        ev_height = 8,
        ev_row = 16,
        ev_top = 32,
        ev_listed = 64
    };
    // Unknown numbers are -1, an unknown row id the largest 32-bit value.
    qItemLivePtr item;
    qItemLivePtr rootItem;
    qItemLivePtr syncItem;
    int top = -1, oldTop = -1;
    int row = -1, oldRow = -1;
    long rowId = 2147483647;
    int height = -1, oldHeight = -1;
    int rowClass = -1;
    int events = 0;

    CSyncRowInfo() = default;
    CSyncRowInfo(qItem* item, qItem* rootItem, int top, int oldTop, int row, int oldRow, long rowId,
                 int height, int oldHeight, int rowClass, int events, qItem* syncItem)
        : item(item), rootItem(rootItem), syncItem(syncItem), top(top), oldTop(oldTop), row(row),
          oldRow(oldRow), rowId(rowId), height(height), oldHeight(oldHeight), rowClass(rowClass),
          events(events) {}
    // Back to the defaults.
    void Reset() { *this = CSyncRowInfo{}; }

    qItem* GetItem() const noexcept { return item.get(); }
    void SetItem(qItem* value) { item = value; }
    qItem* GetRootItem() const noexcept { return rootItem.get(); }
    void SetRootItem(qItem* value) { rootItem = value; }
    qItem* GetSyncItem() const noexcept { return syncItem.get(); }
    void SetSyncItem(qItem* value) { syncItem = value; }
    int GetTop() const noexcept { return top; }
    void SetTop(int value) noexcept { top = value; }
    int GetOldTop() const noexcept { return oldTop; }
    void SetOldTop(int value) noexcept { oldTop = value; }
    int GetRow() const noexcept { return row; }
    void SetRow(int value) noexcept { row = value; }
    int GetOldRow() const noexcept { return oldRow; }
    void SetOldRow(int value) noexcept { oldRow = value; }
    long GetRowId() const noexcept { return rowId; }
    void SetRowId(long value) noexcept { rowId = value; }
    int GetHeight() const noexcept { return height; }
    void SetHeight(int value) noexcept { height = value; }
    int GetOldHeight() const noexcept { return oldHeight; }
    void SetOldHeight(int value) noexcept { oldHeight = value; }
    int GetRowClass() const noexcept { return rowClass; }
    void SetRowClass(int value) noexcept { rowClass = value; }
    int GetEvents() const noexcept { return events; }
    void SetEvents(int value) noexcept { events = value; }
};

enum class Entity_cell_kind { text, check, date, list, palette, tree, password };

// A column of an entity grid, one record per column in all-columns order.
struct CEntityFactoryColumn {
    // Column flag bits.
    enum : long {
        flag_property = 0x04,
        flag_choice = 0x10,
        flag_allow_none = 0x20,
        flag_item = 0x40,
        flag_list_option = 0x80,
        item_column_flags = 0xC4
    };
    struct Combo_size {
        long cx = 0;
        long cy = 0;
    };

    // The data kind: the property's value kind (1 to 10), a type id for references, 0 the row's item.
    long kind = 0;
    std::string name;
    // The title shows the caption, else the name.
    std::string caption;
    std::string format;
    std::string expression;
    // Empty: the expression assigned, when it names a member.
    std::string destExpression;
    // Empty: the expression gives the icon too.
    std::string iconExpression;
    std::string indexName;
    long flags = 0;
    long typeId = 0;
    // The column's identity in presets: the id of its saved element, 0 for a column made at run time.
    long presetKey = 0;
    bool alignRight = false;
    std::string presentationData;
    long displayType = 0;
    // List cells: the collection the choices come from.
    std::string collectionExpr;
    std::string selectAction;
    std::string onHeaderClick;
    std::string newDataAction;
    std::string comboColumnsSource;
    std::string comboMainColumn;
    std::string comboFocusItem;
    std::string comboItemsType;
    long comboContext = 0;
    std::string stateExpression;
    Combo_size comboSize;
    std::string typeAccepted;
    // Cell evaluators by row, with the row they are kept around; a copied column starts with none.
    CEIFColumnCache cache;
    // Bit 0 the palette mode is locked, bit 1 the user palette is shown.
    long paletteFlags = 0;

    // What this build keeps beside them: the width in pixels, the cell the kind makes, whether the
    // collection runs on the grid's data server item instead of the row's, and the empty choice as
    // the column's scripts last set it (flag 0x20).
    int width = 90;
    Entity_cell_kind cellKind = Entity_cell_kind::text;
    bool choicesFromServer = false;
    bool allowNone = false;
};

// The factory is also the sensor client of its grid: its class "CEntityItemFactory" watches the
// collection expression (sensors 0, 1 and 2), the commands and preset expressions (10, 11) and the
// background picture's offsets (20, 21), all evaluated on the grid's data server item.
class CEntityItemFactory : public CVQPortItemFactory, public CFitClient {
public:
    // The title cell of an entity grid column: it asks the factory for its column.
    class CVQEntityHeaderRowGridItem : public CVQHeaderRowGridItem {
    public:
        CVQEntityHeaderRowGridItem() = default;
        const char* GetClassName() const noexcept override { return "CVQEntityHeaderRowGridItem"; }
        // A click runs the column's header-click statement when it has one, else the grid's user
        // order turns to the column.
        bool OnLButtonDown(unsigned flags, POINT point) override;
    };

    // `propertyFlagMask` picks the properties that get default columns (-1 every one, 0 none). The
    // sensor class "CEntityItemFactory" is bound under `parentClass` (none when null).
    explicit CEntityItemFactory(iSensor_class* parentClass = nullptr, qType* type = nullptr,
                                long propertyFlagMask = 0);
    // The factory's sensors, by id.
    enum : long {
        s_collection = 0,
        s_collection_changed = 1,
        s_collection_value = 2,
        s_commands = 10,
        s_preset = 11,
        s_bkg_x = 20,
        s_bkg_y = 21
    };
    // The sensor class's name, as the kernel finds it.
    static const char* SensorClassName() noexcept { return "CEntityItemFactory"; }
    ~CEntityItemFactory() override;
    CEntityItemFactory(const CEntityItemFactory&) = delete;
    CEntityItemFactory& operator=(const CEntityItemFactory&) = delete;

    // Given a grid with no columns yet, the factory makes the default ones from its entity type.
    void Init(CVQGrid* grid) override;

    // ---- Default property columns
    // The column kind of a kernel property's value type: 1 long, 2 text, 3 number, 4 array, 5 span,
    // 6 date, 7 yes/no, 8 memory, 9 32-bit value, 10 currency; a reference to an item is 0x103.
    static long PropertyValueKind(std::uint32_t valueType) noexcept;
    enum : long { kind_item_reference = 0x103 };
    // The "Item" column (when `prefix` has none yet) and a column per property of `type` selected by
    // `mask` that has none; an empty prefix is "self". Kernel properties are all selected by bit 0.
    void AddPropertyColumns(qType* type, long mask, std::string prefix);
    // Removes the columns of `type` (of every type when null) whose flags meet `mask` (0xFFFF: all).
    void RemovePropertyColumns(qType* type, long mask);
    using CVQItemFactory::FindColumn;
    // A named column must also match the type id, expression and destination given (0 / null: any);
    // unnamed, the last column matching all of them and sharing a bit with `mask`. -1 when none.
    int FindColumn(const std::string& name, long typeId, const char* expression, const char* dest,
                   long mask) const;
    int FindColumnIndex(const std::string& name) const;
    std::string GetColumnTitle(int all) const override;
    std::string GetColumnName(int all) const;
    std::string GetColumnCaption(int all) const;
    void SetColumnCaption(int all, const std::string& caption);
    // The name is made unique first; answers the name the column got ("" for a bad index).
    std::string RenameColumn(int all, const std::string& name);
    // Sets the value expression (the column's cached evaluators go): with an entity type, the
    // expression read against it gives the column's data kind, a plain field access sets flag 0x10
    // (0x20 as well when the field offers the empty choice), and the field's presentation code runs
    // over the column. 0 for an index that is no column, else 1.
    long SetColumnExpression(int all, const std::string& expression);
    // The column kind of the value kind the expression reader answers (<= 0: unknown, kind 0).
    static long VariantToFit(int valueType) noexcept;
    // What an expression is for a type: read at all, a field access (the field, its owner type, its
    // value type, whether it offers the empty choice).
    struct Column_expression_info {
        bool parsed = false;
        bool field = false;
        bool offersNone = false;
        int valueType = 0;
        const qMember* member = nullptr;
        qType* owner = nullptr;
    };
    static Column_expression_info ParseColumnExpression(const std::string& text, qType* type);
    // A field's presentation code: its presentation type as "_ppType"; empty when it has none.
    static std::string FieldPropertyCode(const qMember& field);
    // Runs a column's presentation script and applies the "_pp" variables it assigns ("_ppType",
    // "_ppAllowNone", "_ppCollection", ...) to the column. The variables start undefined for each
    // script, so one column's settings never leak into another's; undefined ones change nothing.
    // False when the script fails (the column is left as it was).
    bool ApplyColumnProperties(CEntityFactoryColumn& column, const std::string& script);
    // The same, "_ppReset" run first with `reset`. A field's code runs as text like any other.
    bool ApplyColumnProperties(CEntityFactoryColumn& column, const std::string& code, bool asItemOperation,
                               bool reset);
    bool ApplyColumnPropertiesAt(int all, const std::string& script);
    // Keeps the column's presentation script and applies it over the column's expression set anew.
    bool SetColumnPresentationData(int all, const std::string& script);
    std::string GetColumnPresentationData(int all) const;
    void SetColumnFormat(int all, const std::string& format);
    std::string GetColumnFormat(int all) const;
    // The cell evaluator of a column for a row (null for a bad column or without pool memory).
    CEIFCacheObject* GetCacheObject(int all, long row);
    // Removes a column from the grid library and the model; with `reindex` the name index follows.
    bool RemoveColumnRecord(int all, bool reindex = true);
    void RebuildColumnIndex();
    long GetPropertyFlagMask() const noexcept { return m_propertyFlagMask; }
    void SetPropertyFlagMask(long mask) noexcept { m_propertyFlagMask = mask; }

    qType* GetEntityType() const noexcept { return m_entityType; }
    // The document given; without one, the project document that holds the entity type (one kernel
    // holds every type, so the first open project document); null without a type.
    CDocument* GetDocument() const override;
    int AddEntityColumn(const CEntityFactoryColumn& column);
    // Places a copy of the column at `index` (-1: after the last), its name made unique; an index past
    // the last column grows the table with default columns. Answers the index.
    int SetColumnAt(const CEntityFactoryColumn& column, int index);
    // Null for an index outside the table or a name no column has.
    const CEntityFactoryColumn* GetColumnAt(int all) const;
    const CEntityFactoryColumn* GetColumnByName(const std::string& name) const;
    std::string GetColumnExpression(int all) const;
    // The column's data kind (0 the item itself, 1 to 10 the basic value types, else a type id).
    long GetColumnKind(int all) const;
    // The statement the column's title cell runs when clicked ("_ppOnHdrClick").
    std::string GetColumnOnHeaderClick(int all) const;
    std::string GetColumnDestExpression(int all) const;
    // The low 16 bits of the column's flags; 0 for an index that is no column.
    long GetColumnFlagsWord(int all) const;
    // A property column's destination follows its property: only other columns take one. 1 when set.
    long SetColumnDestExpression(int all, const std::string& text);
    long SetColumnIndexName(int all, const std::string& text);
    std::string GetColumnIndexName(int all) const;
    // The kernel type of the column's type id; null for an index that is no column or without an
    // entity type.
    qType* GetColumnEntityType(int all) const;

    // No element may be created or deleted, and no cell changes.
    void SetReadOnly(bool on) noexcept { m_readOnly = on ? 1 : 0; }
    bool IsReadOnly() const noexcept { return m_readOnly != 0; }
    // The grid's statements and expressions from its control definition, one field each.
    // The grid's statement and expression properties, each with its setter and getter.
    void SetActionOnF4(const std::string& text) { m_actionOnF4 = text; }
    std::string GetActionOnF4() const { return m_actionOnF4; }
    void SetActionOnDeleteElement(const std::string& text) { m_actionOnDeleteElement = text; }
    std::string GetActionOnDeleteElement() const { return m_actionOnDeleteElement; }
    void SetActionOnNewElement(const std::string& text) { m_actionOnNewElement = text; }
    std::string GetActionOnNewElement() const { return m_actionOnNewElement; }
    void SetActionOnRowSelect(const std::string& text) { m_actionOnRowSelect = text; }
    std::string GetActionOnRowSelect() const { return m_actionOnRowSelect; }
    void SetActionOnRowChoice(const std::string& text) { m_actionOnRowChoice = text; }
    std::string GetActionOnRowChoice() const { return m_actionOnRowChoice; }
    void SetActionOnRowDblClick(const std::string& text) { m_actionOnRowDblClick = text; }
    std::string GetActionOnRowDblClick() const { return m_actionOnRowDblClick; }
    void SetRowSyncSizeQuestion(const std::string& text) { m_rowSyncSizeQuestion = text; }
    std::string GetRowSyncSizeQuestion() const { return m_rowSyncSizeQuestion; }
    void SetRowSyncAction(const std::string& text) { m_rowSyncAction = text; }
    std::string GetRowSyncAction() const { return m_rowSyncAction; }
    void SetActionOnKeyInRow(const std::string& text) { m_actionOnKeyInRow = text; }
    std::string GetActionOnKeyInRow() const { return m_actionOnKeyInRow; }
    void SetActionOnKeyInGrid(const std::string& text) { m_actionOnKeyInGrid = text; }
    std::string GetActionOnKeyInGrid() const { return m_actionOnKeyInGrid; }
    void SetRowHeightExpr(const std::string& text) { m_rowHeightExpr = text; }
    std::string GetRowHeightExpr() const { return m_rowHeightExpr; }
    void SetIconSizeExpr(const std::string& text) { m_iconSizeExpr = text; }
    std::string GetIconSizeExpr() const { return m_iconSizeExpr; }
    void SetFontNameExpr(const std::string& text) { m_fontNameExpr = text; }
    std::string GetFontNameExpr() const { return m_fontNameExpr; }
    void SetFontSizeExpr(const std::string& text) { m_fontSizeExpr = text; }
    std::string GetFontSizeExpr() const { return m_fontSizeExpr; }
    void SetFontAttrExpr(const std::string& text) { m_fontAttrExpr = text; }
    std::string GetFontAttrExpr() const { return m_fontAttrExpr; }
    void SetBkgColorExpr(const std::string& text) { m_bkgColorExpr = text; }
    std::string GetBkgColorExpr() const { return m_bkgColorExpr; }
    void SetSelectItemExpr(const std::string& text) { m_selectItemExpr = text; }
    std::string GetSelectItemExpr() const { return m_selectItemExpr; }
    void SetScrollOverLastItemExpr(const std::string& text) { m_scrollOverLastItemExpr = text; }
    std::string GetScrollOverLastItemExpr() const { return m_scrollOverLastItemExpr; }
    void SetLeftMarginExpr(const std::string& text) { m_leftMarginExpr = text; }
    std::string GetLeftMarginExpr() const { return m_leftMarginExpr; }
    void SetTextColorExpr(const std::string& text) { m_textColorExpr = text; }
    std::string GetTextColorExpr() const { return m_textColorExpr; }
    // Sets and reads them by the property's name ("_ppActionOnRowChoice", "_ppRowHeightExpression",
    // ...); false (nothing kept) for a name that is none of them.
    bool SetAction(const std::string& name, const std::string& text);
    std::string GetAction(const std::string& name) const;
    // The property names SetAction takes, in field order.
    static std::vector<const char*> ActionNames();

    // ---- Row synchronisation: "_ppRowSyncModeAction" hears of every row a layout pass moved.
    void EnableRowSync(bool on) noexcept { m_rowSyncEnabled = on; }
    bool IsRowSyncOn() const { return m_rowSyncEnabled && !GetAction("_ppRowSyncModeAction").empty(); }
    // Runs the action for one record: on the row's item (else the data server's), the record's numbers
    // and items bound as script variables (_ppSyncEvents, _ppSyncRow, _ppSyncOldRow, _ppSyncTop,
    // _ppSyncOldTop, _ppSyncHeight, _ppSyncOldHeight, _ppSyncRowClass, _ppSyncItem). An item the
    // action answers becomes the sync target of the record's row (its row info holds it) and is
    // answered; null for any other answer.
    virtual qItem* ResolveSyncTarget(const CSyncRowInfo& info);
    // Tells the repository's SetSyncRowVariables where the record's row is: on the data server's
    // item, its arguments the record's items and numbers in the record's order, the factory's own
    // item and the grid's client height bound as script variables. The answer is not used; without
    // a data server nothing runs.
    void RunSyncRowScript(const CSyncRowInfo& info);
    // A row info of the entity grid: sensored, its size question on sensor 0 when row sync asks one.
    std::unique_ptr<RowInfo> CreateNewRowInfo() override;
    // The row info of a grid row 0 .. 19 that has no item, made by its last size question; null
    // for other rows or before.
    enum : long { itemless_row_infos = 20 };
    RowInfoSensored* GetItemlessRowInfo(long row) const noexcept {
        return row >= 0 && row < itemless_row_infos ? m_itemlessRowInfos[row].get() : nullptr;
    }
    // The row class of a grid row: 3 the title or an extra header row, 4 a footer row, then for rows
    // of the data 0 without a cell, 2 the placeholder row, 1 a row of an element, 0 otherwise.
    enum : long {
        row_class_none = 0,
        row_class_item = 1,
        row_class_placeholder = 2,
        row_class_upper = 3,
        row_class_lower = 4
    };
    long GetRowClass(long gridRow, CVQGridItem* item) const;
    // The height "_ppRowSyncModeSizeQuestion" gives a row, with the record bound as for the action; a
    // row's first question first reports it (events 64) and resolves its action. Rows without an
    // element are asked only among the first 20. -1 (the grid's own height) unless above 0.
    long GetSyncRowSize(CSyncRowInfo& info, Doc_item* item);
    // With row synchronisation the size question, else "_ppRowHeightExpression" on the row's element.
    int GetGridRowSize(long row) override;
    // Runs "_ppActionOnRowSelect" when another element gets the focus: on the data server's item, with
    // the element bound as `element` and as the choice.
    void OnNewItemFocused(Doc_item* now, Doc_item* before) override;
    // The server of the focused row's item: controls that follow the grid link to it. The listener
    // hears each change of the focused row.
    CFitServer& GetFocusedRowServer() noexcept { return m_focusedRowServer; }
    void SetFocusedRowListener(std::function<void()> listener) { m_focusedRowListener = std::move(listener); }
    // A factory without a type of its own takes the element type of the first collection it is given,
    // with that type's columns and saved layout. Without saved settings ("_ppNoSettings") the columns
    // follow the type listed: every property of the new type replaces the old type's columns.
    // Row synchronisation hears of a change of port: with no port every row is reported gone, with
    // another port every row is reported anew (the simple variant). The focus goes to the first row.
    void SetDocPort(CVQDocPort* port) override;
    // The mode set, 3 when none was.
    int GetDocPortMode() const override;
    bool AreRowSelectActionsOn() const noexcept { return m_rowSelectActions; }
    // The records of the last synchronisation, in the order they were resolved.
    const std::vector<CSyncRowInfo>& GetLastSyncRecords() const noexcept { return m_syncLog; }
    void ClearSyncRecords() { m_syncLog.clear(); }

    // ---- Filter and user order: the collection port keeps them for the factory's context, the
    // factory narrows and sorts the rows the port lists by them. Without a collection port there is
    // neither, and setting them does nothing.
    // A condition on each element ("self.Hours > 4"); empty shows every element.
    void SetFilter(const std::string& text);
    std::string GetFilter() const;
    // Sorts by the named columns' values; no columns gives the port's own order.
    void SetUserOrder(bool ascending, const std::vector<std::string>& columns);
    const std::vector<std::string>& GetUserOrder() const;
    bool IsUserOrderAscending() const;
    // The port as a collection port; null for any other port or none.
    CVQCollectionDocPort* GetCollectionPort() const;
    void OnHeaderClick(int shown) override;

    long GetRowsTotal() override;
    Doc_item* GetRowDocItem(long row) override;
    long FindRow(Doc_item* item) override;
    // The row of an item: with a grid item, the row where that grid item stands. A super port's rows
    // are walked as the grid holds them, so an item shown in several rows gives its first; any other
    // port answers by the item's place in it. False when no row matches (`row` is then untouched).
    bool FindRow(Doc_item* item, long* row, const CVQGridItem* gridItem);
    bool IsPlaceholderRow(long row) override;
    void PrepareRows(long first, long count) override;
    long GetFactoryId() const override { return factory_id; }
    enum : long { factory_id = 0x45475244 };
    // The data index of date and tree cells.
    enum : long { cell_data_index = 115000 };

    // ---- Ports. The factory deletes, when it goes, the auto-deleting ports it was given: each once.
    // The super port last chosen by its key; null once that port is gone.
    CVQDocPort* GetOtherDocPort() const noexcept;
    void SetOtherDocPort(CVQDocPort* port);
    long GetSpecialWayMode() const noexcept { return m_specialWayMode; }
    void SetSpecialWayMode(long key) noexcept { m_specialWayMode = key; }
    // Ways 3 and 4 pick a super port by the collection expression: its value is the port, and as a
    // whole number the port's key and view. Switching from one super port to another keeps the old
    // one's expansion as its saved state and goes back to the new one's. Null for other ways, without
    // a port server or expression, for a key of 0, or when the value is no port.
    CVQDocPort* GetDocPortSpecialWay(int way);
    // Saves and reapplies a super port's expansion and view; other ports and null are left alone.
    static void StoreState(CVQDocPort* port);
    static void RestoreState(CVQDocPort* port);
    // Makes the super port last chosen the factory's port and reads its rows; false when there is none
    // (the factory is then left without a port).
    bool ActivateOtherDocPort();

    // ---- Grid settings from the control definition
    const std::string& GetCollectionExpr(int part = 1) const noexcept {
        return part == 2 ? m_collectionExpr2 : part == 3 ? m_collectionExpr3 : m_collectionExpr;
    }
    void SetCollectionExpr(const std::string& text, int part = 1);
    // Splits a grid's collection definition at the script separator (";", never one inside a quoted
    // string): the collection expression, the choice action run on a double click, and a third part
    // that ends at the first line end.
    void SetCollectionDefinition(const std::string& text);
    // The three parts of a collection definition, as SetCollectionDefinition splits it.
    static std::array<std::string, 3> SplitCollectionDefinition(const std::string& text);
    // The kernel's change bits of the collection sensor: the whole value, an item that came in or
    // left, a change of the items' values, a change of the collection as a whole.
    enum : long {
        change_whole = 0x1,
        change_item_joined = 0x100,
        change_item_left = 0x200,
        change_values = 0x400,
        change_collection = 0x800
    };
    // The collection the first part names changed (sensor 1): a new item's row is inserted, a gone
    // item's row deleted, any other change reads the rows again keeping the focus.
    void OnCollectionChanged(long flags, qItem* item);
    // The data row of the loaded row whose cells show `item`; -1 for none.
    long LoadedRowOf(const qItem* item) const;
    // The row at data row `row` went: the evaluators below it move up, the rows are read again, the
    // focus goes to the grid cell `focusPoint` (where it was; none for (-1, -1)), and the grid paints
    // at once.
    void DeleteItemRow(long row, POINT focusPoint);
    long GetHeaderRowMode() const noexcept { return m_headerRowMode; }
    void SetHeaderRowMode(long mode) noexcept { m_headerRowMode = mode; }
    long GetPendingFocusRow() const noexcept { return m_pendingFocusRow; }
    void SetPendingFocusRow(long row) noexcept { m_pendingFocusRow = row; }
    void SetMenuColumn(long col) noexcept { m_menuColumn = col; }
    long GetPresetCounter() const noexcept { return m_presetCounter; }
    void SetPresetCounter(long counter) noexcept { m_presetCounter = counter; }
    bool GetFocusFollowsMouse() const noexcept { return m_focusFollowsMouse; }
    void SetFocusFollowsMouse(bool on) noexcept { m_focusFollowsMouse = on; }
    bool GetCenterObject() const noexcept { return m_centerObject; }
    void SetCenterObject(bool on) noexcept { m_centerObject = on; }
    long GetBkgBitmapStretchMode() const noexcept { return m_bkgBitmapStretchMode; }
    void SetBkgBitmapStretchMode(long mode) noexcept { m_bkgBitmapStretchMode = mode; }
    // Where the grid's background picture goes: the x and y offsets are script expressions on the data
    // server ("_ppBkgBitmapX", "_ppBkgBitmapY"), watched so that the grid repaints when they change.
    void SetBkgBitmapPosition(const std::string& x, const std::string& y, long stretchMode);
    long GetBkgBitmapX();
    long GetBkgBitmapY();
    void OnBkgBitmapPositionChanged();
    const std::string& GetContextSettingsName() const noexcept { return m_contextSettingsName; }
    void SetContextSettingsName(const std::string& name) { m_contextSettingsName = name; }
    long GetContextId() const noexcept { return m_contextId; }
    void SetContextId(long id) noexcept { m_contextId = id; }

    // The title cell: the column's caption (a caption "@expr" shows the expression's value on the data
    // server, the caption itself when that fails), or, with the header row mode, a read-only cell
    // naming the empty choice.
    CVQGridItem* CreateHeaderRowItem(int shown) override { return CreateHeaderRowItem(shown, 0); }
    // Special row 0 is the title row; the extra header and footer rows get editable cells showing the
    // script expression kept for them, evaluated on the data server's item.
    CVQGridItem* CreateHeaderRowItem(int shown, int special);
    CVQGridItem* CreateSpecialRowItem(int shown, int special) override {
        return CreateHeaderRowItem(shown, special);
    }
    bool UpdateSpecialRowItem(CVQGridItem* item, int shown, int special) override;
    // The special row of a grid row (0 the title row, footers after the upper rows); -1 for data rows.
    int GridRowToSpecialRow(int gridRow) const;
    // Takes back the text the user gave a cell: with mode bit 2 it becomes the value expression of the
    // cell's column, otherwise the cell's own special text (an empty text drops it). The grid then
    // reads its rows again.
    void SetHeaderCellText(CVQGridItem* cell, const std::string& text, long mode);
    // The choice action (the second part of the collection definition) on a row: the cell's item, else
    // the focused row's, bound as the choice while it runs; the grid's rereads wait until it is over. False
    // without a row item; with no choice action, whether a double-click action exists.
    bool RunChoiceAction(CVQGridItem* cell);
    // A double click no cell took, and the focus at rest: what the base does.
    int OnLButtonDblClk(unsigned flags, int x, int y) override;
    int OnSomeTimeAfterFocus(int shown, long data) override;
    CVQGridItem* CreateCellItem(int shown, long row, Doc_item* item) override;
    bool UpdateCellItem(int shown, CVQGridItem* cell, Doc_item* item) override;
    // Prepares a cell of column `all` before it shows again: the grid, a focus that follows the
    // mouse, the cell font, the background (transparent over a picture, "_ppBkgColorExpression" on
    // the cell's item) and the read-only state. Unless `skipTypeTest`, a typed column's cell whose
    // item is none or of another type is not editable (without an item nothing more is done).
    void UpdateCellItem(int all, CVQGridItem* item, long skipTypeTest);
    // A text typed into the placeholder row's cell of a column with a destination makes a new element
    // of the grid's collection and goes through that destination, as an edit of the new row's cell
    // would; a refused text takes the new element back (one undo step either way) and says why.
    bool CanTypeNewElement(int shown) override;
    bool NewElementFromText(int shown, const std::string& text) override;

    // Shows the row of an item that came into the collection where the port lists it (between its
    // neighbours, the port's previous and next items) and gives it the focus, scrolling it into view:
    // the evaluators of the rows from the new one on move down one row. A pending focus row inside
    // the grid is the new row's and is used up; otherwise a neighbour the rows do not list ends it.
    // With `checkPresent` an item whose row is in view already only gets the focus. Answers the item's
    // data row, -1 when the rows do not list it.
    long InsertItemRow(qItem* item, bool checkPresent);
    // A row comes in at data row `row`: each column's cached evaluators of that row and below move
    // down one row with their rows.
    void InsertRow(long row);
    // The data row of a document item into `row` (when given); false when the rows do not list it.
    bool FindItem(Doc_item* item, long* row = nullptr);
    // The kernel's request to show a new item's row.
    enum : long { run_insert_item_row = 0x10000013 };

    // The row view is computed again at the next read (elements changed).
    void InvalidateView() noexcept { m_bViewValid = false; }
    // The grid changed its collection itself (a new element, a delete, a drop): the expressions the
    // factory watches on the data server hear of it now rather than at the next idle pass, and the
    // rows are read again.
    void KickSensorTimers();

    // ---- Column names: unique, letters, digits and "_" only ("a b" -> "a_b", then "a_b_1" ...).
    // `except` is a column whose own name does not count as a clash. True when the name changed or held
    // a character other than a letter or digit (an underscore too).
    bool MakeColumnNameUnique(std::string& name, int except = -1) const;
    int FindColumnByPresetKey(long key) const;
    long GetColumnPresetKey(int all) const;
    // A column's display kind of list cells ("_ppType"); 0 for no such column.
    void SetColumnDisplayType(int all, long value);
    long GetColumnDisplayType(int all) const;
    // The number of a presentation-type name ("TXT" 0, "PAT" 8, "SL" 5, "SLF" 20, "SLE" 9, "AF" 6,
    // "COL" 1, "WINLINE" 12); -1 for any other.
    static long GetPresentationType(const std::string& name);

    // ---- Texts of the special cells: ("all" column, special row), row 0 the title row. An empty text
    // removes the cell's text.
    void SetSpecialCellText(int col, int row, const std::string& text);
    std::string GetSpecialCellText(int col, int row) const;
    // Keyed by (column, row), hashed as row * 127 + column over 17 buckets to start with.
    struct Header_cell_key_hash {
        std::size_t operator()(const std::pair<int, int>& key) const noexcept {
            return static_cast<std::uint32_t>(key.second) * 127U + static_cast<std::uint32_t>(key.first);
        }
    };
    using Header_cell_texts = std::unordered_map<std::pair<int, int>, std::string, Header_cell_key_hash>;
    const Header_cell_texts& GetSpecialCellTexts() const noexcept { return m_headerCellTexts; }

    // ---- Special rows: 0 the title row, then the extra header rows, then the footer rows; the extra
    // count includes the footer rows.
    long GetExtraHeaderRows() const noexcept { return m_extraHeaderRows; }
    long GetFooterRows() const noexcept { return m_footerRows; }
    long GetUpperHeaderRows() const noexcept { return m_extraHeaderRows - m_footerRows; }
    void SetSpecialRows(long upper, long footer);
    // Gives the grid one empty row more than the factory's special rows: kind 1 a footer row, kind 0
    // a header row, each only when the grid has none spare yet. The second word is not read.
    void EnsureSpareSpecialRow(int kind, long);
    void EnsureSpareSpecialRows();
    // The special row a context menu was opened on (a footer row's is its own number + 1).
    void SetMenuRow(long row) noexcept { m_menuRow = row; }
    long GetMenuRow() const noexcept { return m_menuRow; }
    // Adds an empty special row below the menu row; the texts below move down. Answers 1.
    long InsertSpecialRow(long position);
    // Removes the menu row's special row and its texts; the texts below move up. The title row is
    // never removed. Answers 1 when a row went, else 0.
    long RemoveSpecialRow(long position);
    // The factory's own commands: 33010 inserts and 33011 removes a special row at the menu row,
    // 33013 adds a "NewColumn" showing "<Enter expression>" and 33017 an empty property column, both
    // at the menu column; 33131 makes this the current grid context; 33139 and 33142 bring the saved
    // layout back; 33144 prints the grid report. False for any other command.
    bool OnFactoryCommand(unsigned command);
    // The grid's command: 1 for the factory's own commands, else the base's answer.
    int OnCommand(unsigned command, long parameter) override;
    // Reads the grid's contents again; a tree grid does so at idle time from the focus column
    // `second` (-1 the first column).
    void RefreshGridContents(int first, long second) override;
    // Adds a property column of display type `displayType` for the expression, named after its last
    // member; answers its index. The position is not used.
    int SetColumnType(long position, long displayType, const std::string& expression);
    // An expression's path and its last member ("self.Owner.Name": "self.Owner" and "Name").
    static void ExtractItemPath(const std::string& expression, std::string& first, std::string& second);
    // A preset key in, the first column's index that has it out (-1 none); and back.
    void ColumnPresetToPos(long& value) const;
    void ColumnPosToPreset(long& value) const;
    enum : unsigned {
        cmd_insert_special_row = 33010,
        cmd_remove_special_row = 33011,
        cmd_new_column = 33013,
        cmd_new_property_column = 33017,
        cmd_grid_context = 33131,
        cmd_column_settings = 33139,
        cmd_apply_settings = 33142,
        cmd_print_report = 33144
    };
    // Where the context menu opened: by keyboard the row below the last special one and the first
    // column; by mouse the grid cell's special row (a footer row's number + 1; a data row counts as
    // the row after the upper header rows) and shown column. Then, unless the grid locks its context
    // menu, appends the factory's "&Colonna..." entry and a separator. Answers 1.
    int BuildContextMenu(CMenu& menu, bool byMouse, int gridRow = 0, int gridCol = 0);
    long GetMenuColumn() const noexcept { return m_menuColumn; }
    // The menu manager hears the grid's menu context ("_ppMenuContext") and its context-menu lock
    // before the grid's context menu is built.
    void ResetContextMenu() override;
    // The grid's lock status of its context menu; 0 without grid.
    long getContextMenuLockStatus() const noexcept;
    // The grid's lock of its context menu (kind 2 keeps the factory's entries out); locked without grid.
    void SetContextMenuLock(long kinds) noexcept { m_contextMenuLock = kinds; }
    bool isContextMenuLocked(long kind) const noexcept;
    // The grid report: the grid's element type (by name), its collection and its context go to the
    // document's script as the variables g_pGridType, g_pGridPort and g_nGridContext, then
    // "system.PrintReport" runs on the "Settings" item of the grid's settings item. Only a grid over a
    // collection has a report (other grids tell the user). False when no report ran; a report script
    // that fails is shown to the user.
    bool PrintGridReport();
    enum : long { print_report_message_type = 0x10 };
    // On a data-bound control of a frame-library dialog the dialog adds its own entries to the grid's
    // context menu. Answers 1.
    int RedirectContextMenu2Dialog(CMenu& menu, POINT point);
    // Hands a command to the grid's host control when that is a data-bound control of a frame-library
    // dialog: its server's answer; 0 when the host is no data-bound control, 1 off a dialog.
    int ExecuteCommandByDialog(unsigned command, long parameter);
    // The grid's host control sits on a frame-library dialog.
    bool IsOnDialog() const;
    enum : long { dialog_command_code = 0xC0000000L };
    // The system menu that holds the factory's context-menu entry.
    static constexpr unsigned context_menu_id = 221;
    // Adds a column of kind 2 (text) with a unique name; answers its index.
    int AddNewColumn(const std::string& name, const std::string& expression, const std::string& dest,
                     long flags);

    // ---- Scrolling over a port that lists a window onto a longer list: the vertical bar spans the
    // whole list, its position is the top row's place in it, and moving it reads the rows again from
    // the row at the new place. Other ports leave the grid's own bars alone.
    void SetupScrollers() override;
    bool ScrollVTo(long position, int bar) override;

    // ---- Geometry and appearance
    // A width the user gives a column is kept in the saved layout, unless the grid keeps no settings.
    void OnColSizeChanged(int shown, int width) override;
    // With "_ppLockSettings" every column is fixed.
    bool IsColumnFixed(int all) const override;
    // A column the user moves or drags out is kept so in the remote control's settings object when
    // one takes the user's changes, else in the saved layout (unless the grid keeps no settings).
    bool MoveColToPosition(int shown, int newShown) override;
    void ColumnMovedOnPlaceOf(int moved, int target) override;
    bool ColumnDragOut(int shown) override;
    // In an entity grid the focus stops at the row's ends unless the grid's flags say it goes on.
    bool IsStopColumn() const override;
    // The font of a cell from "_ppFontNameExpression", "_ppFontSizeExpression" (points) and
    // "_ppFontAttrExpression" (1 bold, 2 italic, 4 strike-out, 8 underline) on the row's element;
    // false when none is set (the cell keeps the grid's font).
    bool GetCellFont(qItem* rowItem, LOGFONTA& font);
    // The process's current grid context: the factory whose context scripts see. A factory that goes
    // leaves it empty.
    void EnterGridContext();
    void LeaveGridContext() {}
    static CEntityItemFactory* GetCurrentGridContext() noexcept;
    static long GetGridContextSwitches() noexcept;

    // ---- Saved layout, kept in the grid's "GridType" item.
    enum : long { settings_locked = 1, settings_none = 2 };
    void SetSettingsItem(qItem* item, long = 1);
    qItem* GetSettingsItem() const;
    void SetSettingsFlags(long flags) noexcept { m_settingsFlags = flags; }
    long GetSettingsFlags() const noexcept { return m_settingsFlags; }
    // Sets or clears the bits of `mask` ("_ppLockSettings" settings_locked, "_ppNoSettings"
    // settings_none), and whether any of them is set.
    void SetSettingsFlag(long mask, bool on) noexcept {
        m_settingsFlags = on ? m_settingsFlags | mask : m_settingsFlags & ~mask;
    }
    bool HasSettingsFlag(long mask) const noexcept { return (m_settingsFlags & mask) != 0; }
    // Brings back the saved columns, special cell texts and presets. A damaged layout changes
    // nothing (the columns the grid was given stay), tells the user and answers false.
    bool LoadState();
    // Writes the layout into the settings item; false when there is none or settings are off.
    bool SaveState();
    // Writes one column (index in "all" order) into an element of the saved "Columns"; false for no
    // target or no such column.
    bool WriteColumnState(qItem* target, int all) const;
    const std::string& GetLastStateError() const noexcept { return m_stateError; }

    // ---- Grid type definition: the layout every grid of the kind shares, kept in the kernel. When
    // it can be used (it has a working item and the grid keeps settings) the saved layout comes from
    // it, and the widths, moves and hidden columns the user makes go back into it.
    void SetGridTypeDef(std::shared_ptr<CGridTypeDef> def) { m_gridTypeDef = std::move(def); }
    CGridTypeDef* GetGridTypeDef() const noexcept { return m_gridTypeDef.get(); }
    // The id of the grid type the grid was made for (0 for none).
    void SetGridTypeId(long id) noexcept { m_gridTypeId = id; }
    long GetGridTypeId() const noexcept { return m_gridTypeId; }
    bool IsGridTypeDefUsable() const noexcept;
    // Every column, the fixed columns, the header and footer rows and their cell texts from the
    // definition; a definition without columns reads its default preset first. One damaged in the
    // file changes nothing, tells the user and answers false.
    bool ApplyGridTypeDef(CGridTypeDef& def);
    // Appends the column of a definition (none for a column left out).
    void AddColumnFromDef(const CGridColumnDef& def);
    // The column's header and footer cell texts from its definition (the ones it had go).
    void ApplyColumnSpecialRows(const CGridColumnDef& def, int headerRows);
    // "_ppPresetExpression": its value on the data server names the settings for the grid's context;
    // a change of the value switches to them.
    void SetPresetExpression(const std::string& text);
    const std::string& GetPresetExpression() const noexcept { return m_presetExpression; }
    // Evaluates the preset expression and switches to the settings it names, unless they are the
    // ones in use already.
    void ApplyPresetExpression();
    // The definition kept under the name for the grid's context becomes the grid's (made from the
    // one in use when there is none yet) and is applied. An empty name switches nothing.
    void SwitchContextSettings(const std::string& name);
    // The preset expression changed: the settings it names, then the rows again.
    void OnPresetChanged();
    // "_ppCommandsExpression" on the data server: when its value changes to 1 the preset expression is
    // applied again, to 2 the grid's contents are read again.
    void SetCommandsExpression(const std::string& text);
    void OnCommandsChanged(long value);
    // The id of the factory's element type (the columns carry it); 0 without one.
    long GetElementTypeInfo() const;
    // Told when the grid's preset changed while its port did; nothing here.
    virtual void OnDocPortReset(long) {}

    // ---- Columns kept in a script settings object (the "Settings" of the settings item)
    // When the grid type definition is kept under a context-settings name, the project's settings item
    // of that name and context is looked up first. A grid type definition whose settings item is none
    // or comes from a repository is copied into the project once the user agrees (else false). Reports
    // the settings item through `settingsItem`. False when a remote control is attached already; true
    // otherwise, with the remote control attached when the settings item has a "Settings" object.
    bool AttachRemoteControl(qItem** settingsItem);
    CEIFRemoteControl* GetRemoteControl() const noexcept { return m_remoteControl.get(); }
    // The remote control takes the user's column changes: it holds columns and settings are kept.
    bool IsRemoteControlActive() const noexcept {
        return m_remoteControl != nullptr && m_remoteControl->HasColumns() && !HasSettingsFlag(settings_none);
    }

    // The string that names the empty choice in the title row.
    enum : unsigned { none_string_id = 62712 };

private:
    // The statement and expression fields by their property names, in field order.
    struct Action_field {
        const char* name;
        std::string CEntityItemFactory::*field;
    };
    static const std::vector<Action_field>& ActionFields();
    static std::string CEntityItemFactory::*ActionField(const std::string& name);

    CFitServer m_focusedRowServer;
    std::function<void()> m_focusedRowListener;

    void OnDocPortChange(CVQDocPort* port);
    // "_ppScrollOverLastItemExpr" on the data server: whether the last row may scroll up to the top.
    void ApplyScrollOverLastItem();
    // What the grid's presentation expressions give a cell of a row's item: the text colour
    // ("_ppTextColorExpression") when the cell is made; the background ("_ppBkgColorExpression", or
    // none over a background picture), the display mode of a focus that follows the mouse and the
    // read-only state each time the cell is shown for a row.
    void ApplyCellTextColor(CVQGridItem* cell, qItem* row);
    // The first shown column of a tree port's grid is the tree column.
    bool IsTreeColumn(int all) const;
    // How the cell of a column shows a row: its cell kind (the tree column's is the tree), -1 for no
    // column, 100 a read-only text for a row whose item the column's type does not take.
    long GetCellShape(int all, Doc_item* doc) const;
    // 3 for a property column, else 2.
    static long GetCellModeWord(const CEntityFactoryColumn& c) noexcept;
    CVQGridItem* CreateTreeCell(const CEntityFactoryColumn& c, Doc_item* doc);
    // A list cell: a value list for the basic kinds (0, 1, 2, 3, 5, 10), else a reference list.
    CVQGridItem* CreateListCell(const CEntityFactoryColumn& c, qItem* row);
    // Runs the repository's "_ppReset" (nothing when it defines none).
    static void RunPropertyReset();
    // Whether items of the one type id are shown in a column of the other.
    static bool TypesConvert(long a, long b);
    // One font handle per cell font, kept until the factory goes.
    HFONT CellFontHandle(const LOGFONTA& font);
    std::map<std::string, win32::Font> m_cellFonts;
    // Keeps a column arrangement the user made in the saved layout.
    void SaveUserLayout();
    std::string GetHeaderCaption(int all) const;
    void SpecialRowsChanged();
    void ReplaceColumns(std::vector<CEntityFactoryColumn> columns);
    bool HasView() const;
    void BuildView();

    void AddColumnRecord(CEntityFactoryColumn column);
    // Evaluates `text` on `target` with the record's numbers and items bound as script variables.
    bool EvaluateWithRecord(const std::string& text, const CSyncRowInfo& info, qItem* target, variant& out);

    // Set again by each change of port: off while the grid lists items of no type.
    bool m_rowSelectActions = true;
    long m_contextMenuLock = 0;
    // The row infos of the first rows without an item, each made again by its row's size question.
    std::unique_ptr<RowInfoSensored> m_itemlessRowInfos[itemless_row_infos];

    qType* m_entityType;
    long m_propertyFlagMask;
    // Column names hash as h = h * 33 + c over their bytes, each taken as a signed char.
    struct Column_name_hash {
        std::size_t operator()(const std::string& name) const noexcept {
            std::uint32_t h = 0;
            for (char c : name)
                h = h * 33U + static_cast<std::uint32_t>(static_cast<signed char>(c));
            return h;
        }
    };
    std::unordered_map<std::string, long, Column_name_hash> m_columnIndexByName{17};
    std::string m_collectionExpr, m_collectionExpr2, m_collectionExpr3;
    long m_menuColumn = 0;
    long m_pendingFocusRow = -1;
    long m_headerRowMode = 0;
    long m_presetCounter = 0;
    long m_specialWayMode = 0;
    h_ptr m_otherDocPort; // an observer reference: it does not keep the port
    bool m_focusFollowsMouse = false;
    bool m_centerObject = false;
    long m_bkgBitmapStretchMode = 0;
    std::string m_contextSettingsName;
    long m_contextId = 0;
    long m_readOnly = 0;
    std::vector<CEntityFactoryColumn> m_columns; // per "all" column
    std::string m_actionOnF4;
    std::string m_actionOnDeleteElement;
    std::string m_actionOnNewElement;
    std::string m_actionOnRowSelect;
    std::string m_actionOnRowChoice;
    std::string m_actionOnRowDblClick;
    std::string m_rowSyncSizeQuestion;
    std::string m_rowSyncAction;
    std::string m_actionOnKeyInRow;
    std::string m_actionOnKeyInGrid;
    std::string m_rowHeightExpr;
    std::string m_iconSizeExpr;
    std::string m_fontNameExpr;
    std::string m_fontSizeExpr;
    std::string m_fontAttrExpr;
    std::string m_bkgColorExpr;
    std::string m_selectItemExpr;
    std::string m_scrollOverLastItemExpr;
    std::string m_leftMarginExpr;
    std::string m_textColorExpr;
    bool m_bViewValid = false;
    std::vector<long> m_view; // port positions in shown order
    bool m_rowSyncEnabled = false;
    std::vector<CSyncRowInfo> m_syncLog;
    std::map<long, long> m_viewIndex;
    Header_cell_texts m_headerCellTexts{17};
    long m_extraHeaderRows = 0;
    long m_footerRows = 0;
    long m_menuRow = 0;
    std::unique_ptr<qItemPtr> m_settingsItem;
    long m_settingsFlags = 0;
    std::string m_stateError;
    std::unique_ptr<CEIFRemoteControl> m_remoteControl;
    std::shared_ptr<CGridTypeDef> m_gridTypeDef;
    long m_gridTypeId = 0;
    std::string m_presetExpression;
    // ---- The client part's sensors, evaluated on the data server's item.
    void SetSensorText(long id, const std::string& text);
    // The value as a whole number: 0 without an expression, for a failing one, an item (its address
    // is never a number) or a kind that is no number.
    long GetSensorNumber(long id);
    // Follows the data server's item, which may change after the expressions were set.
    void RelinkSensors();
    std::map<long, std::string> m_sensorTexts;
    std::uint32_t m_sensorItem = 0;
    // The item stub the grid context refers to: its count and its reference to the client part.
    long m_gridContextValue = 1;
    h_ptr m_self;

public:
    // A sensor's value changed (the class's handlers).
    void OnSensorChanged(long id, long flags, void* subject);
};
