#include "vqkernel/ports/CVQDocPort.h"

#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qItem.h"

#include "vqcore/string_collate.h"

#include <algorithm>

CVQDocPort::CVQDocPort(CDocument* document, int, unsigned long, int)
    : CFitServer(1, -1, 0, 0, 0), m_document(document) {}

CVQDocPort::~CVQDocPort() = default;

Doc_item* CVQDocPort::ReadFirst() {
    return nullptr;
}
Doc_item* CVQDocPort::ReadLast() {
    return nullptr;
}
Doc_item* CVQDocPort::ReadNext(Doc_item*) {
    return nullptr;
}
Doc_item* CVQDocPort::ReadPrev(Doc_item*) {
    return nullptr;
}
bool CVQDocPort::IsValidItem(Doc_item*) {
    return false;
}
bool CVQDocPort::ExistsAnyItem() {
    return ReadFirst() != nullptr;
}
bool CVQDocPort::GetItemsRange(long&, long&) {
    return false;
}
long CVQDocPort::GetItemPosition(Doc_item*) {
    return -1;
}
Doc_item* CVQDocPort::GetItemAtPosition(long) {
    return nullptr;
}

bool CVQDocPort::GetScrollRange(long, long&, long&) {
    return false;
}
long CVQDocPort::GetScrollPosition(Doc_item*, long) {
    return -1;
}
Doc_item* CVQDocPort::GetItemAtScrollPosition(long, long) {
    return nullptr;
}
bool CVQDocPort::MoveWindowTo(Doc_item*) {
    return false;
}

Doc_item* CVQDocPort::GetItemByDelta(Doc_item* from, long delta) {
    long first = 0;
    long last = -1;
    const bool windowed = GetScrollRange(0, first, last);
    if (!windowed && !GetItemsRange(first, last))
        return nullptr;
    const long at = windowed ? GetScrollPosition(from, 0) : GetItemPosition(from);
    if (at < 0)
        return nullptr;
    const long to = std::clamp(at + delta, first, last);
    return windowed ? GetItemAtScrollPosition(to, 0) : GetItemAtPosition(to);
}

bool CVQDocPort::OnOpenSearch() {
    m_search_text = vq_string();
    return true;
}

Doc_item* CVQDocPort::SearchNext(Doc_item* from, int flags, const vq_string& text) {
    return search(from, flags, text, true);
}

Doc_item* CVQDocPort::SearchPrev(Doc_item* from, int flags, const vq_string& text) {
    return search(from, flags, text, false);
}

Doc_item* CVQDocPort::search(Doc_item* from, int flags, const vq_string& text, bool forward) {
    m_search_text = text;
    auto step = [&](Doc_item* item) { return forward ? ReadNext(item) : ReadPrev(item); };
    Doc_item* item = nullptr;
    if (!from)
        item = forward ? ReadFirst() : ReadLast();
    else
        item = (flags & search_from_current) ? from : step(from);
    for (; item; item = step(item))
        if (IsFitSearch(item))
            return item;
    if (!(flags & search_wrap) || !from)
        return nullptr;
    // Round the other end, up to the item the search started from.
    const qItem* stop = from->GetQItem();
    for (item = forward ? ReadFirst() : ReadLast(); item && item->GetQItem() != stop; item = step(item))
        if (IsFitSearch(item))
            return item;
    return nullptr;
}

bool CVQDocPort::IsFitSearch(Doc_item* item) {
    return item && item->GetQItem() && text_fits_search(get_search_value(item), m_search_text);
}

vq_string CVQDocPort::get_search_value(Doc_item* item) {
    qItem* q = item ? item->GetQItem() : nullptr;
    return q ? q->GetDisplayText() : vq_string();
}

bool CVQDocPort::GetViewPortKey(View_port_key&) const {
    return false;
}

bool CVQDocPort::text_fits_search(const vq_string& value, const vq_string& search) {
    const int n = search.GetLength();
    if (value.GetLength() < n)
        return false;
    return vq_string_eq_vq_string(vq_string_to_upper(value.Left(n)), vq_string_to_upper(search));
}
