#include "document/CItemSetDocPort.h"

#include "vqkernel/qItem.h"

#include <map>
#include <memory>

namespace {

// By the set's checked handle, so a port is never handed out for a set that took a freed one's place.
std::map<std::uint32_t, std::unique_ptr<CItemSetDocPort>>& kept_ports() {
    static auto* ports = new std::map<std::uint32_t, std::unique_ptr<CItemSetDocPort>>;
    return *ports;
}

} // namespace

void CItemSetDocPort::SetSet(qCollection* items, std::string order_expression, bool distinct) {
    SetCollection(items);
    SetOrderExpression(std::move(order_expression));
    SetDistinctOrder(distinct);
}

CItemSetDocPort* get_item_set_doc_port(qCollection* items, const std::string& order_expression,
                                       bool distinct) {
    if (items == nullptr)
        return nullptr;
    auto& slot = kept_ports()[items->get_handle()];
    if (!slot || slot->GetCollection() != items) {
        slot = std::make_unique<CItemSetDocPort>();
        slot->SetSet(items, order_expression, distinct);
    }
    return slot.get();
}

int release_item_set_doc_ports() {
    const int count = static_cast<int>(kept_ports().size());
    kept_ports().clear();
    return count;
}
