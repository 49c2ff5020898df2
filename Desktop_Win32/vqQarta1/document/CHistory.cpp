#include "document/CHistory.h"

#include "desktop/Desktops.h"

#include "figura/CEntityDocItem.h"

#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"

#include <algorithm>

using CHistoryState = CHistory::CHistoryState;

namespace {

// Program-wide: histories are numbered, entry ids are never reused.
int next_history_number = 1;
std::uint32_t next_entry_id = 1;

bool desktops_on() {
    return desktops::enabled();
}

} // namespace

qItem* CHistoryState::GetKernelItem() const noexcept {
    qItem* it = item.get();
    return it != nullptr && !it->is_deleted() ? it : nullptr;
}

CEntityDocItem* CHistoryState::GetEntityDocItem() const {
    qItem* it = GetKernelItem();
    return it != nullptr ? CEntityDocItem::CreateItemCommunicator(it) : nullptr;
}

CHistory::CHistory() : m_nNumber(next_history_number++) {}

CHistory::~CHistory() = default;

std::uint32_t CHistory::GetCurrentEntryId() const noexcept {
    if (m_nPosition < 0 || m_entries.empty())
        return 0;
    const int at = std::min(m_nPosition, GetCount() - 1);
    return m_entries[static_cast<std::size_t>(at)]->entry_id;
}

qItem* CHistory::GetEntryItem(int index) const {
    return index >= 0 && index < GetCount() ? GetKernelItemAt(index) : nullptr;
}

CHistoryState* CHistory::FindEntryById(long id) const {
    const int i = FindEntryIndexById(id);
    return i >= 0 ? GetEntryAt(i) : nullptr;
}

int CHistory::FindEntryIndexById(long id) const {
    for (int i = 0; i < GetCount(); ++i)
        if (static_cast<long>(m_entries[static_cast<std::size_t>(i)]->entry_id) == id)
            return i;
    return -1;
}

CHistoryState* CHistory::FindEntryByObject(const qItem* item) const {
    if (item == nullptr)
        return nullptr;
    for (const auto& e : m_entries)
        if (e->item.get() == item)
            return e.get();
    return nullptr;
}

void CHistory::erase_at(int index, int* other) {
    m_entries.erase(m_entries.begin() + index);
    if (m_nPosition >= index)
        --m_nPosition;
    if (other != nullptr && *other >= index)
        --*other;
}

void CHistory::RemoveDeadEntries(int* index) {
    const int before = GetCount();
    for (int i = GetCount() - 1; i >= 0; --i)
        if (m_entries[static_cast<std::size_t>(i)]->IsDead())
            erase_at(i, index);
    while (GetCount() > max_entries)
        erase_at(0, index);
    if (GetCount() != before)
        desktops::history_changed();
}

void CHistory::RemoveEntryAt(int index) {
    if (index >= 0 && index < GetCount())
        erase_at(index, nullptr);
}

void CHistory::leave_current(std::int64_t page_id) {
    if (m_nPosition < 0 || m_nPosition >= GetCount())
        return;
    CHistoryState& current = *m_entries[static_cast<std::size_t>(m_nPosition)];
    current.page_id = page_id;
    // After going back, the left entry comes right before the new one in the visit order.
    if (FindNextVisitedId(current.entry_id) != -1)
        StampVisit(current);
}

bool CHistory::Visit(CFitFace* object, std::int64_t page_id, bool activate) {
    qItem* item = nullptr;
    if (auto* server = dynamic_cast<CFitServer*>(object);
        server != nullptr && server->GetServerItem() != nullptr)
        item = server->GetServerItem();
    else if (auto* client = dynamic_cast<CFitClient*>(object);
             client != nullptr && client->GetServer(0) != nullptr)
        item = client->GetServer(0)->GetServerItem();
    if (object == nullptr)
        return false;
    if (item == nullptr || item->is_deleted()) {
        // An entry for nothing is dead: the clean-up takes it again, and the entries ahead are gone; the
        // entry left keeps its page as for any visit.
        if (!desktops_on() && m_nPosition >= 0)
            while (GetCount() > m_nPosition + 1)
                m_entries.pop_back();
        leave_current(page_id);
        ++next_entry_id;
        RemoveDeadEntries();
        return true;
    }
    return Visit(item, page_id, activate);
}

bool CHistory::Visit(qItem* item, std::int64_t page_id, bool activate) {
    if (item == nullptr)
        return false;
    if (desktops_on()) {
        if (CHistoryState* known = FindEntryByObject(item)) {
            m_nPosition = FindEntryIndexById(known->entry_id);
            StampVisit(*known);
            // Showing the entry's window visits it again; that must not come back here.
            static bool activating = false;
            if (activate && !activating) {
                activating = true;
                desktops::activate_history_entry(static_cast<long>(known->entry_id));
                activating = false;
            }
            return false;
        }
    } else if (m_nPosition >= 0) {
        // The entries ahead of the current one are dropped. With no current entry nothing lies
        // ahead: the list is kept and the visit goes to its end.
        while (GetCount() > m_nPosition + 1)
            m_entries.pop_back();
    }
    leave_current(page_id);
    auto entry = std::make_unique<CHistoryState>();
    entry->item = qItemPtr(item);
    entry->entry_id = next_entry_id++;
    StampVisit(*entry);
    m_entries.push_back(std::move(entry));
    m_nPosition = GetCount() - 1;
    RemoveDeadEntries();
    return true;
}

int CHistory::FindBackIndex() {
    RemoveDeadEntries();
    if (m_entries.empty())
        return -1;
    for (int i = std::clamp(m_nPosition - 1, 0, GetCount() - 1); i >= 0; --i)
        if (!GetEntryAt(i)->IsDead())
            return i;
    return -1;
}

int CHistory::FindForwardIndex() {
    RemoveDeadEntries();
    for (int i = m_nPosition + 1; i < GetCount(); ++i)
        if (!GetEntryAt(i)->IsDead())
            return i;
    return -1;
}

qItem* CHistory::move_to(int index, std::int64_t& page_id) {
    page_id = 0;
    if (index < 0)
        return nullptr;
    m_nPosition = index;
    page_id = GetEntryAt(index)->page_id;
    return GetKernelItemAt(index);
}

qItem* CHistory::GoBack(std::int64_t& page_id) {
    return move_to(FindBackIndex(), page_id);
}

qItem* CHistory::GoForward(std::int64_t& page_id) {
    return move_to(FindForwardIndex(), page_id);
}

qItem* CHistory::GoToEntry(long id, std::int64_t& page_id, bool restamp) {
    page_id = 0;
    if (id == -1) {
        m_nPosition = -1;
        return nullptr;
    }
    const int index = FindEntryIndexById(id);
    if (index < 0)
        return nullptr;
    if (restamp)
        StampVisit(*GetEntryAt(index));
    return move_to(index, page_id);
}

void CHistory::SetCurrentEntryPage(std::int64_t page_id) {
    if (m_nPosition >= 0 && m_nPosition < GetCount())
        GetEntryAt(m_nPosition)->page_id = page_id;
}

bool CHistory::CanGoBack() {
    if (!desktops_on())
        return m_nPosition >= 1;
    return FindPreviousVisitedId(static_cast<long>(GetCurrentEntryId())) != -1;
}

bool CHistory::CanGoForward() {
    if (!desktops_on())
        return m_nPosition < GetCount() - 1;
    return FindNextVisitedId(static_cast<long>(GetCurrentEntryId())) != -1;
}

long CHistory::FindPreviousVisitedId(long id) const {
    const CHistoryState* from = FindEntryById(id);
    if (from == nullptr)
        return -1;
    const CHistoryState* best = nullptr;
    for (const auto& e : m_entries)
        if (e->visit != 0 && e->visit < from->visit && (best == nullptr || e->visit > best->visit))
            best = e.get();
    return best != nullptr ? static_cast<long>(best->entry_id) : -1;
}

long CHistory::FindNextVisitedId(long id) const {
    const CHistoryState* from = FindEntryById(id);
    if (from == nullptr)
        return -1;
    const CHistoryState* best = nullptr;
    for (const auto& e : m_entries)
        if (e->visit > from->visit && e->visit < max_visit && (best == nullptr || e->visit < best->visit))
            best = e.get();
    return best != nullptr ? static_cast<long>(best->entry_id) : -1;
}

long CHistory::GetMostRecentId() const {
    const CHistoryState* best = nullptr;
    for (const auto& e : m_entries)
        if (best == nullptr || e->visit > best->visit)
            best = e.get();
    return best != nullptr ? static_cast<long>(best->entry_id) : -1;
}

long CHistory::GetLeastRecentId() const {
    const CHistoryState* best = nullptr;
    for (const auto& e : m_entries)
        if (best == nullptr || e->visit < best->visit)
            best = e.get();
    return best != nullptr ? static_cast<long>(best->entry_id) : -1;
}

void CHistory::ForgetVisit(long id) {
    if (CHistoryState* e = FindEntryById(id))
        e->visit = 0;
}

void CHistory::ForgetAllVisits() {
    for (auto& e : m_entries)
        e->visit = 0;
}

qItem* CHistory::GetItemBack(int steps) {
    int index = m_nPosition - steps;
    RemoveDeadEntries(&index);
    return GetEntryItem(index);
}

void CHistory::Clear() {
    m_entries.clear();
    m_nPosition = -1;
}

long CHistory::RunHistoryMoveHandler(bool back) {
    if (m_pDocument == nullptr || m_pDocument->GetHistoryMoveHandler().empty())
        return 0;
    Qvm_interpreter* vm = m_pDocument->GetBasicInterpreter();
    if (vm == nullptr)
        return 0;
    using kernel::script::Value;
    int index = back ? m_nPosition - 1 : m_nPosition + 1;
    RemoveDeadEntries(&index);
    qItem* target = GetEntryItem(index);
    vm->SetValue(target != nullptr ? Value::from_object(kernel::binding::item_object(target)) : Value::null(),
                 "g_HistoryDefaultItem");
    vm->SetValue(Value::from_long(back ? 1 : 0), "g_bHistoryBack");
    const Value result = vm->EvaluateCode(m_pDocument->GetHistoryMoveHandler());
    vm->SetValue(Value::from_long(0), "g_HistoryDefaultItem");
    return result.is_invalid() ? 0 : kernel::script::to_long(result);
}
