// The document's port over its types: one row per user type (a type a repository brought that is
// neither a collection type nor a storage type of the user interface), in the kernel's order; a row
// is the document item of the type's own item. The port answers the data of its types by element
// (element 0 is the port itself, element i type i-1, as the type browser numbers them) and their
// menus: a type's menu holds the operations of its type item; the port's own node has none.
#pragma once

#include "vqkernel/operations/Operations_menu.h"
#include "vqkernel/ports/CVQDocPort.h"

#include <vector>

class qType;
class variant;

class CVQTypeDocPort : public CVQDocPort {
public:
    // Requests of the type browser (the low bit of a code is ignored).
    enum : unsigned long { request_label = 0x20000000 };

    explicit CVQTypeDocPort(CDocument* document = nullptr);
    ~CVQTypeDocPort() override;

    // The user types as they stand now.
    static std::vector<qType*> UserTypes();
    // The type a row stands for; null for a row that is no type's.
    static qType* TypeOf(Doc_item* row);

    Doc_item* ReadFirst() override;
    Doc_item* ReadLast() override;
    Doc_item* ReadNext(Doc_item* current) override;
    Doc_item* ReadPrev(Doc_item* current) override;
    bool IsValidItem(Doc_item* item) override;
    bool GetItemsRange(long& first, long& last) override;
    long GetItemPosition(Doc_item* item) override;
    Doc_item* GetItemAtPosition(long position) override;

    // Types and the port itself: GetPropertiesCount answers the types + 1.
    int GetPropertiesCount() const;
    // Element i > 0: type i-1's data as the type answers it (qType::GetVData); 0 for the port itself
    // and for a type that is not there.
    int GetElementData(variant& out, long id, int element);
    // A label request writes element `id`'s name ("All Types" for the port) into the text `*out`
    // points to; a menu request, with the element in the int `*out` points to, goes to that type's
    // menu (the element becomes -1, the type itself), and on the port's own node offers nothing
    // (answers 1). Other requests go to the base.
    int CallServer(long code, long id, void* arg, void** out, long stamp, long a, long b) override;

private:
    Doc_item* row_of(qType* type) const;
    long position_of(Doc_item* item) const;

    Operations_menu m_menu; // what a type's menu last offered
};
