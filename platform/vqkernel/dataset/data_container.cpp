#include "vqkernel/dataset/data_container.h"
#include "vqkernel/dataset/item_move_message.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"

#include <algorithm>

namespace {

std::uint16_t calling_thread_number() noexcept {
    qThread* t = Qarta_server::get_current_calling_thread();
    return t ? t->get_thread_number() : 0;
}

void unlink_from_master(Container_info* info) noexcept {
    Container_info* master = info->master;
    if (!master)
        return;
    for (Container_info** link = &master->first_child; *link; link = &(*link)->next_sibling) {
        if (*link == info) {
            *link = info->next_sibling;
            break;
        }
    }
    info->master = nullptr;
    info->next_sibling = nullptr;
}

} // namespace

Data_container::Data_container() : CFitClient(1, -1, 0, 0) {}

Data_container::~Data_container() {
    unregister_container(nullptr);
}

void Data_container::data_changed(Container_info*, Item_move_message*) {}

Container_info* Data_container::add_container(std::shared_ptr<Container_info> info, Container_info* master) {
    Container_info* raw = info.get();
    if (master) {
        raw->master = master;
        Container_info** link = &master->first_child;
        while (*link)
            link = &(*link)->next_sibling;
        *link = raw;
    }
    m_containers.push_back(info);
    kernel::containers::add(std::move(info));
    return raw;
}

Container_info* Data_container::register_type_container(const qType* type, std::vector<int> monitored_fields,
                                                        std::uint16_t id, Container_info* master) {
    if (!type)
        return nullptr;
    auto info = std::make_shared<Container_info>(this, id, calling_thread_number());
    info->watch = Container_info::watch_type;
    info->type = type;
    std::sort(monitored_fields.begin(), monitored_fields.end());
    monitored_fields.erase(std::unique(monitored_fields.begin(), monitored_fields.end()),
                           monitored_fields.end());
    info->monitored_fields = std::move(monitored_fields);
    return add_container(std::move(info), master);
}

Container_info* Data_container::register_qcollection_container(const qCollection* collection, bool active,
                                                               Container_info* master) {
    if (!collection)
        return nullptr;
    auto info = std::make_shared<Container_info>(this, 0xFFFF, calling_thread_number());
    info->watch = Container_info::watch_collection;
    info->collection = collection;
    info->state = active ? 0 : -1;
    return add_container(std::move(info), master);
}

Container_info* Data_container::register_association_container(const qType* owner_type, std::uint16_t member,
                                                               qItem* owner_item, std::uint16_t id,
                                                               const Extra_fields_info* extra, bool active,
                                                               Container_info* master) {
    const qMember* m = owner_type ? owner_type->get_member(member) : nullptr;
    const qType* target = nullptr;
    if (m && m->kind == member_collection)
        target = qEngine_resources::instance().get_qtype(m->value_type);
    else if (m && m->kind == member_property && m->value_type == variant::vt_item)
        // A reference names no type of its own: it follows the items of the type it is named after.
        target = qEngine_resources::instance().get_qtype(m->name);
    if (!target)
        return nullptr;
    for (const auto& c : m_containers) {
        if (c->member >= 0 && c->owner_item.get() == owner_item && c->get_id() == id) {
            unregister_container(c.get());
            break;
        }
    }
    std::vector<int> fields;
    if (extra)
        for (const std::string& name : extra->fields())
            if (const int no = target->get_property_no(name); no >= 0)
                fields.push_back(no);
    auto info = std::make_shared<Container_info>(this, id, calling_thread_number());
    info->watch = Container_info::watch_type;
    info->type = target;
    std::sort(fields.begin(), fields.end());
    info->monitored_fields = std::move(fields);
    info->owner_item = qItemPtr(owner_item);
    info->member = member;
    info->state = active ? 0 : -1;
    return add_container(std::move(info), master);
}

void Data_container::unregister_container(Container_info* info) {
    if (!info) {
        while (!m_containers.empty())
            unregister_container(m_containers.back().get());
        return;
    }
    auto it = std::find_if(m_containers.begin(), m_containers.end(),
                           [&](const auto& c) { return c.get() == info; });
    if (it == m_containers.end())
        return;
    // The ones under it go first, so no child keeps a link to a removed master.
    while (info->first_child)
        unregister_container(info->first_child);
    std::shared_ptr<Container_info> keep = *it;
    unlink_from_master(info);
    kernel::containers::remove(info);
    m_containers.erase(std::find(m_containers.begin(), m_containers.end(), keep));
}

// ---- tree-data container -----------------------------------------------------------------------------

Container_info*
Tree_data_container::register_auto_collector_container(std::uint32_t auto_code, const qType* source_type,
                                                       qItem* options_item, const qType* row_type,
                                                       void* accumulator, std::vector<int> monitored_fields) {
    unregister_container();
    m_auto_code = auto_code;
    m_row_type = row_type;
    m_options = qItemPtr(options_item);
    m_accumulator = accumulator;
    m_auto = register_type_container(source_type, std::move(monitored_fields));
    return m_auto;
}

void Tree_data_container::set_monitored_fields(std::vector<int> fields) {
    if (!m_auto)
        return;
    std::sort(fields.begin(), fields.end());
    fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
    // Changes made on other threads read the fields under the registry's lock.
    std::lock_guard lock(kernel::containers::mutex());
    m_auto->monitored_fields = std::move(fields);
}

void Tree_data_container::unregister_container() {
    if (m_auto)
        Data_container::unregister_container(m_auto);
    m_auto = nullptr;
    m_options = qItemPtr();
    m_accumulator = nullptr;
}
