// Document items: the objects that stand for one kernel item in the views of a document. A row of a
// grid, an entry of a tree and the target of a property page all reach their item through one.
#pragma once

#include "vqkernel/fit_binding.h"

#include <cstdint>

class qItem;

// What the program asks of a document-side item object.
class Doc_item {
public:
    Doc_item() = default;
    virtual ~Doc_item();
    Doc_item(const Doc_item&) = default;
    Doc_item& operator=(const Doc_item&) = default;

    virtual qItem* GetQItem() const = 0;
    // Writes pending edits back to the item; nothing is pending in the base.
    virtual void FlushAll() {}
};

// The kernel's document item: a data server for one item. Long data 200082 answers the document
// item itself and 200790 the item that becomes "Target" when it is focused, both as checked handles.
class CVQDocItem : public CFitServer, public Doc_item {
public:
    enum : long { data_doc_item = 200082, data_target_item = 200790 };

    explicit CVQDocItem(qItem* item = nullptr);
    ~CVQDocItem() override;

    qItem* GetQItem() const override { return GetServerItem(); }
    // The item's id (type code and number); 0 without an item.
    std::uint64_t GetId() const;
    // The clients bound to the item refresh at the next pass.
    void UpdateItem();

    int GetLongData(long& out, long id) override;

    // The document item of an item: the communicator the installed bridge makes, else the kernel's
    // own, one per item, kept until released. Null for no item or a deleted one.
    static Doc_item* GetItemCommunicator(qItem* item);
    // Drops the kernel's own document items (their clients then read no server).
    static void ReleaseItemCommunicators();
    // Drops the kernel's own document items that have no client; answers how many went.
    static int MakeFreeSpace();
    static int GetItemCommunicatorCount();
    // The document item a handle from long data 200082 names; null when stale or not one.
    static Doc_item* FromHandle(long handle);
};
