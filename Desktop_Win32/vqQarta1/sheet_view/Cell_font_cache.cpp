#include "sheet_view/Cell_font_cache.h"

#include "presentation/Presentation_resolver.h"
#include "vqcore/variant_whole_number.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/qThread.h"
#include "vqutil/charset.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Expression ids of the column's fonts: ordinary rows, then group rows.
struct Font_ids {
    int name, size, bold, italic, underline, align, text_colour, background;
};
constexpr Font_ids normal_ids{6, 7, 8, 9, 10, 11, 12, 13};
constexpr Font_ids group_ids{52, 53, 54, 55, 56, 57, 58, 59};
constexpr int source_expression = 1;

void set_face(LOGFONTA& f, const char* face) {
    std::strncpy(f.lfFaceName, face, sizeof f.lfFaceName - 1);
    f.lfFaceName[sizeof f.lfFaceName - 1] = '\0';
}

LOGFONTA default_logfont() {
    LOGFONTA f{};
    f.lfHeight = -11;
    f.lfWeight = FW_NORMAL;
    f.lfCharSet = static_cast<BYTE>(vqGetDefaultCharSet());
    f.lfPitchAndFamily = 1;
    set_face(f, "Arial");
    return f;
}

// The packed index cache of a set: ordinary rows in the low half, group rows (signed) in the high one.
std::int32_t pack(std::int32_t normal, std::int32_t group) noexcept {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(group)) << 16) |
                                     static_cast<std::uint16_t>(normal));
}
std::int32_t normal_of(std::int32_t packed) noexcept {
    return packed & 0xFFFF;
}
std::int32_t group_of(std::int32_t packed) noexcept {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(packed) >> 16);
}

} // namespace

bool Cell_font::same_font(const Cell_font& o) const noexcept {
    return flags == o.flags && attribute == o.attribute && font.lfHeight == o.font.lfHeight &&
           font.lfWeight == o.font.lfWeight && font.lfItalic == o.font.lfItalic &&
           font.lfUnderline == o.font.lfUnderline && std::strcmp(font.lfFaceName, o.font.lfFaceName) == 0 &&
           text_colour == o.text_colour && background == o.background && align == o.align &&
           background_param1 == o.background_param1 && background_param2 == o.background_param2;
}

std::int32_t cell_font_height(std::int32_t points, std::int32_t dpi, std::int32_t zoom) noexcept {
    const std::int64_t h = static_cast<std::int64_t>(MulDiv(points, dpi, 72)) * zoom / 10000;
    return static_cast<std::int32_t>(-h);
}

// ---- the cache -----------------------------------------------------------------------------------------

Cell_font_cache::Cell_font_cache() {
    m_column_fonts.push_back(make_default_font(m_default_settings));
}

Cell_font_cache::~Cell_font_cache() = default;

void Cell_font_cache::set_device(std::int32_t dpi_y, std::int32_t zoom) noexcept {
    m_dpi = dpi_y > 0 ? dpi_y : 96;
    m_zoom = zoom > 0 ? zoom : 10000;
}

void Cell_font_cache::change_device(std::int32_t dpi_y, std::int32_t zoom) {
    const std::int32_t dpi = m_dpi, old_zoom = m_zoom;
    set_device(dpi_y, zoom);
    if (m_dpi == dpi && m_zoom == old_zoom)
        return;
    ++m_device_changes;
    m_column_fonts[0] = make_default_font(m_default_settings);
}

void Cell_font_cache::take_default_font(Presentation_resolver& resolver) {
    Presentation_default_font given;
    Sheet_default_font settings;
    if (resolver.get_default_font(given)) {
        settings.given =
            given.mask & (Sheet_default_font::given_name | Sheet_default_font::given_size |
                          Sheet_default_font::given_bold | Sheet_default_font::given_italic |
                          Sheet_default_font::given_underline | Sheet_default_font::given_colour |
                          Sheet_default_font::given_background);
        settings.name = given.face_name;
        settings.size = given.size;
        settings.style = given.style;
        settings.colour = static_cast<COLORREF>(given.colour);
        settings.background = static_cast<COLORREF>(given.back_colour);
    }
    if (settings == m_default_settings)
        return;
    // Every column font starts from the default font: those built from the old one are stale.
    ++m_device_changes;
    set_default_font(settings);
}

void Cell_font_cache::take_model_state() {
    if (!m_ticket_given)
        m_ticket = qvm_last_save_ticket();
    if (!m_contract)
        return;
    Presentation_resolver resolver(m_contract);
    take_default_font(resolver);
    m_summaries_mode = resolver.get_summaries_background_mode();
    m_grouping_amount = resolver.get_gantt_grouping_expressions_amount();
    m_row_attribute_column = resolver.get_row_attribute_column();
    const Grid_rows_attributes* held = resolver.get_grid_rows_attributes(false);
    const Grid_row_attributes none;
    const Grid_row_attributes& source = held ? held->attributes() : none;
    if (source.same_attributes(m_attributes))
        return;
    Grid_row_attributes copy;
    for (Grid_row_attribute_record a : source.records()) {
        a.ticket = Grid_row_attribute_record::no_ticket;
        const int old = m_attributes.find_key(a.key);
        a.cache_index = old >= 0 ? m_attributes.records()[static_cast<std::size_t>(old)].cache_index : -1;
        copy.add(std::move(a));
    }
    m_attributes = std::move(copy);
}

std::int32_t Cell_font_cache::attribute_number(const Cell_font_row& row, std::uint32_t state_mask) const {
    const Tree_data_item* item = row.record;
    if (!item)
        return -1;
    if (item->flags & Tree_data_item::flag_group_own_value) {
        // Group rows: the number of grouping levels the row defines, up to the grouping amount.
        std::int32_t n = 0;
        const std::int32_t limit = std::min<std::int32_t>(m_grouping_amount, 4);
        while (n < limit && item->group_keys[n] != 0)
            ++n;
        return n;
    }
    if ((item->flags & Tree_data_item::flag_has_children) && (m_summaries_mode & state_mask & 3))
        return item->display_flags & 0xFF; // the summary row's own attribute number
    if (row.row < 0 || !row.has_row_attribute_column)
        return -1;
    const variant& v = row.row_attribute;
    // An item reference is never read as a number.
    return static_cast<std::int32_t>(variant_whole_number(v) & 0xFF);
}

Cell_font Cell_font_cache::build_font(const Grid_row_attribute_record& a) const {
    // A new record is zeroed but for its font's defaults.
    Cell_font r;
    r.background = 0;
    r.font = default_logfont();
    r.attribute = a.attribute;
    if (a.flags & Grid_row_attribute_record::background_given) {
        r.background = a.background;
        r.background_param1 = a.background_param1;
        r.background_param2 = a.background_param2;
        r.flags |= Cell_font::has_background;
    }
    if (a.flags & Grid_row_attribute_record::font_given) {
        r.font.lfHeight = cell_font_height(a.size, m_dpi, m_zoom);
        r.font.lfWeight = (a.style & Grid_row_attribute_record::style_bold) ? FW_BOLD : FW_NORMAL;
        r.font.lfItalic = (a.style & Grid_row_attribute_record::style_italic) ? 1 : 0;
        r.font.lfUnderline = (a.style & Grid_row_attribute_record::style_underline) ? 1 : 0;
        r.text_colour = a.text_colour;
        set_face(r.font, a.face.c_str());
        r.flags |= Cell_font::has_font;
    }
    return r;
}

const Cell_font* Cell_font_cache::get_cell_font(const Cell_font_row& row, std::uint32_t state_mask) {
    if (!row.record)
        return nullptr;
    // The presentation's settings and attributes as they stand now.
    take_model_state();
    for (;;) {
        const std::int32_t number = attribute_number(row, state_mask);
        if (number < 0)
            return nullptr;
        const int at = m_attributes.find_key(
            Grid_row_attribute_key(static_cast<std::uint8_t>(number), row.record->row_kind).key);
        if (at < 0)
            return nullptr;
        Grid_row_attribute_record& a = m_attributes.records()[static_cast<std::size_t>(at)];
        if (a.ticket != build_ticket()) {
            // A stale record takes its old slot again, so the array never outgrows the attributes.
            const bool held =
                a.cache_index >= 0 && static_cast<std::size_t>(a.cache_index) < m_row_fonts.size();
            if (held)
                m_row_fonts[static_cast<std::size_t>(a.cache_index)] = build_font(a);
            else
                a.cache_index = append_font(build_font(a));
            a.ticket = build_ticket();
        }
        if (a.cache_index >= 0 && static_cast<std::size_t>(a.cache_index) < m_row_fonts.size())
            return &m_row_fonts[static_cast<std::size_t>(a.cache_index)];
        // The array was emptied since: every record is built again.
        for (Grid_row_attribute_record& r : m_attributes.records()) {
            r.ticket = Grid_row_attribute_record::no_ticket;
            r.cache_index = -1;
        }
    }
}

std::int32_t Cell_font_cache::append_font(const Cell_font& record, std::int32_t position) {
    if (position < 0 || static_cast<std::size_t>(position) >= m_row_fonts.size()) {
        m_row_fonts.push_back(record);
    } else {
        m_row_fonts.insert(m_row_fonts.begin() + position, record);
    }
    return static_cast<std::int32_t>(m_row_fonts.size()) - 1;
}

std::int32_t Cell_font_cache::row_attribute_column() {
    if (m_contract)
        m_row_attribute_column = Presentation_resolver(m_contract).get_row_attribute_column();
    return m_row_attribute_column;
}

void Cell_font_cache::clear_row_fonts() noexcept {
    m_row_fonts.clear();
    for (Grid_row_attribute_record& a : m_attributes.records()) {
        a.ticket = 0xFFFFFFFFu;
        a.cache_index = -1;
    }
}

// ---- column fonts --------------------------------------------------------------------------------------

Cell_font Cell_font_cache::make_default_font(const Sheet_default_font& s) const {
    Cell_font f;
    f.font = default_logfont();
    f.font.lfWeight =
        ((s.given & Sheet_default_font::given_bold) && (s.style & Sheet_default_font::style_bold))
            ? FW_BOLD
            : FW_NORMAL;
    f.font.lfItalic =
        ((s.given & Sheet_default_font::given_italic) && (s.style & Sheet_default_font::style_italic)) ? 1
                                                                                                       : 0;
    f.font.lfUnderline =
        ((s.given & Sheet_default_font::given_underline) && (s.style & Sheet_default_font::style_underline))
            ? 1
            : 0;
    set_face(f.font,
             (s.given & Sheet_default_font::given_name) && !s.name.empty() ? s.name.c_str() : "Arial");
    const std::int32_t points = (s.given & Sheet_default_font::given_size) && s.size > 0 ? s.size : 8;
    f.font.lfHeight = cell_font_height(points, m_dpi, m_zoom);
    if (s.given & Sheet_default_font::given_colour)
        f.text_colour = s.colour;
    if (s.given & Sheet_default_font::given_background)
        f.background = s.background;
    f.align = 15;
    return f;
}

void Cell_font_cache::set_default_font(const Sheet_default_font& settings) {
    m_default_settings = settings;
    m_column_fonts[0] = make_default_font(settings);
}

bool Cell_font_cache::build_column_font(Cell_font& out, const Column_definition& column, int set,
                                        bool group) const {
    const Font_ids& ids = group ? group_ids : normal_ids;
    out = m_column_fonts[0];
    bool given = false;
    Expression_definition e;
    const auto text = [&](int id) -> std::string {
        return column.get_expression_def(set, id, e) ? std::string(e.text.view()) : std::string();
    };
    if (const std::string name = text(ids.name); !name.empty()) {
        set_face(out.font, name.c_str());
        given = true;
    }
    if (const std::string size = text(ids.size); !size.empty() && std::atoi(size.c_str()) != 0) {
        out.font.lfHeight = cell_font_height(std::atoi(size.c_str()), m_dpi, m_zoom);
        given = true;
    }
    const auto style = [&](int id, auto apply) {
        if (!column.get_expression_def(set, id, e))
            return;
        apply(e.has_text() && std::atoi(e.text.c_str()) != 0);
        given = true;
    };
    style(ids.bold, [&](bool on) { out.font.lfWeight = on ? FW_BOLD : FW_NORMAL; });
    style(ids.italic, [&](bool on) { out.font.lfItalic = on ? 1 : 0; });
    style(ids.underline, [&](bool on) { out.font.lfUnderline = on ? 1 : 0; });
    if (const std::string a = text(ids.align); !a.empty()) {
        out.align = static_cast<std::uint8_t>(std::atoi(a.c_str()) & 15);
        given = true;
    }
    if (const std::string c = text(ids.text_colour); !c.empty()) {
        out.text_colour = static_cast<COLORREF>(std::strtoul(c.c_str(), nullptr, 10));
        given = true;
    }
    if (const std::string c = text(ids.background); !c.empty()) {
        out.background = static_cast<COLORREF>(std::strtoul(c.c_str(), nullptr, 10));
        given = true;
    }
    return given;
}

std::int32_t Cell_font_cache::add_column_font(const Cell_font& f) {
    // An equal font is shared: rebuilding after every save would otherwise grow the table for ever.
    for (std::size_t i = 0; i < m_column_fonts.size(); ++i)
        if (m_column_fonts[i].same_font(f))
            return static_cast<std::int32_t>(i);
    m_column_fonts.push_back(f);
    return static_cast<std::int32_t>(m_column_fonts.size()) - 1;
}

void Cell_font_cache::update_column_fonts(Column_definition& column, int set) {
    Expression_definition* def = column.find_expression_def(set, source_expression);
    if (!def)
        return;
    def->ticket = build_ticket();
    Cell_font f;
    std::int32_t normal = 0, group = 0;
    std::int32_t base = -1; // set 0's packed indexes, taken when first needed
    const auto from_set_0 = [&](bool want_group) -> std::int32_t {
        if (set <= 0)
            return 0;
        if (base < 0) {
            Expression_definition* zero = column.find_expression_def(0, source_expression);
            if (!zero)
                return 0;
            if (zero->ticket != build_ticket() || zero->font_cache_index < 0)
                update_column_fonts(column, 0);
            zero = column.find_expression_def(0, source_expression);
            base = zero ? zero->font_cache_index : 0;
        }
        return want_group && group_of(base) > 0 ? group_of(base) : normal_of(base);
    };
    normal = build_column_font(f, column, set, false) ? add_column_font(f) : from_set_0(false);
    group = build_column_font(f, column, set, true) ? add_column_font(f) : from_set_0(true);
    def = column.find_expression_def(set, source_expression);
    if (def)
        def->font_cache_index = pack(normal, group);
}

std::int32_t Cell_font_cache::get_column_font_index(Column_definition& column, int set, bool group) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        Expression_definition* def = column.find_expression_def(set, source_expression);
        if (!def)
            return 0;
        if (def->ticket != build_ticket() || def->font_cache_index < 0)
            update_column_fonts(column, set);
        def = column.find_expression_def(set, source_expression);
        const std::int32_t packed = def ? def->font_cache_index : 0;
        const std::int32_t index = group && group_of(packed) > 0 ? group_of(packed) : normal_of(packed);
        if (index >= 0 && static_cast<std::size_t>(index) < m_column_fonts.size())
            return index;
        // The table was emptied since the index was cached.
        column.invalidate_font_cache_index();
    }
    return 0;
}

std::int32_t Cell_font_cache::current_column_font_index(const Column_definition& column, int set) const {
    Expression_definition def;
    if (!column.get_expression_def(set, source_expression, def) || def.ticket != build_ticket() ||
        def.font_cache_index < 0)
        return 0;
    const std::int32_t index = normal_of(def.font_cache_index);
    return index >= 0 && static_cast<std::size_t>(index) < m_column_fonts.size() ? index : 0;
}

const Cell_font& Cell_font_cache::column_font(std::int32_t index) const noexcept {
    if (index < 0 || static_cast<std::size_t>(index) >= m_column_fonts.size())
        return m_column_fonts[0];
    return m_column_fonts[static_cast<std::size_t>(index)];
}

void Cell_font_cache::clear_column_fonts() noexcept {
    m_column_fonts.resize(1);
}

HFONT Cell_font_cache::font_handle(const Cell_font& record, std::int32_t escapement) {
    LOGFONTA want = record.font;
    want.lfEscapement = want.lfOrientation = escapement;
    for (const Handle& h : m_handles)
        if (std::memcmp(&h.font, &want, sizeof want) == 0)
            return h.handle.get();
    m_handles.push_back({want, win32::Font{CreateFontIndirect(&want)}});
    return m_handles.back().handle.get();
}
