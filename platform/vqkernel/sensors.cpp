#include "vqkernel/sensors.h"

#include "vqkernel/fit_binding.h"
#include "vqkernel/kernel_bridges.h"
#include "vqkernel/kernel_internal.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/sensors_internal.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace {

std::map<std::string, iSensor_class*>& class_registry() {
    static auto* registry = new std::map<std::string, iSensor_class*>;
    return *registry;
}

std::uint16_t g_next_class_number = 1;

thread_local kernel::Read_recorder* t_recorder = nullptr;
std::atomic<std::uint64_t> g_change_stamp{1};
std::atomic<std::uint64_t> g_structure_stamp{1};
// How many of the change stamp's steps were changes of the kernel's records (settings), not of items.
std::atomic<std::uint64_t> g_record_changes{0};
kernel::Sensor_expression_evaluator g_expression_evaluator = nullptr;

// Which sensors watch which data: (item id, member number or -1 for any member; for the collection
// of all items of a type, (type code << 32, -2); for one member of every item of a type,
// (type code << 32, member_of_all(number))).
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

constexpr int member_of_all(int number) noexcept {
    return -16 - number;
}
using kernel::detail::g_member_of_all_watches;
using kernel::detail::g_watched_ids;
using kernel::detail::g_watched_members;
std::size_t id_bucket(std::uint64_t id) noexcept {
    return kernel::detail::watched_id_bucket(id);
}
// The bucket of a watch of one member of every item of a type, from its key.
std::size_t member_bucket(std::uint64_t id, int no) noexcept {
    return kernel::detail::watched_member_bucket(static_cast<std::uint32_t>(id >> 32), -16 - no);
}

void mark(const Watch_key& key, const kernel::Element_change* element = nullptr) {
    if (g_watched_ids[id_bucket(key.id)] == 0)
        return;
    const auto it = watches().find(key);
    if (it == watches().end())
        return;
    // Marking may not change the table, but copy: a client may go away in between on another path.
    const std::vector<Watch> list = it->second;
    for (const auto& w : list)
        if (element)
            w.client->sensor_element_changed(w.idx, element->collection, element->element, element->joined);
        else
            w.client->sensor_changed(w.idx);
}

// Marks the sensors that read a collection; answers how many watch lists were touched. With the
// element that joined or left it, the sensors that name a port of the collection hear of that element.
int mark_collection(qCollection* collection, const kernel::Element_change* element = nullptr) {
    if (!collection)
        return 0;
    int marked = 0;
    auto mark_counted = [&](const Watch_key& key) {
        if (g_watched_ids[id_bucket(key.id)] != 0 && watches().count(key)) {
            ++marked;
            mark(key, element);
        }
    };
    if (qItem* owner = collection->get_owner()) {
        if (auto* extra = owner->extra(false))
            for (const auto& c : extra->collections)
                if (c.get() == collection)
                    mark_counted({owner->GetId(), c->get_member_no()});
        mark_counted({owner->GetId(), -1});
    } else {
        mark_counted({std::uint64_t(collection->get_element_type()->get_type_code()) << 32, -2});
    }
    return marked;
}

void on_change(qItem* item, int number, kernel::Change_what what, qCollection* collection) {
    using kernel::Change_what;
    if (watches().empty())
        return;
    switch (what) {
    case Change_what::property:
        // Most changed items are watched by no sensor: one look at the item's bucket passes them by.
        if (const std::uint64_t id = item->GetId(); g_watched_ids[id_bucket(id)] != 0) {
            mark({id, number});
            mark({id, -1});
        }
        if (number >= 0 && g_member_of_all_watches) {
            const std::uint32_t type_code = item->get_type_code();
            if (g_watched_members[kernel::detail::watched_member_bucket(type_code, number)] != 0)
                mark({std::uint64_t(type_code) << 32, member_of_all(number)});
        }
        break;
    case Change_what::created:
    case Change_what::deleted:
        mark({item->GetId(), -1});
        mark({std::uint64_t(item->get_type_code()) << 32, -2});
        break;
    case Change_what::elements: {
        const kernel::Element_change* element = kernel::current_element_change();
        mark_collection(collection, element && element->collection == collection ? element : nullptr);
        break;
    }
    }
}

struct Install_change_hook {
    Install_change_hook() { kernel::set_change_hook(&on_change); }
} install_change_hook;

} // namespace

namespace kernel::detail {
// Without any watch of one member of every item of a type, a change looks up no such watch; a zero
// bucket of ids spares the table's look-ups for the items whose ids fall in it.
std::uint32_t g_watched_ids[watched_id_buckets] = {};
std::size_t g_member_of_all_watches = 0;
std::uint32_t g_watched_members[watched_member_buckets] = {};
} // namespace kernel::detail

// ---------------------------------------------------------------------------------------------------

iSensor_class::iSensor_class(iSensor_class* parent, int declared_count, int base_index, const char* name,
                             std::initializer_list<iSensor_row> rows, std::uint32_t class_flags)
    : m_name(name ? name : ""), m_parent(parent), m_own(rows), m_flags(class_flags),
      m_declared_count(declared_count), m_base_index(base_index) {
    // A dynamic class is made for as many sensors as it declares, added one by one, and is found by
    // nobody's name.
    if (m_flags & class_dynamic) {
        m_max_count = declared_count;
        m_own.reserve(static_cast<std::size_t>(declared_count));
        return;
    }
    class_registry()[m_name] = this;
}

iSensor_class::~iSensor_class() {
    if (m_flags & class_dynamic)
        return;
    const auto it = class_registry().find(m_name);
    if (it != class_registry().end() && it->second == this)
        class_registry().erase(it);
}

iSensor_class* iSensor_class::find(std::string_view name) {
    const std::string key(name);
    // A class a plug-in library brings is known once the library is loaded: the waiting libraries are
    // loaded one after the other until one brings it.
    for (;;) {
        const auto it = class_registry().find(key);
        if (it != class_registry().end())
            return it->second;
        if (!qvm_service.need_plugins())
            return nullptr;
    }
}

std::vector<std::string> iSensor_class::find_misdeclared() {
    std::vector<std::string> names;
    for (const auto& [name, cls] : class_registry()) {
        cls->build();
        if (cls->m_misdeclared)
            names.push_back(name);
    }
    return names;
}

int iSensor_class::activate() {
    build();
    return 0;
}

void iSensor_class::build() {
    if (m_built)
        return;
    m_built = true;
    m_number = g_next_class_number++;
    if (m_parent) {
        m_rows = m_parent->rows();
        m_expressions.resize(m_rows.size());
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            m_expressions[i] = m_parent->default_expression(static_cast<int>(i));
    }
    const std::size_t first_own = m_rows.size();
    if (!(m_flags & class_dynamic))
        m_misdeclared =
            static_cast<int>(m_own.size()) != m_declared_count || static_cast<int>(first_own) != m_base_index;
    m_rows.insert(m_rows.end(), m_own.begin(), m_own.end());
    m_expressions.resize(m_rows.size());
    for (std::size_t i = 0; i < m_own_expressions.size(); ++i)
        m_expressions[first_own + i] = m_own_expressions[i];
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // A dynamic class's sensors are known by their index only.
        if (m_flags & class_dynamic) {
            if (i >= first_own)
                m_rows[i].id = static_cast<long>(i);
            continue;
        }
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

const std::string& iSensor_class::default_expression(int idx) {
    static const std::string none;
    build();
    return idx >= 0 && idx < static_cast<int>(m_expressions.size())
               ? m_expressions[static_cast<std::size_t>(idx)]
               : none;
}

bool iSensor_class::add_dynamic_row(iSensor_handler handler, std::uint32_t flags,
                                    std::string_view expression) {
    if (!(m_flags & class_dynamic) || m_built || static_cast<int>(m_own.size()) >= m_max_count)
        return false;
    m_own.push_back({0, nullptr, flags, handler});
    m_own_expressions.emplace_back(expression);
    return true;
}

iSensor_class* create_sensor_class(const char* name, iSensor_class* parent, int count) {
    if (count < 0)
        return nullptr;
    return new iSensor_class(parent, count, parent ? static_cast<int>(parent->rows().size()) : 0, name, {},
                             iSensor_class::class_dynamic | iSensor_class::class_unnamed_ids);
}

void destroy_sensor_class(iSensor_class*& holder) {
    iSensor_class* cls = holder;
    holder = nullptr;
    if (!cls || !(cls->m_flags & iSensor_class::class_dynamic))
        return; // static classes live as long as their module
    // Clients still using the class keep no sensors of it.
    const auto users = cls->m_users;
    for (CFitClient* c : users)
        c->sensor_set_sensor_class(nullptr);
    delete cls;
}

std::uint32_t sensor_flags_from_expression(std::uint32_t base, std::uint32_t a, std::uint32_t b) noexcept {
    struct Rule {
        bool from_a;
        std::uint32_t test;
        std::uint32_t set;
    };
    static constexpr Rule rules[] = {
        {true, 0x12410000, 0x4}, {true, 0x80000, 0x10},  {true, 0x100, 0x1},     {true, 0x400, 0x40},
        {true, 0x200, 0x80},     {true, 0x4, 0x400},     {true, 0x800, 0x2},     {true, 0x2000, 0x1000},
        {true, 0x1000, 0x2000},  {true, 0x4000, 0x4000}, {false, 0x1000, 0x100}, {false, 0x2000, 0x200},
        {false, 0x1, 0x20},
    };
    std::uint32_t flags = base | 0x8;
    for (const Rule& r : rules)
        if ((r.from_a ? a : b) & r.test)
            flags |= r.set;
    return flags;
}

Sensor_class_builder::~Sensor_class_builder() {
    destroy_sensor_class(m_class);
}

void Sensor_class_builder::start(iSensor_class* sensor_class) {
    if (m_class != sensor_class)
        destroy_sensor_class(m_class);
    m_class = sensor_class;
    m_added = 0;
}

bool Sensor_class_builder::add_sensor(iSensor_handler handler, std::uint32_t base_flags, std::uint32_t a,
                                      std::uint32_t b, std::string_view expression) {
    ++m_added;
    if (!m_class)
        return false;
    const std::uint32_t flags = sensor_flags_from_expression(base_flags, a, b);
    // A passive sensor is only read, never delivered.
    return m_class->add_dynamic_row((flags & iSensor_class::sensor_passive) ? nullptr : handler, flags,
                                    expression);
}

iSensor_class* Sensor_class_builder::finish() {
    iSensor_class* cls = m_class;
    m_class = nullptr;
    m_added = 0;
    if (cls)
        cls->build();
    return cls;
}

// ---------------------------------------------------------------------------------------------------

namespace kernel {

__thread bool t_change_stamp_owed __attribute__((tls_model("initial-exec"))) = false;
__thread bool t_change_stamp_deferred __attribute__((tls_model("initial-exec"))) = false;

void advance_change_stamp() noexcept {
    g_change_stamp.fetch_add(1, std::memory_order_relaxed);
}

void pay_change_stamp() noexcept {
    t_change_stamp_owed = false;
    g_change_stamp.fetch_add(1, std::memory_order_relaxed);
}

void advance_structure_stamp() noexcept {
    g_structure_stamp.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t current_structure_stamp() noexcept {
    return g_structure_stamp.load(std::memory_order_relaxed);
}

std::uint64_t current_change_stamp() noexcept {
    settle_change_stamp();
    return g_change_stamp.load(std::memory_order_relaxed);
}

std::uint64_t current_item_change_stamp() noexcept {
    // The records' count first: a record changed between the two reads can only make the stamp look
    // newer, never older.
    const std::uint64_t records = g_record_changes.load(std::memory_order_relaxed);
    return current_change_stamp() - records;
}

Read_recorder* current_read_recorder() noexcept {
    return t_recorder;
}

std::atomic<int> g_read_recorders{0};

void record_read(const qItem* item, int number) {
    if (t_recorder && item)
        t_recorder->reads.emplace_back(item->GetId(), number);
}

void record_all_items_read(const qType* type) {
    if (t_recorder && type)
        t_recorder->reads.emplace_back(std::uint64_t(type->get_type_code()) << 32, -2);
}

void record_member_read_of_all(const qType* type, int number) {
    if (t_recorder && type && number >= 0)
        t_recorder->reads.emplace_back(std::uint64_t(type->get_type_code()) << 32, member_of_all(number));
}

void record_kernel_record_read(int key) {
    if (t_recorder)
        t_recorder->reads.emplace_back(0, key);
}

void kernel_record_changed(int key) {
    g_record_changes.fetch_add(1, std::memory_order_relaxed);
    g_change_stamp.fetch_add(1, std::memory_order_relaxed);
    mark({0, key});
}

void set_sensor_expression_evaluator(Sensor_expression_evaluator evaluator) noexcept {
    g_expression_evaluator = evaluator;
}

Sensor_expression_evaluator sensor_expression_evaluator() noexcept {
    return g_expression_evaluator;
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
            // A name starts with a letter: "40" is a number, not a property of nothing.
            if (i == start || (text[start] >= '0' && text[start] <= '9'))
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

namespace {
enum class Walk { done, not_a_path };

// Reads the property path of `count` names from `self`; `property_no(i, type)` answers the property
// number of the i-th name in the type, -1 when it names no property there.
template <typename Lookup> Walk walk_path(qItem* self, std::size_t count, Lookup property_no, variant& out) {
    qItem* item = self;
    for (std::size_t i = 0; i < count; ++i) {
        // Without an item to start from, the first name is a global or a root of the scripts
        // ("settings", "system"): the script machine reads it. Further on, a path through nothing is empty.
        if (!item)
            return i == 0 ? Walk::not_a_path : Walk::done;
        const int no = property_no(i, item->get_type());
        if (no < 0)
            return Walk::not_a_path;
        record_read(item, no);
        const variant& v = item->get_property(no);
        if (i + 1 == count) {
            out = v;
            return Walk::done;
        }
        item = v.GetItem();
    }
    return Walk::not_a_path;
}

int plain_property_no(const qType* type, std::string_view name) {
    const int no = type->get_property_no(name);
    return no >= 0 && type->get_member(no)->kind == member_property ? no : -1;
}

bool evaluate_by_evaluator(qItem* self, std::string_view text, variant& out) {
    if (!g_expression_evaluator)
        return false;
    std::string error;
    return g_expression_evaluator(self, text, out, error);
}
} // namespace

bool evaluate_sensor_expression(qItem* self, std::string_view text, variant& out) {
    out = variant();
    std::vector<std::string_view> names;
    if (split_path(text, names) &&
        walk_path(
            self, names.size(),
            [&](std::size_t i, const qType* type) { return plain_property_no(type, names[i]); },
            out) == Walk::done)
        return true;
    return evaluate_by_evaluator(self, text, out);
}

Sensor_expression::Sensor_expression(std::string text) : m_text(std::move(text)) {
    std::vector<std::string_view> names;
    if (split_path(m_text, names))
        for (const std::string_view name : names)
            m_path.push_back(Step{std::string(name)});
}

bool Sensor_expression::evaluate(qItem* self, variant& out) const {
    out = variant();
    const auto property_no = [this](std::size_t i, const qType* type) {
        const Step& step = m_path[i];
        if (step.type != type || step.members != type->get_members_count()) {
            step.type = type;
            step.members = type->get_members_count();
            step.no = plain_property_no(type, step.name);
        }
        return step.no;
    };
    if (!m_path.empty() && walk_path(self, m_path.size(), property_no, out) == Walk::done)
        return true;
    return evaluate_by_evaluator(self, m_text, out);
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

void CTimerManager::post_auto_delete(CFitServer* server) {
    if (std::find(m_auto_deletes.begin(), m_auto_deletes.end(), server) == m_auto_deletes.end())
        m_auto_deletes.push_back(server);
}

void CTimerManager::cancel_auto_delete(CFitServer* server) {
    std::erase(m_auto_deletes, server);
}

bool CTimerManager::OnIdle() {
    // A server that is deleted cancels itself, so the list holds live servers only.
    while (!m_auto_deletes.empty()) {
        CFitServer* server = m_auto_deletes.back();
        m_auto_deletes.pop_back();
        if (server->get_clients().empty() && server->is_auto_deleting())
            delete server;
    }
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
    for (const auto& [id, no] : reads) {
        watches()[{id, no}].push_back({client, idx});
        ++g_watched_ids[id_bucket(id)];
        if (no <= member_of_all(0)) {
            ++g_member_of_all_watches;
            ++g_watched_members[member_bucket(id, no)];
        }
    }
}

void unwatch_reads(CFitClient* client, int idx, const std::vector<std::pair<std::uint64_t, int>>& reads) {
    for (const auto& [id, no] : reads) {
        const auto it = watches().find({id, no});
        if (it == watches().end())
            continue;
        const std::size_t erased = std::erase(it->second, Watch{client, idx});
        std::uint32_t& bucket = g_watched_ids[id_bucket(id)];
        bucket -= static_cast<std::uint32_t>(std::min<std::size_t>(erased, bucket));
        if (no <= member_of_all(0)) {
            g_member_of_all_watches -= std::min(erased, g_member_of_all_watches);
            std::uint32_t& members = g_watched_members[member_bucket(id, no)];
            members -= static_cast<std::uint32_t>(std::min<std::size_t>(erased, members));
        }
        if (it->second.empty())
            watches().erase(it);
    }
}

std::pair<std::uint64_t, int> collection_watch(qCollection* collection) {
    if (qItem* owner = collection->get_owner()) {
        if (auto* extra = owner->extra(false))
            for (const auto& c : extra->collections)
                if (c.get() == collection)
                    return {owner->GetId(), c->get_member_no()};
        return {owner->GetId(), -1};
    }
    return {std::uint64_t(collection->get_element_type()->get_type_code()) << 32, -2};
}

void install_recorder(Read_recorder* recorder) noexcept {
    if (!t_recorder && recorder) {
        g_read_recorders.fetch_add(1, std::memory_order_relaxed);
        // A read found by a call site's memory of its cell would not be recorded.
        qItem::cell_layouts_changed();
    } else if (t_recorder && !recorder) {
        g_read_recorders.fetch_sub(1, std::memory_order_relaxed);
    }
    t_recorder = recorder;
}

} // namespace kernel::detail

// ---------------------------------------------------------------------------------------------------
// Collection sensors

namespace kernel {

int inform_collection_sensors(qCollection* collection, qThread*, long, long, long, void*, std::uint64_t) {
    return mark_collection(collection);
}

} // namespace kernel

CCollectionSensorManager::~CCollectionSensorManager() = default;

int CCollectionSensorManager::InsertCollection(qCollection* collection, const void* key) {
    if (!collection)
        return -1;
    const kernel::handle_t h = collection->get_handle();
    // Entries of collections that went away are dropped on the way.
    std::erase_if(m_entries, [](const Entry& e) { return !qCollection::from_handle(e.collection); });
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].collection == h && m_entries[i].key == key)
            return static_cast<int>(i);
    m_entries.push_back({h, key});
    return static_cast<int>(m_entries.size()) - 1;
}

bool CCollectionSensorManager::RemoveCollection(qCollection* collection, const void* key) {
    if (!collection)
        return false;
    const kernel::handle_t h = collection->get_handle();
    return std::erase_if(m_entries, [&](const Entry& e) { return e.collection == h && e.key == key; }) != 0;
}

int CCollectionSensorManager::find_entry(const void* key) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].key == key)
            return static_cast<int>(i);
    return -1;
}

bool CCollectionSensorManager::remove_entry(int index) {
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return false;
    m_entries.erase(m_entries.begin() + index);
    return true;
}

qCollection* CCollectionSensorManager::get_collection(int index) const {
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return nullptr;
    return qCollection::from_handle(m_entries[static_cast<std::size_t>(index)].collection);
}

void CCollectionSensorManager::OnElementsAmountChanges(qCollection* collection, long kind, qItem*, long,
                                                       long) {
    kernel::inform_collection_sensors(collection, nullptr, 0, kind, 0x7fffffff, nullptr, 0);
}

void CCollectionSensorManager::Register(qCollection* collection, const void* key) {
    InsertCollection(collection, key);
}

void CCollectionSensorManager::Unregister(qCollection* collection, const void* key) {
    RemoveCollection(collection, key);
}

int CCollectionSensorManager::InformSensors(qItem* owner, const Collection_change_record& record, void*) {
    qThread* thread = Qarta_server::get_current_calling_thread();
    int informed = 0;
    // A handler may register or unregister entries: walk a copy.
    const auto entries = m_entries;
    for (const Entry& e : entries) {
        qCollection* c = qCollection::from_handle(e.collection);
        if (!c || c->get_owner() != owner || e.key != record.object)
            continue;
        kernel::inform_collection_sensors(c, thread, record.id, 1025, 0x7fffffff, nullptr, 0);
        ++informed;
    }
    return informed;
}

CFitServer* CCollectionSensorManager::CreateCollectionCommunicator(qCollection* collection) {
    return CVQCollectionDocPort::GetCollectionCommunicator(collection, 0);
}

CFitServer* CCollectionSensorManager::CreateItemCommunicator(qItem* item) {
    return do_wyrzucenia_przelotka_do_qartaa ? do_wyrzucenia_przelotka_do_qartaa->create_communicator(item)
                                             : nullptr;
}

int find_collection_sensor(CCollectionSensorManager* owner, const void* record) {
    return owner ? owner->find_entry(record) : -1;
}

bool unregister_collection_sensor(CCollectionSensorManager* owner, int index) {
    return owner && owner->remove_entry(index);
}
