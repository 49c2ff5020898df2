#include "desktop/Access_rights_matrix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

Qarta_access_right_function entry(std::uint32_t n) {
    return {{n, n + 1, n + 2, n + 3}};
}

std::vector<std::uint32_t> walk(Qarta_access_functions_iterator& it) {
    std::vector<std::uint32_t> seen;
    while (it.next()) {
        EXPECT_EQ(it.get_current_index(), static_cast<int>(seen.size()));
        seen.push_back(it.get_current_function()->words[0]);
    }
    return seen;
}

TEST(Access_rights_matrix, AMatrixWithoutGroupsOrAGroupWithoutEntriesAnswersNothing) {
    for (const int groups : {0, -3}) {
        Qarta_access_rights_function_matrix m(groups);
        EXPECT_EQ(m.get_user_groups_count(), 0);
        EXPECT_EQ(m.get_access_functions_count_for_user_group(0), 0U);
        EXPECT_EQ(m.get_access_function(0, 0), nullptr);
        EXPECT_FALSE(m.add_access_right_function(0, entry(1))) << "no group to add to";
    }
    Qarta_access_rights_function_matrix m(2);
    EXPECT_EQ(m.get_access_functions_count_for_user_group(1), 0U);
    EXPECT_EQ(m.get_access_function(1, 0), nullptr);
    EXPECT_FALSE(m.add_access_right_function(2, entry(1)));
    EXPECT_FALSE(m.add_access_right_function(-1, entry(1)));
    Qarta_access_functions_iterator it(&m, 1);
    EXPECT_EQ(it.get_current_index(), -1);
    EXPECT_FALSE(it.next());
    EXPECT_EQ(it.get_current_function(), nullptr);
}

TEST(Access_rights_matrix, AGroupsBlockGrowsByEightEntriesAndKeepsThemInOrder) {
    Qarta_access_rights_function_matrix m(3);
    for (std::uint32_t n = 0; n < 8; ++n)
        ASSERT_TRUE(m.add_access_right_function(1, entry(n * 10)));
    Qarta_access_right_functions_header* block = m.get_user_group_memory(1);
    EXPECT_EQ(block->count(), 8U);
    EXPECT_EQ(block->capacity_end(), 132U) << "eight entries fill the first block";
    EXPECT_TRUE(block->is_need_to_realloc());
    EXPECT_EQ(block->get_new_buff_size(), 260U);

    ASSERT_TRUE(m.add_access_right_function(1, entry(80)));
    block = m.get_user_group_memory(1);
    EXPECT_EQ(block->count(), 9U);
    EXPECT_EQ(block->capacity_end(), 260U);
    EXPECT_EQ(block->get_end_of_mem() - reinterpret_cast<std::byte*>(block), 260);
    EXPECT_EQ(block->get_logical_mem_size(), 4U + 9 * 16);
    // The room behind the last entry is zero.
    const std::byte* end = block->get_end_of_logical_mem();
    EXPECT_EQ(end[0], std::byte{0});
    EXPECT_EQ(end[260 - 4 - 9 * 16 - 1], std::byte{0});

    for (int i = 0; i < 9; ++i) {
        const Qarta_access_right_function want = entry(static_cast<std::uint32_t>(i) * 10);
        EXPECT_EQ(std::memcmp(m.get_access_function(1, i), &want, sizeof want), 0) << i;
    }
    EXPECT_EQ(m.get_access_function(1, 9), nullptr);
    EXPECT_EQ(m.get_access_functions_count_for_user_group(0), 0U) << "other groups stay empty";

    Qarta_access_functions_iterator it(&m, 1);
    EXPECT_EQ(walk(it), (std::vector<std::uint32_t>{0, 10, 20, 30, 40, 50, 60, 70, 80}));
    EXPECT_EQ(it.get_current_index(), -1) << "after the last entry";
    EXPECT_FALSE(it.next()) << "a finished walk stays finished";
    it.reset();
    EXPECT_EQ(walk(it).size(), 9U);
}

TEST(Access_rights_matrix, CapacityEndsFollowTheCount) {
    struct Case {
        std::uint32_t count;
        std::size_t capacity_end;
    };
    for (const Case c : {Case{0, 132}, Case{1, 132}, Case{7, 132}, Case{8, 132}, Case{9, 260}, Case{16, 260},
                         Case{17, 388}}) {
        Qarta_access_rights_function_matrix m(1);
        for (std::uint32_t n = 0; n < c.count; ++n)
            m.add_access_right_function(0, entry(n));
        if (c.count == 0) {
            EXPECT_EQ(m.get_user_group_memory(0), nullptr);
            continue;
        }
        EXPECT_EQ(m.get_user_group_memory(0)->capacity_end(), c.capacity_end) << c.count;
    }
}

TEST(Access_rights_matrix, ResizingDropsTheGroupsAndSlotsComeZeroed) {
    Qarta_access_rights_function_matrix m(2);
    m.add_access_right_function(0, entry(5));
    m.set_user_groups_count(4);
    EXPECT_EQ(m.get_user_groups_count(), 4);
    EXPECT_EQ(m.get_access_functions_count_for_user_group(0), 0U);
    m.free_user_groups();
    EXPECT_EQ(m.get_user_groups_count(), 0);

    Qarta_access_right_functions_redirections slots;
    slots.init(0);
    EXPECT_EQ(slots.slots(), nullptr);
    slots.init(5);
    ASSERT_NE(slots.slots(), nullptr);
    EXPECT_EQ(slots.count(), 5);
    EXPECT_EQ(slots.slots()[4], 0U);
    slots.init(-1);
    EXPECT_EQ(slots.slots(), nullptr);
    EXPECT_EQ(slots.count(), 0);
}

} // namespace
