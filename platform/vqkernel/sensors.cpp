#include "vqkernel/sensors.h"

#include "vqkernel/fit_binding.h"
#include "vqkernel/kernel_internal.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/sensors_internal.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

std::map<std::string, iSensor_class*>& class_registry() {
    static auto* registry = new std::map<std::string, iSensor_class*>;
    return *registry;
}

std::uint16_t g_next_class_number = 1;

thread_local kernel::Read_recorder* t_recorder = nullptr;
kernel::Sensor_expression_evaluator g_expression_evaluator = nullptr;

// Which sensors watch which data: (item id, member number or -1 for any member; for the collection
// of all items of a type, (type code << 32, -2)).
struct Watch_key {
    std::uint64_t id;
    int number;
    bool operator==(const Watch_key&) const = default;
};
struct Watch_hash {
    std::size_t operator()(const Watch_key& k) const noexcept {
        return std::hash<std::uint64_t>()(k.id * 31 + static_cast<std::uint64_t>(k.number + 2));
    }
};
struct Watch {
    CFitClient* client;
    int idx;
    bool operator==(const Watch&) const = default;
};
std::unordered_map<Watch_key, std::vector<Watch>, Watch_hash>& watches() {
    static auto* w = new std::unordered_map<Watch_key, std::vector<Watch>, Watch_hash>;
    return *w;
}

void mark(const Watch_key& key) {
    const auto it = watches().find(key);
    if (it == watches().end())
        return;
    // Marking may not change the table, but copy: a client may go away in between on another path.
    const std::vector<Watch> list = it->second;
    for (const auto& w : list)
        w.client->sensor_changed(w.idx);
}

void on_change(qItem* item, int number, kernel::Change_what what, qCollection* collection) {
    using kernel::Change_what;
    if (watches().empty())
        return;
    switch (what) {
    case Change_what::property:
        mark({item->GetId(), number});
        mark({item->GetId(), -1});
        break;
    case Change_what::created:
    case Change_what::deleted:
        mark({item->GetId(), -1});
        mark({std::uint64_t(item->get_type_code()) << 32, -2});
        break;
    case Change_what::elements:
        if (collection && collection->get_owner()) {
            qItem* owner = collection->get_owner();
            if (auto* extra = owner->extra(false))
                for (std::size_t no = 0; no < extra->collections.size(); ++no)
                    if (extra->collections[no].get() == collection)
                        mark({owner->GetId(), static_cast<int>(no)});
            mark({owner->GetId(), -1});
        } else if (collection) {
            mark({std::uint64_t(collection->get_element_type()->get_type_code()) << 32, -2});
        }
        break;
    }
}

struct Install_change_hook {
    Install_change_hook() { kernel::set_change_hook(&on_change); }
} install_change_hook;

} // namespace

// ---------------------------------------------------------------------------------------------------

iSensor_class::iSensor_class(const char* name, iSensor_class* parent, std::initializer_list<iSensor_row> rows,
                             std::uint32_t class_flags)
    : m_name(name ? name : ""), m_parent(parent), m_own(rows), m_flags(class_flags) {
    class_registry()[m_name] = this;
}

iSensor_class::~iSensor_class() {
    const auto it = class_registry().find(m_name);
    if (it != class_registry().end() && it->second == this)
        class_registry().erase(it);
}

iSensor_class* iSensor_class::find(std::string_view name) {
    const auto it = class_registry().find(std::string(name));
    return it == class_registry().end() ? nullptr : it->second;
}

void iSensor_class::build() {
    if (m_built)
        return;
    m_built = true;
    m_number = g_next_class_number++;
    if (m_parent)
        m_rows = m_parent->rows();
    m_rows.insert(m_rows.end(), m_own.begin(), m_own.end());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id_cell)
            m_rows[i].id_cell->m_nId = m_rows[i].id;
        // A derived class's row of the same id takes over the parent's.
        if (!(m_flags & class_unnamed_ids))
            m_index[m_rows[i].id] = static_cast<int>(i);
    }
}

const std::vector<iSensor_row>& iSensor_class::rows() {
    build();
    return m_rows;
}

int iSensor_class::id_to_index(long id) {
    build();
    const auto it = m_index.find(id);
    return it == m_index.end() ? -1 : it->second;
}

// ---------------------------------------------------------------------------------------------------

namespace kernel {

Read_recorder* current_read_recorder() noexcept {
    return t_recorder;
}

void record_read(const qItem* item, int number) {
    if (t_recorder && item)
        t_recorder->reads.emplace_back(item->GetId(), number);
}

void record_all_items_read(const qType* type) {
    if (t_recorder && type)
        t_recorder->reads.emplace_back(std::uint64_t(type->get_type_code()) << 32, -2);
}

void set_sensor_expression_evaluator(Sensor_expression_evaluator evaluator) noexcept {
    g_expression_evaluator = evaluator;
}

namespace {
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// "self.A.B" or "A.B": names separated by dots, nothing else.
bool split_path(std::string_view text, std::vector<std::string_view>& names) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty())
        return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '.') {
            if (i == start)
                return false;
            names.push_back(text.substr(start, i - start));
            start = i + 1;
        } else if (!is_name_char(text[i])) {
            return false;
        }
    }
    if (!names.empty() && kernel::fold_name(names.front()) == "self")
        names.erase(names.begin());
    return !names.empty();
}
} // namespace

bool evaluate_sensor_expression(qItem* self, std::string_view text, variant& out) {
    out = variant();
    std::vector<std::string_view> names;
    if (split_path(text, names)) {
        qItem* item = self;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!item)
                return true; // a path through nothing is empty
            const int no = item->get_type()->get_property_no(names[i]);
            if (no < 0 || item->get_type()->get_member(no)->kind != member_property)
                break; // not a plain path: the script machine decides
            record_read(item, no);
            const variant& v = item->get_property(no);
            if (i + 1 == names.size()) {
                out = v;
                return true;
            }
            item = v.GetItem();
        }
    }
    if (!g_expression_evaluator)
        return false;
    std::string error;
    return g_expression_evaluator(self, text, out, error);
}

} // namespace kernel

// ---------------------------------------------------------------------------------------------------

CTimerManager& CTimerManager::instance() {
    static auto* manager = new CTimerManager;
    return *manager;
}

CTimerManager* g_pTimerManager = &CTimerManager::instance();

void CTimerManager::queue(CFitClient* client) {
    if (!m_queued.insert(client).second)
        return;
    const long group = client->SensorGetGroup();
    auto& q = m_groups[group];
    if (q.empty() && std::find(m_group_order.begin(), m_group_order.end(), group) == m_group_order.end())
        m_group_order.push_back(group);
    q.push_back(client);
}

bool CTimerManager::is_queued(const CFitClient* client) const {
    return m_queued.count(client) != 0;
}

void CTimerManager::DeleteClient(CFitClient* client) {
    if (m_delivering)
        m_deleted.insert(client);
    if (!m_queued.erase(client))
        return;
    for (auto& [group, q] : m_groups)
        q.erase(std::remove(q.begin(), q.end(), client), q.end());
}

void CTimerManager::post_refresh(CFitServer* server, long index, CFitFace* sender) {
    for (const auto& r : m_refreshes)
        if (r.server == server && r.index == index && r.sender == sender)
            return;
    m_refreshes.push_back({server, index, sender});
}

void CTimerManager::forget_server(CFitServer* server) {
    std::erase_if(m_refreshes, [&](const Refresh& r) { return r.server == server; });
    for (auto& r : m_refreshes)
        if (r.sender == server)
            r.sender = nullptr;
}

void CTimerManager::deliver(CFitClient* client) {
    client->deliver_sensors();
}

void CTimerManager::ProcessQueuerdGroup(long group) {
    const auto it = m_groups.find(group);
    if (it == m_groups.end())
        return;
    // Handlers may queue more work; what they queue waits for the next pass.
    std::deque<CFitClient*> batch;
    batch.swap(it->second);
    for (CFitClient* c : batch)
        m_queued.erase(c);
    ++m_delivering;
    while (!batch.empty()) {
        CFitClient* c = batch.front();
        batch.pop_front();
        c->deliver_sensors();
        // A handler may have deleted a later client of the batch.
        std::erase_if(batch, [&](CFitClient* other) { return m_deleted.count(other) != 0; });
    }
    if (--m_delivering == 0)
        m_deleted.clear();
}

bool CTimerManager::OnIdle() {
    const auto refreshes = std::move(m_refreshes);
    m_refreshes.clear();
    for (const auto& r : refreshes)
        r.server->refresh_clients(r.index, r.sender);
    const auto groups = std::move(m_group_order);
    m_group_order.clear();
    for (long g : groups)
        ProcessQueuerdGroup(g);
    std::erase_if(m_groups, [](const auto& entry) { return entry.second.empty(); });
    return !m_queued.empty() || !m_refreshes.empty();
}

// ---------------------------------------------------------------------------------------------------

Qvm_sensor_controller& Qvm_sensor_controller::instance() {
    static auto* controller = new Qvm_sensor_controller;
    return *controller;
}

Qvm_sensor_controller& qvm_sensor_controller = Qvm_sensor_controller::instance();

void Qvm_sensor_controller::post(CFitClient* client, long id, long stage, long flags, void* subject) {
    for (auto& r : m_requests)
        if (r.client == client && r.id == id) {
            r.stage = stage;
            r.flags |= flags;
            r.subject = subject;
            return;
        }
    m_requests.push_back({client, id, stage, flags, subject});
}

void Qvm_sensor_controller::forget(CFitClient* client) {
    if (m_delivering)
        m_forgotten.push_back(client);
    std::erase_if(m_requests, [&](const Request& r) { return r.client == client; });
}

bool Qvm_sensor_controller::on_idle() {
    bool delivered = false;
    auto batch = std::move(m_requests);
    m_requests.clear();
    m_delivering = true;
    while (!batch.empty()) {
        const Request r = batch.front();
        batch.pop_front();
        iSensors_container* c = r.client->get_sensors_container();
        const int idx = r.client->SensorIdToIdx(r.id);
        if (!c || idx < 0)
            continue;
        const auto& row = c->sensor_class->rows()[static_cast<std::size_t>(idx)];
        if (!row.handler)
            continue;
        try {
            row.handler(r.client, r.id, r.stage, r.flags, r.subject);
        } catch (...) {
            // A failing handler must not stop the others.
        }
        delivered = true;
        // A handler may have removed clients still waiting in this batch.
        std::erase_if(batch, [&](const Request& other) {
            return std::find_if(m_forgotten.begin(), m_forgotten.end(),
                                [&](const CFitClient* f) { return f == other.client; }) != m_forgotten.end();
        });
    }
    m_delivering = false;
    m_forgotten.clear();
    return delivered;
}

namespace kernel::detail {

void watch_reads(CFitClient* client, int idx, const std::vector<std::pair<std::uint64_t, int>>& reads) {
    for (const auto& [id, no] : reads)
        watches()[{id, no}].push_back({client, idx});
}

void unwatch_reads(CFitClient* client, int idx, const std::vector<std::pair<std::uint64_t, int>>& reads) {
    for (const auto& [id, no] : reads) {
        const auto it = watches().find({id, no});
        if (it == watches().end())
            continue;
        std::erase(it->second, Watch{client, idx});
        if (it->second.empty())
            watches().erase(it);
    }
}

void install_recorder(Read_recorder* recorder) noexcept {
    t_recorder = recorder;
}

} // namespace kernel::detail
