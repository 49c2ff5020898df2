#include "vqkernel/ports/Doc_item.h"

#include "vqkernel/kernel_bridges.h"
#include "vqkernel/qItem.h"

#include <map>
#include <memory>
#include <vector>

Doc_item::~Doc_item() = default;

namespace kernel::ports {
namespace {
// Keyed by item id, not address: an address can be reused by another item.
std::map<std::uint64_t, std::unique_ptr<CVQDocItem>>& own_communicators() {
    static auto* cache = new std::map<std::uint64_t, std::unique_ptr<CVQDocItem>>;
    return *cache;
}
} // namespace
} // namespace kernel::ports

CVQDocItem::CVQDocItem(qItem* item) : CFitServer(1, -1, 0, 0, 0) {
    SetServerItem(item);
}

CVQDocItem::~CVQDocItem() {
    SetServerItem(nullptr);
}

std::uint64_t CVQDocItem::GetId() const {
    qItem* item = GetServerItem();
    return item ? item->GetId() : 0;
}

void CVQDocItem::UpdateItem() {
    CTimerManager::instance().post_refresh(this, -1, nullptr);
}

int CVQDocItem::GetLongData(long& out, long id) {
    switch (id) {
    case data_doc_item:
        out = static_cast<long>(get_fit_handle());
        return 1;
    case data_target_item:
        if (qItem* item = GetServerItem()) {
            out = static_cast<long>(item->get_handle());
            return 1;
        }
        return 0;
    default:
        return CFitServer::GetLongData(out, id);
    }
}

Doc_item* CVQDocItem::GetItemCommunicator(qItem* item) {
    if (!item || item->is_deleted())
        return nullptr;
    if (do_wyrzucenia_przelotka_do_qartaa)
        return dynamic_cast<Doc_item*>(do_wyrzucenia_przelotka_do_qartaa->create_communicator(item));
    auto& slot = kernel::ports::own_communicators()[item->GetId()];
    if (!slot || slot->GetQItem() != item)
        slot = std::make_unique<CVQDocItem>(item);
    return slot.get();
}

void CVQDocItem::ReleaseItemCommunicators() {
    auto going = std::move(kernel::ports::own_communicators());
    kernel::ports::own_communicators().clear();
}

int CVQDocItem::MakeFreeSpace() {
    auto& cache = kernel::ports::own_communicators();
    std::vector<std::unique_ptr<CVQDocItem>> going;
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->second->get_clients().empty()) {
            going.push_back(std::move(it->second));
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
    return static_cast<int>(going.size());
}

int CVQDocItem::GetItemCommunicatorCount() {
    return static_cast<int>(kernel::ports::own_communicators().size());
}

Doc_item* CVQDocItem::FromHandle(long handle) {
    if (handle <= 0 || handle > static_cast<long>(UINT32_MAX))
        return nullptr;
    return dynamic_cast<Doc_item*>(CFitFace::from_fit_handle(static_cast<kernel::handle_t>(handle)));
}
