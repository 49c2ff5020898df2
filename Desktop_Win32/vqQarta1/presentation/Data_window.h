// The rows a sheet has loaded: one row object per loaded row, holding the row's registered position in
// the data set's index (it follows its entry while the index changes) and the row's display state.
#pragma once

#include "presentation/Row_page_ring.h"

#include "vqkernel/dataset/tIndex.h"
#include "vqkernel/dataset/tree_data_item.h"

#include "vqcore/h_ptr.h"

#include <cstdint>
#include <memory>
#include <vector>

struct Data_window_row {
    enum : std::uint8_t {
        flag_filled = 0x1,
        flag_registered = 0x2,
        flag_selected = 0x10,
        flag_active = 0x20,
    };
    std::uint8_t flags = 0;
    Tree_data_item item{};
    std::int32_t height = 0;
    // The icon number of the row: its item's display icon as the last icon refresh of the row found it
    // (Sheet_update_context::update_row_icons). It is kept here, beside the entry the row holds, so that
    // the index's records stay as small as they are; a row loaded again has it refreshed.
    std::int32_t icon = 0;
    tIndex_entry position;

    bool is_filled() const noexcept { return (flags & flag_filled) != 0; }
    // Copies the row's position into out (registered with the row's leaf when out registers); false, and
    // out emptied, for an empty row.
    bool get_entry(tIndex_position& out) const;
    // Attaches the row to the entry: the row's position registers with the entry's leaf, the row keeps
    // a copy of the entry's record and holds no reference to the index.
    void fill(const tIndex_position& entry);
    void fill(const tIndex_position& entry, const Tree_data_item& record);
    // The row's position leaves its leaf's list and becomes passive; the row no longer holds an entry.
    void detach_entry();
};

class tIndex_data_window : public h_target {
public:
    explicit tIndex_data_window(std::int32_t rows_per_page = 32, std::uint16_t page_capacity = 4)
        : m_ring(rows_per_page, 0, page_capacity) {}
    ~tIndex_data_window() override;

    std::int32_t count() const noexcept { return m_ring.count(); }
    std::int32_t get_row_count() const noexcept { return m_ring.count(); }
    const Row_page_ring<std::unique_ptr<Data_window_row>>& ring() const noexcept { return m_ring; }
    // Null outside the window.
    Data_window_row* get_row(std::int32_t offset) const noexcept {
        return offset >= 0 && offset < m_ring.count() ? m_ring.get_slot(offset).get() : nullptr;
    }

    // The entry of a filled row copied into the caller's position; each answers false, and leaves the
    // position empty, when no such row is found.
    bool get_first_entry(tIndex_position& entry) const;
    bool get_last_entry(tIndex_position& entry) const;
    bool get_entry_at(std::int32_t row, tIndex_position& entry) const;
    // The nearest filled row at or before the row.
    bool get_last_entry_up_to(std::int32_t row, tIndex_position& entry) const;
    // The nearest filled row after the row.
    bool get_first_entry_after(std::int32_t row, tIndex_position& entry) const;

    // A new row filled from the entry, at the end, before row 0 or at the offset (the rows from it on
    // move up by one). Without an entry the row stays empty.
    Data_window_row& append_row(const tIndex_position& entry = tIndex_position(false));
    Data_window_row& prepend_row(const tIndex_position& entry = tIndex_position(false));
    Data_window_row& insert_row(std::int32_t offset, const tIndex_position& entry = tIndex_position(false));

    void remove_last_rows(std::int32_t n);
    // Removes n slots at the row, the later slots moving down; their rows were deleted before.
    void remove_slots(std::int32_t row, std::int32_t n);
    // Dropping rows at the start: each row unregistered and deleted, then the ring's start moves.
    void unregister_row(std::int32_t offset);
    void delete_row(std::int32_t offset);
    void pop_front(std::int32_t n);

    // Rows above the view: rows that scrolled out at the top are kept here, registered on their entries,
    // while row 0 stays the first row in view. The nearest to row 0 is the last one kept.
    std::int32_t hidden_above_count() const noexcept { return static_cast<std::int32_t>(m_above.size()); }
    const Data_window_row* nearest_hidden_above() const noexcept {
        return m_above.empty() ? nullptr : m_above.back().get();
    }
    // Row 0 leaves the row array for the rows above the view; the later rows move down by one.
    void hide_first_row();
    // The nearest row above the view comes back as row 0, as it was kept.
    Data_window_row& take_back_hidden_row();
    // The nearest row above the view goes for good (its entry let go of).
    void drop_nearest_hidden_row();
    void drop_hidden_rows();

private:
    Data_window_row& put(std::unique_ptr<Data_window_row>& slot, const tIndex_position& entry);

    Row_page_ring<std::unique_ptr<Data_window_row>> m_ring;
    std::vector<std::unique_ptr<Data_window_row>> m_above;
};
