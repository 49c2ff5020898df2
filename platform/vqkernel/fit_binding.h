// Data binding: a client shows or edits data of its servers (links by slot), a server answers
// requests and tells its clients to refresh. Every server is also a client.
#pragma once

#include "vqkernel/kernel_handles.h"
#include "vqkernel/qItem.h"
#include "vqkernel/sensors.h"

#include "vqcore/h_ptr.h"
#include "vqcore/variant.h"

#include <map>
#include <string_view>
#include <vector>

class CFitServer;

class CFitDataInfo {
public:
    bool m_bEnabled = true;
    bool m_bReadOnly = false;
    bool IsEnabled() const noexcept { return m_bEnabled; }
    bool IsReadOnly() const noexcept { return m_bReadOnly; }
};

// The published side of a bound object. Requests nobody answers give 0 ("not handled").
class CFitFace : public h_target {
public:
    CFitFace() = default;
    ~CFitFace() override;
    CFitFace(const CFitFace&) = delete;
    CFitFace& operator=(const CFitFace&) = delete;

    virtual long GetClassId() { return 0; }
    virtual long GetObjectId() { return 0; }
    virtual int Get(long code, long value, void* arg, void** out, long stamp);
    virtual int GetLongData(long& out, long id);
    virtual int GetStringData(vq_string& out, long id);
    virtual int GetVData(variant& out, long index);
    virtual int SetVData(const variant& value, long index);
    virtual int SetData(long id, const variant& value);
    virtual int GetDataInfo(CFitDataInfo& info, long index);
    virtual int CallServer(long code, long id, void* arg, void** out, long stamp, long, long);
    // A system request; a server that answers with a value puts it in `out` (which may be null).
    virtual int SysCallServer(long code, long arg, void** out);
    virtual int Run(long code, long index, CFitFace* sender, long extra);

    // A checked handle for values a script sees; stale once the object is gone.
    kernel::handle_t get_fit_handle();
    static CFitFace* from_fit_handle(kernel::handle_t h) noexcept;

private:
    kernel::handle_t m_handle = 0;
};

class CFitClient : public CFitFace {
public:
    enum : int { server_none = 0, server_item = 1, server_multi = 2 };
    enum : long { max_forward_depth = 64 };

    CFitClient(int kind = 1, long data_index = -1, long a = 0, long b = 0);
    ~CFitClient() override;

    // Links `server` in `slot` (null unlinks). The second argument is reserved (0). Linking the
    // server a slot already holds changes nothing, unless the forced data-server change is on: then
    // the client hears of its server again and reads its sensors afresh.
    void link(CFitServer* server, long reserved, long slot = 0);
    // Turns the forced data-server change of the calling thread on or off; answers the old value.
    static bool SetForceDataServerChange(bool on) noexcept;
    static bool GetForceDataServerChange() noexcept;
    CFitServer* GetServer(long slot = 0) const;
    // The client's document item: the data server it reads, the one of its primary slot (none when
    // unlinked).
    CFitServer* GetDocItem() const { return primary(); }
    void SetDataServer(long slot) noexcept;
    long GetDataServerSlot() const noexcept { return m_primary; }
    void SetMultiDataServers(long lo, long hi) noexcept;
    void SetDataRoutingMode(int mode) noexcept { m_routing = mode; }
    int GetDataRoutingMode() const noexcept { return m_routing; }
    void SetDataIndex(long index) noexcept { m_data_index = index; }
    long GetDataIndex() const noexcept { return m_data_index; }
    void SetUserGate(int gate) noexcept { m_user_gate = gate; }
    int GetUserGate() const noexcept { return m_user_gate; }
    void SetRunMask(long mask) noexcept { m_run_mask = mask; }
    // 0 none, 1 the primary server is one kernel item (out = the qItem), 2 another server (out = it).
    virtual int get_data_server(void** out, long reserved, long stamp) const;
    // Called inside link when the primary server changes.
    virtual void on_data_server_changed(CFitServer* server, long a, long b);

    // Forwarded to the primary server (with a depth limit, so a cycle answers 0).
    int Get(long code, long value, void* arg, void** out, long stamp) override;
    int GetLongData(long& out, long id) override;
    int GetDataInfo(CFitDataInfo& info, long index) override;
    int CallServer(long code, long id, void* arg, void** out, long stamp, long, long) override;
    // Writes to the primary server, or to every server of the range in routing mode 1.
    int SetData(long id, const variant& value) override;
    // Taken only when the code shares a bit with the run mask; OnRun does the work.
    int Run(long code, long index, CFitFace* sender, long extra) final;
    virtual int OnRun(long code, long index, CFitFace* sender, long extra);

    // The item a sensor expression's "self" stands for: the evaluator client's, by default the
    // primary server's item.
    qItem* GetEvaluatorItem() const;
    void SensorSetEvaluator(CFitClient* evaluator);
    CFitClient* SensorGetEvaluator() const noexcept { return m_evaluator; }

    // Runs a script on the client's item (`self`: the evaluator's item, GetEvaluatorItem): with flag 16
    // the text runs as statements, otherwise it is read as an expression (32, and 64 for a tip). The
    // context names the caller in the error a failing text raises. Script errors propagate as
    // basic_exeption; answers 1 once the text ran.
    virtual int Evaluate(variant& result, std::string_view expression, std::string_view context, long flags);
    // Sets a script variable of the calling thread's machine for the texts evaluated after it.
    void SetValue(const variant& value, std::string_view name);

    // Sensors.
    void sensor_set_sensor_class(iSensor_class* sensor_class, iSensor_class* derived = nullptr);
    iSensors_container* get_sensors_container() noexcept {
        return m_sensors.sensor_class ? &m_sensors : nullptr;
    }
    int SensorIdToIdx(long id) const;
    bool SensorSetExpression(long id, std::string_view text);
    bool SensorSetExpression_Idx(int idx, std::string_view text, bool = false, bool = false);
    std::string SensorGetExpression(long id) const;
    // Whether the sensor is there and has an expression, without a copy of it (asked per item per paint).
    bool SensorHasExpression(long id) const;
    variant SensorGetValue(long id);
    variant SensorGetValue_Idx(int idx);
    void SensorInvalidate_Idx(int idx);
    bool SensorIsValid_Idx(int idx) const;
    // Whether the sensor hears the items that join or leave a collection its expression reads one by
    // one (0x100, 0x200, the item's document item as subject) rather than as one whole change. Kept
    // over new expressions; false for an unknown id.
    bool SensorSetTellItems(long id, bool on);
    bool SensorTellsItems(long id) const;
    void SensorSetGroup(long group);
    long SensorGetGroup() const noexcept { return m_sensors.group; }
    void SensorSetOnIdleInform(long id, long stage, long flags, void* subject);
    // Delivers this client's pending changes now (code 16).
    void TimersKick(long code, long, long, long);
    // Marks every sensor stale (the data server changed).
    void invalidate_all_sensors();

    // Internal: called by the sensor engine.
    void sensor_changed(int idx);
    // An item joined or left a collection the sensor reads: a port's sensor naming a port of that
    // collection, or a sensor asked to tell the items of a collection it reads, keeps the item to tell
    // its handler; every sensor is marked stale.
    void sensor_element_changed(int idx, qCollection* collection, qItem* element, bool joined);
    void deliver_sensors();

protected:
    iSensors_container m_sensors;

private:
    friend class CFitServer;
    friend void run_forget_me_for_every_sensor(iSensors_container* container);
    friend void rebind_sensors_container(iSensors_container* container, qItem* item, bool forget_first);
    friend void detach_container(iSensors_container* container);
    bool recompute(int idx);
    void drop_watches(int idx);
    // The items a port's sensor is yet to be told of, in the order they came; an entry without an
    // item stands for a whole change.
    struct Element_event {
        int idx;
        long flags;
        qItemPtr element;
    };
    bool is_port_sensor(int idx) const;
    // Whether the sensor is told the items of `collection` one by one.
    bool tells_items_of(int idx, qCollection* collection) const;
    void tell_elements(int idx, iSensor_handler handler, long id, bool changed);
    CFitServer* primary() const { return GetServer(m_primary); }

    std::map<long, CFitServer*> m_links;
    long m_primary = 0;
    long m_multi_lo = 0, m_multi_hi = 0;
    int m_routing = 0;
    long m_data_index;
    int m_user_gate = 0;
    long m_run_mask = ~0L;
    CFitClient* m_evaluator = nullptr;
    std::vector<CFitClient*> m_evaluated_by; // clients using this one as evaluator
    int m_delivering = 0;
    bool m_detached = false; // a built container's holder, to go after its delivery
    std::vector<Element_event> m_element_events;
};

class CFitServer : public CFitClient {
public:
    CFitServer(int kind = 1, long data_index = -1, long a = 0, long b = 0, long c = 0);
    ~CFitServer() override;

    // The kernel item the server stands for (counted), or none.
    void SetServerItem(qItem* item);
    qItem* GetServerItem() const noexcept { return m_item.get(); }

    // The item's data by index: GetVData/SetVData with a property number of the item.
    int GetVData(variant& out, long index) override;
    int SetVData(const variant& value, long index) override;
    int SetData(long id, const variant& value) override;

    // The clients linked to this server.
    const std::vector<CFitClient*>& get_clients() const noexcept { return m_clients; }
    // Tells every client bound to `index` (or all for -1) to refresh: Run(2, index, sender, 0).
    void refresh_clients(long index, CFitFace* sender);

    // A server that deletes itself once its last client went (at the next pass, so nobody still
    // walking its clients meets freed memory).
    virtual bool is_auto_deleting() const { return false; }

    // The server's own flag word, kept for those who bind to it; the kernel passes it through unchanged.
    long GetServerFlags() const noexcept { return m_nServerFlags; }
    void SetServerFlags(long bits, bool on) noexcept {
        m_nServerFlags = on ? (m_nServerFlags | bits) : (m_nServerFlags & ~bits);
    }

protected:
    // A client unlinked itself from every slot it had.
    virtual void on_client_unlinked();

private:
    friend class CFitClient;
    qItemPtr m_item;
    std::vector<CFitClient*> m_clients; // back links, not counted
    long m_nServerFlags = 0;
};

// The control evaluations running on the calling thread, innermost last. A control's script runs
// inside the dialog that holds it: ctrlPreEvaluate notes the owner window (a window handle, kept as an
// opaque value) and answers a token; ctrlPostEvaluate with that token ends that evaluation and any
// left open inside it. A null control ends it without naming the control (its window went).
long ctrlPreEvaluate(void* owner, CFitClient* control);
void ctrlPostEvaluate(CFitClient* control, long token);
// The owner window and the control of the innermost running evaluation; null when none runs.
void* ctrl_evaluation_owner();
CFitClient* ctrl_evaluation_control();
