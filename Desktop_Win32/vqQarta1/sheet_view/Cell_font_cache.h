// The fonts a sheet draws its cells in. The table keeps two arrays of font records for as long as it
// lives: the column fonts (element 0 is the sheet's default font; each column expression set caches the
// indexes of its two fonts) and the row-attribute fonts built from the presentation's grid-row
// attributes. Both are rebuilt when the model was saved since (its save ticket changed), in place, so
// neither array grows beyond the fonts that are really different.
#pragma once

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include "vqkernel/presentation/presentation_components.h"

#include "vqcore/variant.h"

#include <cstdint>
#include <string>
#include <vector>

class Column_definition;
class Presentation_contract;
class Presentation_resolver;
struct Tree_data_item;

// One font record: a LOGFONT with the colours and the alignment a cell is drawn with.
struct Cell_font {
    enum : std::uint32_t { has_font = 0x4, has_background = 0x8 };
    std::uint32_t flags = 0;
    std::uint32_t attribute = 0; // the attribute record's word for row-attribute fonts
    LOGFONTA font{};
    COLORREF text_colour = 0;
    std::int32_t further[4] = {0, 0, 0, 0};
    // The row's own line, with the background: its pen style and width.
    std::int32_t background_param1 = 0, background_param2 = 0;
    std::int32_t further_last = 0;
    COLORREF background = 0xFFFFFF;
    std::uint8_t align = 15; // alignment nibble; 15 = the column's default

    bool same_font(const Cell_font& o) const noexcept;
};

// Height of a font of `points` at `dpi` and `zoom`: MulDiv rounds, the zoom division truncates.
std::int32_t cell_font_height(std::int32_t points, std::int32_t dpi, std::int32_t zoom) noexcept;

// What the presentation's general settings give for the default font; each field counts only when its
// bit of `given` is set.
struct Sheet_default_font {
    enum : std::uint32_t {
        given_name = 0x8,
        given_size = 0x10,
        given_bold = 0x20,
        given_italic = 0x40,
        given_underline = 0x80,
        given_colour = 0x100,
        given_background = 0x200,
    };
    enum : std::uint8_t { style_bold = 1, style_italic = 2, style_underline = 4 };
    std::uint32_t given = 0;
    std::string name;
    std::int32_t size = 8;
    std::uint8_t style = 0;
    COLORREF colour = 0;
    COLORREF background = 0xFFFFFF;

    bool operator==(const Sheet_default_font&) const = default;
};

// What decides a row's attribute number besides its record.
struct Cell_font_row {
    const Tree_data_item* record = nullptr; // the row's data item; none gives no font
    std::int32_t row = -1;
    // The value of the sheet's row-attribute column in the row; empty when the sheet has none.
    variant row_attribute;
    bool has_row_attribute_column = false;
};

// The table's fonts for one sheet.
class Cell_font_cache {
public:
    Cell_font_cache();
    ~Cell_font_cache();
    Cell_font_cache(const Cell_font_cache&) = delete;
    Cell_font_cache& operator=(const Cell_font_cache&) = delete;

    // The presentation whose settings and grid-row attributes the row fonts follow (null: none; the
    // records then stay as they were added by hand).
    void set_contract(Presentation_contract* contract) noexcept { m_contract = contract; }
    // Before a paint: the model's save ticket, and from the presentation the summaries background
    // mode, the grouping amount, the row-attribute column and a copy of its grid-row attributes (a
    // record the presentation changed is built again; one it still holds keeps its font's slot).
    void take_model_state();
    // The save ticket a font built under another is stale against; a ticket given here stands in for
    // the model's from then on.
    void set_save_ticket(std::uint32_t ticket) noexcept {
        m_ticket = ticket;
        m_ticket_given = true;
    }
    std::uint32_t save_ticket() const noexcept { return m_ticket; }
    void set_device(std::int32_t dpi_y, std::int32_t zoom) noexcept;
    // Fonts for a device of another resolution or zoom (a printer after the screen, and back): the
    // default font is made again for it and every other font is rebuilt, in its own slot, when next
    // asked for. Nothing changes for the same device.
    void change_device(std::int32_t dpi_y, std::int32_t zoom);
    void set_grouping_amount(std::int32_t amount) noexcept { m_grouping_amount = amount; }
    void set_summaries_background_mode(std::uint8_t mode) noexcept { m_summaries_mode = mode; }
    Grid_row_attributes& attributes() noexcept { return m_attributes; }
    // The column whose value in a row gives its attribute number; -1 when the sheet has none.
    std::int32_t row_attribute_column();

    // ---- row-attribute fonts ------------------------------------------------------------------------
    // The font record of the row's attribute, null when none applies. Valid until the next call.
    const Cell_font* get_cell_font(const Cell_font_row& row, std::uint32_t state_mask);
    // The attribute number of a row, -1 when the row has none.
    std::int32_t attribute_number(const Cell_font_row& row, std::uint32_t state_mask) const;
    Cell_font build_font(const Grid_row_attribute_record& a) const;
    std::size_t row_font_count() const noexcept { return m_row_fonts.size(); }
    // Puts a font record at `position` (the later ones move up; -1: at the end) and answers the index
    // of the last record.
    std::int32_t append_font(const Cell_font& record, std::int32_t position = -1);
    // Drops every row-attribute font (the table's array emptied); the records are rebuilt on demand.
    void clear_row_fonts() noexcept;

    // ---- column fonts -------------------------------------------------------------------------------
    // Element 0 of the column fonts becomes the default font of the settings.
    void set_default_font(const Sheet_default_font& settings);
    Cell_font make_default_font(const Sheet_default_font& settings) const;
    // True when any font expression of the set (or group font expression) was given.
    bool build_column_font(Cell_font& out, const Column_definition& column, int set, bool group) const;
    // Index into the column fonts; 0 when the column has no source expression definition for the set.
    std::int32_t get_column_font_index(Column_definition& column, int set, bool group);
    const Cell_font& column_font(std::int32_t index) const noexcept;
    // The index of the column's font for the set as the sheet last built it, while that is current
    // under the save ticket; 0 (the default font) when it is stale or the set has no source expression.
    std::int32_t current_column_font_index(const Column_definition& column, int set) const;
    std::size_t column_font_count() const noexcept { return m_column_fonts.size(); }
    // Empties the column fonts but the default one (cached indexes are then past the end).
    void clear_column_fonts() noexcept;

    // A GDI font for a record, turned by `escapement` (tenths of a degree); owned by the cache.
    HFONT font_handle(const Cell_font& record, std::int32_t escapement);

private:
    // The presentation's "Default font ..." settings become element 0 when they changed.
    void take_default_font(Presentation_resolver& resolver);
    std::int32_t add_column_font(const Cell_font& f);
    void update_column_fonts(Column_definition& column, int set);

    // Fonts are current when built under the save ticket and for the device in use.
    std::uint32_t build_ticket() const noexcept { return m_ticket ^ (m_device_changes * 0x9E3779B9u); }

    std::uint32_t m_ticket = 0;
    bool m_ticket_given = false;
    std::uint32_t m_device_changes = 0;
    std::int32_t m_dpi = 96;
    std::int32_t m_zoom = 10000;
    Presentation_contract* m_contract = nullptr;
    std::int32_t m_row_attribute_column = -1;
    std::int32_t m_grouping_amount = 0;
    std::uint8_t m_summaries_mode = 0;
    Sheet_default_font m_default_settings;
    Grid_row_attributes m_attributes;
    std::vector<Cell_font> m_row_fonts;
    std::vector<Cell_font> m_column_fonts;
    struct Handle {
        LOGFONTA font;
        win32::Font handle;
    };
    std::vector<Handle> m_handles;
};
