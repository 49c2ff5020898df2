#include "vqkernel/fit_binding.h"

#include "vqkernel/ctrl_evaluation_handlers.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"
#include "vqkernel/sensors_internal.h"

#include <algorithm>
#include <utility>

namespace {

// The collection port a sensor's value names by its checked handle; null for any other value.
CVQCollectionDocPort* named_collection_port(const variant& v) {
    return CVQCollectionDocPort::FromValue(v);
}

// More items than this waiting for one sensor are told as one whole change.
constexpr std::size_t max_told_elements = 256;
// Depth of forwarded requests on this OS thread: a cycle of links answers 0 instead of recursing.
thread_local int t_forward_depth = 0;

struct Forward_guard {
    bool ok;
    Forward_guard() : ok(++t_forward_depth <= CFitClient::max_forward_depth) {}
    ~Forward_guard() { --t_forward_depth; }
};
} // namespace

// ---------------------------------------------------------------------------------------------------
// CFitFace

CFitFace::~CFitFace() {
    if (m_handle)
        kernel::Handle_table::instance().remove(m_handle);
}

int CFitFace::Get(long, long, void*, void**, long) {
    return 0;
}
int CFitFace::GetLongData(long&, long) {
    return 0;
}
int CFitFace::GetStringData(vq_string&, long) {
    return 0;
}
int CFitFace::GetVData(variant&, long) {
    return 0;
}
int CFitFace::SetVData(const variant&, long) {
    return 0;
}
int CFitFace::SetData(long, const variant&) {
    return 0;
}
int CFitFace::GetDataInfo(CFitDataInfo&, long) {
    return 0;
}
int CFitFace::CallServer(long, long, void*, void**, long, long, long) {
    return 0;
}
int CFitFace::SysCallServer(long, long, void**) {
    return 0;
}
int CFitFace::Run(long, long, CFitFace*, long) {
    return 0;
}

kernel::handle_t CFitFace::get_fit_handle() {
    if (!m_handle)
        m_handle = kernel::Handle_table::instance().add(this, kernel::Handle_kind::object);
    return m_handle;
}

CFitFace* CFitFace::from_fit_handle(kernel::handle_t h) noexcept {
    return static_cast<CFitFace*>(kernel::Handle_table::instance().lookup(h, kernel::Handle_kind::object));
}

// ---------------------------------------------------------------------------------------------------
// CFitClient

CFitClient::CFitClient(int, long data_index, long, long) : m_data_index(data_index) {
    m_sensors.client = this;
}

CFitClient::~CFitClient() {
    for (int i = 0; i < static_cast<int>(m_sensors.sensors.size()); ++i)
        drop_watches(i);
    if (m_sensors.sensor_class)
        std::erase(m_sensors.sensor_class->m_users, this);
    CTimerManager::instance().DeleteClient(this);
    Qvm_sensor_controller::instance().forget(this);
    std::vector<CFitServer*> servers;
    for (auto& [slot, server] : m_links)
        if (server && std::find(servers.begin(), servers.end(), server) == servers.end())
            servers.push_back(server);
    m_links.clear();
    for (CFitServer* server : servers) {
        std::erase(server->m_clients, this);
        server->on_client_unlinked();
    }
    if (m_evaluator)
        std::erase(m_evaluator->m_evaluated_by, this);
    for (CFitClient* c : m_evaluated_by)
        c->m_evaluator = nullptr;
}

namespace {
thread_local bool t_force_data_server_change = false;
}

bool CFitClient::SetForceDataServerChange(bool on) noexcept {
    return std::exchange(t_force_data_server_change, on);
}

bool CFitClient::GetForceDataServerChange() noexcept {
    return t_force_data_server_change;
}

void CFitClient::link(CFitServer* server, long, long slot) {
    CFitServer* old = GetServer(slot);
    if (old == server) {
        if (server != nullptr && slot == m_primary && t_force_data_server_change) {
            on_data_server_changed(server, 0, 0);
            invalidate_all_sensors();
        }
        return;
    }
    CFitServer* left = nullptr;
    if (old) {
        // The server may still be linked in another slot of this client.
        m_links.erase(slot);
        if (std::none_of(m_links.begin(), m_links.end(), [&](const auto& l) { return l.second == old; })) {
            std::erase(old->m_clients, this);
            left = old;
        }
    }
    if (server) {
        m_links[slot] = server;
        if (std::find(server->m_clients.begin(), server->m_clients.end(), this) == server->m_clients.end())
            server->m_clients.push_back(this);
    }
    if (slot == m_primary) {
        on_data_server_changed(server, 0, 0);
        invalidate_all_sensors();
    }
    if (left)
        left->on_client_unlinked();
}

CFitServer* CFitClient::GetServer(long slot) const {
    const auto it = m_links.find(slot);
    return it == m_links.end() ? nullptr : it->second;
}

void CFitClient::SetDataServer(long slot) noexcept {
    if (slot == m_primary)
        return;
    m_primary = slot;
    invalidate_all_sensors();
}

void CFitClient::SetMultiDataServers(long lo, long hi) noexcept {
    m_multi_lo = lo;
    m_multi_hi = hi;
}

int CFitClient::get_data_server(void** out, long, long) const {
    CFitServer* server = primary();
    if (out)
        *out = nullptr;
    if (!server)
        return server_none;
    if (qItem* item = server->GetServerItem()) {
        if (out)
            *out = item;
        return server_item;
    }
    if (out)
        *out = server;
    return server_multi;
}

void CFitClient::on_data_server_changed(CFitServer*, long, long) {}

int CFitClient::Get(long code, long value, void* arg, void** out, long stamp) {
    Forward_guard guard;
    CFitServer* server = primary();
    return guard.ok && server ? server->Get(code, value, arg, out, stamp) : 0;
}

int CFitClient::GetLongData(long& out, long id) {
    Forward_guard guard;
    CFitServer* server = primary();
    return guard.ok && server ? server->GetLongData(out, id) : 0;
}

int CFitClient::GetDataInfo(CFitDataInfo& info, long index) {
    Forward_guard guard;
    CFitServer* server = primary();
    return guard.ok && server ? server->GetDataInfo(info, index) : 0;
}

int CFitClient::CallServer(long code, long id, void* arg, void** out, long stamp, long a, long b) {
    Forward_guard guard;
    CFitServer* server = primary();
    return guard.ok && server ? server->CallServer(code, id, arg, out, stamp, a, b) : 0;
}

int CFitClient::SetData(long id, const variant& value) {
    Forward_guard guard;
    if (!guard.ok)
        return 0;
    if (m_routing == 0) {
        CFitServer* server = primary();
        return server ? server->SetData(id, value) : 0;
    }
    int answered = 0;
    for (const auto& [slot, server] : m_links)
        if (server && slot >= m_multi_lo && slot <= m_multi_hi)
            answered |= server->SetData(id, value);
    return answered;
}

int CFitClient::Run(long code, long index, CFitFace* sender, long extra) {
    // Bit 0 of a code carries no meaning for the mask.
    if (((code & ~1L) & m_run_mask) == 0 && (code & ~1L) != 0)
        return 0;
    return OnRun(code, index, sender, extra);
}

int CFitClient::OnRun(long, long, CFitFace*, long) {
    return 0;
}

qItem* CFitClient::GetEvaluatorItem() const {
    if (m_evaluator)
        return m_evaluator->GetEvaluatorItem();
    if (m_sensors.test_flag(iSensors_container::head_bound))
        return m_sensors.get_bound_item();
    if (CFitServer* server = primary())
        return server->GetServerItem();
    // A server with no server of its own evaluates on its item.
    const auto* self = dynamic_cast<const CFitServer*>(this);
    return self != nullptr ? self->GetServerItem() : nullptr;
}

int CFitClient::Evaluate(variant& result, std::string_view expression, std::string_view context, long flags) {
    const kernel::script::Value self = kernel::binding::item_value(GetEvaluatorItem());
    const std::string text(expression);
    Qarta_vm_commander vm;
    try {
        if ((flags & VM_EXECUTE) != 0) {
            kernel::script::Value out;
            vm.execute_ui(out, text, self);
            result = kernel::binding::to_variant(out);
        } else {
            result = kernel::binding::to_variant(vm.evaluate_ui(text, self));
        }
    } catch (const basic_exeption& e) {
        if (context.empty())
            throw;
        throw basic_exeption(e.code(), std::string(context) + " - " + e.text(), e.comment(), e.module(),
                             e.line());
    }
    return 1;
}

void CFitClient::SetValue(const variant& value, std::string_view name) {
    Qarta_vm_commander vm;
    vm.set_value(std::string(name), kernel::binding::to_value(value));
}

void CFitClient::SensorSetEvaluator(CFitClient* evaluator) {
    if (evaluator == this)
        evaluator = nullptr;
    if (m_evaluator)
        std::erase(m_evaluator->m_evaluated_by, this);
    m_evaluator = evaluator;
    if (evaluator)
        evaluator->m_evaluated_by.push_back(this);
    invalidate_all_sensors();
}

void CFitClient::sensor_set_sensor_class(iSensor_class* sensor_class, iSensor_class* derived) {
    iSensor_class* cls = derived ? derived : sensor_class;
    for (int i = 0; i < static_cast<int>(m_sensors.sensors.size()); ++i)
        drop_watches(i);
    if (m_sensors.sensor_class && m_sensors.sensor_class != cls)
        std::erase(m_sensors.sensor_class->m_users, this);
    if (cls && (cls->get_flags() & iSensor_class::class_dynamic) && m_sensors.sensor_class != cls)
        cls->m_users.push_back(this);
    m_sensors.sensor_class = cls;
    m_sensors.sensors.clear();
    if (!cls) {
        // A client without a class holds no sensor rows, nor room for them.
        m_sensors.sensors.shrink_to_fit();
        return;
    }
    const auto& rows = cls->rows();
    m_sensors.sensors.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        iSensor s;
        s.flags = rows[i].flags;
        s.state = static_cast<std::uint32_t>(i) << 16;
        s.container = &m_sensors;
        s.expression = cls->default_expression(static_cast<int>(i));
        // A class's own expressions are computed when first read.
        s.valid = s.expression.empty();
        m_sensors.sensors.push_back(std::move(s));
    }
}

int CFitClient::SensorIdToIdx(long id) const {
    return m_sensors.sensor_class ? m_sensors.sensor_class->id_to_index(id) : -1;
}

bool CFitClient::SensorSetExpression(long id, std::string_view text) {
    return SensorSetExpression_Idx(SensorIdToIdx(id), text);
}

bool CFitClient::SensorSetExpression_Idx(int idx, std::string_view text, bool, bool) {
    if (idx < 0 || idx >= static_cast<int>(m_sensors.sensors.size()))
        return false;
    auto& s = m_sensors.sensors[static_cast<std::size_t>(idx)];
    drop_watches(idx);
    s.expression = std::string(text);
    std::erase_if(m_element_events, [&](const Element_event& e) { return e.idx == idx; });
    s.clear_flag(iSensor::value_set | iSensor::value_reset);
    s.value = variant();
    sensor_changed(idx);
    return true;
}

std::string CFitClient::SensorGetExpression(long id) const {
    const int idx = SensorIdToIdx(id);
    return idx < 0 ? std::string() : m_sensors.sensors[static_cast<std::size_t>(idx)].expression;
}

bool CFitClient::SensorHasExpression(long id) const {
    const int idx = SensorIdToIdx(id);
    return idx >= 0 && static_cast<std::size_t>(idx) < m_sensors.sensors.size() &&
           !m_sensors.sensors[static_cast<std::size_t>(idx)].expression.empty();
}

variant CFitClient::SensorGetValue(long id) {
    return SensorGetValue_Idx(SensorIdToIdx(id));
}

variant CFitClient::SensorGetValue_Idx(int idx) {
    if (idx < 0 || idx >= static_cast<int>(m_sensors.sensors.size()))
        return variant();
    auto& s = m_sensors.sensors[static_cast<std::size_t>(idx)];
    if (s.stale || !s.has_value())
        recompute(idx);
    s.valid = true;
    return s.value;
}

void CFitClient::SensorInvalidate_Idx(int idx) {
    if (idx >= 0 && idx < static_cast<int>(m_sensors.sensors.size()))
        m_sensors.sensors[static_cast<std::size_t>(idx)].clear_flag(iSensor::value_set);
}

bool CFitClient::SensorIsValid_Idx(int idx) const {
    return idx >= 0 && idx < static_cast<int>(m_sensors.sensors.size()) &&
           m_sensors.sensors[static_cast<std::size_t>(idx)].valid;
}

void CFitClient::SensorSetGroup(long group) {
    const bool queued = CTimerManager::instance().is_queued(this);
    if (queued)
        CTimerManager::instance().DeleteClient(this);
    m_sensors.group = group;
    if (queued)
        CTimerManager::instance().queue(this);
}

void CFitClient::SensorSetOnIdleInform(long id, long stage, long flags, void* subject) {
    Qvm_sensor_controller::instance().post(this, id, stage, flags, subject);
}

void CFitClient::TimersKick(long code, long, long, long) {
    if (code != 16)
        return;
    CTimerManager::instance().DeleteClient(this);
    deliver_sensors();
}

void CFitClient::invalidate_all_sensors() {
    // Another server: the ports the sensors named are read afresh, as a whole.
    m_element_events.clear();
    for (int i = 0; i < static_cast<int>(m_sensors.sensors.size()); ++i)
        if (!m_sensors.sensors[static_cast<std::size_t>(i)].expression.empty())
            sensor_changed(i);
    for (CFitClient* c : m_evaluated_by)
        c->invalidate_all_sensors();
}

void CFitClient::sensor_changed(int idx) {
    auto& s = m_sensors.sensors[static_cast<std::size_t>(idx)];
    s.stale = true;
    s.valid = false;
    m_sensors.head_flags |= iSensors_container::head_stale;
    if (!(s.flags & iSensor_class::sensor_passive))
        CTimerManager::instance().queue(this);
}

bool CFitClient::is_port_sensor(int idx) const {
    if (!m_sensors.sensor_class || idx < 0)
        return false;
    const auto& rows = m_sensors.sensor_class->rows();
    return static_cast<std::size_t>(idx) < rows.size() &&
           (rows[static_cast<std::size_t>(idx)].flags & iSensor_class::sensor_port) ==
               iSensor_class::sensor_port;
}

bool CFitClient::tells_items_of(int idx, qCollection* collection) const {
    const auto& s = m_sensors.sensors[static_cast<std::size_t>(idx)];
    if (!collection || !s.has_value())
        return false;
    if (is_port_sensor(idx)) {
        const CVQCollectionDocPort* port = named_collection_port(s.value);
        return port && port->GetCollection() == collection;
    }
    // Only the collection itself, not a watch of all its owner's members.
    return s.test_flag(iSensor::tell_items) &&
           std::find(s.reads.begin(), s.reads.end(), kernel::detail::collection_watch(collection)) !=
               s.reads.end();
}

bool CFitClient::SensorSetTellItems(long id, bool on) {
    const int idx = SensorIdToIdx(id);
    if (idx < 0 || static_cast<std::size_t>(idx) >= m_sensors.sensors.size())
        return false;
    auto& s = m_sensors.sensors[static_cast<std::size_t>(idx)];
    if (on) {
        s.set_flag(iSensor::tell_items);
    } else {
        s.clear_flag(iSensor::tell_items);
        if (!is_port_sensor(idx))
            std::erase_if(m_element_events, [&](const Element_event& e) { return e.idx == idx; });
    }
    return true;
}

bool CFitClient::SensorTellsItems(long id) const {
    const int idx = SensorIdToIdx(id);
    return idx >= 0 && static_cast<std::size_t>(idx) < m_sensors.sensors.size() &&
           (is_port_sensor(idx) ||
            m_sensors.sensors[static_cast<std::size_t>(idx)].test_flag(iSensor::tell_items));
}

void CFitClient::sensor_element_changed(int idx, qCollection* collection, qItem* element, bool joined) {
    if (idx < 0 || static_cast<std::size_t>(idx) >= m_sensors.sensors.size())
        return;
    if (element && tells_items_of(idx, collection)) {
        const auto mine = std::count_if(m_element_events.begin(), m_element_events.end(),
                                        [&](const Element_event& e) { return e.idx == idx; });
        const bool whole_pending =
            std::any_of(m_element_events.begin(), m_element_events.end(),
                        [&](const Element_event& e) { return e.idx == idx && !e.element; });
        if (!whole_pending && static_cast<std::size_t>(mine) < max_told_elements) {
            m_element_events.push_back(
                {idx, joined ? sensor_item_joined : sensor_item_left, qItemPtr(element)});
        } else if (!whole_pending) {
            std::erase_if(m_element_events, [&](const Element_event& e) { return e.idx == idx; });
            m_element_events.push_back({idx, sensor_change_whole, qItemPtr()});
        }
    }
    sensor_changed(idx);
}

void CFitClient::tell_elements(int idx, iSensor_handler handler, long id, bool changed) {
    std::vector<Element_event> events;
    for (auto it = m_element_events.begin(); it != m_element_events.end();)
        if (it->idx == idx) {
            events.push_back(std::move(*it));
            it = m_element_events.erase(it);
        } else {
            ++it;
        }
    // Each item's document item, before any handler runs: one that cannot be told makes it whole, and
    // so does a value that names another port now.
    std::vector<void*> subjects;
    bool whole = events.empty() || changed;
    for (const Element_event& e : events) {
        Doc_item* doc = e.element ? CVQDocItem::GetItemCommunicator(e.element.get()) : nullptr;
        auto* face = dynamic_cast<CFitFace*>(doc);
        if (!face) {
            whole = true;
            break;
        }
        subjects.push_back(static_cast<h_target*>(face));
    }
    if (whole) {
        handler(this, id, 2, sensor_change_whole, nullptr);
        return;
    }
    for (std::size_t k = 0; k < events.size(); ++k) {
        handler(this, id, 2, events[k].flags, subjects[k]);
        if (m_detached || !m_sensors.sensor_class || (m_sensors.head_flags & iSensors_container::head_asleep))
            return;
    }
}

void CFitClient::drop_watches(int idx) {
    auto& s = m_sensors.sensors[static_cast<std::size_t>(idx)];
    kernel::detail::unwatch_reads(this, idx, s.reads);
    s.reads.clear();
}

bool CFitClient::recompute(int idx) {
    auto& s = m_sensors.sensors[static_cast<std::size_t>(idx)];
    variant value;
    kernel::Read_recorder recorder;
    if (!s.expression.empty()) {
        kernel::Read_recorder* outer = kernel::current_read_recorder();
        kernel::detail::install_recorder(&recorder);
        try {
            if (!kernel::evaluate_sensor_expression(GetEvaluatorItem(), s.expression, value))
                value = variant();
        } catch (...) {
            // A failing expression reads as empty; the error is the script machine's to report.
            value = variant();
        }
        kernel::detail::install_recorder(outer);
    }
    drop_watches(idx);
    // A port's sensor watches the collection its value names, to hear the items that join and leave.
    if (is_port_sensor(idx))
        if (const CVQCollectionDocPort* port = named_collection_port(value))
            if (qCollection* c = port->GetCollection())
                recorder.reads.push_back(kernel::detail::collection_watch(c));
    std::sort(recorder.reads.begin(), recorder.reads.end());
    recorder.reads.erase(std::unique(recorder.reads.begin(), recorder.reads.end()), recorder.reads.end());
    s.reads = std::move(recorder.reads);
    kernel::detail::watch_reads(this, idx, s.reads);
    const bool changed = !s.has_value() || !same_variant_value(value, s.value);
    s.value = std::move(value);
    s.set_flag(iSensor::value_set);
    s.clear_flag(iSensor::value_reset);
    s.stale = false;
    return changed;
}

void CFitClient::deliver_sensors() {
    if (!m_sensors.sensor_class || (m_sensors.head_flags & iSensors_container::head_asleep))
        return;
    m_sensors.head_flags &= static_cast<std::uint16_t>(~iSensors_container::head_stale);
    ++m_delivering;
    for (std::size_t i = 0; i < m_sensors.sensors.size() && !m_detached; ++i) {
        auto& s = m_sensors.sensors[i];
        if (!s.stale || (s.flags & iSensor_class::sensor_passive))
            continue;
        // Rows are read afresh: a handler may have changed the class.
        const auto& rows = m_sensors.sensor_class->rows();
        const bool changed = recompute(static_cast<int>(i));
        const bool told = std::any_of(m_element_events.begin(), m_element_events.end(),
                                      [&](const Element_event& e) { return e.idx == static_cast<int>(i); });
        if (!rows[i].handler) {
            std::erase_if(m_element_events,
                          [&](const Element_event& e) { return e.idx == static_cast<int>(i); });
            continue;
        }
        if (!changed && !told)
            continue;
        const iSensor_handler handler = rows[i].handler;
        const long id = rows[i].id;
        try {
            if (told)
                tell_elements(static_cast<int>(i), handler, id, changed);
            else
                handler(this, id, 2, sensor_change_whole, nullptr);
        } catch (...) {
            // A failing handler must not stop the pass.
        }
        if (!m_sensors.sensor_class || (m_sensors.head_flags & iSensors_container::head_asleep))
            break;
    }
    // A built container detached by its own handler goes once its delivery is over.
    if (--m_delivering == 0 && m_detached)
        delete this;
}

// ---------------------------------------------------------------------------------------------------
// CFitServer

CFitServer::CFitServer(int kind, long data_index, long a, long b, long)
    : CFitClient(kind, data_index, a, b) {}

CFitServer::~CFitServer() {
    CTimerManager::instance().forget_server(this);
    CTimerManager::instance().cancel_auto_delete(this);
    // Clients read a dead server as null.
    const auto clients = m_clients;
    for (CFitClient* c : clients) {
        for (auto it = c->m_links.begin(); it != c->m_links.end();) {
            if (it->second == this) {
                const long slot = it->first;
                it = c->m_links.erase(it);
                if (slot == c->m_primary) {
                    c->on_data_server_changed(nullptr, 0, 0);
                    c->invalidate_all_sensors();
                }
            } else {
                ++it;
            }
        }
    }
    m_clients.clear();
}

void CFitServer::SetServerItem(qItem* item) {
    if (m_item.get() == item)
        return;
    m_item = qItemPtr(item);
    for (CFitClient* c : m_clients)
        if (c->primary() == this)
            c->invalidate_all_sensors();
    invalidate_all_sensors();
}

int CFitServer::GetVData(variant& out, long index) {
    qItem* item = m_item.get();
    if (!item || index < 0 || index >= item->get_type()->get_members_count())
        return 0;
    kernel::record_read(item, static_cast<int>(index));
    out = item->get_property(static_cast<int>(index));
    return 1;
}

int CFitServer::SetVData(const variant& value, long index) {
    qItem* item = m_item.get();
    if (!item || !item->set_property(nullptr, static_cast<int>(index), value))
        return 0;
    CTimerManager::instance().post_refresh(this, index, nullptr);
    return 1;
}

int CFitServer::SetData(long id, const variant& value) {
    if (m_item)
        return SetVData(value, id);
    return CFitClient::SetData(id, value);
}

void CFitServer::refresh_clients(long index, CFitFace* sender) {
    const auto clients = m_clients;
    for (CFitClient* c : clients)
        if (std::find(m_clients.begin(), m_clients.end(), c) != m_clients.end() &&
            (index < 0 || c->GetDataIndex() == index || c->GetDataIndex() == -1))
            c->Run(2, index, sender, 0);
}

// ---------------------------------------------------------------------------------------------------
// Containers built for owners that are not clients

namespace kernel::detail {
// The kernel's holder of a built container: a client with no links whose "self" is the bound item.
class Built_sensors_holder final : public CFitClient {
public:
    explicit Built_sensors_holder(void* owner) { m_sensors.owner = owner; }
};
} // namespace kernel::detail

qItem* iSensors_container::get_bound_item() const noexcept {
    if (!bound_item_id)
        return nullptr;
    qItem* item = qEngine_resources::instance().get_qitem(static_cast<std::uint32_t>(bound_item_id >> 32),
                                                          static_cast<std::uint32_t>(bound_item_id));
    return item && !item->is_deleted() ? item : nullptr;
}

void iSensor::get_value(variant& out) {
    if (container && container->client) {
        out = container->client->SensorGetValue_Idx(get_index());
        return;
    }
    out = value;
}

iSensors_container* build_sensors_container(iSensor_class* sensor_class, void* owner) {
    auto* holder = new kernel::detail::Built_sensors_holder(owner);
    holder->sensor_set_sensor_class(sensor_class);
    iSensors_container* c = holder->get_sensors_container();
    if (!c) {
        delete holder;
        return nullptr;
    }
    c->set_flag(iSensors_container::head_stale);
    return c;
}

void run_forget_me_for_every_sensor(iSensors_container* container) {
    if (!container || !container->client)
        return;
    for (int i = 0; i < container->get_sensors_count(); ++i)
        container->client->drop_watches(i);
    for (auto& s : container->sensors)
        s.stale = false;
    CTimerManager::instance().DeleteClient(container->client);
}

void run_forget_me_for_every_sensor_and_nullify_evaluator(iSensors_container* container) {
    run_forget_me_for_every_sensor(container);
    if (container && container->client)
        container->client->SensorSetEvaluator(nullptr);
}

void set_evaluator(iSensors_container* container, CFitClient* evaluator) {
    if (container && container->client)
        container->client->SensorSetEvaluator(evaluator);
}

void deactivate_sensors(iSensors_container* container) {
    if (!container)
        return;
    run_forget_me_for_every_sensor(container);
    container->set_flag(iSensors_container::head_asleep);
}

void bind_sensors_container(iSensors_container* container, qItem* item, long owner_word, bool forget_first) {
    if (!container || !container->client)
        return;
    container->owner_word = owner_word;
    container->clear_flag(iSensors_container::head_direct | iSensors_container::head_asleep);
    container->set_flag(iSensors_container::head_bound | iSensors_container::head_binding);
    if (forget_first)
        run_forget_me_for_every_sensor(container);
    const std::uint64_t id = item ? item->GetId() : 0;
    const bool changed = id != container->bound_item_id;
    container->bound_item_id = id;
    container->clear_flag(iSensors_container::head_binding);
    if (!changed)
        return;
    for (int i = 0; i < container->get_sensors_count(); ++i)
        if (container->sensors[static_cast<std::size_t>(i)].has_value())
            container->client->sensor_changed(i);
}

void rebind_sensors_container(iSensors_container* container, qItem* item, bool forget_first) {
    if (!container || !container->client)
        return;
    container->clear_flag(iSensors_container::head_direct);
    if (forget_first)
        run_forget_me_for_every_sensor(container);
    const std::uint64_t id = item ? item->GetId() : 0;
    if (id == container->bound_item_id)
        return;
    container->bound_item_id = id;
    if (id)
        container->set_flag(iSensors_container::head_bound);
    for (int i = 0; i < container->get_sensors_count(); ++i) {
        auto& s = container->sensors[static_cast<std::size_t>(i)];
        if (!s.has_value())
            continue;
        // What the old item's values watched no longer matters; the next read recomputes.
        container->client->drop_watches(i);
        s.clear_flag(iSensor::value_set | iSensor::value_reset);
        s.stale = false;
    }
}

void detach_container(iSensors_container* container) {
    if (!container || !container->client)
        return;
    run_forget_me_for_every_sensor(container);
    auto* holder = dynamic_cast<kernel::detail::Built_sensors_holder*>(container->client);
    if (!holder)
        return; // a client's own sensors stay with the client
    if (holder->m_delivering) {
        holder->m_detached = true;
        container->set_flag(iSensors_container::head_asleep);
        return;
    }
    delete holder;
}

void CFitServer::on_client_unlinked() {
    if (m_clients.empty() && is_auto_deleting())
        CTimerManager::instance().post_auto_delete(this);
}

// ---------------------------------------------------------------------------------------------------
// Control evaluations

namespace {

struct Ctrl_evaluation {
    void* owner;
    CFitClient* control;
    kernel::script::Value saved; // what the pre handler answered, for the post handler
    bool handled = false;
};

std::vector<Ctrl_evaluation>& ctrl_evaluations() {
    thread_local std::vector<Ctrl_evaluation> running;
    return running;
}

struct Ctrl_handlers {
    ctrl_pre_handler pre = nullptr;
    ctrl_post_handler post = nullptr;
    long registration = 0;
};

Ctrl_handlers& ctrl_handlers() {
    static Ctrl_handlers handlers;
    return handlers;
}

} // namespace

long ctrlSetPrePostHandlers(ctrl_pre_handler pre, ctrl_post_handler post) {
    Ctrl_handlers& handlers = ctrl_handlers();
    handlers.pre = pre;
    handlers.post = post;
    return ++handlers.registration;
}

long ctrlPreEvaluate(void* owner, CFitClient* control) {
    auto& running = ctrl_evaluations();
    running.push_back({owner, control, {}, false});
    const long token = static_cast<long>(running.size());
    const Ctrl_handlers& handlers = ctrl_handlers();
    if (handlers.pre != nullptr && handlers.post != nullptr) {
        kernel::script::Value saved = handlers.pre(owner);
        // The handler may have run evaluations of its own: the record is found again by its token.
        if (static_cast<std::size_t>(token) <= running.size()) {
            running[static_cast<std::size_t>(token - 1)].saved = std::move(saved);
            running[static_cast<std::size_t>(token - 1)].handled = true;
        }
    }
    return token;
}

void ctrlPostEvaluate(CFitClient*, long token) {
    auto& running = ctrl_evaluations();
    if (token <= 0 || static_cast<std::size_t>(token) > running.size())
        return;
    // The evaluation ends with every one left open inside it, the innermost first.
    while (running.size() >= static_cast<std::size_t>(token)) {
        Ctrl_evaluation ended = std::move(running.back());
        running.pop_back();
        if (ended.handled && ctrl_handlers().post != nullptr)
            ctrl_handlers().post(ended.saved);
    }
}

void* ctrl_evaluation_owner() {
    const auto& running = ctrl_evaluations();
    return running.empty() ? nullptr : running.back().owner;
}

CFitClient* ctrl_evaluation_control() {
    const auto& running = ctrl_evaluations();
    return running.empty() ? nullptr : running.back().control;
}
