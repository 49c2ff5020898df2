// Communicators: the data server that stands for one kernel item, shared by everything that shows it.
#pragma once

#include "vqkernel/fit_binding.h"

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

class CEntityDocItem : public CFitServer, public Doc_item {
public:
    ~CEntityDocItem() override;

    // The item's communicator: the one the cache holds, else a new one entered there. It stays valid
    // until it is removed from the cache; null for no item or a deleted one. The communicator holds a
    // counted reference to its item.
    static CEntityDocItem* CreateItemCommunicator(qItem* pItem);
    static CEntityDocItem* FindItemCommunicator(const qItem* pItem);
    // Destroys the item's communicator (its clients then read no server); false when it has none.
    static bool RemoveItemCommunicator(const qItem* pItem);
    // Destroys every communicator; documents do it before their items go.
    static void RemoveAllItemCommunicators();
    static int GetItemCommunicatorCount();

    qItem* GetQItem() const override { return GetServerItem(); }

private:
    explicit CEntityDocItem(qItem* pItem);
};
