#include "sheet_presenter/Graphics_container_array.h"

#include "figura/Graphics_container.h"

void Graphics_container_array::fill(const std::vector<Graphics_entry>& drawings, int current,
                                    std::int32_t mode_word, const std::vector<std::uint16_t>& row_types) {
    const bool has_current = current >= 0 && static_cast<std::size_t>(current) < drawings.size();
    m_current = has_current ? drawings[static_cast<std::size_t>(current)].object : nullptr;
    m_mode_word = mode_word;
    const std::uint16_t kind = matching_kind();
    // Rows show their shapes in the column drawings, the current one on top; the drawing under the
    // rows has a record of its own.
    std::vector<Graphics_entry> row_stack;
    const Graphics_entry* footer = nullptr;
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        if (drawings[i].kind & Graphics_entry::footer_drawing)
            footer = &drawings[i];
        else if (static_cast<int>(i) != current)
            row_stack.push_back(drawings[i]);
    }
    if (has_current && !(drawings[static_cast<std::size_t>(current)].kind & Graphics_entry::footer_drawing))
        row_stack.push_back(drawings[static_cast<std::size_t>(current)]);
    const auto set = [&](Record& r, std::uint16_t row_type, const std::vector<Graphics_entry>& stack) {
        r.kind = kind;
        r.row_type = row_type;
        r.stacked = static_cast<std::int32_t>(stack.size());
        r.entries = stack.empty() ? std::vector<Graphics_entry>(1) : stack;
    };
    m_count = 0;
    const int room = footer ? capacity - 1 : capacity;
    for (std::uint16_t row_type : row_types) {
        if (m_count == room)
            break;
        set(m_records[m_count++], row_type, row_stack);
    }
    if (footer)
        set(m_records[m_count++], footer_row_type, {*footer});
}

const Graphics_container_array::Record& Graphics_container_array::at(int index) const noexcept {
    if (index < 0)
        index += m_count;
    return index >= 0 && index < m_count ? m_records[index] : m_records[0];
}

const Graphics_container_array::Record*
Graphics_container_array::find_row_type(std::uint16_t row_type) const noexcept {
    for (int i = 0; i < m_count; ++i)
        if (m_records[i].kind == matching_kind() && m_records[i].row_type == row_type)
            return &m_records[i];
    return nullptr;
}

const Graphics_entry* Graphics_container_array::find_current_entry(long id) const noexcept {
    for (int i = 0; i < m_count; ++i)
        if (m_records[i].kind == 1) {
            const Graphics_entry* entry = m_records[i].current_entry();
            if (entry->object != nullptr && entry->object->get_id() == id)
                return entry;
        }
    return nullptr;
}
