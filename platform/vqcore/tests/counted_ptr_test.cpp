#include "vqcore/counted_ptr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Counted : h_target {
    int* last_calls;
    explicit Counted(int* calls) : last_calls(calls) {}
    void last_reference_removed() override { ++*last_calls; }
};

struct Deleted : h_target {
    bool* gone;
    explicit Deleted(bool* g) : gone(g) {}
    ~Deleted() override { *gone = true; }
};

TEST(IPointer, ReassigningTheSameObjectNeverReachesZero) {
    int calls = 0;
    Counted object(&calls);
    ipointer<Counted> p;
    p = &object;
    EXPECT_EQ(object.m_refs.get(), 1);
    p = &object;
    p.assign_from(p);
    EXPECT_EQ(object.m_refs.get(), 1);
    EXPECT_EQ(calls, 0);
    ipointer<Counted> q(p);
    EXPECT_EQ(object.m_refs.get(), 2);
    q.reset();
    EXPECT_EQ(calls, 0);
    p.reset();
    EXPECT_EQ(calls, 1);
    p.reset();
    EXPECT_EQ(calls, 1);
}

TEST(CountedPtr, DeletesTheObjectAtZero) {
    bool gone = false;
    counted_ptr<Deleted> p(new Deleted(&gone));
    counted_ptr<Deleted> q(p);
    p.reset();
    EXPECT_FALSE(gone);
    q = nullptr;
    EXPECT_TRUE(gone);
}

// An index node holding entries in slots; inserting or removing a slot moves the positions that
// point behind it, found through the node's observer list.
struct Node : Observable {
    std::vector<int> entries;
    void* slot(std::size_t i) { return &entries[i]; }
    void insert(std::size_t at, int value) {
        entries.reserve(entries.size() + 1);
        move_positions(at, +1);
        entries.insert(entries.begin() + static_cast<long>(at), value);
    }
    void remove(std::size_t at) {
        Sync_list_lock_guard guard(observers.lock);
        for (tIndex_position* p = observers.first; p; p = p->next_observer())
            if (p->entry() == slot(at))
                p->set_entry(nullptr);
        guard.unlock();
        move_positions(at + 1, -1);
        entries.erase(entries.begin() + static_cast<long>(at));
    }
    void move_positions(std::size_t from, int by) {
        Sync_list_lock_guard guard(observers.lock);
        for (tIndex_position* p = observers.first; p; p = p->next_observer()) {
            if (!p->entry())
                continue;
            auto i = static_cast<std::size_t>(static_cast<int*>(p->entry()) - entries.data());
            if (i >= from)
                p->set_entry(entries.data() + i + by);
        }
    }
    std::vector<tIndex_position*> linked() {
        std::vector<tIndex_position*> out;
        for (tIndex_position* p = observers.first; p; p = p->next_observer())
            out.push_back(p);
        return out;
    }
};

TEST(IndexPosition, RegisteredPositionsFollowTheirEntryThroughInsertAndRemove) {
    Node node;
    node.entries = {10, 20, 30};
    node.entries.reserve(8);
    tIndex_position at20, at30, passive(false);
    at20.set_target(&node);
    at20.set_entry(node.slot(1));
    at30.set_target(&node);
    at30.set_entry(node.slot(2));
    passive.set_target(&node);
    passive.set_entry(node.slot(2));

    node.insert(0, 5);
    EXPECT_EQ(*static_cast<int*>(at20.entry()), 20);
    EXPECT_EQ(*static_cast<int*>(at30.entry()), 30);
    EXPECT_EQ(passive.entry(), node.slot(2)); // not registered: not moved (now reads 20)

    node.remove(2); // the entry 20
    EXPECT_EQ(at20.entry(), nullptr);
    EXPECT_EQ(*static_cast<int*>(at30.entry()), 30);
}

TEST(IndexPosition, ObserverListMembership) {
    Node p, q;
    {
        tIndex_position never_noded; // destroying it touches no list
    }
    tIndex_position passive(false);
    passive.set_target(&p);
    EXPECT_TRUE(p.linked().empty());
    EXPECT_FALSE(Observer_list::contains(p.observers, passive));

    tIndex_position a, b;
    a.set_target(&p);
    b.set_target(&q);
    a.set_target(&q); // moved: in Q's list only, at its head
    EXPECT_TRUE(p.linked().empty());
    EXPECT_EQ(q.linked(), (std::vector<tIndex_position*>{&a, &b}));
    EXPECT_EQ(q.observers.last, &b);

    {
        tIndex_position copy(a);
        EXPECT_EQ(q.linked().size(), 3u);
    }
    EXPECT_EQ(q.linked().size(), 2u);
    a.clear();
    EXPECT_EQ(q.linked(), (std::vector<tIndex_position*>{&b}));
    EXPECT_EQ(q.observers.first, &b);
    EXPECT_EQ(q.observers.last, &b);
}

TEST(IndexPosition, AssignmentCountsTheIndexAndReleasesItWithThePosition) {
    int calls = 0;
    Counted index(&calls);
    Node node;
    node.entries = {1};
    tIndex_position a;
    a.set_index(&index);
    a.set_target(&node);
    a.set_entry(node.slot(0));
    {
        tIndex_position b;
        b = a;
        EXPECT_EQ(b.entry(), a.entry());
        EXPECT_EQ(index.m_refs.get(), 2);
        const tIndex_position& same = b;
        b = same; // self-assignment keeps everything
        EXPECT_EQ(index.m_refs.get(), 2);
        EXPECT_EQ(node.linked().size(), 2u);
    }
    EXPECT_EQ(node.linked().size(), 1u);
    EXPECT_EQ(calls, 0);
    a.set_index(nullptr);
    EXPECT_EQ(calls, 1);
}

} // namespace
