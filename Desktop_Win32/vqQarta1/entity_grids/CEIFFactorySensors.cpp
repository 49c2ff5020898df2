#include "entity_grids/CEIFFactorySensors.h"

#include "entity_grids/CEntityItemFactory.h"

#include "figura/CEntityDocItem.h"
#include "vqkernel/qItem.h"
#include "vqkernel/sensors.h"

namespace {

void factory_sensor_changed(CFitClient* client, long id, long, long, void*) {
    if (auto* sensors = dynamic_cast<CEIFFactorySensors*>(client))
        sensors->OnChanged(id);
}

iSensor_class factory_sensors("CEIFFactorySensors", nullptr,
                              {{CEIFFactorySensors::s_commands, nullptr, 0, &factory_sensor_changed},
                               {CEIFFactorySensors::s_preset, nullptr, 0, &factory_sensor_changed},
                               {CEIFFactorySensors::s_bkg_x, nullptr, 0, &factory_sensor_changed},
                               {CEIFFactorySensors::s_bkg_y, nullptr, 0, &factory_sensor_changed}});

} // namespace

CEIFFactorySensors::CEIFFactorySensors(CEntityItemFactory* factory)
    : CFitClient(1, -1, 0, 0), m_factory(factory) {
    sensor_set_sensor_class(&factory_sensors);
}

CEIFFactorySensors::~CEIFFactorySensors() {
    link(nullptr, 0, 0);
}

void CEIFFactorySensors::SetExpression(long id, const std::string& text) {
    m_expressions[id] = text;
    m_linkedItem = 0;
    Relink();
}

void CEIFFactorySensors::Relink() {
    CFitServer* server = m_factory->GetDocPortServer();
    qItem* item = server != nullptr ? server->GetServerItem() : nullptr;
    const std::uint32_t handle = item != nullptr ? item->get_handle() : 0;
    if (handle == m_linkedItem && handle != 0)
        return;
    for (const auto& [id, text] : m_expressions)
        SensorSetExpression(id, "");
    link(nullptr, 0, 0);
    m_linkedItem = handle;
    if (item == nullptr)
        return;
    link(CEntityDocItem::CreateItemCommunicator(item), 0, 0);
    for (const auto& [id, text] : m_expressions) {
        SensorSetExpression(id, text);
        // The first read starts the watch.
        if (!text.empty())
            SensorGetValue(id);
    }
}

long CEIFFactorySensors::GetNumber(long id) {
    const auto it = m_expressions.find(id);
    if (it == m_expressions.end() || it->second.empty())
        return 0;
    Relink();
    const variant v = SensorGetValue(id);
    return v.GetType() == variant::vt_item ? 0 : v.ToLong();
}

void CEIFFactorySensors::OnChanged(long id) {
    switch (id) {
    case s_commands:
        m_factory->OnCommandsChanged(GetNumber(s_commands));
        break;
    case s_preset:
        m_factory->OnPresetChanged();
        break;
    default:
        m_factory->OnBkgBitmapPositionChanged();
        break;
    }
}
