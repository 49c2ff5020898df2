// The base of the data-bound controls that show a set of selectable items drawn by the items
// themselves: it owns the items, keeps the selection and shows it to the kernel through a server of
// its own, finds an item by a typed prefix, and asks the item under the cursor for its context menu
// (to fill it, then to carry out the command chosen).
// Painting and keys belong to the derived controls.
#pragma once

#include "entity_grids/CFitDlgControl.h"

#include "figura/Common_wnd.h"
#include "figura/IVQDragNdrop.h"
#include "vqcore/vq_string.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/operations/Operations_menu.h"

#include <memory>
#include <string>
#include <vector>

class CContainerCtrl;
class CDC;
class CVQMenu;
class CVQSuperDoc;
class qItem;

class CContainerItem : public CFitServer {
public:
    explicit CContainerItem(CContainerCtrl* owner);
    ~CContainerItem() override;

    CContainerCtrl* GetOwner() const noexcept { return m_owner; }
    bool IsSelected() const noexcept { return m_selected; }
    // Sets the state and repaints the item; an item that became selected tells its owner (at once, or
    // after the owner's delay). Nothing when the state is unchanged and not forced.
    void SetSelected(bool selected, bool force, bool delayed);
    // Sets the state without any notice.
    void SetSelectedFlag(bool selected) noexcept { m_selected = selected; }

    // The item's rectangle in its owner's client coordinates.
    virtual RECT GetRect() const = 0;
    virtual void Draw(CDC* dc, bool asDragImage) = 0;
    virtual void Invalidate();
    virtual vq_string GetText() const { return vq_string(); }

    // The item's context menu holds the user operations the model offers for its kernel item, as
    // commands from `first_operation_command`; the one chosen runs on what it acts on.
    static constexpr UINT first_operation_command = Operations_menu::first_command;
    static constexpr UINT max_operation_commands = Operations_menu::max_commands;
    int CallServer(long code, long id, void* arg, void** out, long stamp, long a, long b) override;

private:
    bool m_selected = false;
    CContainerCtrl* m_owner;
    // The operations the last menu offered, by command, and what each acts on.
    Operations_menu m_menu;
};

class CContainerCtrl : public Common_wnd, public CFitDlgControl, public IVQDragNdrop {
public:
    // The delayed selection notice.
    enum : UINT_PTR { selection_timer = 1 };
    static constexpr UINT default_selection_delay = 500;
    // The code under which the control answers its selection server.
    static constexpr long selection_server_code = 180000;
    static constexpr const char* search_status = "Incremental Search: ";
    // The commit asked of the pending edits when a click brings the focus here.
    static constexpr int commit_on_click = 1;
    // The flags of a menu selection that clear the status line (a menu closing).
    static constexpr UINT closed_menu_flags = 0x8090;

    explicit CContainerCtrl(iSensor_class* sensorClass = nullptr);
    ~CContainerCtrl() override;

    // ---- Items, in display order; the control owns them. A derived control with many items may keep
    // empty places and build the items there only when they are wanted (`MakeItem`): `GetItem` answers
    // null for a place not built, `EnsureItem` builds it.
    void AddItem(std::unique_ptr<CContainerItem> item);
    int GetItemCount() const noexcept { return m_count; }
    CContainerItem* GetItem(int index) const;
    CContainerItem* EnsureItem(int index);
    // Empty places, `count` of them before `at` (clamped to the ends).
    void InsertEmptyItems(int at, int count);
    // Takes `count` places out from `at`, deleting the items built there.
    void RemoveItemsAt(int at, int count);
    // Deletes the item built at the place and leaves it empty.
    void ReleaseItem(int index);
    int GetBuiltItemCount() const;
    // The places built, in order, from `from` on.
    std::vector<int> GetBuiltPlaces(int from = 0) const;
    // The text of the item at the place, also of one not built (the incremental search reads it).
    virtual vq_string GetItemText(int index) const;
    int FindItemIndex(const CContainerItem* item) const;
    int GetFirstSelectedIndex() const;
    // The first item whose rectangle holds the point, or null.
    CContainerItem* HitTest(POINT point) const;
    virtual void RemoveAllItems();

protected:
    // Builds the item of an empty place; null leaves it empty.
    virtual std::unique_ptr<CContainerItem> MakeItem(int index) {
        (void)index;
        return nullptr;
    }

public:
    // ---- Selection.
    // Selects the item alone. The kernel hears of it (at once when immediate, else after the delay)
    // when it was not selected before, or when immediate.
    void SelectItem(CContainerItem* item, bool immediate);
    void ClearSelection();
    virtual void OnItemActivated(CContainerItem* item) { (void)item; }
    // Restarts the notice: after `delay` ms (500 below 1) when delayed, else at once.
    virtual void OnSelectionChanged(bool delayed, int delay);
    // The selection server shows the first selected item (or none).
    void SyncSelection();
    CFitServer& GetSelectionServer() noexcept { return *m_selectionServer; }
    // Controls linked to the container show its selected item.
    CFitServer* GetLinkServer() override { return m_selectionServer.get(); }

    // ---- Incremental search.
    // Selects the first item whose text starts with the text, in any letter case; false for none.
    bool FindItemByPrefix(const std::string& text);
    // A derived control's key handler passes each key here first; true when the search took it.
    bool OnSearchKey(UINT key);
    void BeginIncrementalSearch();
    void EndIncrementalSearch();
    bool IsSearching() const noexcept { return m_searching; }
    const std::string& GetSearchText() const noexcept { return m_searchText; }

    // ---- Drag and drop: a drop goes to the control's document, a drag takes the control's item.
    // The control drags and takes no rows.
    CVQSuperDoc* GetDropDocument() const override { return GetDocument(); }
    qItem* get_drag_source_item() const override { return GetEvaluatorItem(); }
    // Draws the dragged item, one of the control's own, as its drag image, with its top-left corner at
    // the DC's origin; anything else draws nothing.
    void DrawDragImage(CDC* dc, const void* dragged) override;
    Row_drag_items put_on_drag_clipboard(const Row_drag_contract&) override { return {}; }
    bool can_paste(const Row_drag_items&, POINT, unsigned) override { return false; }
    bool paste(const Row_drag_items&, POINT, unsigned) override { return false; }

    virtual int GetDataEntryKind() const { return m_dataEntryKind; }
    void SetDataEntryKind(int kind) noexcept { m_dataEntryKind = kind; }
    virtual COLORREF GetBackgroundColor() const { return m_background; }
    void SetBackgroundColor(COLORREF colour) noexcept { m_background = colour; }

    int GetLongData(long& out, long id) override;
    HWND GetControlHwnd() const override { return m_hWnd; }

protected:
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
    // Where a context menu asked at `pos` opens, on the screen and in the client area: one asked from
    // the keyboard (-1, -1) opens at the cursor.
    void context_menu_points(CPoint pos, POINT& screen, POINT& client) const;
    // Arrow keys and every other key come to the control; the messages of its context menu go to the
    // program's menu manager first.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A command of the program's menus runs there; any other goes the window's own way.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    // The main frame's status line.
    static void SetStatusText(const std::string& text);

private:
    // Clears the selection of every other item, redrawing those that had it.
    void DeselectAllBut(const CContainerItem* item);
    // The menu messages; false leaves the message to the default handling.
    bool OnMenuMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // The items built, in place order, with their places: a control of many empty places holds only
    // the few built.
    struct Built_item {
        int place;
        std::unique_ptr<CContainerItem> item;
    };
    std::vector<Built_item> m_items;
    int m_count = 0;
    // The first built item at the place or after it.
    std::vector<Built_item>::iterator BuiltFrom(int place);
    std::vector<Built_item>::const_iterator BuiltFrom(int place) const;
    COLORREF m_background = 0xFFFFFF;
    std::unique_ptr<CFitServer> m_selectionServer;
    bool m_searching = false;
    std::string m_searchText;
    int m_dataEntryKind = 2;
    long m_dataEntry = 0; // the user-interface server's entry while data is entered here
    CVQMenu* m_trackedMenu = nullptr; // the context menu while it is shown; it draws its own entries
};
