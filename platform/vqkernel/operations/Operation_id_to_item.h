// For each collected operation id, what the operation acts on: one item, or (for a selection) a
// selection server linked to every item that offers it.
#pragma once

#include "vqkernel/qItem.h"

#include <map>
#include <memory>

class Fit_selection_server;

struct Multicontext_evaluator {
    Multicontext_evaluator();
    explicit Multicontext_evaluator(qItem* item);
    Multicontext_evaluator(Multicontext_evaluator&&) noexcept;
    Multicontext_evaluator& operator=(Multicontext_evaluator&&) noexcept;
    ~Multicontext_evaluator();

    // Binds a further item: the first one and this one become data servers of a selection server.
    void bind_item(qItem* other, bool multi_item);
    // Every item the operation acts on, the first one first.
    std::vector<qItem*> get_items() const;

    qItemPtr item;
    std::unique_ptr<Fit_selection_server> server;
    bool linked = false;
    bool multi = false;
    bool owns_server = false;
};

class Operation_id_to_item {
public:
    // Null when the id is not held.
    Multicontext_evaluator* look_up(long id);
    const Multicontext_evaluator* look_up(long id) const;
    Multicontext_evaluator& insert(long id, qItem* item);
    bool remove(long id);
    void clear() { m_map.clear(); }
    std::size_t size() const noexcept { return m_map.size(); }

private:
    std::map<long, Multicontext_evaluator> m_map;
};
