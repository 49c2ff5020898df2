#include "sheet_presenter/Graphics_container_array.h"

#include "figura/Graphics_container.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Drawings with the ids given, the last one under the rows when `footer`.
struct Drawings {
    explicit Drawings(const std::vector<long>& ids, bool footer = false) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            containers.push_back(std::make_unique<Graphics_container>());
            containers.back()->init(ids[i], nullptr, nullptr, "", "", nullptr, false);
            const bool under_rows = footer && i + 1 == ids.size();
            entries.push_back({static_cast<std::int32_t>(i),
                               under_rows ? std::uint32_t{Graphics_entry::footer_drawing}
                                          : std::uint32_t{Graphics_entry::column_drawing},
                               containers.back().get()});
        }
    }
    std::vector<std::unique_ptr<Graphics_container>> containers;
    std::vector<Graphics_entry> entries;
};

long current_id(const Graphics_container_array::Record& r) {
    return r.current_entry()->object ? r.current_entry()->object->get_id() : 0;
}

} // namespace

TEST(Graphics_container_array, RecordsByIndexCountFromTheEndAndFallBackOnTheFirst) {
    const Drawings d({7});
    Graphics_container_array array;
    array.fill(d.entries, 0, 7, {3, 5, 9});
    ASSERT_EQ(array.count(), 3);
    struct Case {
        int index;
        std::uint16_t row_type;
    };
    for (const Case c :
         {Case{0, 3}, Case{2, 9}, Case{-1, 9}, Case{-3, 3}, Case{3, 3}, Case{-4, 3}, Case{99, 3}})
        EXPECT_EQ(array.at(c.index).row_type, c.row_type) << "index " << c.index;
}

// Every row type stacks the column drawings with the current one on top; the drawing under the rows
// has a record of its own after them, and the kinds follow the mode word.
TEST(Graphics_container_array, RowTypesStackTheColumnDrawingsWithTheCurrentOnTop) {
    const Drawings d({10, 20, 30}, true);
    Graphics_container_array array;
    array.fill(d.entries, 0, 10, {4, 0});
    ASSERT_EQ(array.count(), 3);
    EXPECT_EQ(array.current_container(), d.containers[0].get());
    for (int i : {0, 1}) {
        const Graphics_container_array::Record& r = array.at(i);
        EXPECT_EQ(r.kind, 1);
        EXPECT_EQ(r.stacked, 2) << "the two column drawings";
        EXPECT_EQ(current_id(r), 10) << "the current one on top";
    }
    EXPECT_EQ(array.at(-1).row_type, Graphics_container_array::footer_row_type);
    EXPECT_EQ(current_id(array.at(-1)), 30);
    ASSERT_NE(array.find_row_type(0), nullptr);
    EXPECT_EQ(array.find_row_type(0)->row_type, 0);
    EXPECT_EQ(array.find_row_type(5), nullptr) << "a row type the sheet does not show";
    // The kind-1 scan compares the current drawings' ids only.
    EXPECT_EQ(array.find_current_entry(10), array.at(0).current_entry());
    EXPECT_EQ(array.find_current_entry(30)->object, d.containers[2].get());
    EXPECT_EQ(array.find_current_entry(20), nullptr) << "stacked, but not on top";

    // Without a drawing the records are of kind 0, with the empty first slot as their entry.
    array.fill({}, -1, 0, {4});
    ASSERT_EQ(array.count(), 1);
    EXPECT_EQ(array.at(0).kind, 0);
    EXPECT_EQ(array.at(0).stacked, 0);
    EXPECT_EQ(array.at(0).current_entry()->object, nullptr);
    EXPECT_NE(array.find_row_type(4), nullptr);
    EXPECT_EQ(array.find_current_entry(0), nullptr);
    EXPECT_EQ(array.current_container(), nullptr);
}

TEST(Graphics_container_array, KeepsAHundredRecordsWithTheFootersAmongThem) {
    const Drawings d({1, 2}, true);
    std::vector<std::uint16_t> types;
    for (std::uint16_t t = 0; t < 150; ++t)
        types.push_back(t);
    Graphics_container_array array;
    array.fill(d.entries, 0, 1, types);
    EXPECT_EQ(array.count(), Graphics_container_array::capacity);
    EXPECT_EQ(array.at(98).row_type, 98);
    EXPECT_EQ(array.at(99).row_type, Graphics_container_array::footer_row_type);
    EXPECT_EQ(array.find_row_type(120), nullptr);
}
