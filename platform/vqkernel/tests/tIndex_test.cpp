#include "vqkernel/dataset/Index_set.h"
#include "vqkernel/dataset/tIndex.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/qThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using Int_index = tIndex<int>;

void append(Int_index& index, int from, int n) {
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(index.insert_row(index.size(), from + i));
}

// Rows 0..512 over two leaves of 256 and 257 entries, as a full leaf split in its middle leaves them.
void two_leaves(Int_index& index) {
    append(index, 0, 257);
    append(index, 258, 255);
    ASSERT_TRUE(index.insert_row(257, 257));
    ASSERT_EQ(index.root()->left->count, 256);
}

int value_at(const tIndex_position& p) {
    return *static_cast<const int*>(p.entry());
}

std::vector<const tIndex_node_base*> leaves(const tIndex_base& index) {
    std::vector<const tIndex_node_base*> out;
    const tIndex_node_base* n = index.root();
    while (n && !n->is_leaf())
        n = n->left;
    for (; n; n = n->next_leaf(false))
        out.push_back(n);
    return out;
}

// ---- randomised --------------------------------------------------------------------------------------

struct Tracked_position {
    std::unique_ptr<tIndex_entry> position = std::make_unique<tIndex_entry>();
    int row = -1; // expected row, -1: cleared
};

TEST(IndexRandom, InsertEraseLookupKeepInvariantsAndPositions) {
    for (unsigned seed : {1u, 7u, 1234u, 99991u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        Int_index index;
        std::vector<int> model;
        std::vector<Tracked_position> tracked(24);
        int next_value = 0;
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

        auto check_positions = [&](int step) {
            for (std::size_t i = 0; i < tracked.size(); ++i) {
                const Tracked_position& t = tracked[i];
                if (t.row < 0) {
                    ASSERT_EQ(t.position->entry(), nullptr) << "step " << step << " position " << i;
                    continue;
                }
                ASSERT_NE(t.position->entry(), nullptr) << "step " << step << " position " << i;
                ASSERT_EQ(t.position->get_row_number(), t.row) << "step " << step << " position " << i;
                ASSERT_EQ(value_at(*t.position), model[t.row]) << "step " << step << " position " << i;
            }
        };
        auto after_erase = [&](int row) {
            const int n = static_cast<int>(model.size());
            for (Tracked_position& t : tracked) {
                if (t.row > row)
                    --t.row;
                else if (t.row == row)
                    t.row = n == 0 ? -1 : std::min(row, n - 1);
            }
        };

        // The index swings between empty and a few thousand rows, so splits, rotations, collapses and the
        // empty tree all occur many times while a full check after every step stays affordable.
        constexpr int steps = 100000;
        bool growing = true;
        for (int step = 0; step < steps; ++step) {
            const int op = pick(100);
            const int n = static_cast<int>(model.size());
            if (n > 3000)
                growing = false;
            else if (n == 0)
                growing = true;
            if (n == 0 || op < (growing ? 65 : 25)) {
                const int row = pick(n + 1);
                const int value = next_value++;
                if (op % 3 == 0 && n > 0 && row < n) {
                    tIndex_entry anchor(false);
                    index.attach_position_at_row(row, anchor);
                    index.insert_before(value, anchor);
                } else {
                    ASSERT_TRUE(index.insert_row(row, value));
                }
                model.insert(model.begin() + row, value);
                for (Tracked_position& t : tracked)
                    if (t.row >= row)
                        ++t.row;
            } else if (op < (growing ? 90 : 85)) {
                const int row = pick(n);
                if (op % 2 == 0) {
                    index.remove_row(row);
                    model.erase(model.begin() + row);
                } else {
                    tIndex_entry victim(false);
                    ASSERT_EQ(index.attach_position_at_row(row, victim) >= 0, true);
                    index.erase(victim);
                    model.erase(model.begin() + row);
                    const int m = static_cast<int>(model.size());
                    if (m == 0)
                        ASSERT_EQ(victim.entry(), nullptr);
                    else
                        ASSERT_EQ(victim.get_row_number(), std::min(row, m - 1));
                }
                after_erase(row);
            } else if (op < 95) {
                const int row = pick(n);
                ASSERT_EQ(*index.at_row(row), model[row]) << "step " << step;
            } else {
                Tracked_position& t = tracked[pick(static_cast<int>(tracked.size()))];
                t.row = pick(n);
                ASSERT_GE(index.attach_position_at_row(t.row, *t.position), 0);
            }
            ASSERT_EQ(index.size(), static_cast<int>(model.size()));
            check_positions(step);
            const std::string fault = index.check_invariants();
            ASSERT_TRUE(fault.empty()) << "step " << step << ": " << fault;
        }
        while (!model.empty()) {
            index.remove_row(0);
            model.erase(model.begin());
            after_erase(0);
        }
        check_positions(steps);
        // Emptied: no tree, or the root leaf left without entries.
        EXPECT_TRUE(!index.root() || (index.root()->is_leaf() && index.root()->count == 0));
        EXPECT_EQ(index.check_invariants(), "");
    }
}

// Keys kept in order by the sorted operations; a position held on a key must stay on it.
std::uint32_t order_of(int held, int key) {
    return held < key   ? tIndex_order::held_before
           : held > key ? tIndex_order::held_after
                        : tIndex_order::equal;
}

TEST(IndexRandom, SortedInsertionAndSearchesMatchASortedModel) {
    for (unsigned seed : {3u, 42u, 2024u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        Int_index index;
        std::vector<int> model; // sorted, unique
        struct Held {
            tIndex_entry position;
            int value = -1;
        };
        std::vector<Held> held(12);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        bool growing = true;
        for (int step = 0; step < 40000; ++step) {
            const int n = static_cast<int>(model.size());
            if (n > 2500)
                growing = false;
            else if (n == 0)
                growing = true;
            const int key = pick(6000);
            auto cmp = [key](const int& v) { return order_of(v, key); };
            const auto at = std::lower_bound(model.begin(), model.end(), key);
            const bool present = at != model.end() && *at == key;
            const int op = pick(100);
            if (op < (growing ? 60 : 35)) {
                tIndex_entry added;
                const bool inserted = index.insert_sorted(key, cmp, &added);
                ASSERT_EQ(inserted, !present) << "step " << step;
                if (inserted) {
                    ASSERT_EQ(value_at(added), key);
                    model.insert(at, key);
                }
            } else if (op < 80) {
                // Erase through the bounded search, as the element index does.
                tIndex_entry found(false);
                int row = 7;
                const std::uint32_t r = index.find_by_values(cmp, &found, &row);
                if (n == 0) {
                    ASSERT_EQ(r, 0u);
                    ASSERT_EQ(row, -1);
                    continue;
                }
                ASSERT_EQ(r == tIndex_order::equal, present) << "step " << step;
                if (!present) {
                    // Next to where the key belongs.
                    const int v = value_at(found);
                    const int k = static_cast<int>(at - model.begin());
                    ASSERT_TRUE((k > 0 && v == model[k - 1]) || (k < n && v == model[k])) << "step " << step;
                    continue;
                }
                ASSERT_EQ(value_at(found), key);
                ASSERT_EQ(row, at - model.begin());
                const auto erased = at - model.begin();
                index.erase(found);
                model.erase(model.begin() + erased);
                for (Held& h : held) {
                    if (h.value != key)
                        continue;
                    // Moved to the successor, or back to the new last entry.
                    if (model.empty())
                        h.value = -1;
                    else
                        h.value =
                            model[std::min<std::size_t>(static_cast<std::size_t>(erased), model.size() - 1)];
                }
            } else if (op < 95) {
                tIndex_entry probe(false);
                int row = -5;
                const std::uint32_t r = index.find_sorted(cmp, &probe, &row);
                if (n == 0) {
                    ASSERT_EQ(r, 0u);
                    ASSERT_EQ(row, -5);
                    continue;
                }
                ASSERT_EQ(value_at(probe), model[row]);
                ASSERT_EQ(r, order_of(model[row], key));
                if (r == tIndex_order::held_before) {
                    ASSERT_TRUE(row + 1 == n || model[row + 1] > key) << "step " << step;
                } else if (r == tIndex_order::held_after) {
                    ASSERT_TRUE(row == 0 || model[row - 1] < key) << "step " << step;
                }
            } else if (n > 0) {
                Held& h = held[pick(static_cast<int>(held.size()))];
                const int row = pick(n);
                index.attach_position_at_row(row, h.position);
                h.value = model[row];
            }
            ASSERT_EQ(index.size(), static_cast<int>(model.size()));
            for (const Held& h : held) {
                if (h.value < 0) {
                    ASSERT_EQ(h.position.entry(), nullptr) << "step " << step;
                } else {
                    ASSERT_EQ(value_at(h.position), h.value) << "step " << step;
                }
            }
            if (step % 16 == 0) {
                const std::string fault = index.check_invariants();
                ASSERT_TRUE(fault.empty()) << "step " << step << ": " << fault;
                for (int r = 0; r < index.size(); r += 97)
                    ASSERT_EQ(*index.at_row(r), model[r]);
            }
        }
    }
}

TEST(IndexSorted, SearchesOfOneAndNoEntryAndARefusingComparison) {
    Int_index index;
    tIndex_entry p;
    int row = 3;
    auto cmp5 = [](const int& v) { return order_of(v, 5); };
    EXPECT_EQ(index.find_sorted(cmp5, &p, &row), 0u);
    EXPECT_EQ(p.entry(), nullptr);
    EXPECT_EQ(row, 3);
    EXPECT_TRUE(index.insert_sorted(5, cmp5));
    EXPECT_FALSE(index.insert_sorted(5, cmp5)) << "an equal key is not inserted twice";
    int probes = 0;
    auto counting = [&](const int& v) {
        ++probes;
        return order_of(v, 9);
    };
    EXPECT_EQ(index.find_sorted(counting, &p, &row), tIndex_order::held_before);
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(row, 0);
    auto refusing = [](const int&) -> std::uint32_t { return tIndex_order::refused; };
    EXPECT_FALSE(index.insert_sorted(1, refusing));
    EXPECT_EQ(index.size(), 1);
    // Keys around a leaf split land in order.
    for (int v = 1000; v > 5; --v)
        ASSERT_TRUE(index.insert_sorted(v, [v](const int& h) { return order_of(h, v); }));
    for (int r = 0; r < index.size(); ++r)
        ASSERT_EQ(*index.at_row(r), r + 5);
    EXPECT_EQ(index.check_invariants(), "");
}

// ---- insertion and splitting -------------------------------------------------------------------------

TEST(IndexSplit, FullLeafSplitsAtTheMiddleWithTheInsertionSide) {
    struct Case {
        const char* name;
        int slot;
        int left_count, right_count;
        bool in_left;
        int slot_in_leaf;
    };
    const Case cases[] = {
        {"slot 0 goes left", 0, 257, 256, true, 0},
        {"slot 256 stays at the end of the left half", 256, 257, 256, true, 256},
        // Before entry 257, which is the right half's second: the row order decides, not the half.
        {"slot 257 goes into the right half after its first entry", 257, 256, 257, false, 1},
        // After the last entry (rows appended in order): split in the middle all the same.
        {"slot 512 goes to the end of the right half", 512, 256, 257, false, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Int_index index;
        append(index, 0, 512);
        const tIndex_node_base* full = index.root();
        ASSERT_TRUE(full->is_leaf());
        const void* old_buffer = full->entries;
        tIndex_entry on_100, on_300;
        index.attach_position_at_row(100, on_100);
        index.attach_position_at_row(300, on_300);
        tIndex_entry added;
        index.insert_item(-1, index.root(), c.slot, &added);
        // The full leaf turned into the inner node over two new leaves; the left one took its buffer.
        ASSERT_EQ(index.root(), full);
        ASSERT_FALSE(full->is_leaf());
        EXPECT_EQ(full->left->entries, old_buffer);
        EXPECT_NE(full->right->entries, old_buffer);
        EXPECT_EQ(index.root()->left->count, c.left_count);
        EXPECT_EQ(index.root()->right->count, c.right_count);
        EXPECT_EQ(full->left_count, c.left_count);
        EXPECT_EQ(full->right_count, c.right_count);
        EXPECT_EQ(on_100.leaf(), full->left);
        EXPECT_EQ(on_300.leaf(), full->right);
        EXPECT_EQ(value_at(on_100), 100);
        EXPECT_EQ(added.leaf(), c.in_left ? index.root()->left : index.root()->right);
        EXPECT_EQ(added.slot(), c.slot_in_leaf);
        EXPECT_EQ(added.get_row_number(), c.slot);
        EXPECT_EQ(*added.get<int>(), -1);
        EXPECT_EQ(value_at(on_300), 300); // the registered position follows its entry
        EXPECT_EQ(index.check_invariants(), "");
    }
}

TEST(IndexSplit, EmptyIndexMakesItsRootLeafAndRegisteredPositionsFollowInsertions) {
    Int_index index;
    tIndex_entry first;
    index.insert_item(10, nullptr, 0, &first);
    ASSERT_NE(index.root(), nullptr);
    EXPECT_TRUE(index.root()->is_leaf());
    EXPECT_EQ(first.get_row_number(), 0);
    index.insert_row(0, 5);  // before it
    index.insert_row(2, 20); // after it
    EXPECT_EQ(value_at(first), 10);
    EXPECT_EQ(first.get_row_number(), 1);
    index.insert_item(7, first.leaf(), first.slot()); // at its own slot: it keeps its entry
    EXPECT_EQ(value_at(first), 10);
    EXPECT_EQ(first.get_row_number(), 2);
}

TEST(IndexSplit, ManyAppendsStayBalancedAndCountRows) {
    Int_index index;
    // Every split, and the one rotation it may bring, leaves heights and counts sound.
    for (int i = 0; i < 20000; ++i) {
        const int before = index.root() && !index.root()->is_leaf() ? index.root()->height : 1;
        ASSERT_TRUE(index.insert_row(i, i));
        if (i % 256 == 0 || index.root()->height != before)
            ASSERT_EQ(index.check_invariants(), "") << "after row " << i;
    }
    // Every full leaf splits in its middle, appends too: 256 rows in each leaf but the last, which
    // holds the 288 left of 20000 = 77 * 256 + 288.
    const auto all = leaves(index);
    ASSERT_EQ(all.size(), 78u);
    for (std::size_t i = 0; i + 1 < all.size(); ++i)
        EXPECT_EQ(all[i]->count, 256) << "leaf " << i;
    EXPECT_EQ(all.back()->count, 288);
    for (int row : {0, 255, 256, 511, 512, 9999, 19999}) {
        tIndex_entry p;
        ASSERT_GE(index.attach_position_at_row(row, p), 0);
        EXPECT_EQ(value_at(p), row);
        EXPECT_EQ(p.get_row_number(), row);
    }
}

TEST(IndexSplit, AppendsAfterAnEmptiedLastLeafGoAtTheEnd) {
    Int_index index;
    append(index, 0, 514); // 256 | 258
    while (index.root()->right->count > 0)
        index.remove_row(index.size() - 1);
    ASSERT_EQ(leaves(index).size(), 2u);
    tIndex_entry last;
    index.attach_position_at_row(255, last);
    append(index, 1000, 600); // fills the empty leaf and splits it
    ASSERT_EQ(index.size(), 856);
    EXPECT_EQ(index.check_invariants(), "");
    for (int row : {0, 255, 256, 767, 768, 855})
        EXPECT_EQ(*index.at_row(row), row < 256 ? row : 1000 + row - 256) << "row " << row;
    EXPECT_EQ(value_at(last), 255);
    EXPECT_EQ(last.get_row_number(), 255);
    tIndex_entry next;
    ASSERT_TRUE(last.next_into(next));
    EXPECT_EQ(value_at(next), 1000);
}

// ---- removal and collapse ----------------------------------------------------------------------------

TEST(IndexErase, ErasedEntryMovesItsPositionsOn) {
    struct Case {
        const char* name;
        int size;
        int erase_row;
        int expect_value; // of the position that stood on the erased row; -1: cleared
    };
    const Case cases[] = {
        {"middle entry: the following one", 5, 2, 3},
        {"last entry of the index: the new last", 5, 4, 3},
        {"only entry: cleared", 1, 0, -1},
        {"last entry of a leaf: first of the next leaf", 513, 255, 256},
        {"first of the last leaf erased as the index's last: previous leaf's last", 257, 256, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Int_index index;
        if (c.size == 513) {
            two_leaves(index);
        } else if (c.size == 257) { // two leaves, the right one holding one entry
            two_leaves(index);
            while (index.size() > 257)
                index.remove_row(index.size() - 1);
        } else {
            append(index, 0, c.size);
        }
        tIndex_entry on;
        tIndex_entry passive(false);
        index.attach_position_at_row(c.erase_row, on);
        index.attach_position_at_row(c.erase_row, passive);
        index.erase(passive);
        EXPECT_EQ(index.check_invariants(), "");
        if (c.expect_value < 0) {
            EXPECT_EQ(on.entry(), nullptr);
            EXPECT_EQ(on.node(), nullptr);
            EXPECT_TRUE(on.is_registering());
            EXPECT_EQ(passive.entry(), nullptr);
        } else {
            EXPECT_EQ(value_at(on), c.expect_value);
            EXPECT_EQ(value_at(passive), c.expect_value);
        }
    }
}

TEST(IndexErase, EmptiedLeafBesideAFilledOneStaysAndWalksSkipIt) {
    Int_index index;
    two_leaves(index);
    const tIndex_node_base* left = index.root()->left;
    while (left->count > 0)
        index.remove_row(0);
    EXPECT_EQ(leaves(index).size(), 2u);
    EXPECT_EQ(index.check_invariants(), "");
    tIndex_entry first, probe;
    index.attach_position_at_row(0, first);
    EXPECT_EQ(first.leaf(), index.root()->right);
    EXPECT_FALSE(first.prev_into(probe)); // nothing before: the empty leaf is passed over
    EXPECT_EQ(probe.entry(), first.entry());
}

TEST(IndexErase, EmptySiblingLeavesCollapseAndTheEmptyTreeGoes) {
    Int_index index;
    append(index, 0, 8000);
    const std::size_t before = leaves(index).size();
    ASSERT_GT(before, 8u);
    // Empty the first half of the rows: sibling leaves both emptied collapse into one.
    for (int i = 0; i < 4000; ++i) {
        index.remove_row(0);
        ASSERT_EQ(index.check_invariants(), "") << "after removing " << i + 1;
    }
    const std::size_t after = leaves(index).size();
    EXPECT_LT(after, before);
    tIndex_entry first;
    index.attach_position_at_row(0, first);
    EXPECT_EQ(value_at(first), 4000);
    while (!index.empty())
        index.remove_row(index.size() - 1);
    EXPECT_EQ(index.root(), nullptr);
    EXPECT_EQ(first.entry(), nullptr); // cleared, never dangling
    EXPECT_EQ(first.node(), nullptr);
    index.insert_row(0, 1); // usable again
    EXPECT_EQ(*index.at_row(0), 1);
}

TEST(IndexErase, RemoveRowRecordsTheCallingThreadAndIgnoresRowsOutside) {
    qThread* worker = qarta_server.allocate_qthread("index worker", 0);
    qThread* before = Qarta_server::get_current_calling_thread();
    Qarta_server::set_current_calling_thread(worker);
    Int_index index;
    append(index, 0, 3);
    for (int row : {-1, 3, 100})
        index.remove_row(row);
    EXPECT_EQ(index.size(), 3);
    index.remove_row(1);
    EXPECT_EQ(index.worker_thread(), worker);
    EXPECT_EQ(*index.at_row(1), 2);
    Qarta_server::set_current_calling_thread(before);
    qarta_server.free_qthread(worker);
}

TEST(IndexErase, ClearingLeavesRegisteredPositionsEmpty) {
    Index_set<Tree_data_item> set;
    Tree_data_item item;
    for (int i = 0; i < 600; ++i)
        set.insert_row(i, item);
    tIndex_entry p;
    set.attach_position_at_row(550, p);
    // A leaf's list lock held across the clearing: the leaf that goes lets go of the guard, which then
    // gives back nothing in a freed node.
    tIndex_leaf_lock held(p.leaf());
    EXPECT_TRUE(held.holds());
    set.clear();
    EXPECT_FALSE(held.holds());
    EXPECT_EQ(set.size(), 0);
    EXPECT_EQ(p.node(), nullptr);
    EXPECT_EQ(p.entry(), nullptr);
    EXPECT_EQ(p.mode(), tIndex_entry::mode_registering); // still guarded: registers where it goes next
    set.insert_row(0, item);
    set.attach_position_at_row(0, p);
    EXPECT_EQ(p.leaf()->observers.first, &p);
}

TEST(IndexErase, LargeStorageOfAClearedIndexServesTheNextOne) {
    tIndex_base::release_pooled_storage();
    const auto fill = [](tIndex<Tree_data_item>& index, int rows, int base) {
        Tree_data_item item;
        for (int i = 0; i < rows; ++i) {
            item.item = static_cast<kernel::handle_t>(base + i);
            index.insert_row(i % 5 == 0 ? i / 2 : index.size(), item);
        }
    };
    constexpr int rows = 60000;
    tIndex<Tree_data_item> first;
    fill(first, rows, 0);
    first.clear();
    const std::size_t kept = tIndex_base::pooled_storage_bytes();
    ASSERT_GT(kept, 0u);

    tIndex<Tree_data_item> second;
    fill(second, rows, 1000000);
    EXPECT_LT(tIndex_base::pooled_storage_bytes(), kept);
    EXPECT_EQ(second.check_invariants(), "");
    // The kept pages still hold the first index's entries; none of them may show through.
    std::vector<bool> seen(rows);
    for (int row = 0; row < rows; ++row) {
        const auto value = static_cast<long long>(second.at_row(row)->item) - 1000000;
        ASSERT_TRUE(value >= 0 && value < rows && !seen[value]) << "row " << row;
        seen[value] = true;
    }
    second.clear();
    EXPECT_GE(tIndex_base::release_pooled_storage(), kept);
    EXPECT_EQ(tIndex_base::pooled_storage_bytes(), 0u);
}

TEST(IndexErase, FreedStorageIsReusedAndClearingReleasesIt) {
    tIndex<Tree_data_item> index;
    Tree_data_item item;
    std::size_t grown = 0;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 20000; ++i)
            index.insert_row(i % 7 == 0 ? 0 : index.size(), item);
        if (round == 0)
            grown = index.memory_bytes();
        EXPECT_EQ(index.memory_bytes(), grown) << "round " << round; // emptied storage taken again
        while (!index.empty())
            index.remove_row(index.size() / 2);
    }
    EXPECT_GT(index.memory_bytes(), 0u);
    index.clear();
    EXPECT_EQ(index.memory_bytes(), 0u);
    index.insert_row(0, item);
    EXPECT_EQ(index.check_invariants(), "");
}

TEST(IndexErase, ASmallIndexTakesLittleMoreThanItsOneLeaf) {
    // Many data sets hold a handful of rows: node chunks grow with the index rather than start large.
    tIndex<Tree_data_item> index;
    Tree_data_item item;
    for (int i = 0; i < 10; ++i)
        index.insert_row(i, item);
    EXPECT_LE(index.memory_bytes(), index.leaf_storage_bytes() + 4096);
}

// ---- empty index and row lookups ---------------------------------------------------------------------

TEST(IndexRows, LookupsOutsideTheIndexAnswerMinusOne) {
    Int_index empty;
    tIndex_entry p;
    EXPECT_EQ(empty.attach_position_at_row(0, p), -1);
    EXPECT_EQ(p.entry(), nullptr);
    empty.erase(p); // nothing
    EXPECT_EQ(empty.check_invariants(), "");

    Int_index index;
    append(index, 0, 600);
    struct Case {
        int row;
        int result; // -1 or the expected value
    };
    const Case cases[] = {{-1, -1}, {600, -1}, {0, 0}, {599, 599}, {256, 256}};
    for (const Case& c : cases) {
        tIndex_entry q;
        const int slot = index.attach_position_at_row(c.row, q);
        if (c.result < 0) {
            EXPECT_EQ(slot, -1) << c.row;
            EXPECT_EQ(q.entry(), nullptr) << c.row;
        } else {
            EXPECT_EQ(value_at(q), c.result) << c.row;
            EXPECT_EQ(q.get_row_number(), c.row);
        }
    }
}

// Entries of one full leaf written in shuffled order: every registered position, after removals in
// front of it, still knows its entry and its row. A passive position is never adjusted: it keeps its
// slot, and reads what the entries moving down bring there.
TEST(IndexRows, EveryPositionOfAShuffledFullLeafKnowsItsRow) {
    Int_index index;
    std::mt19937 rng(5);
    std::vector<int> model;
    for (int i = 0; i < tIndex_leaf_capacity; ++i) {
        const int row = static_cast<int>(rng() % static_cast<unsigned>(model.size() + 1));
        ASSERT_TRUE(index.insert_row(row, i));
        model.insert(model.begin() + row, i);
    }
    ASSERT_TRUE(index.root()->is_leaf());
    std::vector<tIndex_entry> registered(model.size()), passive(model.size(), tIndex_entry(false));
    for (int row = 0; row < static_cast<int>(model.size()); ++row) {
        index.attach_position_at_row(row, registered[row]);
        index.attach_position_at_row(row, passive[row]);
    }
    for (const int removed : {0, 100, 300}) {
        index.remove_row(removed);
        model.erase(model.begin() + removed);
        registered.erase(registered.begin() + removed);
        for (int row = static_cast<int>(model.size()) - 1; row >= 0; --row) {
            ASSERT_EQ(value_at(registered[row]), model[row]) << "row " << row;
            ASSERT_EQ(registered[row].get_row_number(), row) << "row " << row;
            ASSERT_EQ(passive[row].get_row_number(), row) << "row " << row;
            ASSERT_EQ(value_at(passive[row]), model[row]) << "row " << row;
        }
        ASSERT_EQ(index.check_invariants(), "");
    }
}

// ---- positions ---------------------------------------------------------------------------------------

TEST(IndexPositions, WalksAcrossLeavesAndAtTheEnds) {
    Int_index index;
    two_leaves(index);
    tIndex_entry at255, at256, last, first, target;
    index.attach_position_at_row(255, at255);
    index.attach_position_at_row(256, at256);
    index.attach_position_at_row(512, last);
    index.attach_position_at_row(0, first);

    EXPECT_TRUE(at255.next_into(target));
    EXPECT_EQ(value_at(target), 256);
    EXPECT_TRUE(at256.prev_into(target));
    EXPECT_EQ(value_at(target), 255);
    EXPECT_FALSE(last.next_into(target)); // stays a copy of the source
    EXPECT_EQ(target.entry(), last.entry());
    EXPECT_FALSE(first.prev_into(target));
    EXPECT_EQ(target.entry(), first.entry());

    tIndex_entry::step_forward(last, target); // no entry after: cleared
    EXPECT_EQ(target.entry(), nullptr);
    tIndex_entry::step_back(at256, target);
    EXPECT_EQ(value_at(target), 255);
    at255.next(target); // over the leaf border
    EXPECT_EQ(value_at(target), 256);
    at256.prev(target);
    EXPECT_EQ(value_at(target), 255);
    first.prev(target); // no entry before: cleared
    EXPECT_EQ(target.entry(), nullptr);

    EXPECT_TRUE(at255.is_before(at256)); // different leaves: by row number
    EXPECT_TRUE(at256.is_after(at255));
    EXPECT_FALSE(at256.is_before(at255));
    EXPECT_TRUE(first.is_before(at255)); // same leaf: by address
    EXPECT_TRUE(at255.is_after(first));
    EXPECT_FALSE(first.is_after(at255));
    EXPECT_FALSE(first.is_after(first));
    tIndex_entry empty;
    EXPECT_FALSE(empty.is_before(first));
    EXPECT_EQ(empty.get_row_number(), -1);
    // A real position lies after the end marker, never before it; two end markers are equal.
    EXPECT_TRUE(first.is_after(empty));
    EXPECT_FALSE(empty.is_after(first));
    EXPECT_FALSE(empty.is_after(tIndex_entry{}));

    tIndex_entry empty_target;
    index.attach_position_at_row(3, empty_target);
    EXPECT_FALSE(empty.next_into(empty_target)); // an empty source clears the target
    EXPECT_EQ(empty_target.entry(), nullptr);
}

TEST(IndexPositions, PassiveCopiesAndDetachTouchNoList) {
    Int_index index;
    append(index, 0, 10);
    tIndex_entry registered;
    index.attach_position_at_row(4, registered);
    const tIndex_node_base* leaf = registered.leaf();
    EXPECT_EQ(leaf->observers.first, &registered);

    tIndex_entry copy;
    copy.copy_unattached(registered);
    EXPECT_EQ(copy.mode(), tIndex_entry::mode_passive);
    EXPECT_EQ(copy.entry(), registered.entry());
    EXPECT_EQ(leaf->observers.first, &registered);
    EXPECT_EQ(registered.next_observer(), nullptr);

    registered.detach();
    EXPECT_EQ(leaf->observers.first, nullptr);
    EXPECT_EQ(registered.mode(), tIndex_entry::mode_passive);
    EXPECT_EQ(value_at(registered), 4); // entry and leaf stay
    EXPECT_EQ(index.check_invariants(), "");
}

TEST(IndexPositions, InsertAfterAndBeforeReanchorTheGivenPosition) {
    struct Case {
        const char* name;
        bool after;
        int size, row;
        int expect_new_row;
    };
    const Case cases[] = {
        {"after a middle entry", true, 10, 4, 5},
        {"after the last entry of a full leaf", true, 512, 511, 512},
        {"after the last entry of a left leaf", true, 513, 255, 256},
        {"before the first entry", false, 10, 0, 0},
        {"before an entry of a full leaf", false, 512, 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Int_index index;
        if (c.size == 513)
            two_leaves(index);
        else
            append(index, 0, c.size);
        tIndex_entry passive(false), added;
        index.attach_position_at_row(c.row, passive);
        if (c.after)
            index.insert_after(-1, passive, &added);
        else
            index.insert_before(-1, passive, &added);
        EXPECT_EQ(added.get_row_number(), c.expect_new_row);
        EXPECT_EQ(*added.get<int>(), -1);
        EXPECT_EQ(value_at(passive), c.row); // back on its own entry, even after a split
        EXPECT_EQ(index.check_invariants(), "");
    }
}

TEST(IndexPositions, VisibleWalksSkipHiddenRunsAcrossLeavesOnlyWhenFlagged) {
    tIndex<Tree_data_item> index;
    for (int i = 0; i < 1025; ++i) {
        Tree_data_item item;
        item.item = static_cast<kernel::handle_t>(i);
        if (i >= 506 && i <= 516) // a hidden run over the leaf border at 512
            item.flags = Tree_data_item::flag_hidden;
        index.insert_row(i, item);
    }
    const auto all = leaves(index); // rows 0-255 and 256-511, then the border
    ASSERT_GE(all.size(), 3u);
    ASSERT_EQ(all[0]->count + all[1]->count, 512);
    tIndex_entry from, target;
    index.attach_position_at_row(505, from);

    struct Case {
        const char* name;
        std::uint8_t flags;
        bool forward;
        int start;
        kernel::handle_t expect; // the item reached
    };
    const Case cases[] = {
        {"flag set: forward over the run", tIndex_base::flag_hidden_entries, true, 505, 517},
        {"flag set: back over the run", tIndex_base::flag_hidden_entries, false, 517, 505},
        {"flag clear: hidden entries count", 0, true, 505, 506},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        index.set_flags(c.flags);
        index.attach_position_at_row(c.start, from);
        const bool ok = c.forward ? from.next_visible_into(target) : from.prev_visible_into(target);
        ASSERT_TRUE(ok);
        EXPECT_EQ(target.get<Tree_data_item>()->item, c.expect);
    }
    index.set_flags(tIndex_base::flag_hidden_entries);
    tIndex_entry hidden;
    index.attach_position_at_row(511, hidden);
    EXPECT_FALSE(hidden.is_shown());
    index.set_flags(0);
    EXPECT_TRUE(hidden.is_shown()) << "an index that keeps its group entries shows them";
    index.set_flags(tIndex_base::flag_hidden_entries);
    EXPECT_TRUE(from.is_shown()) << "an entry of its own";
    EXPECT_FALSE(tIndex_entry().is_shown()) << "an empty position";
    for (int i = 517; i < 1025; ++i) // hide every later row: nothing visible follows
        index.at_row(i)->flags |= Tree_data_item::flag_hidden;
    index.attach_position_at_row(505, from);
    EXPECT_FALSE(from.next_visible_into(target));
    EXPECT_EQ(target.entry(), nullptr);
}

TEST(IndexPositions, PositionsOfOtherThreadsFollowChanges) {
    Int_index index;
    append(index, 0, 2000);
    std::vector<std::unique_ptr<tIndex_entry>> positions;
    std::atomic<bool> attached{false}, done{false};
    std::thread other([&] {
        for (int row = 0; row < 2000; row += 100) {
            positions.push_back(std::make_unique<tIndex_entry>());
            index.attach_position_at_row(row, *positions.back());
        }
        attached = true;
        while (!done)
            std::this_thread::yield();
        positions.clear(); // unregister from this thread
    });
    while (!attached)
        std::this_thread::yield();
    for (int i = 0; i < 1000; ++i)
        index.insert_row(0, -i - 1);
    for (std::size_t k = 0; k < positions.size(); ++k)
        EXPECT_EQ(value_at(*positions[k]), static_cast<int>(k) * 100);
    EXPECT_EQ(index.check_invariants(), "");
    done = true;
    other.join();
    EXPECT_EQ(index.check_invariants(), "");
}

// ---- guards ------------------------------------------------------------------------------------------

bool blocks_within(std::atomic<bool>& reached, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until)
        if (reached)
            return false;
    return true;
}

TEST(IndexGuards, HoldsAcrossThreads) {
    struct Case {
        const char* name;
        int held_kind;  // by the first thread
        int asked_kind; // by the second
        bool blocks;
    };
    const Case cases[] = {
        {"shared beside shared", 1, 1, false},
        {"exclusive behind shared", 1, 2, true},
        {"shared behind exclusive", 2, 1, true},
        {"exclusive behind exclusive", 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Index_set<Tree_data_item> set;
        qThread_lock_state first, second;
        // Made without a hold, then asked for one: the guard records the kind it took.
        auto held = std::make_unique<tIndex_guard<Tree_data_item>>(&first, &set.lock_record(), 0);
        EXPECT_EQ(held->kind(), 0);
        held->acquire(c.held_kind);
        EXPECT_EQ(held->kind(), c.held_kind);
        std::atomic<bool> reached{false};
        std::thread t([&] {
            tIndex_guard<Tree_data_item> g(&second, &set.lock_record(), c.asked_kind);
            reached = true;
        });
        EXPECT_EQ(blocks_within(reached, std::chrono::milliseconds(c.blocks ? 100 : 2000)), c.blocks);
        held.reset();
        t.join();
        EXPECT_TRUE(reached);
        EXPECT_EQ(set.lock_record().readers, 0);
        EXPECT_EQ(set.lock_record().exclusive_holder, nullptr);
    }
}

TEST(IndexGuards, FourthSharedIndexIsRecordedSoExclusiveOverOwnSharedPasses) {
    Index_set<Tree_data_item> sets[4];
    qThread_lock_state me;
    std::vector<std::unique_ptr<tIndex_guard<Tree_data_item>>> shared;
    for (auto& s : sets)
        shared.push_back(std::make_unique<tIndex_guard<Tree_data_item>>(&me, &s.lock_record(), 1));
    EXPECT_EQ(me.read_holds(&sets[3].lock_record()), 1);
    std::atomic<bool> reached{false};
    std::thread t([&] {
        // Clearing takes the exclusive hold for the same kernel thread's lock fields.
        sets[3].clear(&me);
        reached = true;
    });
    t.join();
    EXPECT_TRUE(reached);
    shared.clear();
    EXPECT_TRUE(me.held_indexes.empty());
    for (auto& s : sets)
        EXPECT_EQ(s.lock_record().readers, 0);
}

TEST(IndexGuards, ClearWaitsForAnotherThreadsSharedHold) {
    Index_set<Tree_data_item> set;
    set.insert_row(0, Tree_data_item{});
    qThread_lock_state reader;
    auto held = std::make_unique<tIndex_guard<Tree_data_item>>(&reader, &set.lock_record(), 1);
    std::atomic<bool> cleared{false};
    std::thread t([&] {
        set.clear();
        cleared = true;
    });
    EXPECT_TRUE(blocks_within(cleared, std::chrono::milliseconds(100)));
    EXPECT_EQ(set.size(), 1);
    held.reset();
    t.join();
    EXPECT_EQ(set.size(), 0);
}

} // namespace

// A row's own height: its tenths times 10; a row marked without height has none, whatever height it
// keeps, while a group row keeps the height given to it.
TEST(TreeDataItemRowHeight, OwnHeightInSheetUnitsAndTheRowsWithout) {
    struct Case {
        std::uint16_t flags, flags2, height;
        std::int32_t expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {0, 0, 45, 450},
        {0, 0, 0xFFFF, 655350},
        {Tree_data_item::flag_group_own_value, 0, 45, 450},
        {0, Tree_data_item::flag2_zero_height, 45, 0},
        {Tree_data_item::flag_collapsed, Tree_data_item::flag2_row_to_refresh, 12, 120},
    };
    for (const Case& c : cases) {
        Tree_data_item entry;
        entry.flags = c.flags;
        entry.flags2 = c.flags2;
        entry.height = c.height;
        EXPECT_EQ(entry.get_row_height(), c.expected) << c.flags << " " << c.flags2 << " " << c.height;
    }
}
