#include "vqcore/vm_list.h"

#include "qvm_os/memory_manager.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace {

TEST(VmList, RemoveNodeUnlinksAndOptionallyFrees) {
    struct Case {
        const char* name;
        int removed;
        std::vector<int> remaining;
    };
    const Case cases[] = {{"head", 0, {1, 2}}, {"middle", 1, {0, 2}}, {"tail", 2, {0, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct Node : Vm_list_node {
            int id;
        };
        Vm_list list;
        Node* nodes[3];
        for (int i = 0; i < 3; ++i) {
            nodes[i] = new (vm_thread_alloc(sizeof(Node))) Node;
            nodes[i]->id = i;
            list.push_back(nodes[i]);
        }
        EXPECT_TRUE(list.remove_node(nodes[c.removed], true));
        std::vector<int> forward, backward;
        for (auto* n = list.head(); n; n = n->next)
            forward.push_back(static_cast<Node*>(n)->id);
        for (auto* n = list.tail(); n; n = n->prev)
            backward.insert(backward.begin(), static_cast<Node*>(n)->id);
        EXPECT_EQ(forward, c.remaining);
        EXPECT_EQ(backward, c.remaining);
        while (list.head())
            list.remove_node(list.head(), true);
        EXPECT_EQ(list.tail(), nullptr);
    }
}

} // namespace
