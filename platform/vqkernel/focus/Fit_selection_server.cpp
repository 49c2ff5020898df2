#include "vqkernel/focus/Fit_selection_server.h"

#include "vqkernel/ports/Doc_item.h"

#include <algorithm>

Fit_selection_server::Fit_selection_server(int kind, long data_index, long a, long b, long c)
    : CFitServer(kind, data_index, a, b, c) {
    SetDataRoutingMode(1);
}

bool Fit_selection_server::add_item(qItem* item) {
    auto* server = dynamic_cast<CFitServer*>(CVQDocItem::GetItemCommunicator(item));
    if (!server)
        return false;
    const long n = std::max<long>(m_rows, get_items_count());
    set_rows(n + 1);
    link(server, 0, n);
    return true;
}

void Fit_selection_server::set_rows(long rows) {
    m_rows = std::max(0L, rows);
    SetMultiDataServers(0, m_rows - 1);
}

bool Fit_selection_server::link_item(long row, qItem* item) {
    if (row < 0 || row >= m_rows)
        return false;
    auto* server = dynamic_cast<CFitServer*>(CVQDocItem::GetItemCommunicator(item));
    if (!server)
        return false;
    link(server, 0, row);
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
    // Rows without a server leave a gap; the rows after it still count.
    const long rows = std::max<long>(m_rows, get_items_count());
    for (long i = 0; i < rows; ++i)
        if (auto* d = dynamic_cast<Doc_item*>(GetServer(i)); d && d->GetQItem())
            items.push_back(d->GetQItem());
    return items;
}

int Fit_selection_server::get_data_server(void** out, long reserved, long stamp) const {
    // Rows without a server are gaps; the rows after one still count.
    const long rows = std::max<long>(m_rows, get_items_count());
    int linked = 0;
    for (long i = 0; i < rows && linked < 2; ++i)
        if (GetServer(i) != nullptr)
            ++linked;
    if (linked < 2)
        return CFitServer::get_data_server(out, reserved, stamp);
    if (out != nullptr)
        *out = const_cast<Fit_selection_server*>(this);
    return server_multi;
}
