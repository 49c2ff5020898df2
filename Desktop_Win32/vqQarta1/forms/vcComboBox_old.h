// The simpler windowless list combo: it keeps its items itself, one value per row, and drops its list
// down as a child window of the host under the field instead of a popup. Closed, only its arrow button
// takes a click; open, its whole list.
#pragma once

#include "forms/Virtual_control.h"

#include "figura/Common_wnd.h"
#include "vqcore/variant.h"
#include "vqcore/vq_string.h"

#include <memory>
#include <vector>

class vcButton;
class vcComboBox_old;
class vcFrame;
class vcLabel;

// The dropped-down list: the rows of its combo, the current one marked.
class vcComboBox_list : public Common_wnd {
public:
    static constexpr const char* class_name = "vcComboBoxGridClass";
    static constexpr int row_height = 20;

    explicit vcComboBox_list(vcComboBox_old& owner) : m_owner(owner) {}
    ~vcComboBox_list() override;
    BOOL create(CWnd* host);
    int get_current_row() const noexcept { return m_current; } // 1-based, 0 none
    void set_current_row(int row);
    int get_top_row() const noexcept { return m_top; } // 1-based
    // The row under a client point, 0 when none.
    int row_at(POINT client) const;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    vcComboBox_old& m_owner;
    int m_current = 0;
    int m_top = 1;
};

class vcComboBox_old : public Virtual_control {
public:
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

    // Rows hold one value each.
    void add_item(const variant& value);
    long get_count() const { return static_cast<long>(m_items.size()); }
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
    vq_string get_shown_text() const;

private:
    void build_parts();
    void layout_list(const RECT& field);
    vcFrame* field() const;
    vcLabel* text_part() const;
    vcButton* arrow() const;

    long m_selected = 0; // 1-based, 0 none
    RECT m_listRect{0, 0, 0, 0};
    vcComboBox_list m_list;
    Common_wnd* m_pHost;
    std::vector<variant> m_items;
    Virtual_control_list m_parts;
};
