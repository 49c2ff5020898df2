// The drop-down colour picker: a rounded popup with a grid of colour cells (the 64 standard colours,
// or the custom colours the repository defines), a swatch of the current colour, red, green and blue
// number fields, a confirm button and a switch to the free colour picker. The owner keeps one popup
// and calls run for each drop-down; afterwards is_accepted and get_color tell the result.
#pragma once

#include "controls/Win_message_handler.h"

#include "mfc/afx_frame.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class Color_palette_ctrl;
class Edit_box_ctrl_sensorless;

struct Color_ctrl_layout {
    int width = 373, height = 306;
    int corner_radius = 4;
    RECT mode_button{284, 269, 349, 289};
    RECT confirm{284, 244, 349, 264};
    RECT grid{15, 10, 255, 250};
    RECT red_field{300, 155, 355, 173};
    RECT green_field{300, 178, 355, 196};
    RECT blue_field{300, 201, 355, 219};
    int font_size = 9;
    RECT swatch{284, 10, 284 + 74, 10 + 120};
    int cell_width = 25, cell_height = 25;
    int gap = 5;
    int columns = 8;
};

// The program-wide custom colours: in user mode the colour popup shows them instead of the standard
// ones.
class Custom_color_set {
public:
    struct Entry {
        COLORREF color = 0;
        std::string name;
    };
    static Custom_color_set& instance();
    bool get_user_mode() const { return m_userMode; }
    void set_user_mode(bool on) { m_userMode = on; }
    const std::vector<Entry>& entries() const { return m_entries; }
    void add(COLORREF color, std::string name) { m_entries.push_back({color, std::move(name)}); }
    void clear() { m_entries.clear(); }

private:
    bool m_userMode = false;
    std::vector<Entry> m_entries;
};

// The program's one set of custom colour definitions, which scripts fill and the colour controls read.
inline Custom_color_set& custom_color_definitions() {
    return Custom_color_set::instance();
}

class Color_ctrl : public CFrameWnd, public Win_message_handler {
public:
    static constexpr COLORREF transparent_color = 0xFF000000;
    // A standard colour and the string resource of its name (63008 to 63071 in grid order).
    struct Standard_color {
        COLORREF color;
        UINT name_id;
    };
    static const std::array<Standard_color, 64>& standard_colors();
    // The texts of the face: the mode button, the free picker's back button, confirm, field labels.
    enum : UINT {
        more_label_id = 63002,
        less_label_id = 63003,
        confirm_label_id = 63004,
        red_label_id = 63005,
        green_label_id = 63006,
        blue_label_id = 63007
    };
    enum class Field { none, red, green, blue };

    Color_ctrl();
    ~Color_ctrl() override;

    BOOL create(CWnd* parent);
    void run(POINT position, COLORREF color, Win_message_handler_contract& contract);
    int get_width() const { return m_layout.width; }
    int get_height() const { return m_layout.height; }
    const Color_ctrl_layout& layout() const { return m_layout; }

    bool is_accepted() const { return m_accepted; }
    COLORREF get_color() const { return m_color; }
    void set_color(COLORREF color) { m_color = color; }
    bool is_rgb_mode() const { return m_rgbMode; }
    void toggle_rgb_mode();
    void set_fields_from_colour();
    void apply_active_field();
    // The colour of the grid cell under a client point; false in the gaps, past the cells and in RGB
    // mode.
    bool colour_at(POINT point, COLORREF& colour) const;
    // The index of the grid cell under a client point, or -1 (the gaps and past the columns).
    int cell_at(POINT point) const;
    // The name a cell's tooltip shows; empty past the colours.
    std::string cell_name(int index) const;
    // The cell whose tooltip shows now, or -1.
    int hovered_cell() const { return m_hoveredCell; }
    void update_grid_metrics();
    void end_popup() { end_loop(0); }
    void accept_and_end();
    // A cell's name as a tooltip at the cell's top-left corner, its index the tooltip's id; every
    // tooltip closed.
    static constexpr int cell_tooltip_delay_ms = 200;
    void show_cell_tooltip(int index);
    void hide_tooltips();

    Edit_box_ctrl_sensorless* field(Field f) const;
    Field active_field() const { return m_activeField; }
    // Tab (Shift backwards), Enter and Escape for the number fields.
    void field_keys(UINT key, bool shift);
    // The picked colour and repaint, as the free picker hands it over.
    void take_picked_colour(COLORREF colour);
    Color_palette_ctrl* get_palette() const { return m_palette.get(); }

    // Clicks and moves as the popup's loop delivers them, also reachable without a loop.
    using Win_message_handler::on_l_button_down;
    void on_l_button_down(POINT client_point) override;
    int on_mouse_move(UINT flags, POINT client_point) override;
    // The window's own right press: picks the cell under it and keeps the popup open.
    void pick_without_closing(POINT client_point);
    void paint_face(HDC dc, const RECT& face);
    void paint_field_labels(HDC dc);

protected:
    bool pre_translate_message(MSG* msg) override;
    // A right press is no click here: the window's message handling picks without closing.
    void on_r_button_down(POINT) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override {}

private:
    Color_palette_ctrl& ensure_palette();
    void end_field_edit();
    void activate_field(Field f);
    void repaint();
    int color_count() const;
    COLORREF color_of_index(int index) const;

    Color_ctrl_layout m_layout;
    std::unique_ptr<Color_palette_ctrl> m_palette;
    std::unique_ptr<Edit_box_ctrl_sensorless> m_fields[3];
    Field m_activeField = Field::none;
    COLORREF m_color = 0;
    bool m_rgbMode = false;
    bool m_accepted = false;
    int m_hoveredCell = -1;
};
