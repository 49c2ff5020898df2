// The document port over an item set: a collection read in the order its order expression gives,
// one row per order value when the set shows distinct values, with the incremental search matching
// the start of the order value. Grids that show a set read their rows through it.
#pragma once

#include "vqkernel/ports/CVQCollectionDocPort.h"

#include <string>

class qCollection;

class CItemSetDocPort : public CVQCollectionDocPort {
public:
    CItemSetDocPort() = default;

    const std::string& GetName() const noexcept { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    // Points the port at a set: its items, its order expression and whether it shows distinct values.
    void SetSet(qCollection* items, std::string order_expression, bool distinct);

private:
    std::string m_name;
};

// The port of the set, made on first request and kept with the set: asked again, the same port.
// Null for no set.
CItemSetDocPort* get_item_set_doc_port(qCollection* items, const std::string& order_expression,
                                       bool distinct);
// Drops the kept ports; answers how many went.
int release_item_set_doc_ports();
