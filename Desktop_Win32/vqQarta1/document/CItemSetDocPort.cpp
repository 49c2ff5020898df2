#include "document/CItemSetDocPort.h"

#include "figura/CEntityDocItem.h"
#include "vqcore/variant_compare.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qSet.h"

#include <memory>

namespace {

Doc_item* shown(qItem* item) {
    return item != nullptr ? CEntityDocItem::CreateItemCommunicator(item) : nullptr;
}

// Equal order values: the same kind and equal by the variant rules. Values of a kind that has no
// equality are unequal rather than an error: a grid reading its rows never stops on them.
bool same_order_value(const variant& a, const variant& b) {
    return a.IsEmpty() && b.IsEmpty() ? a.GetType() == b.GetType() : same_variant_value(a, b);
}

// Every reading releases what it compiled and registered when it is done.
struct Reading {
    cRead_context& context;
    ~Reading() { context.release_temporaries(); }
};

} // namespace

CItemSetDocPort::CItemSetDocPort() : CVQDocPort(nullptr, 1, 0xFFFFFFFF, 0) {}

CItemSetDocPort::~CItemSetDocPort() = default;

int CItemSetDocPort::SetVData(const variant&, long) {
    return 0;
}

int CItemSetDocPort::GetVData(variant&, long) {
    return 0;
}

int CItemSetDocPort::GetLongData(long& out, long id) {
    return CFitClient::GetLongData(out, id);
}

int CItemSetDocPort::CallServer(long code, long id, void* arg, void** out, long stamp, long, long) {
    return CFitClient::CallServer(code, id, arg, out, stamp, 0, 0);
}

cRead_context& CItemSetDocPort::prepare_order_read_context(qItem* current) {
    thread_local cRead_context context;
    context.current = current;
    context.expression = m_set != nullptr ? m_set->GetOrderExpression() : std::string();
    context.compiled = false; // the text is compiled anew
    return context;
}

Doc_item* CItemSetDocPort::ReadFirst() {
    if (m_set == nullptr)
        return nullptr;
    Reading reading{prepare_order_read_context(nullptr)};
    return shown(m_set->ReadFirst(reading.context));
}

Doc_item* CItemSetDocPort::ReadLast() {
    if (m_set == nullptr)
        return nullptr;
    Reading reading{prepare_order_read_context(nullptr)};
    return shown(m_set->ReadLast(reading.context));
}

Doc_item* CItemSetDocPort::ReadNext(Doc_item* current) {
    return step(current, true);
}

Doc_item* CItemSetDocPort::ReadPrev(Doc_item* current) {
    return step(current, false);
}

Doc_item* CItemSetDocPort::step(Doc_item* current, bool forward) {
    if (m_set == nullptr)
        return nullptr;
    qItem* item = current != nullptr ? current->GetQItem() : nullptr;
    Reading reading{prepare_order_read_context(item)};
    const auto next = [&]() {
        return forward ? m_set->ReadNext(reading.context) : m_set->ReadPrev(reading.context);
    };
    if (m_set->IsDistinctOrderSet() == 0)
        return shown(next());
    if (item == nullptr)
        return nullptr;
    // One row per order value: the items after this one with the same value are passed over.
    const variant here = m_set->evaluate_order_expression(item);
    for (qItem* other = next(); other != nullptr; other = next()) {
        if (!same_order_value(here, m_set->evaluate_order_expression(other)))
            return shown(other);
        reading.context.current = other;
    }
    return nullptr;
}

bool CItemSetDocPort::IsValidItem(Doc_item* item) {
    qItem* q = item != nullptr ? item->GetQItem() : nullptr;
    return m_set != nullptr && q != nullptr && m_set->IsInSet(q);
}

bool CItemSetDocPort::ExistsAnyItem() {
    return m_set != nullptr && m_set->GetItemsNo() > 0;
}

bool CItemSetDocPort::GetItemsRange(long& first, long& last) {
    if (m_set == nullptr)
        return false;
    first = m_set->GetFirstItemPos();
    last = m_set->GetLastItemPos();
    return true;
}

long CItemSetDocPort::GetItemPosition(Doc_item* item) {
    if (m_set == nullptr)
        return -1;
    qItem* q = item != nullptr ? item->GetQItem() : nullptr;
    return q != nullptr ? m_set->GetItemPos(q) : 0;
}

Doc_item* CItemSetDocPort::GetItemAtPosition(long position) {
    return m_set != nullptr ? shown(m_set->GetItemAtPos(position)) : nullptr;
}

bool CItemSetDocPort::OnOpenSearch() {
    return CVQDocPort::OnOpenSearch();
}

Doc_item* CItemSetDocPort::SearchNext(Doc_item* from, int flags, const vq_string& text) {
    return CVQDocPort::SearchNext(from, flags, text);
}

Doc_item* CItemSetDocPort::SearchPrev(Doc_item* from, int flags, const vq_string& text) {
    return CVQDocPort::SearchPrev(from, flags, text);
}

bool CItemSetDocPort::IsFitSearch(Doc_item* item) {
    qItem* q = item != nullptr ? item->GetQItem() : nullptr;
    if (m_set == nullptr || q == nullptr)
        return false;
    return text_fits_search(m_set->evaluate_order_expression(q).ToString(), GetSearchText());
}

CItemSetDocPort* get_item_set_doc_port(qSet* set) {
    if (set == nullptr)
        return nullptr;
    if (auto* kept = dynamic_cast<CItemSetDocPort*>(set->GetDocPortCommunicator()))
        return kept;
    auto port = std::make_unique<CItemSetDocPort>();
    CItemSetDocPort* made = port.get();
    set->SetDocPortCommunicator(std::move(port));
    made->SetSet(set);
    return made;
}
