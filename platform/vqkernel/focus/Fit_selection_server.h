// A data server that stands for several items at once (a multiple selection): its clients' writes
// reach every linked item's server.
#pragma once

#include "vqkernel/fit_binding.h"

#include <vector>

class qItem;

class Fit_selection_server : public CFitServer {
public:
    Fit_selection_server(int kind = 1, long data_index = -1, long a = 0, long b = 0, long c = 0);

    // Links the item's document item as the next data server; false without one.
    bool add_item(qItem* item);
    // Routes to `rows` data servers, one per row of the selection (slots 0 .. rows - 1); a row links
    // its server later, or stays without one.
    void set_rows(long rows);
    long get_rows() const noexcept { return m_rows; }
    // Links the item's document item at `row`; false without one or outside the rows.
    bool link_item(long row, qItem* item);
    // The data server of `row`, or null.
    CFitServer* get_row_server(long row) const { return row >= 0 && row < m_rows ? GetServer(row) : nullptr; }
    int get_items_count() const;
    // The items linked, in link order (those whose document item went are left out).
    std::vector<qItem*> get_items() const;
    // While more than one server is linked the selection itself is the data server (several
    // servers); otherwise the plain client's answer.
    int get_data_server(void** out, long reserved, long stamp) const override;

private:
    long m_rows = 0;
};
