// The rows of a data set: a `tIndex` of tree-data items with a counted reference to its owner.
#pragma once

#include "vqkernel/dataset/tIndex.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/qThread.h"

#include "vqcore/counted_ptr.h"
#include "vqcore/h_ptr.h"
#include "vqcore/item_lock.h"

struct cRead_context;
struct Tree_data_compare;

template <class T, class Context = cRead_context, class Key = T, class Compare = Tree_data_compare,
          class Guard = tIndex_guard<T>>
class Index_set : public tIndex<T> {
public:
    Index_set() = default;
    explicit Index_set(h_target* owner) { m_owner = owner; }
    ~Index_set() {
        m_owner.reset();
        clear();
    }

    h_target* get_owner() const noexcept { return m_owner.get(); }
    void set_owner(h_target* owner) { m_owner = owner; }

    // Empties the set under an exclusive hold for the given thread's lock fields (by default those of
    // the calling kernel thread, or of the OS thread when it runs no kernel thread).
    void clear(qThread_lock_state* thread = nullptr) {
        Guard guard(thread ? thread : &Qarta_server::lock_state_of(), &this->lock_record(), 2);
        tIndex<T>::clear();
    }

private:
    ipointer<h_target> m_owner;
};

using Tree_data_index_set = Index_set<Tree_data_item>;
