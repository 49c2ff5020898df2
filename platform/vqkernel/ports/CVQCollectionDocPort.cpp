#include "vqkernel/ports/CVQCollectionDocPort.h"

#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/sensors.h"

#include "vqcore/string_collate.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Equal order values: the same kind and equal by the variant rules. Kinds that have no equality are
// unequal rather than an error, so a distinct-order walk never stops on them.
bool same_order_value(const variant& a, const variant& b) {
    return a.IsEmpty() && b.IsEmpty() ? a.GetType() == b.GetType() : same_variant_value(a, b);
}

// Sorting order: by kind first, then by value within a kind (texts by the collation).
bool order_before(const variant& a, const variant& b) {
    if (a.GetType() != b.GetType())
        return a.GetType() < b.GetType();
    switch (a.GetType()) {
    case variant::vt_string:
        return string_collate_compare(a.GetString().c_str(), b.GetString().c_str()) < 0;
    case variant::vt_date:
        return a.GetDate().GetData() < b.GetDate().GetData();
    case variant::vt_number:
    case variant::vt_currency:
    case variant::vt_span:
        return a.ToDouble() < b.ToDouble();
    case variant::vt_item: {
        const qItem* x = a.GetItem();
        const qItem* y = b.GetItem();
        return (x ? x->GetId() : 0) < (y ? y->GetId() : 0);
    }
    default:
        return a.ToLong() < b.ToLong();
    }
}

// Kept collection ports by (collection handle, read mode): a handle, not an address, so a port is
// never handed out for another collection that took a freed one's place.
std::map<std::pair<std::uint32_t, int>, std::unique_ptr<CVQCollectionDocPort>>& kept_ports() {
    static auto* ports = new std::map<std::pair<std::uint32_t, int>, std::unique_ptr<CVQCollectionDocPort>>;
    return *ports;
}

} // namespace

CVQCollectionDocPort* CVQCollectionDocPort::FromValue(const variant& value) {
    if (value.GetType() != variant::vt_long)
        return nullptr;
    const long number = value.ToLong();
    if (number <= 0 || number > static_cast<long>(UINT32_MAX))
        return nullptr;
    return dynamic_cast<CVQCollectionDocPort*>(
        CFitFace::from_fit_handle(static_cast<kernel::handle_t>(number)));
}

CVQCollectionDocPort* CVQCollectionDocPort::GetCollectionCommunicator(qCollection* collection,
                                                                      int read_mode) {
    if (!collection)
        return nullptr;
    auto& slot = kept_ports()[{collection->get_handle(), read_mode}];
    if (!slot || slot->GetCollection() != collection)
        slot = std::make_unique<CVQCollectionDocPort>(collection, read_mode);
    return slot.get();
}

int CVQCollectionDocPort::MakeFreeSpace(bool all) {
    auto& ports = kept_ports();
    std::vector<std::unique_ptr<CVQCollectionDocPort>> going;
    for (auto it = ports.begin(); it != ports.end();) {
        if (all || it->second->get_clients().empty() || !it->second->GetCollection()) {
            going.push_back(std::move(it->second));
            it = ports.erase(it);
        } else {
            ++it;
        }
    }
    return static_cast<int>(going.size());
}

CVQCollectionDocPort::CVQCollectionDocPort(qCollection* collection, int read_mode) : m_read_mode(read_mode) {
    SetCollection(collection);
}

CVQCollectionDocPort::~CVQCollectionDocPort() = default;

void CVQCollectionDocPort::SetCollection(qCollection* collection) {
    m_collection = collection ? collection->get_handle() : 0;
    m_stamp = 0;
}

qCollection* CVQCollectionDocPort::GetCollection() const {
    return m_collection ? qCollection::from_handle(m_collection) : nullptr;
}

bool CVQCollectionDocPort::CanCreateElement(const CFitFace*) const {
    const qCollection* collection = GetCollection();
    return collection != nullptr && collection->get_element_type() != nullptr;
}

qItem* CVQCollectionDocPort::CreateNewElement(int) {
    qCollection* collection = GetCollection();
    if (collection == nullptr || !CanCreateElement(nullptr))
        return nullptr;
    return collection->CreateNewElement(Qarta_server::get_current_calling_thread());
}

bool CVQCollectionDocPort::CanDeleteElement(Doc_item* item, const CFitFace*) const {
    const qCollection* collection = GetCollection();
    qItem* element = item != nullptr ? item->GetQItem() : nullptr;
    return collection != nullptr && element != nullptr && !element->is_deleted() &&
           (collection->is_all_items() ? element->get_type() == collection->get_element_type()
                                       : collection->find_position(element) >= 0);
}

bool CVQCollectionDocPort::DeleteElement(Doc_item* item, int) {
    if (!CanDeleteElement(item, nullptr))
        return false;
    return GetCollection()->DeleteElement(Qarta_server::get_current_calling_thread(), item->GetQItem());
}

void CVQCollectionDocPort::SetOrderExpression(std::string text) {
    m_order_expression = std::move(text);
    m_stamp = 0;
}

void CVQCollectionDocPort::SetDistinctOrder(bool on) {
    m_distinct = on;
}

variant CVQCollectionDocPort::evaluate_order_expression(qItem* item) {
    if (!item)
        return variant();
    if (m_order_expression.empty())
        return variant(item->GetDisplayText());
    variant out;
    if (!kernel::evaluate_sensor_expression(item, m_order_expression, out))
        out = variant();
    return out;
}

const std::vector<CVQCollectionDocPort::Row>& CVQCollectionDocPort::rows() {
    qCollection* c = GetCollection();
    const std::uint64_t now = kernel::current_change_stamp();
    if (m_stamp == now && c)
        return m_rows;
    m_rows.clear();
    m_position.clear();
    m_stamp = c ? now : 0;
    if (!c)
        return m_rows;
    const int n = c->GetElementsNo();
    m_rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        if (qItem* item = c->GetAt(i); item && !item->is_deleted())
            m_rows.push_back(
                {item, m_order_expression.empty() ? variant() : evaluate_order_expression(item)});
    if (!m_order_expression.empty())
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [](const Row& a, const Row& b) { return order_before(a.order, b.order); });
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_position.emplace(m_rows[i].item, i);
    return m_rows;
}

Doc_item* CVQCollectionDocPort::ReadFirst() {
    const auto& r = rows();
    return r.empty() ? nullptr : CVQDocItem::GetItemCommunicator(r.front().item);
}

Doc_item* CVQCollectionDocPort::ReadLast() {
    const auto& r = rows();
    return r.empty() ? nullptr : CVQDocItem::GetItemCommunicator(r.back().item);
}

Doc_item* CVQCollectionDocPort::ReadNext(Doc_item* current) {
    return step(current, true);
}

Doc_item* CVQCollectionDocPort::ReadPrev(Doc_item* current) {
    return step(current, false);
}

Doc_item* CVQCollectionDocPort::step(Doc_item* current, bool forward) {
    qItem* item = current ? current->GetQItem() : nullptr;
    const auto& r = rows();
    const auto it = item ? m_position.find(item) : m_position.end();
    if (it == m_position.end())
        return nullptr;
    std::size_t i = it->second;
    // Without an order expression every row's order value is its text, evaluated as it is met.
    const bool lazy = m_order_expression.empty();
    const variant here = lazy ? evaluate_order_expression(item) : r[i].order;
    while (forward ? i + 1 < r.size() : i > 0) {
        i = forward ? i + 1 : i - 1;
        if (!m_distinct || !same_order_value(here, lazy ? evaluate_order_expression(r[i].item) : r[i].order))
            return CVQDocItem::GetItemCommunicator(r[i].item);
    }
    return nullptr;
}

bool CVQCollectionDocPort::IsValidItem(Doc_item* item) {
    qItem* q = item ? item->GetQItem() : nullptr;
    if (!q)
        return false;
    rows();
    return m_position.count(q) != 0;
}

bool CVQCollectionDocPort::ExistsAnyItem() {
    return !rows().empty();
}

bool CVQCollectionDocPort::GetItemsRange(long& first, long& last) {
    if (!GetCollection())
        return false;
    const auto& r = rows();
    first = 0;
    last = static_cast<long>(r.size()) - 1;
    return true;
}

long CVQCollectionDocPort::GetItemPosition(Doc_item* item) {
    if (!GetCollection())
        return -1;
    qItem* q = item ? item->GetQItem() : nullptr;
    if (!q)
        return 0;
    rows();
    const auto it = m_position.find(q);
    return it == m_position.end() ? -1 : static_cast<long>(it->second);
}

Doc_item* CVQCollectionDocPort::GetItemAtPosition(long position) {
    const auto& r = rows();
    if (position < 0 || position >= static_cast<long>(r.size()))
        return nullptr;
    return CVQDocItem::GetItemCommunicator(r[static_cast<std::size_t>(position)].item);
}

vq_string CVQCollectionDocPort::get_search_value(Doc_item* item) {
    qItem* q = item ? item->GetQItem() : nullptr;
    if (q == nullptr)
        return vq_string();
    if (m_search_expression.empty())
        return evaluate_order_expression(q).ToString();
    variant value;
    if (!kernel::evaluate_sensor_expression(q, m_search_expression, value))
        return vq_string();
    if (value.GetType() == variant::vt_item)
        return value.GetItem() != nullptr ? value.GetItem()->GetDisplayText() : vq_string();
    return value.ToString();
}

Doc_item* CVQCollectionDocPort::FindFirst(long, const vq_string& text) {
    Doc_item* first = ReadFirst();
    return first != nullptr ? SearchNext(first, search_from_current, text) : nullptr;
}

Doc_item* CVQCollectionDocPort::FindNext(long, Doc_item* current, const vq_string& text) {
    return current != nullptr ? SearchNext(current, 0, text) : nullptr;
}

Doc_item* CVQCollectionDocPort::FindPrev(long, Doc_item* current, const vq_string& text) {
    return current != nullptr ? SearchPrev(current, 0, text) : nullptr;
}

Doc_item* CVQCollectionDocPort::FindLast(long, const vq_string& text) {
    Doc_item* last = ReadLast();
    return last != nullptr ? SearchPrev(last, search_from_current, text) : nullptr;
}

// ---- The views' filters and orders

const CVQCollectionDocPort::User_view_state* CVQCollectionDocPort::user_state(long context) const {
    auto it = m_user_views.find(context);
    return it != m_user_views.end() ? &it->second : nullptr;
}

std::string CVQCollectionDocPort::GetFilter(long context) const {
    const User_view_state* state = user_state(context);
    return state != nullptr ? state->filter : std::string();
}

std::string CVQCollectionDocPort::SetFilter(long context, int, std::string condition) {
    std::string before = std::move(m_user_views[context].filter);
    m_user_views[context].filter = std::move(condition);
    return before;
}

const std::vector<std::string>& CVQCollectionDocPort::GetUserOrder(long context) const {
    static const std::vector<std::string> none;
    const User_view_state* state = user_state(context);
    return state != nullptr ? state->order : none;
}

bool CVQCollectionDocPort::IsUserOrderAscending(long context) const {
    const User_view_state* state = user_state(context);
    return state == nullptr || state->ascending;
}

bool CVQCollectionDocPort::SetUserOrder(long context, int mode, int flag,
                                        const std::vector<std::string>* columns) {
    if (mode == 1) {
        User_view_state& state = m_user_views[context];
        state.order = columns != nullptr ? *columns : std::vector<std::string>();
        state.ascending = flag != 0;
        return true;
    }
    if (mode != 2)
        return false;
    Port_user_view* view = GetUserView(context);
    if (view == nullptr)
        return false;
    std::vector<std::string> order = GetUserOrder(context);
    bool ascending = order.empty() ? flag != 0 : IsUserOrderAscending(context);
    if (!view->ChooseUserOrder(order, ascending))
        return false;
    User_view_state& state = m_user_views[context];
    state.order = std::move(order);
    state.ascending = ascending;
    return true;
}

bool CVQCollectionDocPort::FilterFindItem(long context, Port_user_view* client, qItem* gridType) {
    if (client == nullptr)
        return false;
    AttachUserView(context, client);
    std::string condition = GetFilter(context);
    if (!client->AskFilterCondition(condition, gridType))
        return false;
    SetFilter(context, 1, std::move(condition));
    return true;
}

Doc_item* CVQCollectionDocPort::FindItem(long context) {
    Port_user_view* view = GetUserView(context);
    return view != nullptr ? view->AskItemToFind() : nullptr;
}

void CVQCollectionDocPort::AttachUserView(long context, Port_user_view* view) {
    User_view_state& state = m_user_views[context];
    state.view = view;
    state.view_alive = view != nullptr ? view->liveness() : std::weak_ptr<const int>();
}

Port_user_view* CVQCollectionDocPort::GetUserView(long context) const {
    const User_view_state* state = user_state(context);
    return state != nullptr && state->view != nullptr && !state->view_alive.expired() ? state->view : nullptr;
}
