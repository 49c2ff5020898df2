#include "vqkernel/operations/Operation_id_to_item.h"

#include "vqkernel/focus/Fit_selection_server.h"

Multicontext_evaluator::Multicontext_evaluator() = default;
Multicontext_evaluator::Multicontext_evaluator(qItem* item) : item(item) {}
Multicontext_evaluator::Multicontext_evaluator(Multicontext_evaluator&&) noexcept = default;
Multicontext_evaluator& Multicontext_evaluator::operator=(Multicontext_evaluator&&) noexcept = default;
Multicontext_evaluator::~Multicontext_evaluator() = default;

void Multicontext_evaluator::bind_item(qItem* other, bool multi_item) {
    if (!other)
        return;
    if (!linked) {
        linked = true;
        server = std::make_unique<Fit_selection_server>(1, -1, 0, 0, 0);
        owns_server = true;
        server->add_item(item.get());
        if (multi_item)
            multi = true;
    }
    server->add_item(other);
}

std::vector<qItem*> Multicontext_evaluator::get_items() const {
    if (server)
        return server->get_items();
    if (item)
        return {item.get()};
    return {};
}

Multicontext_evaluator* Operation_id_to_item::look_up(long id) {
    const auto it = m_map.find(id);
    return it == m_map.end() ? nullptr : &it->second;
}

const Multicontext_evaluator* Operation_id_to_item::look_up(long id) const {
    const auto it = m_map.find(id);
    return it == m_map.end() ? nullptr : &it->second;
}

Multicontext_evaluator& Operation_id_to_item::insert(long id, qItem* item) {
    auto& e = m_map[id];
    e = Multicontext_evaluator(item);
    return e;
}

bool Operation_id_to_item::remove(long id) {
    return m_map.erase(id) != 0;
}
