// The data-bound grid: rows of a document port, the focused document item, post-focus requests that
// the grid serves at idle time, multiple selection of document items, incremental search through the
// port and the grid flags.
#pragma once

#include "vqgrid/CVQGrid.h"

#include "vqkernel/fit_binding.h"
#include "vqkernel/kernel_handles.h"

#include "vqcore/h_ptr.h"

#include <string>
#include <vector>

class CVQDocPort;
class Doc_item;
class qItem;

// A request to move the focus (and re-read rows) later. Items are held by their checked handles, so a
// request for an item deleted meanwhile finds none.
struct CPostFocusSruct {
    enum : long {
        code_page_shown = 9,
        code_find_and_focus = 0x20,
        code_refresh_at = 0xB1,
        code_refresh_keep = 0xE9
    };
    kernel::handle_t focus_item = 0;
    long reserved1 = 0;
    long code = code_find_and_focus;
    kernel::handle_t reread_item = 0;
    long reserved2 = 0;
    // The re-read row's document item, where the port's rows are not the items' own (tree nodes);
    // an observer reference.
    h_ptr reread_row;

    static CPostFocusSruct For(qItem* focus, long code = code_find_and_focus);
    // A refresh that reads the rows again from a port's row: it becomes the top row.
    static CPostFocusSruct RefreshAt(Doc_item* row);
    qItem* GetFocusItem() const;
    qItem* GetRereadItemPtrOrId() const;
    // The row to read again from: `reread_row`, else the document item of `reread_item`.
    Doc_item* GetRereadRow() const;
};

class CFitGrid : public CVQClassicGrid, public CFitServer {
public:
    // Grid flags.
    enum : long {
        // Cells of entity grids draw no bottom (0x10) or right (0x20) line of their own.
        flag_no_edge_bottom = 0x10,
        flag_no_edge_right = 0x20,
        flag_stop_column = 0x80,
        flag_no_clipboard = 0x200
    };
    // The update-request command that carries the queued post-focus requests.
    static constexpr std::uint32_t post_focus_request = 0x2000;
    // Run code: serve the queued post-focus requests now.
    enum : long { run_post_focus_now = 0xC000 };

    CFitGrid();
    ~CFitGrid() override;

    // What the program does when a data-bound grid gets or loses the keyboard focus (its focused item
    // and the main view's focus state), after the grid's own handling. Either may be null.
    struct Focus_hooks {
        void (*set_focus)(CFitGrid* grid, HWND lost) = nullptr;
        void (*kill_focus)(CFitGrid* grid, HWND gaining) = nullptr;
        // The grid's focused item became none (entity and super grids report it).
        void (*focus_item_lost)(CFitGrid* grid) = nullptr;
        // The grid was linked to its data (its factory).
        void (*connector_linked)(CFitGrid* grid) = nullptr;
    };
    static void SetFocusHooks(const Focus_hooks& hooks) noexcept;
    static Focus_hooks GetFocusHooks() noexcept;
    // Tells the focus-item-lost hook, when one is installed.
    void ReportFocusItemLost();
    // Tells the connector-linked hook, when one is installed.
    void ReportConnectorLinked();
    // While the grid holds the keyboard focus, it holds its document's cursor focus (cursor_focus.h).
    void NoteCursorFocus();

    CVQDocPort* GetDocPort() const;
    void SetGridFlags(long flags) noexcept { m_nGridFlags = flags; }
    long GetGridFlags() const noexcept { return m_nGridFlags; }
    void SetReadOnly(bool on) noexcept { m_bReadOnly = on; }
    bool IsReadOnly() const override { return m_bReadOnly || CVQClassicGrid::IsReadOnly(); }
    bool CanUseClipboard() const override { return (m_nGridFlags & flag_no_clipboard) == 0; }

    // ---- The focused document item
    Doc_item* GetFocusedItem();
    // Focus to the row of an item (scrolling it into view); false when the port does not list it. Null
    // takes the focus from every cell (true when no item is focused then).
    bool SetFocusedItem(Doc_item* item);
    bool SetFocusedItemFromPos(int col, int row);

    // ---- Post-focus
    // Acts at once: answers the grid row focused, or -1. Code 0x20 focuses only a loaded row. Code
    // 0xB1 reads the rows again with the re-read row on top (a port listing a window moves it there).
    int FindAndFocus(const CPostFocusSruct& request, int flag = 0);
    // Queues the request for idle time (the last one wins while one is pending).
    void PostFocus(const CPostFocusSruct& request, int flag = 0);
    // Serves the pending request; false when there was none.
    bool DoPostFocus();
    // While locked, requests wait; the last unlock queues the pending one once.
    void LockPostFocus(bool on);
    bool HasPendingPostFocus() const noexcept { return m_bPending; }
    // Reads the rows again at once from `top`, which comes on top, and puts the vertical bar's box at
    // `position`: a place in the port's whole list, not a row of the grid's.
    void RefreshFromRow(Doc_item* top, long position);
    // A new request meets a pending one; true drops the new one (the super grid filters by depth).
    virtual bool OnPostFocusDemand(const CPostFocusSruct& request, int flag, const CPostFocusSruct* pending);
    // After a post-focus request was served.
    virtual void OnPostFocus(long code, int row);

    // ---- Multi-selection of document items
    void EnableMultiFocus(bool on) { EnableMultiSelection(on); }
    bool MultiSelectionAddItem(Doc_item* item);
    bool MultiSelectionRemoveItem(Doc_item* item);
    void MultiSelectionRemoveAll() { ClearSelection(); }
    std::vector<Doc_item*> GetMultiSelection();

    // ---- Incremental search: 0 off, 1 on, 2 on and going round at the end.
    void SetISearchMode(int mode) noexcept { m_nISearchMode = mode; }
    int GetISearchMode() const noexcept { return m_nISearchMode; }
    bool StartISearch(const std::string& text, int flag = 1);
    const std::string& GetISearchText() const noexcept { return m_isearch; }
    virtual bool OnOpenSearch();
    virtual void OnCloseSearch();
    bool FindNext(const std::string& text = {});
    bool FindPrev(const std::string& text = {});
    // Flags the grid adds to (include) and takes from (exclude) every search it asks of its port.
    void SetPortFilterFlags(int include, int exclude) noexcept {
        m_nPortFilterInclude = include;
        m_nPortFilterExclude = exclude;
    }
    int GetPortFilterInclude() const noexcept { return m_nPortFilterInclude; }
    int GetPortFilterExclude() const noexcept { return m_nPortFilterExclude; }

    // ---- The grid's owner server, held by observer reference, and what it is to the grid.
    enum : long {
        // The owner is told, through its server call, of each item the user moves the focus to.
        owner_follows_user_moves = 0x1,
        // The owner is the grid's data server: the data requests the grid's links leave unanswered
        // (the form's document among them) go to it. The grid's scripts keep their own item.
        owner_serves_data = 0x2,
    };
    void SetOwnerServer(CFitServer* owner, long flags);
    CFitServer* GetOwnerServer() const noexcept;
    long GetOwnerServerFlags() const noexcept { return m_nOwnerFlags; }
    int GetLongData(long& out, long id) override;

    // Before and after a script runs on a row's item; the token pairs them.
    virtual long PreEvaluate(Doc_item* item);
    virtual void PostEvaluate(long token);

    long update_content(long code, Update_content_commands* commands) override;
    using Common_wnd::update_content;
    int OnRun(long code, long index, CFitFace* sender, long extra) override;

    // A key a cell's editor passed on that the grid's own table left (`value`: the cell's): the grid
    // moves and acts as for a key of its own.
    virtual void OnGridItemKeyDownNotify(UINT key, LPARAM value);

protected:
    bool OnISearchChar(unsigned ch) override;
    bool IsISearchOn() const override { return m_nISearchMode != 0; }
    bool OnKeyDown(UINT key, UINT flags) override;
    void OnFocusChanged(int oldShown, long oldData) override;
    void OnGridSetFocus(HWND lost) override;
    void OnGridKillFocus(HWND gaining) override;

private:
    bool Search(bool forward, bool fromCurrent);

    long m_nGridFlags = 0;
    h_ptr m_owner;
    long m_nOwnerFlags = 0;
    bool m_bReadOnly = false;
    CPostFocusSruct m_pending;
    bool m_bPending = false;
    int m_nLockPostFocus = 0;
    int m_nISearchMode = 0;
    int m_nPortFilterInclude = 0;
    int m_nPortFilterExclude = 0;
    std::string m_isearch;
    bool m_bSearching = false;
    bool m_bInSearchMove = false;
    long m_nEvalDepth = 0;
};
