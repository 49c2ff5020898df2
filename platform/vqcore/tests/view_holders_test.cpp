// The thread's views: newest first, each once, gone with a token that tells later readers so; the
// active one is dropped with it.
#include "vqcore/update_request.h"
#include "vqcore/view_holders.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<const User_assistance_interface*> listed() {
    std::vector<const User_assistance_interface*> out;
    const View_holder_list* list = thread_view_holders();
    for (const View_holder_node* n = list != nullptr ? list->first : nullptr; n != nullptr; n = n->next)
        out.push_back(n->holder);
    // Walked back from the last, the same holders in the other order.
    std::vector<const User_assistance_interface*> back;
    for (const View_holder_node* n = list != nullptr ? list->last : nullptr; n != nullptr; n = n->previous)
        back.insert(back.begin(), n->holder);
    EXPECT_EQ(out, back);
    return out;
}

TEST(View_holders, NewestFirstEachOnceAndLeavingFromAnyPlace) {
    User_assistance_interface a, b, c;
    join_view_holders(&a);
    join_view_holders(&b);
    join_view_holders(&c);
    join_view_holders(&b);
    join_view_holders(nullptr);
    EXPECT_EQ(listed(), (std::vector<const User_assistance_interface*>{&c, &b, &a}));
    const std::weak_ptr<char> b_alive = view_holder_alive(&b);
    EXPECT_FALSE(b_alive.expired());
    leave_view_holders(&b);
    EXPECT_TRUE(b_alive.expired()) << "a reader holding the token learns the view left";
    EXPECT_TRUE(view_holder_alive(&b).expired());
    EXPECT_EQ(listed(), (std::vector<const User_assistance_interface*>{&c, &a}));
    leave_view_holders(&b);
    leave_view_holders(&c);
    EXPECT_EQ(listed(), (std::vector<const User_assistance_interface*>{&a}));
    leave_view_holders(&a);
    EXPECT_TRUE(listed().empty());
}

TEST(View_holders, TheActiveViewIsDroppedOnlyByItself) {
    User_assistance_interface a, b;
    join_view_holders(&a);
    join_view_holders(&b);
    set_active_view_holder(&a);
    drop_active_view_holder(&b);
    EXPECT_EQ(active_view_holder(), &a);
    leave_view_holders(&b);
    EXPECT_EQ(active_view_holder(), &a);
    leave_view_holders(&a);
    EXPECT_EQ(active_view_holder(), nullptr) << "a view that left is never the active one";
}

} // namespace
