// The simpler windowless list combo: it keeps its items itself, one value per row, and drops its list
// down as a child window of the host under the field instead of a popup. Closed, only its arrow button
// takes a click; open, its whole list.
#pragma once

#include "sheet_grids/CSpreadsheetGrid.h"

#include "forms/Virtual_control.h"

#include "figura/Common_wnd.h"
#include "vqcore/variant.h"
#include "vqcore/vq_string.h"

#include <memory>
#include <vector>

class vcButton;
class vcFrame;
class vcLabel;

class vcComboBox_old : public Virtual_control {
public:
    // The dropped-down list: a plain spreadsheet grid over the combo's item sheet, the current row its focus.
    // A click on a row or Enter chooses the row and closes the list; Escape closes it.
    class vcComboBox_list : public Grid {
    public:
        static constexpr const char* class_name = "vcComboBoxGridClass";
        static constexpr int row_height = 20;

        // The list shows the combo's own sheet: it needs no document.
        vcComboBox_list(vcComboBox_old& owner, CWnd* host) : Grid(nullptr, host), m_owner(owner) {}
        BOOL create(CWnd* host);
        int get_current_row() const; // 1-based, 0 none
        void set_current_row(int row);

    protected:
        void OnGridLButtonDown(UINT flags, POINT point) override;
        void OnGridKeyDown(UINT key, UINT repeat, UINT flags) override;
        void OnGridChar(UINT) override {}

    private:
        void choose();
        vcComboBox_old& m_owner;
    };

    enum : LONG { part_arrow = 1, part_field = 2, part_text = 3 };
    static constexpr unsigned long style_closed = 0x1000000;
    static constexpr int shown_rows = 10;

    vcComboBox_old(Common_wnd* host, LONG id, const RECT& bounds, unsigned long style);
    ~vcComboBox_old() override;

    void paint(CDC* dc) override;
    // Closed: the arrow button only; open: anywhere strictly inside the list rectangle.
    bool hit_test(LONG x, LONG y) const override;
    // The field when closed, the field and its list when open.
    RECT* get_rect() override;
    void set_rect(const RECT& r) override;
    void set_highlighted(bool on) override;
    void set_pressed(bool on) override;

    bool is_closed() const { return (m_nStyle & style_closed) != 0; }
    void set_closed(bool closed) { set_bit(style_closed, closed); }
    void close();
    void open();

    // Rows hold one value each, in the item sheet's only column.
    void add_item(const variant& value);
    long get_count() const { return m_count; }
    // The selected index, -1 for none.
    long get_selected() const { return m_selected - 1; }
    void select(long index);
    // The text of a 1-based row; empty outside the rows.
    vq_string get_item_text(long row) const;
    // Selects the row whose value equals the value.
    void set_value(const variant& value);
    // Deletes row index + 1; the first row is then selected while rows remain.
    void delete_item(long index);
    void clear();
    // The first 1-based row whose text equals the text, 0 when none.
    long find_item(const vq_string& text) const;
    // The list's current row becomes the selection.
    void take_grid_selection();
    Virtual_control* find_child(LONG id) const { return m_parts.find(id); }
    vcComboBox_list& get_list() { return m_list; }
    const RECT& get_list_rect() const { return m_listRect; }
    iSpreadsheet* get_sheet() const noexcept { return m_sheet.get(); }
    vq_string get_shown_text() const;

private:
    void build_parts();
    void layout_list(const RECT& field);
    vcFrame* field() const;
    vcLabel* text_part() const;
    vcButton* arrow() const;

    long m_selected = 0; // 1-based, 0 none
    RECT m_listRect{0, 0, 0, 0};
    // The sheet keeps at least one row: the item count is kept beside it.
    kernel::script::Ref<iSpreadsheet> m_sheet;
    long m_count = 0;
    vcComboBox_list m_list;
    Common_wnd* m_pHost;
    Virtual_control_list m_parts;
};
