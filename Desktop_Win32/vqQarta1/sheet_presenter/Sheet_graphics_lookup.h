// The table's graphics records that the sheet's rows look up: for each row type, the graphics entries
// stacked for it, and the entries a row with no item of its own can be matched with by identifier.
#pragma once

#include <cstdint>
#include <vector>

class qItem;

// A graphics object known by its identifier.
struct Sheet_graphics_entry {
    std::uint32_t graphics_id = 0;
};

struct Sheet_graphics_record {
    std::uint16_t kind = 0; // 1: matched by identifier when the array's mode is set
    std::uint16_t row_type = 0;
    std::vector<const Sheet_graphics_entry*> stacked;
    const Sheet_graphics_entry* first_slot = nullptr;
    // The last stacked entry, else the first slot.
    const Sheet_graphics_entry* current() const noexcept {
        return stacked.empty() ? first_slot : stacked.back();
    }
};

class Sheet_graphics_array {
public:
    static constexpr int capacity = 100;
    // False when the array is full.
    bool add(Sheet_graphics_record record);
    int count() const noexcept { return static_cast<int>(m_records.size()); }
    // An index below 0 counts from the end; one out of range gives record 0 (null when there is none).
    const Sheet_graphics_record* record(int index) const noexcept;
    const std::vector<Sheet_graphics_record>& records() const noexcept { return m_records; }

    std::int32_t mode = 0;

private:
    std::vector<Sheet_graphics_record> m_records;
};

// What a lookup found. The owner is either an item (the row's visible parent) or the array's mode.
struct Graphics_lookup_result {
    qItem* owner_item = nullptr;
    std::int32_t owner_mode = 0;
    const Sheet_graphics_entry* entry = nullptr;
    std::int32_t index = -1;
    qItem* item = nullptr; // the row's item
};

enum Graphics_lookup_answer : int { graphics_found = 1, graphics_no_array = 2, graphics_not_found = 3 };
