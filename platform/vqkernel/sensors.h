// Sensors: script expressions watched on behalf of a bound client. A change to data an expression read
// marks the sensor stale; its handler runs later, in the UI idle pass, and only when the value changed.
#pragma once

#include "vqcore/variant.h"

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

// A static cell holding a sensor number: -1 until its class is built.
struct iSensor_id {
    long m_nId = -1;
    operator long() const noexcept { return m_nId; }
};

// Handler of a sensor: (client, sensor id, stage, change flags, subject). Stage 2 on every delivery;
// change flags 1 = the whole value changed.
using iSensor_handler = void (*)(CFitClient* client, long id, long stage, long change_flags, void* subject);

struct iSensor_row {
    long id;
    iSensor_id* id_cell; // may be null
    std::uint32_t flags; // kept as given; 0x1 = passive (no handler, recomputed only when read)
    iSensor_handler handler;
};

// A class of sensors, registered by name when constructed (static objects of the program and the
// plug-ins). The sensors of a client are the rows of every parent class first, then its own.
class iSensor_class {
public:
    enum : std::uint32_t { sensor_passive = 0x1, class_unnamed_ids = 0x8 };

    iSensor_class(const char* name, iSensor_class* parent, std::initializer_list<iSensor_row> rows,
                  std::uint32_t class_flags = 0);
    ~iSensor_class();
    iSensor_class(const iSensor_class&) = delete;
    iSensor_class& operator=(const iSensor_class&) = delete;

    static iSensor_class* find(std::string_view name);

    const std::string& get_name() const noexcept { return m_name; }
    iSensor_class* get_parent() const noexcept { return m_parent; }
    std::uint16_t get_class_number() const noexcept { return m_number; }
    // Flattened rows (parents first); built on first use.
    const std::vector<iSensor_row>& rows();
    int id_to_index(long id);

private:
    void build();

    std::string m_name;
    iSensor_class* m_parent;
    std::vector<iSensor_row> m_own;
    std::uint32_t m_flags;
    std::uint16_t m_number = 0;
    bool m_built = false;
    std::vector<iSensor_row> m_rows;
    std::unordered_map<long, int> m_index;
};

namespace kernel {

// Reads made while a sensor's expression is evaluated: the host of the script machine reports every
// property it reads through `record_read` while a recorder is installed on its OS thread.
struct Read_recorder {
    std::vector<std::pair<std::uint64_t, int>> reads; // (item id, member number; -1 any)
};
Read_recorder* current_read_recorder() noexcept;
void record_read(const qItem* item, int number);
// A walk over all items of a type (a change of their number marks the reader).
void record_all_items_read(const qType* type);

// Evaluates sensor expressions that are more than a property path; installed by the script machine.
using Sensor_expression_evaluator = bool (*)(qItem* self, std::string_view text, variant& out,
                                             std::string& error);
void set_sensor_expression_evaluator(Sensor_expression_evaluator evaluator) noexcept;

// Evaluates a sensor expression on `self`: a property path ("Name", "self.Calendar.Name") is read by the
// kernel itself, anything else goes to the installed evaluator. False when it cannot be evaluated.
bool evaluate_sensor_expression(qItem* self, std::string_view text, variant& out);

} // namespace kernel

// The sensors of one client: a head and one sensor per row of its class.
struct iSensor {
    std::uint32_t flags = 0; // the row's flags
    std::string expression;
    variant value;
    bool has_value = false;
    bool stale = false; // data it read has changed since
    bool valid = true;  // false from a change until the value is read
    std::vector<std::pair<std::uint64_t, int>> reads;
};

struct iSensors_container {
    enum : std::uint16_t { head_bound = 0x2, head_direct = 0x8, head_asleep = 0x80, head_stale = 0x8000 };
    iSensor_class* sensor_class = nullptr;
    std::uint16_t head_flags = 0;
    std::vector<iSensor> sensors;
    long group = 0;
};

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
