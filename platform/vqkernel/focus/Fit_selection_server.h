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
    int get_items_count() const;
    // The items linked, in link order (those whose document item went are left out).
    std::vector<qItem*> get_items() const;
};
