// Where a sheet's logical layout lands on the screen and what lies under a point: the device mapping
// of the four orientations, the zones of the bands, the column and row lookups and the hit test that
// turns a pointer position into a zone code, a cell and an action code.
#pragma once

#include <cstdint>
#include <vector>

struct Sheet_point {
    std::int32_t x = 0, y = 0;
    bool operator==(const Sheet_point&) const = default;
};
struct Sheet_rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Sheet_rect&) const = default;
};

// Rounds to nearest, halves away from zero; -1 for a zero denominator, as the platform's MulDiv.
std::int32_t sheet_mul_div(std::int32_t number, std::int32_t numerator, std::int32_t denominator) noexcept;

class Sheet_device_mapping {
public:
    enum : std::int32_t { mirror_x = 1, mirror_y = 2 };

    // Logical units per device pixel times 10000 along each axis.
    explicit Sheet_device_mapping(std::int32_t ratio_x = 10000, std::int32_t ratio_y = 10000) noexcept;

    void apply_zoom(std::int32_t& a, std::int32_t& b) const noexcept;
    Sheet_point logical_to_device_point(Sheet_point p) const noexcept;
    Sheet_point device_to_logical_point(Sheet_point p) const noexcept;
    Sheet_rect logical_to_device_rect(Sheet_rect r) const noexcept;
    // A logical length in device units along x (y).
    std::int32_t dev_x(std::int32_t length) const noexcept;
    std::int32_t dev_y(std::int32_t length) const noexcept;

    std::int32_t origin_x = 0, origin_y = 0;
    std::int32_t origin_offset_x = 0, origin_offset_y = 0;
    std::int32_t device_offset_x = 0, device_offset_y = 0;
    std::int32_t mirror_extent_x = 0, mirror_extent_y = 0;
    std::int32_t flags = 0;
    std::int32_t zoom = 10000;
    std::int32_t ratio_x, ratio_y;
};

// The layout words the geometry reads, by meaning. Bands follow the directions of the kind; room and
// client extents are measured along x and y.
struct Sheet_layout_words {
    std::int16_t kind = 2;
    std::int32_t zoom = 10000;
    std::int32_t first_row_offset = 0; // Or
    std::int32_t column_origin = 0;    // Oc
    std::int32_t scroll_origin = 0;
    std::int32_t column_shift = 0;
    std::int32_t row_header = 0; // Hr
    std::int32_t room_y = 0;
    std::int32_t frozen = 0; // Z
    std::int32_t client_y = 0;
    std::int32_t column_header = 0; // Hc
    std::int32_t room_x = 0;
    std::int32_t footer = 0; // F
    std::int32_t client_x = 0;
    std::int32_t device_offset_x = 0, device_offset_y = 0;
    std::int32_t active_row = -1, active_column = -1;
    bool edit_flag = false;
};

struct Sheet_column {
    enum : std::uint32_t { flag_type_from_expression = 0x4000 };
    std::uint32_t flags = 0;
    std::int32_t width = 0;
    std::uint8_t cell_type = 1;
    bool visible = true;
    bool resizing_locked = false;
};

struct Sheet_geometry_row {
    std::int32_t height = 0;
    bool filled = true;
    std::uint16_t entry_flags = 0;
    std::uint16_t level = 1;
};

class Sheet_geometry : public Sheet_device_mapping {
public:
    // Zone codes and action codes of the hit test.
    enum : std::uint32_t {
        zone_frozen_rows = 0x1,
        zone_trailing_columns = 0x10,
        zone_rows = 0x100,
        zone_columns = 0x1000,
        zone_leading_columns = 0x10000,
        zone_header = 0x100000,
    };
    enum : std::uint32_t { extra_beyond_last_row = 0x1, extra_frozen = 0x4 };
    // Cell types as the shared cell-type table numbers them.
    enum : std::uint8_t {
        type_text = 1,
        type_tree = 4,
        type_icon = 5,
        type_ltree = 6,
        type_numbering = 9,
        type_date = 10,
        type_color = 11,
        type_sline = 12,
        type_bitmap = 13,
        type_windows_line = 14,
        type_pattern = 15,
        type_dictionary_box = 16,
        type_font = 18,
        type_combobox = 19,
    };
    static constexpr std::int32_t tree_indent = 449;
    static constexpr std::int32_t tree_button_size = 238;

    Sheet_geometry(const Sheet_layout_words& layout, std::vector<Sheet_column> columns,
                   std::vector<Sheet_geometry_row> rows, std::int32_t ratio_x = 10000,
                   std::int32_t ratio_y = 10000);

    // Column markers of the preset; -1 where the preset has none.
    std::int32_t first_scrolled_column = 0;
    std::int32_t first_trailing_column = -1;
    std::int32_t lower_column_bound = 0;
    std::int32_t upper_column_bound = -1;
    std::int32_t stretch_column = -1;

    void setup_device_mapping() noexcept;
    void compute_zone_offsets() noexcept;
    void setup_axis_vectors() noexcept;

    bool is_transposed() const noexcept { return m_layout.kind == 4 || m_layout.kind == 5; }
    std::int32_t get_column_width(std::int32_t column, std::int32_t position) const noexcept;
    Sheet_rect client_zone() const noexcept { return m_client; }
    Sheet_rect scroll_zone() const noexcept { return m_scroll; }
    std::int32_t stretch_end() const noexcept { return m_stretch_end; }
    Sheet_point column_vector() const noexcept { return m_column_vector; }
    Sheet_point row_vector() const noexcept { return m_row_vector; }
    Sheet_point row_origin() const noexcept { return m_row_origin; }

    std::uint8_t get_cell_type(std::int32_t column, std::int32_t row) const noexcept;

    // The action code; zone, cell, rect and extra flags are written as the test finds them.
    std::uint32_t hit_test(Sheet_point device, std::uint32_t& zone, Sheet_point& cell, Sheet_rect& rect,
                           std::uint32_t flags, std::uint32_t& extra) const;

    // The lookups along the column and row directions (border flags; out column or row, start, end).
    std::uint32_t lookup_leading(Sheet_point device, Sheet_point logical, std::int32_t& column,
                                 std::int32_t& start, std::int32_t& end) const;
    std::uint32_t lookup_scrolled(Sheet_point device, Sheet_point logical, std::int32_t& column,
                                  std::int32_t& start, std::int32_t& end) const;
    std::uint32_t lookup_trailing(Sheet_point device, Sheet_point logical, std::int32_t& column,
                                  std::int32_t& start, std::int32_t& end) const;
    std::uint32_t lookup_row(Sheet_point device, Sheet_point logical, std::int32_t& row, std::int32_t& start,
                             std::int32_t& end, std::uint32_t& extra) const;

private:
    std::int32_t along_columns(Sheet_point p) const noexcept { return is_transposed() ? p.y : p.x; }
    std::int32_t along_rows(Sheet_point p) const noexcept { return is_transposed() ? p.x : p.y; }
    Sheet_point at_column(std::int32_t c, std::int32_t r = 0) const noexcept;
    Sheet_point zone_corner(const Sheet_rect& zone) const noexcept;
    std::int32_t device_distance(Sheet_point device, std::int32_t logical_along_columns) const noexcept;
    std::int32_t room_along_columns() const noexcept {
        return is_transposed() ? m_layout.room_y : m_layout.room_x;
    }
    struct Walk {
        std::int32_t column;
        std::int32_t start;
        std::int32_t end;
        bool added;
    };
    Walk walk(std::int32_t first, std::int32_t from, std::int32_t target) const;
    std::uint32_t current_cell_code(std::int32_t column, std::int32_t row) const noexcept;
    bool is_current(std::int32_t column, std::int32_t row) const noexcept {
        return column == m_layout.active_column && row == m_layout.active_row;
    }
    std::uint32_t editable_or(std::int32_t column, std::int32_t row, std::uint32_t otherwise) const noexcept;
    Sheet_rect cell_rect(std::int32_t c0, std::int32_t c1, std::int32_t r0, std::int32_t r1) const noexcept;
    std::uint32_t header_column(std::int32_t& column, std::int32_t& start, std::int32_t& end,
                                std::int32_t to) const;

    Sheet_layout_words m_layout;
    std::vector<Sheet_column> m_columns;
    std::vector<Sheet_geometry_row> m_rows;
    Sheet_rect m_client{}, m_scroll{};
    std::int32_t m_stretch_end = 0;
    Sheet_point m_column_unit{1, 0}, m_row_unit{0, 1};
    Sheet_point m_column_vector{1, 0}, m_row_vector{0, 1};
    Sheet_point m_row_origin{};
    std::int32_t m_row_margin_start = 1, m_row_margin_end = 3;
};
