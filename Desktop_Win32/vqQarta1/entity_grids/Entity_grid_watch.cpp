#include "entity_grids/Entity_grid_watch.h"

#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitEntityGrid.h"

#include "figura/CEntityDocItem.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qType.h"
#include "vqkernel/sensors.h"

#include <set>

namespace {

void collection_changed(CFitClient* client, long, long, long, void*) {
    if (auto* watch = dynamic_cast<Entity_grid_watch*>(client))
        watch->OnChange();
}

void row_changed(CFitClient* client, long, long, long, void*) {
    // Row sensors live in containers the kernel builds; their owner is the watch.
    if (iSensors_container* container = client ? client->get_sensors_container() : nullptr)
        if (container->owner != nullptr)
            static_cast<Entity_grid_watch*>(container->owner)->OnChange();
}

iSensor_class collection_sensors(nullptr, 1, 0, "CFitEntityGridWatch",
                                 {{1, nullptr, 0, &collection_changed}});

} // namespace

Entity_grid_watch::Entity_grid_watch(CFitEntityGrid* grid) : m_pGrid(grid) {
    sensor_set_sensor_class(&collection_sensors);
}

Entity_grid_watch::~Entity_grid_watch() {
    Disarm();
    if (m_pRowClass != nullptr)
        destroy_sensor_class(m_pRowClass);
}

void Entity_grid_watch::OnChange() {
    if (m_pGrid != nullptr)
        m_pGrid->RequestRefresh();
}

void Entity_grid_watch::WatchCollection() {
    qCollection* collection = m_pGrid->GetCollection();
    const std::uint32_t handle = collection != nullptr ? collection->get_handle() : 0;
    if (m_bCollection && handle == m_collectionHandle)
        return;
    m_collectionHandle = handle;
    m_bCollection = false;
    SensorSetExpression(1, "");
    link(nullptr, 0, 0);
    // The member of its owner that holds the collection; a type's collection of all items has none to
    // watch through (the rows' own sensors still see their changes).
    if (collection == nullptr || collection->is_all_items())
        return;
    qItem* owner = collection->get_owner();
    const qMember* member = owner->get_type()->get_member(collection->get_member_no());
    if (member == nullptr)
        return;
    link(CEntityDocItem::CreateItemCommunicator(owner), 0, 0);
    SensorSetExpression(1, "self." + member->name + ".count");
    SensorGetValue(1); // the first read starts the watch
    m_bCollection = true;
}

bool Entity_grid_watch::UpdateRowClass() {
    CEntityItemFactory* factory = m_pGrid->GetEntityFactory();
    std::vector<std::string> expressions;
    if (factory != nullptr)
        for (int all = 0; all < factory->GetColsNumber(); ++all) {
            std::string e = factory->GetColumnExpression(all);
            if (!e.empty())
                expressions.push_back(std::move(e));
        }
    if (m_pRowClass != nullptr && expressions == m_expressions)
        return true;
    DropRows();
    if (m_pRowClass != nullptr)
        destroy_sensor_class(m_pRowClass);
    m_expressions = std::move(expressions);
    if (m_expressions.empty())
        return false;
    m_pRowClass = create_sensor_class("CFitEntityGridRow", nullptr, static_cast<int>(m_expressions.size()));
    Sensor_class_builder builder;
    builder.start(m_pRowClass);
    for (const std::string& e : m_expressions)
        builder.add_sensor(&row_changed, 0, 0, 0, e);
    m_pRowClass = builder.finish();
    return m_pRowClass != nullptr;
}

void Entity_grid_watch::DropRows() {
    for (auto& [id, container] : m_rows)
        detach_container(container);
    m_rows.clear();
}

void Entity_grid_watch::Arm() {
    if (m_pGrid == nullptr)
        return;
    WatchCollection();
    if (!UpdateRowClass())
        return;
    CVQItemFactory* factory = m_pGrid->GetFactory();
    std::set<std::uint64_t> shown;
    const long first = m_pGrid->GetTopRow();
    for (long data = first; data < first + m_pGrid->GetLoadedRowsNo(); ++data) {
        Doc_item* doc = factory->GetRowDocItem(data);
        qItem* item = doc != nullptr ? doc->GetQItem() : nullptr;
        if (item == nullptr || item->is_deleted())
            continue;
        const std::uint64_t id = item->GetId();
        shown.insert(id);
        if (m_rows.count(id) != 0)
            continue;
        iSensors_container* container = build_sensors_container(m_pRowClass, this);
        if (container == nullptr)
            continue;
        bind_sensors_container(container, item, data, true);
        // Each sensor watches what its first read touched.
        if (container->client != nullptr)
            for (int i = 0; i < container->get_sensors_count(); ++i)
                container->client->SensorGetValue_Idx(i);
        m_rows.emplace(id, container);
    }
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (shown.count(it->first) == 0) {
            detach_container(it->second);
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
}

void Entity_grid_watch::Disarm() {
    DropRows();
    if (m_bCollection) {
        SensorSetExpression(1, "");
        link(nullptr, 0, 0);
    }
    m_bCollection = false;
    m_collectionHandle = 0;
}
