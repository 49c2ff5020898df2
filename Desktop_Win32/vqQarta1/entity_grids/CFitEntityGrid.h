// The grids of this subsystem: the base grid (properties entry and focus reporting), the entity grid
// over a collection with its keys, row actions, adding, deleting and clipboard, and the super grid
// of the property explorer with its post-focus filter.
#pragma once

#include "entity_grids/Grid_remote_slave.h"
#include "vqgrid/CFitGrid.h"

#include "figura/CVQDragNDropTool.h"
#include "vqcore/vq_memory.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/qItem.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CDocument;
class CDragItemSet;
class CSuperDocItem;
class CSuperDocPort;
class CVQCollectionDocPort;
class CVQTreeDocPort;
class Doc_item;
class CEntityItemFactory;
class Entity_grid_watch;
class IVQDragNdrop;
class Item_drop_site;
class qCollection;
class qItem;

class CBaseGrid : public CFitGrid {
public:
    // The context menu's properties entry.
    static constexpr UINT properties_command = 32900;
    // What the properties entry does: the program brings its properties panel forward.
    using Properties_handler = void (*)(CBaseGrid* grid);
    static void SetPropertiesHandler(Properties_handler handler) noexcept;

    CBaseGrid();
    ~CBaseGrid() override;
    // The caption of the properties entry of the context menu; false leaves the entry out.
    virtual bool OnContextMenuBuild();
    const std::string& GetPropertiesCaption() const noexcept { return m_propertiesCaption; }
    void SetPropertiesCaption(std::string caption) { m_propertiesCaption = std::move(caption); }
    virtual void OnContextMenuPropertiesClick();
    // Appends the properties entry after the entries of the grids derived from this one.
    void BuildContextMenu(CMenu* menu, POINT point) override;
    bool OnCommand(UINT id) override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Linked to its data, the grid reports it (CFitGrid::Focus_hooks): the item at its cursor may take
    // the focus.
    void Init(CVQItemFactory* factory) override;

protected:
    // A focus that went from an item to none is reported (CFitGrid::Focus_hooks).
    void OnFocusChanged(int oldShown, long oldData) override;

private:
    // The hint of the highlighted entry goes to the main frame's status bar; the menu manager hears
    // of every highlighted entry.
    void OnMenuSelect(UINT id, UINT flags, HMENU menu);
    std::string m_propertiesCaption;
};

class CFitEntityGrid : public CBaseGrid {
public:
    // Row zones: header rows, body, footer rows.
    enum : int { zone_header = 0, zone_body = 1, zone_footer = 2 };
    // Commands of the context menu.
    enum : UINT {
        cmd_sort = 33033,
        cmd_filter = 33072,
        cmd_find = 33080,
        cmd_add = 33138,
        cmd_delete = 33016,
        cmd_copy = 32830,
        cmd_cut = 32829,
        cmd_paste = 32831
    };
    // The system menu of the grid's own entries (sort, filter, find; add, delete; copy, cut, paste).
    static constexpr UINT context_menu_id = 182;
    // The dialog that asks for the condition of the filter command, and its field.
    enum : UINT { filter_dialog = 13231, filter_condition_field = 1001 };
    // Asks the user for the condition that narrows the rows, starting from the one in force; false
    // when the user gave up.
    virtual bool AskFilter(std::string& condition);
    // What the collection port asks the user through this grid: the sort command's order (the
    // focused column, turned round when it is the order already), the filter command's condition
    // (AskFilter) and the element the find command looks for (the incremental search opened: it
    // finds as the user types, so nothing is found at once).
    Port_user_view& GetPortUserView() noexcept;
    // Drag images are at most this wide and high.
    static constexpr int max_drag_image = 1000;
    // The update-request commands that carry a re-read after kernel changes, and the watch of the
    // rows a pass loaded (set up at idle time, off the scrolling path).
    static constexpr std::uint32_t refresh_request = 0x4000;
    static constexpr std::uint32_t watch_request = 0x8000;

    CFitEntityGrid();
    ~CFitEntityGrid() override;

    // The view the grid passes its notifications on to; none at first. The grid owns it: a new one
    // replaces (destroys) the one before, and the grid destroys it with itself.
    void SetRemoteSlave(std::unique_ptr<Grid_remote_slave> slave);
    Grid_remote_slave* GetRemoteSlave() const noexcept { return m_remoteSlave.get(); }

    CEntityItemFactory* GetEntityFactory() const;
    // The collection the rows come from; null when the port lists none.
    qCollection* GetCollection() const;
    // The next row synchronisation reports every row.
    void SetSimpleSyncMode(bool on) noexcept { m_simpleSyncMode = on; }
    bool IsSimpleSyncMode() const noexcept { return m_simpleSyncMode; }
    bool IsReadOnly() const override;

    // ---- Row actions
    // "_ppActionOnRowChoice" on the item; false without an item or an action.
    bool DoChoiceRowAction(qItem* item);
    // A double click on a row runs "_ppActionOnRowDblClick" and the choice action; when neither is set,
    // the windows around the grid are asked, innermost first, to show the row's item.
    bool DoLButtonDblClk(UINT flags, POINT point) override;
    // Sent up the grid's parents with the row's qItem* in lParam; a window that shows the item answers
    // non-zero and the asking stops.
    static constexpr UINT show_row_item_message = WM_APP + 0x2A1;
    bool AskHostsToShow(qItem* item);
    // "Proprietà" on a row opens its item as a double click does ("_ppActionOnRowDblClick", else the
    // windows around the grid); the properties panel comes forward only for a grid that opens no row.
    void OnContextMenuPropertiesClick() override;
    // "_ppActionOnKeyInRow" on the focused row's item, then "_ppActionOnKeyInGrid" on the port's
    // server, with _ppKeyCode and _ppKeyModifiers bound; true when a handler answered non-zero.
    bool RunKeyHandlers(UINT key, UINT repeat, UINT flags);
    // The key table of the grid; true when the key was used.
    bool HandleKey(UINT key, UINT repeat, UINT flags, bool fromItem = false);
    // Moves the focus to a zone's first row (row 1 of the header, the first body row, the first footer
    // row), keeping the focused column; nothing when the zone has no such row.
    void MoveFocusToZone(int zone);
    int GetRowZone(int row) const;
    // The zone Ctrl+Down (or Ctrl+Up) goes to from a zone; -1 past the last (first) one.
    int NextRowZone(int zone, bool down) const;
    // The notification by which a hosting dialog asks whether the grid takes Enter as a choice of its
    // row: 1 when it has a choice action and the keyboard focus.
    static constexpr UINT choice_query_notification = 9490;
    // A cell passes on a key it does not use (virtual key in wParam): the grid's key table takes it;
    // the answer is 1 when the key was used.
    static constexpr UINT item_key_message = 0x463;
    // Ctrl+Enter and Shift+Enter run "_ppActionOnRowDblClick" on the focused row (the key is used).
    BOOL PreTranslateMessage(MSG* msg) override;

    // ---- Adding, deleting, clipboard
    // A new element below the focused row: "_ppActionOnF4" (F4 mode) or "_ppActionOnNewElement" runs
    // first; without one, or when "_ppActionOnNewElement" answers no work done, the port adds one. A
    // tree keeps its expansion so that the element shows under the focused row. Answers true, also on
    // a read-only grid (which adds nothing); false only without a factory.
    bool NewElement(bool f4Mode = false);
    // "_ppActionOnDeleteElement" on the focused row's item (also on a read-only grid), else the port
    // deletes it; one undo step either way. False when nothing was focused, the grid is read-only
    // without an action, or the port refused.
    bool DeleteFocusedElement();
    // The program's items on the clipboard: the selected rows' (or the focused row's) items; the
    // focused row's item cut (it moves at the next paste; refused with a form's own deletion); the
    // clipboard's items added to the collection. Nothing happens while the grid's flags forbid the
    // clipboard (CFitGrid::flag_no_clipboard).
    bool Copy();
    bool Cut();
    bool Paste();
    // Runs an adding action on the factory's document-port server with the row's item as `element`;
    // true when its result, as a whole number, is not 0 (the action did the work).
    bool RunElementAction(const std::string& expression, Doc_item* rowItem, CSuperDocItem* treeItem);
    // The port that adds and deletes the grid's elements: the port of its collection.
    CVQCollectionDocPort* GetEntityPort() const;
    // No item is focused afterwards; true when none is.
    bool ClearFocusedItem();
    // The factory's read-only flag; a change shows at once (the grid's contents are made again).
    // Answers the flag before.
    bool SetReadOnly(bool on);

    // ---- Searching the port. FindFirst keeps its text for the searches after it; FindNext, FindPrev
    // and FindLast search with the text given, else with that kept text (F7 and Shift+F7 give none).
    // Context 0 is the factory's. A found element takes the focus through a post-focus demand; false
    // when the port found none (or the grid lists no collection).
    bool FindFirst(const std::string* text, long context = 0);
    bool FindNext(const std::string* text, long context = 0);
    bool FindPrev(const std::string* text, long context = 0);
    bool FindLast(const std::string* text, long context = 0);
    using CBaseGrid::FindNext;
    using CBaseGrid::FindPrev;
    const std::string& GetLastSearchText() const noexcept { return m_lastSearchText; }
    // A script of the grid runs in the context of the dialog that hosts the grid's control: the
    // window above the grid's own parent (its owner, else its parent) is noted with the kernel for
    // the evaluation. Without a parent nothing is noted and the token is 0.
    long PreEvaluate(Doc_item* item) override;
    void PostEvaluate(long token) override;
    // Ends the evaluation the token names for the object it ran on (or the factory's data part when
    // that object went during the script).
    void PostEvaluate(CFitClient* server, long token);
    // Paints what is pending now: while the thread runs a script, the grid's queued repaint request is
    // carried out at once instead of at idle time.
    void RepaintNow();
    // A picture behind the cells is never scrolled with them.
    bool CanScrollDC() const override { return !HasBackgroundPicture(); }
    // An incremental search opened on a list cell compares what that column shows; closing it goes
    // back to the port's own value.
    bool OnOpenSearch() override;
    void OnCloseSearch() override;
    // The document item of the row of the remembered focus cell (CVQGrid::RememberFocusItem), which
    // each key and menu command sets before it acts; null when none is remembered or it is gone.
    Doc_item* GetRememberedFocusedItem();

    // ---- Context menu: sort, filter, find; add and delete; copy, cut, paste.
    void BuildContextMenu(CMenu* menu, POINT point) override;
    bool OnCommand(UINT id) override;

    // ---- Dragging rows
    // The items a press at a point would drag: the selected rows when the row under the point is one
    // of them, else that row; empty over no row, the placeholder row or a header.
    std::vector<qItem*> GetDragItems(POINT point) const;
    // The size of the image of the dragged rows that are loaded (their cells united), each side at
    // most max_drag_image; (0, 0) when none is loaded.
    SIZE GetDragImageSize(const std::vector<qItem*>& items) const;
    // Paints the loaded dragged rows into `dc`, stacked from the topmost, their cells in the drag look
    // (display mode bit 16). Answers the topmost row's top in the grid, which the hot spot is
    // measured from; -1 when none is loaded.
    int DrawDragImage(CDC* dc, const std::vector<qItem*>& items) const;

    // ---- Multiple selection: the rows the user picks are the document's selection, which scripts
    // read as "UserSelection".
    void MultiSelectionAddItem(qItem* item);
    void MultiSelectionRemoveItem(qItem* item);
    void MultiSelectionRemoveAll();

    // The grid's drag-and-drop part, which the drag tools find under the grid's window
    // (IVQDragNdrop::from_window): the grid's own operations of the same names answer in its own terms.
    IVQDragNdrop* GetDragDrop() const noexcept { return m_rowDrag.get(); }

    // ---- Dropping on the grid
    // 1 scroll up (y < 15), 2 scroll down (within 10 pixels of the bottom), 0 none.
    int GetAutoScrollStatus(int x, int y) const;
    // The item of the row under a point; null over no row or the placeholder row.
    qItem* GetDropTarget(POINT point, CVQGridItem** gridItem = nullptr) const;
    CDocument* GetDropDocument() const;
    // Items dropped on the grid join its collection before the row under the point (at the end below
    // the last row). Refused on a read-only grid, without a collection of its own, for an item of
    // another type and for an item the collection lists already (a drag within the grid).
    bool CanDropItems(const CDragItemSet& items, POINT point) const;
    bool DropItems(const CDragItemSet& items, POINT point);
    // Fills `set` with what a press at `point` drags (GetDragItems); false when nothing would go.
    bool CanStartDrag(CDragItemSet& set, POINT point, UINT flags) const;
    // The item a drag from this grid stands for: that of the data server two windows up (the host
    // control's own window, a form that shows one item); null when that window serves no item.
    qItem* GetDragSourceItem() const;
    // A press of the left button with Ctrl (or in the program's drag UI mode) on a row drags the rows
    // CanStartDrag names, once the mouse moves away; true when a drag ran (the press is then used).
    // `flags` are the press's key flags (MK_CONTROL).
    bool DragRows(POINT point, UINT flags);
    // The bit of the program-wide UI mode (::GetUIMode, not the grid's own mode) that makes every
    // press a possible drag, with a wider no-drag radius.
    static constexpr int ui_mode_drag = 2;
    static constexpr int drag_mode_radius = 5;

    // ---- Row synchronisation
    // The rows as they are before a layout pass changes them (once per pass).
    void TakeSyncSnapshot();
    bool HasSyncSnapshot() const noexcept { return m_syncSnapshotTaken; }

    // The item a script last saw for a row: checked handles, never pointers taken from numbers.
    qItem* GetFocusedQItem();

    // ---- Keeping current: changes of the collection and of the shown values re-read the rows at
    // idle time (on by default).
    void SetAutoRefresh(bool on);
    bool IsAutoRefresh() const noexcept { return m_bAutoRefresh; }
    // Queues one re-read for idle time.
    void RequestRefresh();
    const Entity_grid_watch* GetWatch() const noexcept { return m_watch.get(); }
    long update_content(long code, Update_content_commands* commands) override;
    using CBaseGrid::update_content;
    // The kernel's request to show a new item's row comes from the item's document item.
    int OnRun(long code, long index, CFitFace* sender, long extra) override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- Background picture ("_ppBkgBitmap"): a value above 0 names a bitmap of the factory's
    // document, which is then painted behind the cells at the factory's offsets, fitted by its stretch
    // mode; 0 or less (or no number) keeps the picture there is. An id the document does not know
    // leaves no picture.
    void SetBackgroundPicture(const variant& value);
    bool HasBackgroundPicture() const noexcept { return !m_backgroundPicture.IsEmpty(); }
    // The form's drag-and-drop scripts of the grid's rows.
    Drag_drop_expressions& GetDragDropExpressions() noexcept { return m_dragDrop; }
    const Drag_drop_expressions& GetDragDropExpressions() const noexcept { return m_dragDrop; }
    // The texts of the extended incremental search ("_ppExtendedISearchEnabled",
    // "_ppISearch2ItemExpression"), kept as the form gives them.
    void SetExtendedISearchEnabled(const std::string& text) { m_extendedISearchEnabled = text; }
    const std::string& GetExtendedISearchEnabled() const noexcept { return m_extendedISearchEnabled; }
    void SetISearch2ItemExpression(const std::string& text) { m_iSearch2ItemExpression = text; }
    const std::string& GetISearch2ItemExpression() const noexcept { return m_iSearch2ItemExpression; }

protected:
    // The grid is painted anew, background and all, when the pointer comes and goes (cells show where
    // it is).
    void OnMouseIn() override;
    void OnMouseOut() override;
    void DrawGridBackground(HDC hdc, const RECT& client) override;
    bool OnKeyDown(UINT key, UINT flags) override;
    void OnValidatingGrid() override;
    void OnBeginScrollUp() override;
    void OnBeginScrollDown() override;
    void OnBeginScrollPageUp() override;
    void OnBeginScrollPageDown() override;
    void OnBeginScrollLeft() override;
    void OnBeginScrollRight() override;
    void OnStartSizesCalculating() override;
    void OnEndCalculating() override;
    // Picked and dropped rows go to the multiple-selection operations above.
    void OnRowSelected(long data, bool on) override;
    void OnSelectionCleared() override;

private:
    // Mode 1 first, 2 next, 3 previous, 4 last; 2 and 3 without a focused item search as 1.
    bool SearchPort(const std::string* text, long context, int mode);
    // The port's filter and order changed: the rows follow.
    void RereadFromPort();
    class Port_user_part;
    std::unique_ptr<Port_user_part> m_portUserView;
    std::string m_lastSearchText;
    std::unique_ptr<Grid_remote_slave> m_remoteSlave;
    struct CSavedSyncRow {
        int row = 0;
        int top = 0;
        int height = 0;
        int rowClass = 0;
        long rowId = 0;
        qItemPtr item;
        // The top node of the row's tree, for rows of a tree port.
        qItemPtr rootItem;
        bool matched = false;
    };
    bool SyncCondition() const;
    void Synchronise();
    void DropSnapshot();
    // A row's item: the kernel item of column 0's document item.
    qItem* RowItem(int row) const;
    // The item the row-synchronisation action answered last time for a row; null when none lives.
    qItem* SyncTargetOf(long rowId) const;
    // The item of the top node above a row of a tree port; null for other rows.
    qItem* RowRootItem(int row) const;
    // The factory's class of a row (0 to 4) as the records carry it.
    int SyncRowClass(int row, CVQGridItem* item) const;

    std::vector<CSavedSyncRow> m_savedRows;
    // Saved rows by (item, root): pairs, not pointers packed into one number.
    std::map<std::pair<const qItem*, const qItem*>, int> m_savedRowIndex;
    bool m_syncSnapshotTaken = false;

    // Runs a script on a row's object (the row's item or a tree's node) in the context of the grid's
    // dialog, the object held meanwhile; its value goes to `result` when set. `flags` are the script
    // machine's mode (VM_EXECUTE: a statement). False on a script error.
    bool EvaluateOn(qItem* item, const std::string& action, std::string* error = nullptr);
    bool EvaluateOn(qItem* item, variant* result, const std::string& action, long flags, std::string* error);
    // The creation step of NewElement: the action, else (or after an action that did nothing) the
    // port's new element, which `created` answers.
    bool CreateElement(bool f4Mode, Doc_item* rowItem, CSuperDocItem* treeItem,
                       CVQCollectionDocPort* entityPort, qItem*& created);
    // The tree read again around the node an element was added at (the node itself, else its parent);
    // false when there was none or the port did not find it again.
    bool RefreshTreeAfterAdding(CSuperDocPort& treePort, CSuperDocItem* treeItem, bool itself);
    // After a deletion: the tree read again around the node's parent, the rows, the focus on the row
    // now at the focused place and the cells' states. Answers whether the item went.
    bool FinishRemoval(qItem* item, const h_ptr& treeNode, CVQTreeDocPort* treePort, POINT focus);
    bool m_simpleSyncMode = false;
    bool m_bAutoRefresh = true;
    // The kernel's change stamp when the rows were last loaded.
    std::uint64_t m_loadStamp = 0;
    std::unique_ptr<Entity_grid_watch> m_watch;
    // The grid's part in drags of items from other windows, and in the row drags of the sheets.
    std::unique_ptr<Item_drop_site> m_dropSite;
    std::unique_ptr<IVQDragNdrop> m_rowDrag;
    vq_memory m_backgroundPicture;
    Drag_drop_expressions m_dragDrop;
    std::string m_extendedISearchEnabled;
    std::string m_iSearch2ItemExpression;
};

class CSuperGrid : public CBaseGrid {
public:
    // The server call by which the grid hands its owner the item the user moved to.
    static constexpr long call_explore_item = 0xE0000000;

    // How deep an item lies in the explorer's tree; the explorer sets the rule (the base: 0).
    using Depth_function = int (*)(qItem* item);
    void SetDepthFunction(Depth_function f) noexcept { m_depth = f; }
    // A demand for a shallower or equally deep node does not override a pending deeper one.
    bool OnPostFocusDemand(const CPostFocusSruct& request, int flag, const CPostFocusSruct* pending) override;

    // The grid's owner server (the explorer) is told, through `call_explore_item`, of each item the
    // user moves the focus to (a click or a key), while its flags hold `owner_follows_user_moves`.

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnFocusChanged(int oldShown, long oldData) override;

private:
    Depth_function m_depth = nullptr;
    // Set while the grid handles the user's click or key: the rows re-read after a change of the data
    // may move the focus too, and that is no choice of the user's.
    bool m_bUserMove = false;
};
