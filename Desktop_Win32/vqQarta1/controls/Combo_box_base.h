// The combo box that forms place for value lists: it paints its own face (the current entry and a drop
// button) and on a click opens a borderless modal dialog below itself whose only child is the list, a
// spreadsheet grid of 200 x 100 pixels over the list's own sheet, optionally headed by a "<none>" row.
// A click on a row makes it the current entry; a click outside the dialog closes it unchanged.
//
// The grid window comes from the maker the spreadsheet grids install at start-up; without a maker a
// combo's list has no window and the combo does not open.
#pragma once

#include "entity_grids/CFitDlgControl.h"

#include "figura/Common_wnd.h"
#include "vqcore/variant.h"
#include "vqframe/CVQDialog.h"
#include "vqkernel/dataset/spreadsheet.h"
#include "vqkernel/script_object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Combo_box_base;
class Combo_box_list_base;

// The grid window a combo's list shows its sheet in.
class Combo_list_grid {
public:
    virtual ~Combo_list_grid() = default;
    // The window: class "VQSheetView", name "ComboList", style 0x50201000, both scroll ranges 0..100 and
    // the scroll origin at (1, 1). False when the window could not be made.
    virtual bool CreateListWindow(const RECT& rect, CWnd* parent, UINT id) = 0;
    virtual HWND GetListWindow() const = 0;
    // Moves the grid's focus to a cell (grid coordinates, from 1) and scrolls it into view.
    virtual void SetListFocusCell(int column, int row) = 0;
    virtual void RecomputeScrollBars() = 0;
    // The cell under a client point; false over nothing.
    virtual bool ListPointToCell(POINT client, int& column, int& row) const = 0;
    virtual std::string GetListDisplayText(int column, int row) const = 0;
    // The byte option of the grid's painter (string lists paint the focus row).
    virtual void SetListPainterOption(std::uint8_t option) = 0;
};
// Makes the grid of a list over the list's sheet; the grid hands its mouse input to the list.
using Combo_list_grid_maker = std::function<std::unique_ptr<Combo_list_grid>(Combo_box_list_base& list)>;

// The list of a combo: its own sheet of 10 x 10 cells, the rows the variants put there, and the grid
// that shows them while the list is open.
class Combo_box_list_base {
public:
    static constexpr int sheet_columns = 10, sheet_rows = 10;
    static constexpr int first_column_width = 200;
    static constexpr COLORREF hover_colour = 0xEBEBEB;
    // How the entries show: 1 as text (the only mode anything sets); modes 2 and 3 put the rows into
    // cells of kind 4 and 5, and the face then shows no text.
    enum : int { display_text = 1 };

    Combo_box_list_base(CVQSuperDoc* document, Combo_box_base& owner);
    virtual ~Combo_box_list_base();
    Combo_box_list_base(const Combo_box_list_base&) = delete;
    Combo_box_list_base& operator=(const Combo_box_list_base&) = delete;

    // Installed once at start-up by the spreadsheet grids.
    static void SetGridMaker(Combo_list_grid_maker maker);
    static bool HasGridMaker();

    virtual void SetDisplayMode(int mode) { m_displayMode = mode; }
    virtual int GetDisplayMode() const { return m_displayMode; }
    // The text of entry `index` as its row shows it (-1: the "<none>" row); empty in a mode other than
    // text or where the row holds no text cell.
    virtual std::string GetItemText(int index) const;
    // Fills the rows, shows the window with the focus on the current entry's row.
    virtual void ShowList();
    virtual void HideList();
    virtual bool SetSource(const std::string& expression) {
        (void)expression;
        return false;
    }
    virtual void InsertItem(const variant& value, int position) {
        (void)value;
        (void)position;
    }
    virtual void RemoveItem(int index) { (void)index; }
    virtual int GetItemCount() const { return 0; }
    virtual bool BlocksDropDown() const = 0;
    virtual variant GetItemValue(int index) const = 0;
    virtual void FillRows() = 0;

    // The list window inside the open dialog; false without a grid maker or when the window failed.
    bool Create(const RECT& rect, CWnd* parent, UINT id);
    // The grid's input: the hover highlight and the pick (grid client coordinates).
    void OnListMouseMove(POINT point);
    void OnListLButtonDown(POINT point);

    iSpreadsheet* GetSheet() const noexcept { return m_sheet.get(); }
    CVQSuperDoc* GetDocument() const noexcept { return m_pDocument; }
    Combo_box_base& GetOwner() const noexcept { return m_owner; }
    Combo_list_grid* GetGrid() const noexcept { return m_grid.get(); }
    // The cell the hover highlight coloured last in this list; (0, 0) for none.
    POINT GetHoverCell() const noexcept { return m_hover; }
    // The byte option the list's grid paints with.
    std::uint8_t GetPainterOption() const noexcept { return m_painterOption; }
    // The grid row of an entry (from 1): one further down below a "<none>" row.
    int RowOfIndex(int index) const;

protected:
    // The cell kind the rows get in the display mode: 1 for text, 4 for mode 2, 5 for mode 3.
    std::uint8_t RowCellKind() const;
    void SetPainterOption(std::uint8_t option) noexcept { m_painterOption = option; }

private:
    void set_back(POINT cell, COLORREF colour);

    CVQSuperDoc* m_pDocument;
    Combo_box_base& m_owner;
    kernel::script::Ref<iSpreadsheet> m_sheet;
    std::unique_ptr<Combo_list_grid> m_grid;
    int m_displayMode = display_text;
    std::uint8_t m_painterOption = 0;
    POINT m_hover{0, 0};
};

class Combo_box_base : public Common_wnd, public CFitDlgControl {
public:
    static constexpr int face_height = 20, min_face_width = 50, button_width = 20;
    static constexpr int list_width = 200, list_height = 100;
    static constexpr UINT list_dialog_id = 423, list_control_id = 123;
    // The list tells its combo of a pick: wParam 0, lParam the entry index (-1 "<none>"); the combo
    // tells its parent of a new current entry.
    enum : UINT { message_close_up = WM_USER + 1, message_sel_change = WM_USER + 3 };

    // The drop-down: a captionless modal dialog (template 423) whose only child is the list, placed
    // at `dropRect` when it starts. It holds the mouse while it runs, so that a press outside it, on
    // the disabled form included, ends it.
    class Combo_box_list : public CVQDialog {
    public:
        Combo_box_list(CWnd* parent, CVQSuperDoc* document);
        Combo_box_list_base* list = nullptr;
        CVQSuperDoc* document;
        RECT dropRect{};

    protected:
        BOOL OnInitDialog() override;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
        void DoDataExchange(CDataExchange*) override {}

    private:
        // The mouse over the list, the dialog holding it: moves and presses over the cells go to the
        // list, a press on the scroll bar to the grid.
        void forward_to_list(UINT message, POINT point);
    };

    explicit Combo_box_base(CVQSuperDoc* document = nullptr);
    ~Combo_box_base() override;

    // The face is always 20 pixels high and at least 50 wide; the drop-down dialog and the list are
    // made with it.
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    bool HasNoneEntry() const { return m_bHasNoneEntry; }
    void SetNoneEntry(bool on);
    int GetCurSel() const { return m_nCurSel; }
    // -2 does nothing; else the index becomes current, the rows are filled again and the parent is
    // told.
    void SetCurSel(int index);
    variant GetCurSelValue() const;
    bool IsDroppedDown() const { return m_bDroppedDown; }
    // Opens the list dialog below the face and answers its result when it ends.
    INT_PTR DropDown();

    Combo_box_list_base* GetList() const noexcept { return m_pList.get(); }
    Combo_box_list* GetListDialog() const noexcept { return m_pListDialog.get(); }
    // The text of entry `index` (-1 "<none>"), read from the list.
    std::string GetItemText(int index) const;
    variant GetItemValue(int index) const;
    int GetItemCount() const;
    bool BlocksDropDown() const;

protected:
    virtual std::unique_ptr<Combo_box_list_base> CreateList() = 0;
    // In text mode the current entry's text; nothing in another mode.
    virtual void DrawFace(CDC* dc, const RECT& rect);
    virtual void DrawCurText(CDC* dc, const RECT& rect);
    virtual void NotifySelChange(int index);
    void OnCloseUp(int index);

    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg LRESULT OnCloseUpMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    RECT m_createRect{};
    CWnd* m_pParent = nullptr;
    std::unique_ptr<Combo_box_list> m_pListDialog;
    std::unique_ptr<Combo_box_list_base> m_pList;
    int m_nCurSel = -1;
    bool m_bDroppedDown = false;
    bool m_bHasNoneEntry = true;
};

// The list of plain values: each entry is a value, shown in column 0, one row further down below the
// "<none>" row.
class Combo_box_list_sys : public Combo_box_list_base {
public:
    Combo_box_list_sys(CVQSuperDoc* document, Combo_box_base& owner);
    void InsertItem(const variant& value, int position) override;
    void RemoveItem(int index) override;
    int GetItemCount() const override { return static_cast<int>(m_entries.size()); }
    bool BlocksDropDown() const override { return m_entries.empty(); }
    variant GetItemValue(int index) const override;
    void FillRows() override;

private:
    std::vector<variant> m_entries;
};

// The combo over plain values.
class Combo_box_sys : public Combo_box_base {
public:
    // The extra word is kept and serves nothing (the form builder gives 0).
    explicit Combo_box_sys(CVQSuperDoc* document = nullptr, long extra = 0)
        : Combo_box_base(document), m_extra(extra) {}
    long GetExtra() const { return m_extra; }

    // Inserts a copy at `position` (appended when out of range); the face follows.
    void InsertItem(const variant& value, int position = -1);
    // False, and nothing removed, for an index out of range.
    bool RemoveItem(int index);
    // Removes every entry; -1 when there was none.
    int Clear();

protected:
    std::unique_ptr<Combo_box_list_base> CreateList() override;
    void NotifySelChange(int) override {}

private:
    long m_extra = 0;
};
