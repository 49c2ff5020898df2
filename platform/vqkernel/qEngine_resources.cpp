#include "vqkernel/qEngine_resources.h"

#include "vqkernel/presentation/Type_name_index.h"

#include "vqkernel/folded_name.h"
#include "vqkernel/kernel_internal.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_object.h"
#include "vqkernel/sensors.h"

#include <algorithm>

namespace kernel {

std::string fold_name(std::string_view name) {
    std::string key(name);
    for (auto& c : key)
        c = fold_letter(c);
    return key;
}

qThread* calling_thread(qThread* given) noexcept {
    return given ? given : Qarta_server::get_current_calling_thread();
}

} // namespace kernel

namespace {
// Types of unloaded repositories: items that outlive the unload (still referenced somewhere) keep
// pointing at their type.
std::vector<std::unique_ptr<qType>>& retired_types() {
    static auto* retired = new std::vector<std::unique_ptr<qType>>;
    return *retired;
}
} // namespace

qEngine_resources& qEngine_resources::instance() {
    // Never destroyed: items may still be released while the process exits.
    static auto* engine = new qEngine_resources;
    return *engine;
}

namespace {

// The engine's type-name index, kept beside its tables: every change of a type's name goes through
// the engine, under its lock.
Type_name_index& engine_type_names() {
    static Type_name_index* names = new Type_name_index;
    return *names;
}

} // namespace

const Type_name_index& Type_name_index::of_kernel() {
    return engine_type_names();
}

qEngine_resources::qEngine_resources() = default;
qEngine_resources::~qEngine_resources() = default;

qType* qEngine_resources::create_type(std::uint32_t code, std::string_view name, int origin) {
    std::lock_guard lock(m_mutex);
    const std::string key = kernel::fold_name(name);
    if (name.empty() || m_types.count(code) || m_types_by_name.count(key))
        return nullptr;
    m_generation.fetch_add(1, std::memory_order_acq_rel);
    auto type = std::make_unique<qType>(code, std::string(name));
    type->set_origin(origin);
    qType* raw = type.get();
    m_types.emplace(code, std::move(type));
    m_types_by_name.emplace(key, raw);
    engine_type_names().insert(vq_string(name), code);
    return raw;
}

qType* qEngine_resources::get_qtype(std::uint32_t code) const noexcept {
    std::lock_guard lock(m_mutex);
    const auto it = m_types.find(code);
    return it == m_types.end() ? nullptr : it->second.get();
}

qType* qEngine_resources::get_qtype(std::string_view name) const noexcept {
    std::lock_guard lock(m_mutex);
    const auto it = m_types_by_name.find(kernel::fold_name(name));
    return it == m_types_by_name.end() ? nullptr : it->second;
}

std::vector<qType*> qEngine_resources::get_types() const {
    std::vector<qType*> out;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [code, type] : m_types)
            out.push_back(type.get());
    }
    std::sort(out.begin(), out.end(),
              [](const qType* a, const qType* b) { return a->get_type_code() < b->get_type_code(); });
    return out;
}

void Max_items_map::RemoveAll() {
    std::lock_guard lock(m_mutex);
    m_highest.clear();
}

bool Max_items_map::Lookup(std::uint32_t type_code, std::uint32_t& highest) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_highest.find(type_code);
    if (it == m_highest.end())
        return false;
    highest = it->second;
    return true;
}

std::size_t Max_items_map::GetCount() const {
    std::lock_guard lock(m_mutex);
    return m_highest.size();
}

void Max_items_map::note(std::uint32_t type_code, std::uint32_t number) {
    std::lock_guard lock(m_mutex);
    std::uint32_t& highest = m_highest[type_code];
    if (number > highest)
        highest = number;
}

void Max_items_map::forget(std::uint32_t type_code) {
    std::lock_guard lock(m_mutex);
    m_highest.erase(type_code);
}

qItem* qEngine_resources::create_item(qThread* thread, qType* type, std::uint32_t id_lo, int origin) {
    if (!type)
        return nullptr;
    {
        std::lock_guard lock(m_mutex);
        const std::uint64_t hi = std::uint64_t(type->get_type_code()) << 32;
        if (id_lo) {
            if (m_items.contains(hi | id_lo))
                return nullptr;
            if (type->GetInstanceId() <= id_lo)
                type->SetInstanceId(id_lo + 1);
        } else {
            // Above every number given out since the map was emptied, even when the counter was set back.
            if (std::uint32_t highest = 0; m_maxItems.Lookup(type->get_type_code(), highest) &&
                                           highest != 0xFFFFFFFFu && type->GetInstanceId() <= highest)
                type->SetInstanceId(highest + 1);
            do
                id_lo = type->take_instance_id();
            while (id_lo == 0 || m_items.contains(hi | id_lo));
        }
        m_maxItems.note(type->get_type_code(), id_lo);
    }
    auto* item = new qItem(type, id_lo, origin);
    register_item(item);
    qCollection* all = type->GetQAllItemCollection();
    const std::size_t position = static_cast<std::size_t>(all->GetElementsNo());
    all->raw_insert(item, position);
    if (qThread* t = kernel::calling_thread(thread); t && t->is_journaling()) {
        t->record(
            {kernel::Change::create_item, static_cast<std::int32_t>(position), item, nullptr, nullptr, {}});
        item->set_fresh_stamp(t->fresh_stamp());
    }
    kernel::notify_change(item, -1, kernel::Change_what::created);
    return item;
}

void qEngine_resources::delete_item(qThread* thread, qItem* item) {
    if (!item || item->is_deleted())
        return;
    if (item->GetId() == (std::uint64_t(item->get_id_hi()) << 32)) // a type's own item stays
        return;
    qItemPtr keep(item);
    qThread* t = kernel::calling_thread(thread);
    const bool journal = t && t->is_journaling();
    // Elements the item owns go with it.
    if (auto* extra = item->extra(false)) {
        for (auto& owned : extra->collections) {
            if (!owned)
                continue;
            for (int i = owned->GetElementsNo() - 1; i >= 0; --i) {
                qItem* element = owned->GetAt(i);
                if (element->get_owner_collection() == owned.get())
                    delete_item(thread, element);
                else
                    owned->remove_element(thread, element);
            }
        }
    }
    {
        const std::vector<qCollection*> lists = item->listed_in();
        for (qCollection* c : lists) {
            const int position = c->find_position(item);
            if (position < 0)
                continue;
            c->raw_erase(static_cast<std::size_t>(position));
            if (journal)
                t->record({kernel::Change::erase_element, position, item, c, c->get_owner(), {}});
            kernel::notify_elements_change(c->get_owner(), c, item, false);
        }
    }
    const std::size_t position = kernel::retract_item(item);
    if (journal)
        t->record(
            {kernel::Change::delete_item, static_cast<std::int32_t>(position), item, nullptr, nullptr, {}});
    kernel::notify_change(item, -1, kernel::Change_what::deleted);
}

qItem* qEngine_resources::get_qitem(std::uint32_t hi, std::uint32_t lo) const noexcept {
    std::lock_guard lock(m_mutex);
    return m_items.find((std::uint64_t(hi) << 32) | lo);
}

std::size_t qEngine_resources::item_count() const noexcept {
    std::lock_guard lock(m_mutex);
    return m_items.size();
}

void qEngine_resources::register_item(qItem* item) {
    std::lock_guard lock(m_mutex);
    m_items.put(item->GetId(), item);
}

void qEngine_resources::reserve_items(std::size_t count) {
    std::lock_guard lock(m_mutex);
    // A project's load makes nearly all the items its open holds; the open adds a handful (its script
    // data, its forms). The table takes room for the loaded items and a little more, not the room of
    // its next growth: empty slots are resident all the same, and the load is when the process takes
    // the most memory.
    const std::size_t total = m_items.size() + count;
    m_items.reserve(total + total / 64 + 64);
}

void qEngine_resources::unregister_item(qItem* item) {
    std::lock_guard lock(m_mutex);
    m_items.erase(item->GetId(), item);
}

void qEngine_resources::unload(int origin, bool all) {
    m_generation.fetch_add(1, std::memory_order_acq_rel);
    // Undo histories name the items that go now.
    Qarta_server::instance().clear_all_histories();
    std::vector<qItemPtr> going;
    std::vector<qType*> types = get_types();
    for (qType* type : types) {
        qCollection* items = type->GetQAllItemCollection();
        for (int i = 0; i < items->GetElementsNo(); ++i)
            if (all || items->GetAt(i)->origin() == origin)
                going.emplace_back(items->GetAt(i));
        if (all || type->origin() == origin)
            going.emplace_back(type->GetTypeQItem());
    }
    // Break reference cycles between the items that go, then take them out of sight.
    for (auto& item : going) {
        if (auto* extra = item->extra(false))
            for (auto& c : extra->collections)
                if (c)
                    c->raw_clear();
        for (int no = 0; no < item->property_slots(); ++no)
            item->raw_set(no, variant());
    }
    // Out of sight in bulk: a collection of all items is rebuilt once instead of searched per item.
    for (auto& item : going) {
        if (item->is_deleted())
            continue;
        item->set_state(qItem::state_deleted, true);
        kernel::advance_structure_stamp();
        unregister_item(item.get());
    }
    for (qType* type : types) {
        qCollection* items = type->GetQAllItemCollection();
        std::vector<qItem*> kept;
        for (int i = 0; i < items->GetElementsNo(); ++i)
            if (!items->GetAt(i)->is_deleted())
                kept.push_back(items->GetAt(i));
        if (kept.size() == static_cast<std::size_t>(items->GetElementsNo()))
            continue;
        for (qItem* k : kept)
            k->add_ref();
        items->raw_clear();
        for (qItem* k : kept) {
            items->raw_insert(k, static_cast<std::size_t>(items->GetElementsNo()));
            k->release();
        }
    }
    going.clear();
    std::vector<qType*> gone;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_types.begin(); it != m_types.end();) {
            if (all || it->second->origin() == origin) {
                m_types_by_name.erase(kernel::fold_name(it->second->GetName()));
                engine_type_names().remove(vq_string(it->second->GetName()));
                m_maxItems.forget(it->first);
                gone.push_back(it->second.get());
                retired_types().push_back(std::move(it->second));
                it = m_types.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Retired types stay alive, so observers may still read what went.
    for (qType* type : gone)
        tell_type_observers(Type_event::removed, type);
}

bool qEngine_resources::rename_type(qType* type, std::string_view name) {
    if (type == nullptr || name.empty())
        return false;
    {
        std::lock_guard lock(m_mutex);
        const std::string key = kernel::fold_name(name);
        const auto taken = m_types_by_name.find(key);
        if (taken != m_types_by_name.end() && taken->second != type)
            return false;
        const auto own = m_types.find(type->get_type_code());
        if (own == m_types.end() || own->second.get() != type)
            return false;
        m_types_by_name.erase(kernel::fold_name(type->GetName()));
        engine_type_names().remove(vq_string(type->GetName()));
        type->m_name = std::string(name);
        m_types_by_name[key] = type;
        engine_type_names().insert(vq_string(name), type->get_type_code());
    }
    // The operations registered for the type go by its name.
    kernel::script::member_sets_changed.fetch_add(1, std::memory_order_release);
    m_generation.fetch_add(1, std::memory_order_acq_rel);
    tell_type_observers(Type_event::renamed, type);
    return true;
}

int qEngine_resources::add_type_observer(Type_observer observer) {
    std::lock_guard lock(m_mutex);
    const int cookie = m_next_observer++;
    m_type_observers.emplace_back(cookie, std::make_shared<Type_observer>(std::move(observer)));
    return cookie;
}

void qEngine_resources::remove_type_observer(int cookie) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_type_observers, [cookie](const auto& o) { return o.first == cookie; });
}

void qEngine_resources::tell_type_observers(Type_event event, qType* type) {
    std::vector<std::pair<int, std::shared_ptr<Type_observer>>> observers;
    {
        std::lock_guard lock(m_mutex);
        observers = m_type_observers;
    }
    for (const auto& [cookie, observer] : observers) {
        bool still_there;
        {
            std::lock_guard lock(m_mutex);
            still_there = std::any_of(m_type_observers.begin(), m_type_observers.end(),
                                      [c = cookie](const auto& o) { return o.first == c; });
        }
        if (still_there)
            (*observer)(event, type);
    }
}
