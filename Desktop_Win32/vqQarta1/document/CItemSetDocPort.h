// The document port over a kernel item set: the set's items in the order its order expression gives,
// one row per order value when the set shows distinct values, with the incremental search matching
// the start of the order value. Grids that show a set read their rows through it.
#pragma once

#include "vqkernel/ports/CVQDocPort.h"

#include "vqcore/vq_string.h"

class qItem;
class qSet;
struct cRead_context;

class CItemSetDocPort : public CVQDocPort {
public:
    CItemSetDocPort();
    ~CItemSetDocPort() override;

    const vq_string& GetName() const noexcept { return m_name; }
    void SetName(const vq_string& name) { m_name = name; }
    void SetSet(qSet* set) noexcept { m_set = set; }
    qSet* GetSet() const noexcept { return m_set; }

    // The port takes no data: a given value is let go of.
    int SetVData(const variant& value, long index) override;
    int GetVData(variant& out, long index) override;
    int GetLongData(long& out, long id) override;
    int CallServer(long code, long id, void* arg, void** out, long stamp, long, long) override;

    Doc_item* ReadFirst() override;
    Doc_item* ReadLast() override;
    Doc_item* ReadNext(Doc_item* current) override;
    Doc_item* ReadPrev(Doc_item* current) override;
    bool IsValidItem(Doc_item* item) override;
    bool ExistsAnyItem() override;
    bool GetItemsRange(long& first, long& last) override;
    long GetItemPosition(Doc_item* item) override;
    Doc_item* GetItemAtPosition(long position) override;
    bool OnOpenSearch() override;
    Doc_item* SearchNext(Doc_item* from, int flags, const vq_string& text) override;
    Doc_item* SearchPrev(Doc_item* from, int flags, const vq_string& text) override;
    // The start of the item's order value, without regard to letter case, is the search text.
    bool IsFitSearch(Doc_item* item) override;

private:
    // The calling thread's read context, made ready for a reading that starts at `current`.
    cRead_context& prepare_order_read_context(qItem* current);
    Doc_item* step(Doc_item* current, bool forward);

    vq_string m_name;
    qSet* m_set = nullptr;
};

// The port registered with the set: made, registered and pointed at the set on the first request;
// the same port afterwards. The set keeps it. Null for no set.
CItemSetDocPort* get_item_set_doc_port(qSet* set);
