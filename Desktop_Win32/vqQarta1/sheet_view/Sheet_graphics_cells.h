// The drawings a sheet shows in its GRAPHICS columns and in its footer: one graphics container per
// column (spanning all rows, scrolling with them) and at most one under the rows. The table rebuilds
// the list from what its presenter asks for, keeps it sorted by container id, places and paints every
// container after the cells, and answers which part of the sheet a scroll bar may take beside them.
#pragma once

#include "sheet_view/Sheet_view_geometry.h"

#include "figura/Graphics_container.h"
#include "win32/win32_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class h_target;

// What a presenter asks to be drawn: a column's drawing or the footer's.
struct Graphics_cell_want {
    std::int32_t column = -1; // -1: the footer
    long container_id = 0;
    h_target* item = nullptr;
    std::string name, template_text;
    bool left_margin = false, right_margin = false; // the column's side (not for the footer)
    std::int32_t footer_height = 0;
};

struct Graphics_cell_record {
    enum : std::uint32_t { stale = 1, column_container = 2, left_margin = 4, right_margin = 8, footer = 16 };
    std::unique_ptr<Graphics_container> container;
    std::int32_t first_column = -1, first_row = -1, last_column = -1, last_row = -1;
    std::uint32_t bands = 0; // bands along the row axis the container covers
    std::uint32_t kind = 0;
    int scroll_bar = 0;  // id of the bar made for the container, 0 for none
    int orientation = 0; // the sheet orientation the container was set up for
};

// The orientation record a container gets for a sheet orientation (layout kind), and the orientation
// of its scroll bar (0 horizontal, 1 vertical).
Orientation_info sheet_graphics_orientation(int sheet_orientation, int& bar_orientation);

// What the container list asks of the sheet's holder and presentation.
class Graphics_cells_host {
public:
    virtual ~Graphics_cells_host();
    // Scroll bars beside containers; the default host makes none.
    virtual bool has_scroll_bars() const { return false; }
    virtual void create_scroll_bar(int, int) {}
    virtual void remove_scroll_bar(int) {}
    virtual void set_scroll_bar_orientation(int, int) {}
    virtual void invalidate_scroll_bar(int) {}
    // The room the drawings keep above and below the rows (-1 keeps a margin).
    virtual void set_margins(std::int32_t, std::int32_t) {}
};

class Sheet_graphics_cells : public Graphics_container_holder {
public:
    explicit Sheet_graphics_cells(Graphics_cells_host* host = nullptr) : m_host(host ? host : &m_none) {}
    ~Sheet_graphics_cells() override;
    Sheet_graphics_cells(const Sheet_graphics_cells&) = delete;
    Sheet_graphics_cells& operator=(const Sheet_graphics_cells&) = delete;

    void set_host(Graphics_cells_host* host) noexcept { m_host = host ? host : &m_none; }
    // While fixed, containers are made without an orientation and keep the one they have.
    void set_fixed_orientation(bool on) noexcept { m_fixed_orientation = on; }
    void set_window(CWnd* window) noexcept { m_window = window; }

    // Rebuilds the list: a want finds or makes its record; records nobody wants any more go, with
    // their scroll bars. The footer is set up only when some column container stays.
    void refresh(const std::vector<Graphics_cell_want>& wants, int sheet_orientation, std::int32_t zoom);

    Graphics_cell_record* find_or_create_column(std::int32_t column, long id, h_target* item,
                                                const std::string& name, const std::string& template_text,
                                                bool left_margin, bool right_margin, int sheet_orientation,
                                                std::int32_t zoom);
    Graphics_cell_record* find_or_create_footer(long id, h_target* item, const std::string& name,
                                                const std::string& template_text, std::int32_t height,
                                                const Graphics_cell_record& reference, int sheet_orientation,
                                                std::int32_t zoom);
    Graphics_cell_record* find(long id);
    int count() const noexcept { return static_cast<int>(m_records.size()); }
    const Graphics_cell_record& at(int index) const { return m_records[static_cast<std::size_t>(index)]; }

    // Every container takes the zoom (ten-thousandths).
    void set_zoom(std::int32_t zoom);

    // The container's rectangle on the sheet, and the extended one of a footer (empty otherwise).
    void get_rects(const Graphics_cell_record& record, const Sheet_view_geometry& geometry, Sheet_rect& draw,
                   Sheet_rect& extended) const;
    // Moves a column container's draw origin with the rows: along the row axis only.
    void update_origin(Graphics_cell_record& record, const Sheet_view_geometry& geometry);
    // Places and paints every container inside `update` (device pixels of dc); nothing outside
    // `client`.
    void paint(HDC dc, const Sheet_view_geometry& geometry, const RECT& client, const RECT& update,
               bool non_screen);

    // The part of the sheet's area a scroll bar may take: a container's own bar spans it; the
    // holder's bars (101010 vertical, 202020 horizontal) keep clear of margin containers. False, with
    // `out` unchanged, for an unknown id.
    bool get_scroll_bar_area(RECT& out, const RECT& sheet_area, int bar_id) const;

    void invalidate_container_scroll_bar(Graphics_container& container) override;

private:
    // A record with a new container set up for the sheet orientation; bar: its scroll bar's orientation.
    Graphics_cell_record make_record(long id, h_target* item, const std::string& name,
                                     const std::string& template_text, int sheet_orientation,
                                     std::int32_t zoom, int& bar);
    Graphics_cell_record* insert(Graphics_cell_record record);
    void orient(Graphics_cell_record& record, int sheet_orientation);

    Graphics_cells_host m_none;
    Graphics_cells_host* m_host;
    CWnd* m_window = nullptr;
    bool m_fixed_orientation = false;
    std::vector<Graphics_cell_record> m_records; // ascending container id
};
