// Item sets: the items of a collection read in the order an order expression gives. A distinct-order
// set is shown with one row per order value. Reading goes through a read context of the calling
// thread that carries the current item and the order expression's text. A set keeps the document
// port registered for it and deletes it when it goes.
#pragma once

#include "vqcore/variant.h"

#include <memory>
#include <string>

class CVQCollectionDocPort;
class CVQDocPort;
class qCollection;
class qItem;

// What an ordered reading works with: the item it starts from (none for the first and last), the
// expression text it orders by, and whether that text was compiled (a new text is compiled anew).
struct cRead_context {
    qItem* current = nullptr;
    std::string expression;
    bool compiled = false;
    // Temporary expressions and index registrations of the reading, let go of afterwards.
    void release_temporaries() noexcept { compiled = false; }
};

class qSet {
public:
    explicit qSet(qCollection* items = nullptr, std::string order_expression = {}, bool distinct = false);
    ~qSet();
    qSet(const qSet&) = delete;
    qSet& operator=(const qSet&) = delete;

    // The set's items; held by the collection's checked handle, so a collection that went reads as none.
    void SetItems(qCollection* items);
    qCollection* GetItems() const;
    const std::string& GetOrderExpression() const noexcept { return m_order_expression; }
    void SetOrderExpression(std::string text);
    // Non-zero for a set that shows one row per order value.
    int IsDistinctOrderSet() const noexcept { return m_distinct ? 1 : 0; }
    void SetDistinctOrder(bool on) noexcept { m_distinct = on; }

    int GetItemsNo() const;
    bool IsInSet(const qItem* item) const;
    // Positions in order, from 0; -1 for none.
    long GetFirstItemPos() const;
    long GetLastItemPos() const;
    long GetItemPos(const qItem* item) const;
    qItem* GetItemAtPos(long position) const;

    // Ordered reading by the context's expression (the set's own when it names none): the first and the
    // last item, and the one after or before the context's current item. None past either end.
    qItem* ReadFirst(cRead_context& context) const;
    qItem* ReadLast(cRead_context& context) const;
    qItem* ReadNext(cRead_context& context) const;
    qItem* ReadPrev(cRead_context& context) const;
    // The order expression's value on the item (its display text without an expression).
    variant evaluate_order_expression(qItem* item) const;

    // The document port registered with the set (none until one is); the set owns it.
    CVQDocPort* GetDocPortCommunicator() const noexcept { return m_port.get(); }
    void SetDocPortCommunicator(std::unique_ptr<CVQDocPort> port);

private:
    CVQCollectionDocPort& ordered(const cRead_context* context) const;

    std::string m_order_expression;
    bool m_distinct;
    // The ordering over the items: the kernel's collection port, without distinct values.
    std::unique_ptr<CVQCollectionDocPort> m_order;
    std::unique_ptr<CVQDocPort> m_port;
};
