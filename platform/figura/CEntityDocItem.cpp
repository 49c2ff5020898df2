#include "figura/CEntityDocItem.h"

#include "vqkernel/qItem.h"

#include <algorithm>
#include <map>
#include <memory>

namespace figura::detail {
namespace {

std::map<const qItem*, std::unique_ptr<CEntityDocItem>>& communicators() {
    static std::map<const qItem*, std::unique_ptr<CEntityDocItem>> cache;
    return cache;
}

} // namespace
} // namespace figura::detail

CEntityDocItem::CEntityDocItem(qItem* pItem) {
    SetServerItem(pItem);
}

int CEntityDocItem::OnRun(long code, long index, CFitFace* sender, long extra) {
    if (code != run_item_controls)
        return CVQDocItem::OnRun(code, index, sender, extra);
    // A client may unlink itself while it runs.
    const std::vector<CFitClient*> clients = get_clients();
    int answered = 0;
    for (CFitClient* client : clients)
        if (std::find(get_clients().begin(), get_clients().end(), client) != get_clients().end())
            answered |= client->Run(code, index, this, extra);
    return answered;
}

int CEntityDocItem::GetLongData(long& out, long id) {
    if (id != data_free_to_change)
        return CVQDocItem::GetLongData(out, id);
    const qItem* item = GetServerItem();
    out = item != nullptr && !item->is_deleted() ? 1 : 0;
    return 1;
}

CEntityDocItem::~CEntityDocItem() {
    SetServerItem(nullptr);
}

CEntityDocItem* CEntityDocItem::CreateItemCommunicator(qItem* pItem) {
    if (!pItem || pItem->is_deleted())
        return nullptr;
    auto& cache = figura::detail::communicators();
    auto& slot = cache[pItem];
    if (!slot)
        slot.reset(new CEntityDocItem(pItem));
    return slot.get();
}

CEntityDocItem* CEntityDocItem::FindItemCommunicator(const qItem* pItem) {
    auto& cache = figura::detail::communicators();
    auto it = cache.find(pItem);
    return it == cache.end() ? nullptr : it->second.get();
}

bool CEntityDocItem::RemoveItemCommunicator(const qItem* pItem) {
    auto& cache = figura::detail::communicators();
    auto it = cache.find(pItem);
    if (it == cache.end())
        return false;
    // Out of the cache before it dies, so that nothing finds it half destroyed.
    std::unique_ptr<CEntityDocItem> going = std::move(it->second);
    cache.erase(it);
    return true;
}

void CEntityDocItem::RemoveAllItemCommunicators() {
    auto& cache = figura::detail::communicators();
    auto going = std::move(cache);
    cache.clear();
}

int CEntityDocItem::GetItemCommunicatorCount() {
    return static_cast<int>(figura::detail::communicators().size());
}
