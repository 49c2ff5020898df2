// Sensors: script expressions watched on behalf of a bound client. A change to data an expression read
// marks the sensor stale; its handler runs later, in the UI idle pass, and only when the value changed.
#pragma once

#include "vqcore/qvm_plugin.h"
#include "vqcore/variant.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CFitClient;
class CFitFace;
class CFitServer;
class qItem;
class qCollection;
class qType;
class qThread;
struct iSensors_container;

// A static cell holding a sensor number: -1 until its class is built.
struct iSensor_id {
    long m_nId = -1;
    operator long() const noexcept { return m_nId; }
};

// Handler of a sensor: (client, sensor id, stage, change flags, subject). Stage 2 on every delivery;
// change flags 1 = the whole value changed. A port's sensor (row flags iSensor_class::sensor_port)
// whose value names a collection's port hears the items that join (0x100) and leave (0x200) that
// collection one by one, the subject being the item's document item (as its h_target); it hears 1
// when the item has none (a deleted one) or the changes were too many to tell one by one. A sensor
// that reads a collection hears its items so too once its client asked for it (SensorSetTellItems);
// other sensors hear 1 for every change.
using iSensor_handler = void (*)(CFitClient* client, long id, long stage, long change_flags, void* subject);
enum : long { sensor_change_whole = 1, sensor_item_joined = 0x100, sensor_item_left = 0x200 };

namespace sensor_detail {
template <class Member> struct member_class;
template <class C> struct member_class<void (C::*)()> {
    using type = C;
    static constexpr bool full = false;
};
template <class C> struct member_class<void (C::*)(long, long, long, void*)> {
    using type = C;
    static constexpr bool full = true;
};
} // namespace sensor_detail

// The handler that calls a client's own member when its sensor changes: e.g.
// `&sensor_calls<&CMyControl::OnWidthChanged>`. The member takes nothing, or what the kernel tells
// (sensor id, stage, change flags, subject). A client of another class is left alone.
template <auto Member> void sensor_calls(CFitClient* client, long id, long stage, long flags, void* subject) {
    using Traits = sensor_detail::member_class<decltype(Member)>;
    if (auto* self = dynamic_cast<typename Traits::type*>(client)) {
        if constexpr (Traits::full)
            (self->*Member)(id, stage, flags, subject);
        else
            (self->*Member)();
    }
}

struct iSensor_row {
    long id;
    iSensor_id* id_cell; // may be null
    std::uint32_t flags; // kept as given; 0x1 = passive (no handler, recomputed only when read)
    iSensor_handler handler;
};

// A class of sensors. Static classes are registered by name when constructed (static objects of the
// program and the plug-ins) and built at plug-in activation or first use, whichever comes first. The
// sensors of a client are the rows of every parent class first, then its own. Dynamic classes
// (create_sensor_class) are not found by name and keep no id map; their sensor ids are their indexes.
class iSensor_class : public Qvm_plugin {
public:
    enum : std::uint32_t { sensor_passive = 0x1, class_dynamic = 0x4, class_unnamed_ids = 0x8 };
    // Row flags of a port's sensor (both bits): its value names a port, whose items are told.
    enum : std::uint32_t { sensor_port = 0x404 };

    // A static class: its parent (or none), how many sensors it declares of its own, the index its
    // first own sensor has among a client's sensors (the number its parents have), its name, and its
    // own rows. A class whose rows or parents disagree with what it declares is named by
    // find_misdeclared once built; its rows are used as they stand.
    iSensor_class(iSensor_class* parent, int declared_count, int base_index, const char* name,
                  std::initializer_list<iSensor_row> rows, std::uint32_t class_flags = 0);
    ~iSensor_class() override;
    iSensor_class(const iSensor_class&) = delete;
    iSensor_class& operator=(const iSensor_class&) = delete;

    // The class of that name; a name not known yet loads the plug-in libraries waiting for a first need.
    static iSensor_class* find(std::string_view name);
    // Builds every static class known now and answers the names of those whose own rows are not as
    // many as they declare or whose first own sensor does not stand at the declared index.
    static std::vector<std::string> find_misdeclared();
    int get_declared_count() const noexcept { return m_declared_count; }
    int get_base_index() const noexcept { return m_base_index; }

    int activate() override;

    const std::string& get_name() const noexcept { return m_name; }
    iSensor_class* get_parent() const noexcept { return m_parent; }
    std::uint32_t get_flags() const noexcept { return m_flags; }
    std::uint16_t get_class_number() const noexcept { return m_number; }
    // Flattened rows (parents first); built on first use.
    const std::vector<iSensor_row>& rows();
    int id_to_index(long id);
    // The expression a new container's sensor starts with (dynamic classes; empty otherwise).
    const std::string& default_expression(int idx);
    // Dynamic classes: how many sensors the class was made for, and how many were added so far.
    int get_max_count() const noexcept { return m_max_count; }
    int get_added_count() const noexcept { return static_cast<int>(m_own.size()); }

private:
    friend iSensor_class* create_sensor_class(const char* name, iSensor_class* parent, int count);
    friend void destroy_sensor_class(iSensor_class*& holder);
    friend class Sensor_class_builder;
    friend class CFitClient;
    void build();
    bool add_dynamic_row(iSensor_handler handler, std::uint32_t flags, std::string_view expression);

    std::string m_name;
    iSensor_class* m_parent;
    std::vector<iSensor_row> m_own;
    std::vector<std::string> m_own_expressions; // dynamic classes, one per own row
    std::uint32_t m_flags;
    int m_declared_count = 0;
    int m_base_index = 0;
    bool m_misdeclared = false;
    int m_max_count = 0;
    std::uint16_t m_number = 0;
    bool m_built = false;
    std::vector<iSensor_row> m_rows;
    std::vector<std::string> m_expressions;
    std::unordered_map<long, int> m_index;
    std::vector<CFitClient*> m_users; // dynamic classes: clients whose sensors come from it
};

// Dynamic sensor classes (one sensor per column of a sheet, for instance). The class is registered
// with the plug-in service while it lives.
iSensor_class* create_sensor_class(const char* name, iSensor_class* parent, int count);
// Empties the sensors of every client still using the class, then frees it and nulls the holder.
void destroy_sensor_class(iSensor_class*& holder);

// The flags of a sensor defined from an expression: base flags B0 with 0x8, plus the bits that the
// expression flag words A and B ask for. A with 0x100 makes the sensor passive (no handler).
std::uint32_t sensor_flags_from_expression(std::uint32_t base, std::uint32_t a, std::uint32_t b) noexcept;

// Defines the sensors of a dynamic class one by one. A builder destroyed while it still holds a class
// destroys the class.
class Sensor_class_builder {
public:
    Sensor_class_builder() = default;
    ~Sensor_class_builder();
    Sensor_class_builder(const Sensor_class_builder&) = delete;
    Sensor_class_builder& operator=(const Sensor_class_builder&) = delete;

    void start(iSensor_class* sensor_class);
    // Adds the next sensor; false without a class, past the class's count, or once it was built.
    bool add_sensor(iSensor_handler handler, std::uint32_t base_flags, std::uint32_t a, std::uint32_t b,
                    std::string_view expression = {});
    // Builds the class and hands it back; the builder is empty afterwards.
    iSensor_class* finish();
    int get_added_count() const noexcept { return m_added; }

private:
    iSensor_class* m_class = nullptr;
    int m_added = 0;
};

namespace kernel {

// Reads made while a sensor's expression is evaluated: the host of the script machine reports every
// property it reads through `record_read` while a recorder is installed on its OS thread.
struct Read_recorder {
    std::vector<std::pair<std::uint64_t, int>> reads; // (item id, member number; -1 any)
};
Read_recorder* current_read_recorder() noexcept;
// Grows with every change of items, properties and collections: what was computed at one stamp is
// still good while the stamp is the same.
std::uint64_t current_change_stamp() noexcept;
// The same without the changes of the kernel's records (a script's settings): what was computed from
// items alone at one stamp is still good while this stamp is the same.
std::uint64_t current_item_change_stamp() noexcept;
// Called for every change, by whichever thread makes it, also one that informs no sensors.
void advance_change_stamp() noexcept;
// Grows with every change of what items there are and what collections hold (an element added or taken
// out, an item deleted or brought back), not with property values: a tree of items built at one stamp
// still has its nodes while the stamp is the same.
std::uint64_t current_structure_stamp() noexcept;
void advance_structure_stamp() noexcept;
void record_read(const qItem* item, int number);
// Threads with a read recorder installed now; while there are none, readers need not report reads.
extern std::atomic<int> g_read_recorders;
inline bool any_read_recorder() noexcept {
    return g_read_recorders.load(std::memory_order_relaxed) != 0;
}
// How many watches name an id, counted per bucket of ids; how many watch one member of every item
// of a type, in all and per bucket of (type code, member number). Kept by the sensors as watches come
// and go; read through may_watch_property.
namespace detail {
inline constexpr std::size_t watched_id_buckets = 4096;
extern std::uint32_t g_watched_ids[watched_id_buckets];
extern std::size_t g_member_of_all_watches;
inline constexpr std::size_t watched_member_buckets = 4096;
extern std::uint32_t g_watched_members[watched_member_buckets];
[[gnu::always_inline]] inline std::size_t watched_id_bucket(std::uint64_t id) noexcept {
    return static_cast<std::size_t>((id ^ (id >> 32) ^ (id >> 12)) & (watched_id_buckets - 1));
}
[[gnu::always_inline]] inline std::size_t watched_member_bucket(std::uint32_t type_code,
                                                                int number) noexcept {
    return (static_cast<std::size_t>(type_code) * 613 + static_cast<std::size_t>(number)) &
           (watched_member_buckets - 1);
}
} // namespace detail
// Whether a change of a property of the item with this id may concern a sensor. Most changed items
// are watched by none: for them the answer is two loads, and the change hook is not called.
inline bool may_watch_property(std::uint64_t item_id) noexcept {
    return detail::g_member_of_all_watches != 0 || detail::g_watched_ids[detail::watched_id_bucket(item_id)] != 0;
}
// The same for a change of one member (number >= 0) of an item of that type: a watch of one member of
// every item of the type concerns only changes of that member, so a change of another member of an
// item that no watch names is passed by although such watches are kept.
[[gnu::always_inline]] inline bool may_watch_property(std::uint64_t item_id, std::uint32_t type_code,
                                                      int number) noexcept {
    return detail::g_watched_ids[detail::watched_id_bucket(item_id)] != 0 ||
           (detail::g_member_of_all_watches != 0 &&
            (number < 0 || detail::g_watched_members[detail::watched_member_bucket(type_code, number)] != 0));
}
// A walk over all items of a type (a change of their number marks the reader).
void record_all_items_read(const qType* type);
// A read of one member of every item of a type, recorded once instead of once per item: a change of
// that member on any item of the type marks the reader.
void record_member_read_of_all(const qType* type, int number);
// Kernel records that are no item (the focused item, for one): a read of one by its key, and a change
// of it, which marks its readers stale like an item change.
enum : int { record_focused_item = -3 };
void record_kernel_record_read(int key);
void kernel_record_changed(int key);

// Evaluates sensor expressions that are more than a property path; installed by the script machine.
using Sensor_expression_evaluator = bool (*)(qItem* self, std::string_view text, variant& out,
                                             std::string& error);
void set_sensor_expression_evaluator(Sensor_expression_evaluator evaluator) noexcept;
Sensor_expression_evaluator sensor_expression_evaluator() noexcept;

// Evaluates a sensor expression on `self`: a property path ("Name", "self.Calendar.Name") is read by the
// kernel itself, anything else goes to the installed evaluator. False when it cannot be evaluated.
bool evaluate_sensor_expression(qItem* self, std::string_view text, variant& out);

// A sensor expression evaluated on many items, one thread at a time: a property path is split once and
// each of its names is looked up once per type met, so it gives what evaluate_sensor_expression gives
// without the lookups; anything else goes to the installed evaluator.
class Sensor_expression {
public:
    Sensor_expression() = default;
    explicit Sensor_expression(std::string text);

    const std::string& text() const noexcept { return m_text; }
    bool evaluate(qItem* self, variant& out) const;

private:
    struct Step {
        std::string name;
        // The last type this name was looked up in, its member count then, and the property number
        // found (-1: no property, the evaluator decides). A type only gains members, so the number
        // holds while the count stays.
        mutable const qType* type = nullptr;
        mutable int members = 0;
        mutable int no = -1;
    };
    std::string m_text;
    std::vector<Step> m_path; // empty: no property path
};

} // namespace kernel

// The sensors of one client: a head and one sensor per row of its class.
struct iSensor {
    // State bits: 0x1 a value is set, 0x2 recomputation forced, 0x4 the items that join or leave a
    // collection the sensor reads are told one by one (CFitClient::SensorSetTellItems); the upper 16
    // bits hold the index.
    enum : std::uint32_t { value_set = 0x1, value_reset = 0x2, tell_items = 0x4 };

    std::uint32_t flags = 0; // the row's flags
    std::uint32_t state = 0;
    std::string expression;
    variant value;
    bool stale = false; // data it read has changed since
    bool valid = true;  // false from a change until the value is read
    std::vector<std::pair<std::uint64_t, int>> reads;
    iSensors_container* container = nullptr;

    bool has_value() const noexcept { return (state & value_set) != 0; }
    int get_index() const noexcept { return static_cast<int>(state >> 16); }
    void set_flag(std::uint32_t bits) noexcept { state |= bits & 0xFFFFu; }
    void clear_flag(std::uint32_t bits) noexcept { state &= ~(bits & 0xFFFFu); }
    bool test_flag(std::uint32_t bits) const noexcept { return (state & bits) != 0; }
    // The current value: the one held, recomputed first when it is stale or unset.
    void get_value(variant& out);
};

struct iSensors_head {
    std::uint16_t head_flags = 0;
    void set_flag(std::uint16_t bits) noexcept { head_flags = static_cast<std::uint16_t>(head_flags | bits); }
    void clear_flag(std::uint16_t bits) noexcept {
        head_flags = static_cast<std::uint16_t>(head_flags & ~bits);
    }
    bool test_flag(std::uint16_t bits) const noexcept { return (head_flags & bits) != 0; }
};

struct iSensors_container : iSensors_head {
    enum : std::uint16_t {
        head_bound = 0x2,
        head_direct = 0x8,
        head_binding = 0x10,
        head_asleep = 0x80,
        head_stale = 0x8000
    };
    iSensor_class* sensor_class = nullptr;
    std::vector<iSensor> sensors;
    long group = 0;
    // The client whose sensors these are (for a built container, the kernel's own holder).
    CFitClient* client = nullptr;
    // Built containers: the owner given at the build, the owner word given at binding, the bound item.
    void* owner = nullptr;
    long owner_word = 0;
    std::uint64_t bound_item_id = 0;

    int get_sensors_count() const noexcept { return static_cast<int>(sensors.size()); }
    iSensor* get_sensor(int idx) noexcept {
        return idx >= 0 && idx < get_sensors_count() ? &sensors[static_cast<std::size_t>(idx)] : nullptr;
    }
    // The bound item, looked up by id (null when there is none or it was deleted).
    qItem* get_bound_item() const noexcept;
};

// Containers the kernel builds for an owner that is not a bound client (a sheet's row of cells). Each
// has the class's sensors; its handlers receive the kernel's holder client, whose
// get_sensors_container() is the container, and the sensor's index as the id for dynamic classes.
iSensors_container* build_sensors_container(iSensor_class* sensor_class, void* owner);
// Binds a container to an item: the owner word is set, "values put directly" cleared and "bound" set;
// with forget_first every sensor first forgets what it watched. When the item changed, every sensor
// holding a value is recomputed at the next pass (its handler runs when the value differs).
void bind_sensors_container(iSensors_container* container, qItem* item, long owner_word, bool forget_first);
// The lighter form for a refilled row: clears "values put directly"; on a change of item the sensors
// holding a value are only reset (the next read recomputes, no handler).
void rebind_sensors_container(iSensors_container* container, qItem* item, bool forget_first);
// Sensors stop watching; a built container is freed (after its delivery, when inside one).
void detach_container(iSensors_container* container);
// Sensors stop watching and are delivered no more until bound again.
void deactivate_sensors(iSensors_container* container);
void run_forget_me_for_every_sensor(iSensors_container* container);
void run_forget_me_for_every_sensor_and_nullify_evaluator(iSensors_container* container);
void set_evaluator(iSensors_container* container, CFitClient* evaluator);

// The queue of clients whose sensors went stale, by group in first-queued order.
class CTimerManager {
public:
    static CTimerManager& instance();

    // Delivers pending changes to every queued client; answers true while work remains.
    bool OnIdle();
    // Delivers pending changes to the clients of one group now.
    void ProcessQueuerdGroup(long group);
    // Forgets a client (it is going away).
    void DeleteClient(CFitClient* client);

    void queue(CFitClient* client);
    bool is_queued(const CFitClient* client) const;
    // A refresh of a server's clients for the next pass (values written through the server).
    void post_refresh(CFitServer* server, long index, CFitFace* sender);
    void forget_server(CFitServer* server);
    // An auto-deleting server without clients, deleted at the next pass when it still has none.
    void post_auto_delete(CFitServer* server);
    void cancel_auto_delete(CFitServer* server);
    // Internal: a client delivers its own stale sensors.
    static void deliver(CFitClient* client);

private:
    CTimerManager() = default;
    std::vector<long> m_group_order;
    std::unordered_map<long, std::deque<CFitClient*>> m_groups;
    std::unordered_set<const CFitClient*> m_queued;
    struct Refresh {
        CFitServer* server;
        long index;
        CFitFace* sender;
    };
    std::deque<Refresh> m_refreshes;
    std::vector<CFitServer*> m_auto_deletes;
    // Clients deleted while a batch is delivered (only recorded then).
    std::unordered_set<const CFitClient*> m_deleted;
    int m_delivering = 0;
};

extern CTimerManager* g_pTimerManager;

// Requests to tell a client about a sensor at the next idle pass (SensorSetOnIdleInform).
class Qvm_sensor_controller {
public:
    static Qvm_sensor_controller& instance();
    void post(CFitClient* client, long id, long stage, long flags, void* subject);
    void forget(CFitClient* client);
    // Delivers the requests queued so far; answers true when something was delivered.
    bool on_idle();

private:
    struct Request {
        CFitClient* client;
        long id, stage, flags;
        void* subject;
    };
    std::deque<Request> m_requests;
    std::vector<const CFitClient*> m_forgotten; // while on_idle delivers
    bool m_delivering = false;
};

extern Qvm_sensor_controller& qvm_sensor_controller;

// Collection sensors of one document: which collections are watched for which key object, so a
// change the program reports for a key reaches the sensors that read those collections. The program
// derives from it to reach its communicators.
struct Collection_change_record {
    const void* object = nullptr; // the key object the change concerns
    long id = 0;                  // the identifier it carries
};

class CCollectionSensorManager {
public:
    CCollectionSensorManager() = default;
    virtual ~CCollectionSensorManager();
    CCollectionSensorManager(const CCollectionSensorManager&) = delete;
    CCollectionSensorManager& operator=(const CCollectionSensorManager&) = delete;

    // The number of elements of a collection changed: its sensors are informed.
    virtual void OnElementsAmountChanges(qCollection* collection, long kind, qItem* item, long position,
                                         long extra);
    virtual void Register(qCollection* collection, const void* key);
    virtual void Unregister(qCollection* collection, const void* key);
    // Informs the collections of every entry owned by `owner` whose key is the record's object;
    // answers how many entries were informed.
    virtual int InformSensors(qItem* owner, const Collection_change_record& record, void* unused);
    virtual CFitServer* CreateCollectionCommunicator(qCollection* collection);
    virtual CFitServer* CreateItemCommunicator(qItem* item);

    // The entry's index (an existing entry of the same collection and key is not added twice).
    int InsertCollection(qCollection* collection, const void* key);
    bool RemoveCollection(qCollection* collection, const void* key);
    int find_entry(const void* key) const;
    bool remove_entry(int index);
    int get_entries_count() const noexcept { return static_cast<int>(m_entries.size()); }
    // The entry's collection; null once it went away.
    qCollection* get_collection(int index) const;

private:
    struct Entry {
        std::uint32_t collection; // checked handle
        const void* key;
    };
    std::vector<Entry> m_entries;
};

// The presenter's registration record: its index with the manager, and its removal.
int find_collection_sensor(CCollectionSensorManager* owner, const void* record);
bool unregister_collection_sensor(CCollectionSensorManager* owner, int index);

namespace kernel {
// Marks the sensors that read the collection stale; answers how many watch lists it touched.
int inform_collection_sensors(qCollection* collection, qThread* thread, long id, long code, long upper,
                              void* extra, std::uint64_t stamp);
} // namespace kernel
