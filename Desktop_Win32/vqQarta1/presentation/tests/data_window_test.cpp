// How the ring of loaded rows grows (a page wrapped into itself is split, a full page table is laid out
// again), and the data window's rows: filled from registered index positions that follow their entries,
// read back by the nearest filled row, and let go before they are deleted.
#include "presentation/Data_window.h"
#include "presentation/Row_page_ring.h"

#include "vqkernel/dataset/data_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Every row of the ring, in offset order.
std::vector<int> rows_of(Row_page_ring<int>& ring) {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(ring.count()));
    for (int i = 0; i < ring.count(); ++i)
        rows.push_back(ring.get_slot(i));
    return rows;
}

std::vector<int> run(int from, int to) {
    std::vector<int> v;
    for (int i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

TEST(Two_node_queue, GivesUpItsHeadOnlyWhileAnotherNodeStandsBehindIt) {
    struct Node {
        Node* link = nullptr;
    };
    Node first, second, beyond;
    first.link = &second;
    second.link = &beyond;
    beyond.link = &first;
    Two_node_queue<Node> queue{&first, &second};
    EXPECT_EQ(queue.take_head(), &first);
    EXPECT_EQ(first.link, nullptr) << "the head leaves unlinked";
    EXPECT_EQ(queue.head, &second);
    EXPECT_EQ(second.link, nullptr);
    EXPECT_EQ(beyond.link, nullptr) << "the node the tail named is cut off too";
    EXPECT_EQ(queue.take_head(), nullptr) << "head and tail are one";
    EXPECT_EQ(queue.head, &second);
    Two_node_queue<Node> empty;
    EXPECT_EQ(empty.take_head(), nullptr);
}
TEST(Row_page_ring, AWrappedPageIsSplitOnGrowthAndEveryRowKeepsItsOffset) {
    // One page of 4 rows wraps into itself: row 0 at the start position, the last rows before it.
    struct Case {
        const char* name;
        int start;       // first position once the ring wraps
        bool tail_moves; // the part at the page's start is the smaller one and goes to the new page
    } cases[] = {
        {"tail of 2 before a head of 2", 2, true},
        {"tail of 3 before a head of 1", 3, false},
        {"tail of 1 before a head of 3", 1, true},
    };
    for (const auto& c : cases) {
        Row_page_ring<int> ring(4, 0, 4);
        for (int i = 0; i <= c.start; ++i)
            ring.push_back() = -1;
        // One row left at the start position; the rows after it wrap to the page's start.
        ring.pop_front(c.start, [](int&) {});
        ring.get_slot(0) = 0;
        for (int i = 1; i < 4; ++i)
            ring.push_back() = i;
        ASSERT_EQ(ring.page_count(), 1) << c.name;
        ASSERT_EQ(ring.first_position(), c.start) << c.name;
        const int* old_page = ring.page_table(0);
        ring.push_back() = 4;
        EXPECT_EQ(rows_of(ring), run(0, 5)) << c.name;
        // The split page and one page for the new row.
        EXPECT_EQ(ring.page_count(), 3) << c.name;
        EXPECT_EQ(ring.page_capacity(), 4) << c.name;
        // The old page stays in the table and keeps the larger part.
        const bool old_holds_head = ring.page_table(ring.first_page()) == old_page;
        EXPECT_EQ(old_holds_head, c.tail_moves) << c.name;
        for (int i = 5; i < 20; ++i)
            ring.push_back() = i;
        EXPECT_EQ(rows_of(ring), run(0, 20)) << c.name;
    }
}

TEST(Row_page_ring, The129thRowLaysThePageTableOutAgainInRingOrder) {
    Row_page_ring<int> ring(32, 0, 0);
    for (int i = 0; i < 128; ++i)
        ring.push_back() = i;
    ASSERT_EQ(ring.page_count(), 4);
    EXPECT_EQ(ring.page_capacity(), 4);
    // New pages went in front of the first page: row 0 is no longer on table entry 0.
    EXPECT_NE(ring.first_page(), 0);
    std::vector<const int*> in_ring_order;
    in_ring_order.reserve(4);
    for (int j = 0; j < 4; ++j)
        in_ring_order.push_back(ring.page_table(ring.page_index(j)));
    ring.push_back() = 128;
    EXPECT_EQ(ring.page_capacity(), 9) << "room for four more pages";
    EXPECT_EQ(ring.page_count(), 5);
    EXPECT_EQ(ring.first_page(), 0);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(ring.page_table(j), in_ring_order[static_cast<std::size_t>(j)]) << j;
    EXPECT_EQ(rows_of(ring), run(0, 129));
}

TEST(Row_page_ring, RowsInFrontAndInsideKeepTheOrderAcrossAWrappedPage) {
    Row_page_ring<int> ring(4, 0, 1);
    // The first row in front of an empty ring takes the ring's last slot.
    ring.push_front() = 0;
    EXPECT_EQ(ring.first_page(), 0);
    EXPECT_EQ(ring.first_position(), 3);
    for (int i = 1; i < 4; ++i)
        ring.push_back() = i;
    // Row 0 at the page's end, rows 1-3 at its start: an insertion at 0 splits the page.
    ring.insert_at(0) = -1;
    ring.insert_at(3) = 10;
    EXPECT_EQ(rows_of(ring), (std::vector<int>{-1, 0, 1, 10, 2, 3}));
    EXPECT_EQ(ring.page_capacity(), 7) << "the split page, the new one and 4 spare entries";
}

TEST(Row_page_ring, RemovingEveryRowKeepsThePages) {
    Row_page_ring<int> ring(4, 0, 4);
    for (int i = 0; i < 10; ++i)
        ring.push_back() = i;
    const int pages = ring.page_count();
    ring.remove_at(0, 10, [](int&) {});
    EXPECT_EQ(ring.count(), 0);
    EXPECT_EQ(ring.page_count(), pages);
    for (int i = 0; i < 10; ++i)
        ring.push_back() = i;
    EXPECT_EQ(ring.page_count(), pages) << "the kept pages take the rows again";
    EXPECT_EQ(rows_of(ring), run(0, 10));
}

// An index of six entries told apart by their row type, and a window over it.
class Data_window_test : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 6; ++i) {
            Tree_data_item record;
            record.row_type = static_cast<std::uint16_t>(10 + i);
            index.insert_row(i, record);
        }
    }
    tIndex_entry entry_at(int row) {
        tIndex_entry entry;
        index.attach_position_at_row(row, entry);
        return entry;
    }
    static int type_of(const tIndex_position& p) {
        return p.entry() ? static_cast<const Tree_data_item*>(p.entry())->row_type : -1;
    }

    Data_set_index index;
    ipointer<tIndex_data_window> window{new tIndex_data_window()};
};

TEST_F(Data_window_test, RowsFilledFromEntriesFollowThemThroughTheIndex) {
    window->append_row(entry_at(2));
    window->prepend_row(entry_at(1));
    window->insert_row(1, entry_at(4));
    ASSERT_EQ(window->get_row_count(), 3);
    const int expected[] = {11, 14, 12};
    for (int r = 0; r < 3; ++r) {
        const Data_window_row& row = *window->get_row(r);
        EXPECT_EQ(row.flags, Data_window_row::flag_filled | Data_window_row::flag_registered) << r;
        EXPECT_EQ(row.item.row_type, expected[r]) << r;
        EXPECT_EQ(type_of(row.position), expected[r]) << r;
        EXPECT_EQ(row.position.index(), nullptr) << "the row holds no reference to the index";
    }
    // An entry inserted in front moves the entries behind it: the rows' positions move with them.
    Tree_data_item first;
    first.row_type = 99;
    index.insert_row(0, first);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(type_of(window->get_row(r)->position), expected[r]) << r;
}

TEST_F(Data_window_test, TheNearestFilledRowAnswersAndAMissLeavesTheEntryEmpty) {
    window->append_row(entry_at(0));
    window->append_row();
    window->append_row(entry_at(3));
    window->append_row();
    struct Case {
        const char* name;
        bool (*ask)(const tIndex_data_window&, tIndex_position&);
        int type; // -1: false and empty
    } cases[] = {
        {"first", [](const tIndex_data_window& w, tIndex_position& e) { return w.get_first_entry(e); }, 10},
        {"last", [](const tIndex_data_window& w, tIndex_position& e) { return w.get_last_entry(e); }, 13},
        {"at a filled row",
         [](const tIndex_data_window& w, tIndex_position& e) { return w.get_entry_at(2, e); }, 13},
        {"at an empty row",
         [](const tIndex_data_window& w, tIndex_position& e) { return w.get_entry_at(1, e); }, -1},
        {"up to an empty row",
         [](const tIndex_data_window& w, tIndex_position& e) { return w.get_last_entry_up_to(1, e); }, 10},
        {"up to row -1",
         [](const tIndex_data_window& w, tIndex_position& e) { return w.get_last_entry_up_to(-1, e); }, -1},
        {"after row 0",
         [](const tIndex_data_window& w, tIndex_position& e) { return w.get_first_entry_after(0, e); }, 13},
        {"after the last filled row",
         [](const tIndex_data_window& w, tIndex_position& e) { return w.get_first_entry_after(2, e); }, -1},
        {"after the last row",
         [](const tIndex_data_window& w, tIndex_position& e) { return w.get_first_entry_after(3, e); }, -1},
    };
    for (const auto& c : cases) {
        // The caller's position held another entry before: it is replaced or emptied.
        tIndex_entry entry = entry_at(5);
        EXPECT_EQ(c.ask(*window.get(), entry), c.type >= 0) << c.name;
        EXPECT_EQ(type_of(entry), c.type) << c.name;
        if (c.type >= 0)
            EXPECT_EQ(entry.node(), window->get_row(c.type == 10 ? 0 : 2)->position.node()) << c.name;
    }
}

TEST_F(Data_window_test, ADeletedRowLeavesItsLeafBeforeTheIndexMovesEntries) {
    for (int i = 0; i < 4; ++i)
        window->append_row(entry_at(i));
    Observable* leaf = window->get_row(1)->position.node();
    ASSERT_TRUE(Observer_list::contains(leaf->observers, window->get_row(1)->position));
    window->get_row(1)->detach_entry();
    EXPECT_EQ(window->get_row(1)->position.mode(), tIndex_entry::mode_passive);
    EXPECT_EQ(window->get_row(1)->flags & Data_window_row::flag_filled, 0);
    window->delete_row(1);
    window->remove_slots(1, 1);
    ASSERT_EQ(window->get_row_count(), 3);
    // The index moves the positions it holds; a freed row among them would be written to.
    Tree_data_item first;
    index.insert_row(0, first);
    const int expected[] = {10, 12, 13};
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(type_of(window->get_row(r)->position), expected[r]) << r;
    // Removing every row keeps the pages for the rows that come next.
    const int pages = window->ring().page_count();
    for (int r = 0; r < 3; ++r) {
        window->unregister_row(r);
        window->delete_row(r);
    }
    window->remove_slots(0, 3);
    EXPECT_EQ(window->get_row_count(), 0);
    EXPECT_EQ(window->ring().page_count(), pages);
}

} // namespace
