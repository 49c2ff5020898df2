#include "vqkernel/qSet.h"

#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qItem.h"

qSet::qSet(qCollection* items, std::string order_expression, bool distinct)
    : m_order_expression(std::move(order_expression)), m_distinct(distinct),
      m_order(std::make_unique<CVQCollectionDocPort>(items)) {
    m_order->SetOrderExpression(m_order_expression);
}

qSet::~qSet() = default;

void qSet::SetItems(qCollection* items) {
    m_order->SetCollection(items);
}

qCollection* qSet::GetItems() const {
    return m_order->GetCollection();
}

void qSet::SetOrderExpression(std::string text) {
    m_order_expression = std::move(text);
    m_order->SetOrderExpression(m_order_expression);
}

CVQCollectionDocPort& qSet::ordered(const cRead_context* context) const {
    const std::string& wanted =
        context != nullptr && !context->expression.empty() ? context->expression : m_order_expression;
    if (wanted != m_order->GetOrderExpression())
        m_order->SetOrderExpression(wanted);
    return *m_order;
}

int qSet::GetItemsNo() const {
    long first = 0, last = -1;
    return ordered(nullptr).GetItemsRange(first, last) ? static_cast<int>(last - first + 1) : 0;
}

bool qSet::IsInSet(const qItem* item) const {
    return GetItemPos(item) >= 0;
}

long qSet::GetFirstItemPos() const {
    return GetItemsNo() > 0 ? 0 : -1;
}

long qSet::GetLastItemPos() const {
    return GetItemsNo() - 1;
}

long qSet::GetItemPos(const qItem* item) const {
    if (item == nullptr)
        return -1;
    Doc_item* shown = CVQDocItem::GetItemCommunicator(const_cast<qItem*>(item));
    return shown != nullptr ? ordered(nullptr).GetItemPosition(shown) : -1;
}

qItem* qSet::GetItemAtPos(long position) const {
    Doc_item* shown = ordered(nullptr).GetItemAtPosition(position);
    return shown != nullptr ? shown->GetQItem() : nullptr;
}

namespace {

qItem* item_of(Doc_item* shown) {
    return shown != nullptr ? shown->GetQItem() : nullptr;
}

} // namespace

qItem* qSet::ReadFirst(cRead_context& context) const {
    context.compiled = true;
    return item_of(ordered(&context).ReadFirst());
}

qItem* qSet::ReadLast(cRead_context& context) const {
    context.compiled = true;
    return item_of(ordered(&context).ReadLast());
}

qItem* qSet::ReadNext(cRead_context& context) const {
    context.compiled = true;
    if (context.current == nullptr)
        return nullptr;
    return item_of(ordered(&context).ReadNext(CVQDocItem::GetItemCommunicator(context.current)));
}

qItem* qSet::ReadPrev(cRead_context& context) const {
    context.compiled = true;
    if (context.current == nullptr)
        return nullptr;
    return item_of(ordered(&context).ReadPrev(CVQDocItem::GetItemCommunicator(context.current)));
}

variant qSet::evaluate_order_expression(qItem* item) const {
    return ordered(nullptr).evaluate_order_expression(item);
}

void qSet::SetDocPortCommunicator(std::unique_ptr<CVQDocPort> port) {
    m_port = std::move(port);
}
