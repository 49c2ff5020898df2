// The combo box that forms place for value lists: it paints its own face (the current entry and a drop
// button) and on a click drops a 200 x 100 list below itself, optionally headed by a "<none>" row. A
// click on a row makes it the current entry; a click elsewhere closes the list unchanged.
#pragma once

#include "controls/CFitDlgControl.h"
#include "controls/Win_message_handler.h"

#include "figura/Common_wnd.h"
#include "vqcore/variant.h"

#include <string>
#include <vector>

class Combo_box_base;

class Combo_box_base : public Common_wnd, public CFitDlgControl {
public:
    // The dropped list: a popup of rows, read from its combo, with its own message loop while open.
    class Combo_box_list : public CWnd, public Win_message_handler {
    public:
        static constexpr int width = 200, height = 100;

        explicit Combo_box_list(Combo_box_base& owner) : m_owner(owner) {}
        ~Combo_box_list() override;

        // Shows the list with its top-left corner at `screen` and returns when a row was picked (the entry
        // index, -1 for "<none>") or the list was left (-2).
        int run(POINT screen);
        int row_height() const;
        // The entry index of a client point: row - 1 below a "<none>" row, -2 below the last row.
        int index_at(POINT client) const;
        int hover_row() const { return m_hover; }
        // The row of the current entry, which the list shows focused while open.
        int focus_row() const;
        // Ends the open list (the combo took the pick).
        void close() { end_loop(); }

    protected:
        bool pre_translate_message(MSG* msg) override;
        void on_l_button_down(POINT client_point) override;
        afx_msg void OnPaint();
        afx_msg void OnMouseMove(UINT nFlags, CPoint point);
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
        DECLARE_MESSAGE_MAP()

    private:
        int row_count() const;
        Combo_box_base& m_owner;
        int m_result = -2;
        int m_hover = -1; // this list's highlighted row
    };

    explicit Combo_box_base(CVQSuperDoc* document = nullptr);
    ~Combo_box_base() override;

    // The face is always 20 pixels high and at least 50 wide.
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // How the entries show: 1 as text (the only mode anything sets); in another mode the face shows no
    // text.
    enum : int { display_text = 1 };
    void SetDisplayMode(int mode) { m_nDisplayMode = mode; }
    int GetDisplayMode() const { return m_nDisplayMode; }

    bool HasNoneEntry() const { return m_bHasNoneEntry; }
    void SetNoneEntry(bool on);
    int GetCurSel() const { return m_nCurSel; }
    // -2 does nothing; else the index becomes current and the parent is told.
    void SetCurSel(int index);
    variant GetCurSelValue() const { return GetItemValue(m_nCurSel); }
    bool IsDroppedDown() const { return m_bDroppedDown; }
    // Opens the list below the face; answers the picked index or -2.
    int DropDown();
    // The list tells its combo of a pick: wParam 0, lParam the entry index (-1 "<none>").
    enum : UINT { message_close_up = WM_USER + 1, message_sel_change = WM_USER + 3 };

    // The entries, as the list shows them.
    virtual int GetItemCount() const = 0;
    // The text of entry `index`; "<none>" for -1 when the combo has that row.
    virtual std::string GetItemText(int index) const = 0;
    // No value for -1 ("<none>") or an index out of range.
    virtual variant GetItemValue(int index) const = 0;
    virtual bool BlocksDropDown() const { return GetItemCount() == 0; }
    // Text of list row `row` (0 is "<none>" when the combo has it).
    std::string GetRowText(int row) const;

protected:
    virtual void NotifySelChange(int index);
    void OnCloseUp(int index);

    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg LRESULT OnCloseUpMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    int m_nCurSel = -1;
    bool m_bDroppedDown = false;
    bool m_bHasNoneEntry = true;
    int m_nDisplayMode = display_text;
    Combo_box_list m_list{*this};
};

// The combo over plain values.
class Combo_box_sys : public Combo_box_base {
public:
    // The extra word is kept and serves nothing yet (the form builder gives 0).
    explicit Combo_box_sys(CVQSuperDoc* document = nullptr, long extra = 0)
        : Combo_box_base(document), m_extra(extra) {}
    long GetExtra() const { return m_extra; }

    // Inserts a copy at `position` (appended when out of range).
    void InsertItem(const variant& value, int position = -1);
    // False, and nothing removed, for an index out of range.
    bool RemoveItem(int index);
    // Removes every entry; -1 when there was none.
    int Clear();

    int GetItemCount() const override { return static_cast<int>(m_entries.size()); }
    std::string GetItemText(int index) const override;
    variant GetItemValue(int index) const override;

protected:
    void NotifySelChange(int) override {}

private:
    long m_extra = 0;
    std::vector<variant> m_entries;
};
