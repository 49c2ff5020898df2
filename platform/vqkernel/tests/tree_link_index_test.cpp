// The link index of a collection costs what its records cost: filing a collection's link rows in the
// order its rows give them, or the changed rows of a few links, moves each record a bounded number of
// times, whatever the number of links.
#include "vqkernel/dataset/link_info_pair.h"
#include "vqkernel/dataset/tree_link_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// A vector that counts the records its inserts and erases write or move.
struct Counted_records : std::vector<Tree_link_info> {
    using base = std::vector<Tree_link_info>;
    std::size_t writes = 0;

    iterator insert(const_iterator at, const Tree_link_info& info) {
        writes += static_cast<std::size_t>(cend() - at) + 1;
        return base::insert(at, info);
    }
    template <class It> iterator insert(const_iterator at, It first, It last) {
        writes +=
            static_cast<std::size_t>(cend() - at) + static_cast<std::size_t>(std::distance(first, last));
        return base::insert(at, first, last);
    }
    iterator erase(const_iterator first, const_iterator last) {
        writes += static_cast<std::size_t>(cend() - last);
        return base::erase(first, last);
    }
};
using Counted_index = Basic_tree_link_index<Counted_records>;

// The link rows of a project whose links join chains: each task's rows, in the tasks' order, name links
// made in another order, so the keys come scattered.
std::vector<Tree_link_info> link_rows(std::size_t links) {
    std::vector<std::uint32_t> keys(links);
    std::iota(keys.begin(), keys.end(), 1000u);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    std::vector<Tree_link_info> rows;
    for (std::size_t i = 0; i < links; ++i) {
        const auto from = static_cast<kernel::handle_t>(i), to = static_cast<kernel::handle_t>(links - i);
        rows.push_back({keys[i], 100, keys[i], from, to});
        rows.push_back({keys[(i * 7919) % links], 200, keys[(i * 7919) % links], to, from});
    }
    return rows;
}

template <class Index> std::vector<std::string> filed(const Index& index) {
    std::vector<std::string> out;
    for (const Tree_link_info& r : index.records())
        out.push_back(std::to_string(r.key) + ":" + std::to_string(r.row_kind) + ":" +
                      std::to_string(r.task));
    return out;
}

} // namespace

TEST(Tree_link_index_cost, FillingAndChangingAreLinearInTheLinks) {
    for (const std::size_t links : {10000u, 100000u}) {
        SCOPED_TRACE(links);
        const std::vector<Tree_link_info> rows = link_rows(links);
        Counted_index index;
        index.insert_to_tree_link_index(rows);
        ASSERT_EQ(index.size(), rows.size());
        EXPECT_LE(index.records().writes, 2 * rows.size()) << "filling the index";
        // A change of 100 links: their records out, their start sides in again.
        std::vector<std::uint32_t> changed;
        std::vector<Tree_link_info> again;
        for (std::size_t i = 0; i < 100; ++i) {
            changed.push_back(rows[i * 2].key);
            again.push_back(rows[i * 2]);
        }
        const std::size_t before = index.records().writes;
        EXPECT_EQ(index.erase(changed), 200u) << "both sides of each";
        index.insert_to_tree_link_index(again);
        EXPECT_EQ(index.size(), rows.size() - 100);
        EXPECT_LE(index.records().writes - before, 3 * rows.size()) << "a change of 100 links";
    }
}

// Many records at once, or an index made anew of them, are filed as one by one in that order: the last of a
// key and kind given stays, a filed one is replaced by a new one of its key and kind.
TEST(Tree_link_index_cost, ManyAtOnceFileAsOneByOne) {
    const std::vector<Tree_link_info> first = {
        {7, 200, 7, 2}, {3, 100, 3, 1}, {7, 100, 7, 1}, {3, 200, 3, 4}};
    const std::vector<Tree_link_info> then = {{7, 200, 7, 5}, {9, 100, 9, 6}, {7, 200, 7, 8}, {1, 200, 1, 3}};
    Counted_index one_by_one, at_once;
    for (const auto* part : {&first, &then})
        for (const Tree_link_info& r : *part)
            one_by_one.insert_to_tree_link_index(r);
    at_once.insert_to_tree_link_index(first);
    at_once.insert_to_tree_link_index(then);
    EXPECT_EQ(filed(at_once), filed(one_by_one));
    std::vector<Tree_link_info> both = first;
    both.insert(both.end(), then.begin(), then.end());
    Tree_link_index made;
    made.insert_to_tree_link_index({99, 100, 99, 1}); // gone: the index is made anew
    made.fill(std::move(both));
    EXPECT_EQ(filed(made), filed(one_by_one));
    EXPECT_EQ(filed(at_once),
              (std::vector<std::string>{"1:200:3", "3:100:1", "3:200:4", "7:100:1", "7:200:8", "9:100:6"}));
    EXPECT_EQ(at_once.erase(std::vector<std::uint32_t>{7, 2, 1}), 3u);
    EXPECT_EQ(filed(at_once), (std::vector<std::string>{"3:100:1", "3:200:4", "9:100:6"}));
    EXPECT_EQ(at_once.erase(std::vector<std::uint32_t>{}), 0u);
}

// A link record and the connectors of its two items name each other while both stand: whichever goes
// first, the other no longer names it (each end's side detached, each list without the record).
TEST(Link_info_pair, ARecordAndItsConnectorsForgetEachOtherWhicheverGoesFirst) {
    const auto attach = [](Link_info_pair& r, Link_connector& c, bool start) {
        c.append(&r);
        (start ? r.start_connector : r.end_connector) = &c;
        r.flags |= start ? Link_info_pair::flag_start_shown : Link_info_pair::flag_end_shown;
    };
    {
        Link_connector a, b;
        auto record = std::make_unique<Link_info_pair>();
        attach(*record, a, true);
        attach(*record, b, false);
        a.append(record.get()); // listed twice: one removal takes one
        EXPECT_TRUE(a.remove(record.get()));
        EXPECT_EQ(a.records().size(), 1u);
        record.reset();
        EXPECT_TRUE(a.records().empty());
        EXPECT_TRUE(b.records().empty());
        EXPECT_FALSE(b.remove(nullptr));
    }
    Link_info_pair record;
    auto a = std::make_unique<Link_connector>(), b = std::make_unique<Link_connector>();
    attach(record, *a, true);
    attach(record, *b, false);
    EXPECT_TRUE(record.can_be_visible());
    a.reset();
    EXPECT_EQ(record.start_connector, nullptr);
    EXPECT_EQ(record.flags, std::uint32_t{Link_info_pair::flag_end_shown});
    EXPECT_FALSE(record.can_be_visible());
    record.detach(false);
    EXPECT_TRUE(b->records().empty());
    EXPECT_EQ(record.flags, 0u);
    record.detach(false); // nothing left to detach
}
