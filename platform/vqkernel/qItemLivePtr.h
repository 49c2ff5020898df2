// A live reference to a kernel item: it does not keep the item, and reads null once the item has been
// freed or deleted. Copies share the one handle record of the item (counted), so holding many costs
// one record.
#pragma once

#include "vqkernel/qItem.h"

#include "vqcore/h_ptr.h"

class qItemLivePtr {
public:
    qItemLivePtr() noexcept = default;
    explicit qItemLivePtr(qItem* item) : m_handle(item) {}
    qItemLivePtr& operator=(qItem* item) {
        m_handle = item;
        return *this;
    }

    // The item while it lives and is not deleted; null otherwise.
    qItem* get() const noexcept {
        auto* item = static_cast<qItem*>(m_handle.get()); // only items are ever put here
        return item != nullptr && !item->is_deleted() ? item : nullptr;
    }
    qItem* operator->() const noexcept { return get(); }
    explicit operator bool() const noexcept { return get() != nullptr; }
    void reset() noexcept { m_handle.release(); }

private:
    h_ptr m_handle;
};
