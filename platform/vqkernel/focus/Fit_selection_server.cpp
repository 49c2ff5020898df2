#include "vqkernel/focus/Fit_selection_server.h"

#include "vqkernel/ports/Doc_item.h"

Fit_selection_server::Fit_selection_server(int kind, long data_index, long a, long b, long c)
    : CFitServer(kind, data_index, a, b, c) {
    SetDataRoutingMode(1);
}

bool Fit_selection_server::add_item(qItem* item) {
    auto* server = dynamic_cast<CFitServer*>(CVQDocItem::GetItemCommunicator(item));
    if (!server)
        return false;
    const int n = get_items_count();
    SetMultiDataServers(0, n);
    link(server, 0, n);
    return true;
}

int Fit_selection_server::get_items_count() const {
    int n = 0;
    while (GetServer(n))
        ++n;
    return n;
}

std::vector<qItem*> Fit_selection_server::get_items() const {
    std::vector<qItem*> items;
    for (int i = 0; CFitServer* s = GetServer(i); ++i)
        if (auto* d = dynamic_cast<Doc_item*>(s); d && d->GetQItem())
            items.push_back(d->GetQItem());
    return items;
}
