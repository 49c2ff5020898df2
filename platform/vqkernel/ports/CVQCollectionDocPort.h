// The document port over one kernel collection: its elements in collection order, or sorted by an
// order expression; a distinct-order port shows one row per order value. Searches match the start
// of the order value.
#pragma once

#include "vqkernel/ports/CVQDocPort.h"

#include "vqcore/variant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CFitFace;
class qCollection;
class qItem;

// A view of the port (a grid) that sorts, filters and finds through it: what the port asks its user
// through the view. A view that goes is forgotten by every port that knew it.
class Port_user_view {
public:
    Port_user_view() = default;
    Port_user_view(const Port_user_view&) = delete;
    Port_user_view& operator=(const Port_user_view&) = delete;
    virtual ~Port_user_view() = default;

    // The columns to order by and the direction, the current ones given; false keeps the order.
    virtual bool ChooseUserOrder(std::vector<std::string>& columns, bool& ascending) = 0;
    // The filter condition edited by the user (the view's grid-type item given, may be null); false:
    // cancelled.
    virtual bool AskFilterCondition(std::string& condition, qItem* gridType) = 0;
    // The element the user looks for; null when none was found now (the view may go on looking).
    virtual Doc_item* AskItemToFind() = 0;

    std::weak_ptr<const int> liveness() const noexcept { return m_alive; }

private:
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};

class CVQCollectionDocPort : public CVQDocPort {
public:
    explicit CVQCollectionDocPort(qCollection* collection = nullptr, int read_mode = 0);
    ~CVQCollectionDocPort() override;

    // The collection is held by its checked handle: a collection that went away reads as none.
    void SetCollection(qCollection* collection);
    qCollection* GetCollection() const;
    int GetReadMode() const noexcept { return m_read_mode; }

    // ---- The elements as the views of the port add and delete them, on the calling thread.
    // Whether a view (the client asking; may be null) can add an element: the collection lives and
    // has a type of element.
    bool CanCreateElement(const CFitFace* client) const;
    // A new element at the end of the collection; null when none could be made. `mode` is kept for
    // the callers (0: a plain new element).
    qItem* CreateNewElement(int mode);
    // Whether the document item's live item is listed in the collection.
    bool CanDeleteElement(Doc_item* item, const CFitFace* client) const;
    // Deletes the document item's item from the collection (an element it only lists is removed);
    // false when it is not listed. `mode` is kept for the callers (1: as the user asked).
    bool DeleteElement(Doc_item* item, int mode);
    // Where a paste into the port's views goes: the collection itself (null when it went away).
    qCollection* GetPasteTarget() const { return GetCollection(); }

    // ---- The grid's searches: the first and last element whose text starts with `text`, and the
    // next and previous one from `current`. The port keeps one search, so the context is not read.
    Doc_item* FindFirst(long context, const vq_string& text);
    Doc_item* FindNext(long context, Doc_item* current, const vq_string& text);
    Doc_item* FindPrev(long context, Doc_item* current, const vq_string& text);
    Doc_item* FindLast(long context, const vq_string& text);

    // ---- What the views show of the collection, per context (a grid's): a filter condition every
    // shown element meets and a user order of the view's columns by name. The port keeps them, each
    // view applies them to its rows; a context the port has not seen has neither.
    std::string GetFilter(long context) const;
    // Sets the context's filter and answers the one it had. `mode` is kept for the callers (1: the
    // condition as given).
    std::string SetFilter(long context, int mode, std::string condition);
    // Mode 1: the columns given (null: none), ascending when `flag` is non-zero. Mode 2: the order the
    // context's view chooses with its user, from the current one (`flag` non-zero: with nothing
    // chosen yet, ascending). Answers whether the order was set; any other mode sets nothing.
    bool SetUserOrder(long context, int mode, int flag, const std::vector<std::string>* columns);
    const std::vector<std::string>& GetUserOrder(long context) const;
    bool IsUserOrderAscending(long context) const;
    // The filter asked of the user through `client` (the context's view from then on) with its
    // grid-type item; answers whether the filter was set.
    bool FilterFindItem(long context, Port_user_view* client, qItem* gridType);
    // The element the context's view finds with its user; null when none was found (or there is no
    // view).
    Doc_item* FindItem(long context);
    // The view that asks the user for the context; null forgets it.
    void AttachUserView(long context, Port_user_view* view);
    Port_user_view* GetUserView(long context) const;

    void SetOrderExpression(std::string text);
    const std::string& GetOrderExpression() const noexcept { return m_order_expression; }
    // What an incremental search compares with the typed text: this expression's value on each
    // element (an element as its display text); empty: the order value, as before.
    void SetSearchExpression(std::string text) { m_search_expression = std::move(text); }
    const std::string& GetSearchExpression() const noexcept { return m_search_expression; }
    void SetDistinctOrder(bool on);
    bool IsDistinctOrder() const noexcept { return m_distinct; }

    Doc_item* ReadFirst() override;
    Doc_item* ReadLast() override;
    Doc_item* ReadNext(Doc_item* current) override;
    Doc_item* ReadPrev(Doc_item* current) override;
    bool IsValidItem(Doc_item* item) override;
    bool ExistsAnyItem() override;
    bool GetItemsRange(long& first, long& last) override;
    long GetItemPosition(Doc_item* item) override;
    Doc_item* GetItemAtPosition(long position) override;

    // The order value of an item: the order expression on it, else its display text.
    variant evaluate_order_expression(qItem* item);

    // The port a value names by its checked handle (a sensor's value, say); null for any other value.
    static CVQCollectionDocPort* FromValue(const variant& value);
    // The port of a collection for a read mode: one per collection and mode, made on demand and kept
    // until freed. Null for no collection.
    static CVQCollectionDocPort* GetCollectionCommunicator(qCollection* collection, int read_mode);
    // Drops the kept ports that have no client (all of them with `all`); answers how many went.
    static int MakeFreeSpace(bool all = false);

protected:
    vq_string get_search_value(Doc_item* item) override;

private:
    struct Row {
        qItem* item;
        variant order;
    };
    // The rows in order, computed again only after a change.
    const std::vector<Row>& rows();
    Doc_item* step(Doc_item* current, bool forward);

    struct User_view_state {
        std::string filter;
        std::vector<std::string> order;
        bool ascending = true;
        Port_user_view* view = nullptr;
        std::weak_ptr<const int> view_alive;
    };
    const User_view_state* user_state(long context) const;

    std::map<long, User_view_state> m_user_views;
    std::uint32_t m_collection = 0; // checked handle
    int m_read_mode;
    std::string m_order_expression;
    std::string m_search_expression;
    bool m_distinct = false;
    std::uint64_t m_stamp = 0;
    std::vector<Row> m_rows;
    std::unordered_map<const qItem*, std::size_t> m_position;
};
