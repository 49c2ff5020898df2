// Communicators: the data server that stands for one kernel item, shared by everything that shows it.
#pragma once

#include "vqkernel/ports/Doc_item.h"

class qItem;

class CEntityDocItem : public CVQDocItem {
public:
    ~CEntityDocItem() override;

    // The item's communicator: the one the cache holds, else a new one entered there. It stays valid
    // until it is removed from the cache; null for no item or a deleted one. The communicator holds a
    // counted reference to its item.
    static CEntityDocItem* CreateItemCommunicator(qItem* pItem);
    // The same, under the name the kernel's bridge and the context items use.
    static CEntityDocItem* CreateCommunicator(qItem* pItem) { return CreateItemCommunicator(pItem); }
    static CEntityDocItem* FindItemCommunicator(const qItem* pItem);
    // Destroys the item's communicator (its clients then read no server); false when it has none.
    static bool RemoveItemCommunicator(const qItem* pItem);
    // Destroys every communicator; documents do it before their items go.
    static void RemoveAllItemCommunicators();
    static int GetItemCommunicatorCount();

    qItem* GetQItem() const override { return GetServerItem(); }

    // Code 8 goes on to every client that shows the item: each takes the item's present state (and
    // what was typed into it).
    enum : long { run_item_controls = 8 };
    int OnRun(long code, long index, CFitFace* sender, long extra) override;
    // Datum 170137: 1 while the item is free to change (it is alive); whoever would change it need not
    // ask the server first.
    enum : long { data_free_to_change = 170137 };
    int GetLongData(long& out, long id) override;

private:
    explicit CEntityDocItem(qItem* pItem);
};
