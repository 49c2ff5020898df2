#include "vqcore/ptr_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The values from the head and, read backwards, from the tail: both must give the same order.
template <class T> std::vector<T> forward(const Ptr_list<T>& list) {
    std::vector<T> out;
    for (auto* n = list.head(); n != nullptr; n = n->next)
        out.push_back(n->value);
    return out;
}
template <class T> std::vector<T> backward(const Ptr_list<T>& list) {
    std::vector<T> out;
    for (auto* n = list.tail(); n != nullptr; n = n->prev)
        out.insert(out.begin(), n->value);
    return out;
}

// Links the value at the head unless the list holds it already.
void push_absent(Ptr_list<int>& list, int value) {
    if (list.find(value) == nullptr)
        ASSERT_NE(list.ptr_list_push_front(value), nullptr);
}

TEST(PtrList, ANewValueGoesToTheHeadAndAValueHeldAlreadyStaysWhereItIs) {
    Ptr_list<int> list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.tail(), nullptr);
    push_absent(list, 1);
    EXPECT_EQ(list.head(), list.tail()) << "one node is both ends";
    push_absent(list, 2);
    push_absent(list, 1);
    EXPECT_EQ(forward(list), (std::vector<int>{2, 1}));
    EXPECT_EQ(backward(list), (std::vector<int>{2, 1}));
    EXPECT_EQ(list.find(3), nullptr);
    EXPECT_EQ(list.find_if([](int v) { return v > 1; }), list.head());
}

TEST(PtrList, RemovingTheHeadTheTailOrAMiddleNodeKeepsBothEndsRight) {
    struct Case {
        const char* name;
        int removed;
        std::vector<int> remaining;
    };
    const Case cases[] = {{"head", 3, {2, 1}}, {"middle", 2, {3, 1}}, {"tail", 1, {3, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr_list<int> list;
        for (int v : {1, 2, 3})
            list.ptr_list_push_front(v);
        list.remove(list.find(c.removed));
        EXPECT_EQ(forward(list), c.remaining);
        EXPECT_EQ(backward(list), c.remaining);
        EXPECT_EQ(list.head()->prev, nullptr);
        EXPECT_EQ(list.tail()->next, nullptr);
        list.remove(list.head());
        list.remove(list.tail());
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(list.tail(), nullptr) << "the last node out leaves no tail";
        list.ptr_list_push_front(7);
        EXPECT_EQ(forward(list), std::vector<int>{7});
        EXPECT_EQ(list.tail(), list.head());
    }
}

TEST(PtrList, TheListOwnsItsNodesAndTheValuesGoWithThem) {
    const auto value = std::make_shared<int>(5);
    {
        Ptr_list<std::shared_ptr<int>> list;
        list.ptr_list_push_front(value);
        list.ptr_list_push_front(value);
        EXPECT_EQ(value.use_count(), 3);
        list.remove(list.tail());
        EXPECT_EQ(value.use_count(), 2) << "an unlinked node is freed with its value";
        Ptr_list<std::shared_ptr<int>> moved(std::move(list));
        EXPECT_EQ(moved.head()->value, value);
        Ptr_list<std::shared_ptr<int>> other;
        other.ptr_list_push_front(value);
        other = std::move(moved);
        EXPECT_EQ(value.use_count(), 2) << "the list moved over gave its own nodes back";
        EXPECT_EQ(other.head(), other.tail());
    }
    EXPECT_EQ(value.use_count(), 1) << "a list that goes frees what it held";
}

} // namespace
