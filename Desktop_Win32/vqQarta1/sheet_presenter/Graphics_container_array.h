// A table's drawings as its presenter looks them up for a paste or a drop: one record per row type the
// sheet shows, each stacking the drawings in which rows of that type show their shapes (the current
// drawing on top), and one record for the drawing under the rows. The table fills it from the
// drawings it keeps and the rows its presenter shows; the mode word names the item the current
// drawing shows (0 while the sheet draws nothing), and every record's kind follows it.
#pragma once

#include <cstdint>
#include <vector>

class Graphics_container;

// A drawing as a record stacks it: the column that shows it, its kind (the bits of the table's
// drawing records: 2 a column's drawing, 4 and 8 its margin side, 16 the drawing under the rows) and
// the drawing, whose id the lookups compare.
struct Graphics_entry {
    enum : std::uint32_t { column_drawing = 2, left_margin = 4, right_margin = 8, footer_drawing = 16 };
    std::int32_t column = -1;
    std::uint32_t kind = 0;
    const Graphics_container* object = nullptr; // not owned
};

class Graphics_container_array {
public:
    static constexpr int capacity = 100;
    // The row type of the record of the drawing under the rows; it stands after every row type's
    // record, so a row of that type still finds its own first.
    static constexpr std::uint16_t footer_row_type = 0xFFFF;

    struct Record {
        std::uint16_t kind = 0; // 1 while the array has a mode word, else 0
        std::uint16_t row_type = 0;
        std::int32_t stacked = 0;
        // The stacked drawings, the current one last; never fewer than one slot.
        std::vector<Graphics_entry> entries = std::vector<Graphics_entry>(1);
        // The last stacked drawing, or the first slot (an empty one) when none is stacked.
        const Graphics_entry* current_entry() const noexcept {
            return stacked > 0 ? &entries[static_cast<std::size_t>(stacked - 1)] : entries.data();
        }
    };

    // The drawings in the table's order (the column drawings and at most one drawing under the rows);
    // `current` is the index of the current one among them (-1: none). `mode_word` is the item the
    // current drawing shows (0: none). A record is made for every row type given, in order, up to
    // the capacity less the footer's record.
    void fill(const std::vector<Graphics_entry>& drawings, int current, std::int32_t mode_word,
              const std::vector<std::uint16_t>& row_types);

    std::int32_t count() const noexcept { return m_count; }
    // A record by index: an index below 0 counts from the end; an index outside the records gives
    // the first record.
    const Record& at(int index) const noexcept;
    const Graphics_container* current_container() const noexcept { return m_current; }
    std::int32_t mode_word() const noexcept { return m_mode_word; }
    // The kind the lookups match records against: 1 while the array has a mode word, else 0.
    std::uint16_t matching_kind() const noexcept { return m_mode_word != 0 ? 1 : 0; }

    // The first record of the row type (of the matching kind); null when the type has none.
    const Record* find_row_type(std::uint16_t row_type) const noexcept;
    // The current entry of the first record of kind 1 whose current drawing has the id; null for none.
    const Graphics_entry* find_current_entry(long id) const noexcept;

private:
    std::int32_t m_count = 0;
    Record m_records[capacity];
    const Graphics_container* m_current = nullptr;
    std::int32_t m_mode_word = 0;
};
