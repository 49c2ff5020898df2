#include "vqgrid/CFitGrid.h"

#include "vqgrid/CVQItemFactory.h"
#include "vqgrid/cursor_focus.h"

#include "figura/grid_item.h"
#include "vqkernel/ports/CVQDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qItem.h"
#include "vqkernel/run_records.h"
#include "win32/win32_user.h"

#include <atomic>

// ---- CPostFocusSruct

CPostFocusSruct CPostFocusSruct::For(qItem* focus, long code) {
    CPostFocusSruct r;
    r.focus_item = focus ? focus->get_handle() : 0;
    r.code = code;
    return r;
}

CPostFocusSruct CPostFocusSruct::RefreshAt(Doc_item* row) {
    CPostFocusSruct r;
    r.code = code_refresh_at;
    if (qItem* item = row ? row->GetQItem() : nullptr)
        r.reread_item = item->get_handle();
    r.reread_row = dynamic_cast<h_target*>(row);
    return r;
}

Doc_item* CPostFocusSruct::GetRereadRow() const {
    if (auto* row = dynamic_cast<Doc_item*>(reread_row.get()))
        return row;
    qItem* item = GetRereadItemPtrOrId();
    return item ? CVQDocItem::GetItemCommunicator(item) : nullptr;
}

qItem* CPostFocusSruct::GetFocusItem() const {
    return focus_item ? qItem::from_handle(focus_item) : nullptr;
}

qItem* CPostFocusSruct::GetRereadItemPtrOrId() const {
    return reread_item ? qItem::from_handle(reread_item) : nullptr;
}

// ---- CFitGrid

CFitGrid::CFitGrid() = default;

CFitGrid::~CFitGrid() {
    if (const HWND own = GetSafeHwnd())
        forget_cursor_focus_window(own);
    // A queued request must not reach a grid that is gone.
    if (Update_request_list* list = thread_update_requests())
        list->take(static_cast<User_assistance_interface*>(this));
}

CVQDocPort* CFitGrid::GetDocPort() const {
    return GetFactory() ? GetFactory()->GetDocPort() : nullptr;
}

Doc_item* CFitGrid::GetFocusedItem() {
    if (GetFactory() == nullptr || GetFocusDataRow() < 0)
        return nullptr;
    return GetFactory()->GetRowDocItem(GetFocusDataRow());
}

bool CFitGrid::SetFocusedItem(Doc_item* item) {
    if (item == nullptr) {
        ClearFocus();
        return GetFocusedItem() == nullptr;
    }
    if (GetFactory() == nullptr)
        return false;
    const long row = GetFactory()->FindRow(item);
    if (row < 0)
        return false;
    return SetFocusToData(std::max(0, GetFocusShownCol()), row);
}

bool CFitGrid::SetFocusedItemFromPos(int col, int row) {
    return SetFocusAt(col, row);
}

namespace {
std::atomic<void (*)(CFitGrid*, HWND)> focus_set_hook{nullptr}, focus_kill_hook{nullptr};
std::atomic<void (*)(CFitGrid*)> focus_item_lost_hook{nullptr};
std::atomic<void (*)(CFitGrid*)> connector_linked_hook{nullptr};
} // namespace

void CFitGrid::SetFocusHooks(const Focus_hooks& hooks) noexcept {
    focus_set_hook = hooks.set_focus;
    focus_kill_hook = hooks.kill_focus;
    focus_item_lost_hook = hooks.focus_item_lost;
    connector_linked_hook = hooks.connector_linked;
}

CFitGrid::Focus_hooks CFitGrid::GetFocusHooks() noexcept {
    return {focus_set_hook.load(), focus_kill_hook.load(), focus_item_lost_hook.load(),
            connector_linked_hook.load()};
}

void CFitGrid::ReportConnectorLinked() {
    if (auto hook = connector_linked_hook.load())
        hook(this);
}

void CFitGrid::ReportFocusItemLost() {
    if (auto hook = focus_item_lost_hook.load())
        hook(this);
}

void CFitGrid::NoteCursorFocus() {
    const HWND own = GetSafeHwnd();
    if (GetFactory() == nullptr || own == nullptr || ::GetFocus() != own)
        return;
    Doc_item* row = GetFocusedItem();
    set_cursor_focus_info(GetFactory()->GetDocument(), own,
                          row != nullptr ? dynamic_cast<h_target*>(row) : nullptr);
}

void CFitGrid::OnGridSetFocus(HWND lost) {
    NoteCursorFocus();
    if (auto hook = focus_set_hook.load())
        hook(this, lost);
}

void CFitGrid::OnGridKillFocus(HWND gaining) {
    if (auto hook = focus_kill_hook.load())
        hook(this, gaining);
}

void CFitGrid::OnFocusChanged(int oldShown, long oldData) {
    if (!m_bInSearchMove)
        m_isearch.clear();
    NoteCursorFocus();
    if (auto* port = dynamic_cast<CVQPortItemFactory*>(GetFactory())) {
        Doc_item* before = oldData >= 0 ? port->GetRowDocItem(oldData) : nullptr;
        port->OnNewItemFocused(GetFocusedItem(), before);
    }
    CVQClassicGrid::OnFocusChanged(oldShown, oldData);
}

int CFitGrid::FindAndFocus(const CPostFocusSruct& request, int) {
    if (GetFactory() == nullptr)
        return -1;
    qItem* item = request.GetFocusItem();
    Doc_item* top = request.code == CPostFocusSruct::code_refresh_at ? request.GetRereadRow() : nullptr;
    if (top != nullptr && GetDocPort() != nullptr) {
        ParkFocus();
        GetDocPort()->MoveWindowTo(top);
    }
    if (request.code == CPostFocusSruct::code_refresh_at ||
        request.code == CPostFocusSruct::code_refresh_keep)
        RereadRows(-1, 1, request.code == CPostFocusSruct::code_refresh_keep || top != nullptr ? 1 : 0);
    if (top != nullptr)
        if (const long row = GetFactory()->FindRow(top); row >= 0)
            ScrollTo(row);
    if (item == nullptr)
        return request.code == CPostFocusSruct::code_refresh_keep ? GetFocusPoint().y : -1;
    const long row = GetFactory()->FindRow(CVQDocItem::GetItemCommunicator(item));
    if (row < 0)
        return -1;
    // Find-and-focus acts on the rows in view only: it never scrolls.
    if (request.code == CPostFocusSruct::code_find_and_focus && DataRowToGridRow(row) < 0)
        return -1;
    if (!SetFocusToData(std::max(0, GetFocusShownCol()), row))
        return -1;
    return DataRowToGridRow(row);
}

void CFitGrid::PostFocus(const CPostFocusSruct& request, int flag) {
    if (m_bPending && OnPostFocusDemand(request, flag, &m_pending))
        return;
    m_pending = request;
    const bool wasPending = m_bPending;
    m_bPending = true;
    if (m_nLockPostFocus > 0 || wasPending)
        return;
    if (Update_request_list* list = thread_update_requests())
        list->post_and_wake(post_focus_request, static_cast<User_assistance_interface*>(this));
}

void CFitGrid::RefreshFromRow(Doc_item* top, long position) {
    PostFocus(CPostFocusSruct::RefreshAt(top), 0);
    OnRun(run_post_focus_now, 0, nullptr, 0);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    if (::GetScrollInfo(m_hWnd, SB_VERT, &si)) {
        si.nPos = static_cast<int>(position);
        ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    }
}

bool CFitGrid::OnPostFocusDemand(const CPostFocusSruct&, int, const CPostFocusSruct*) {
    return false;
}

void CFitGrid::OnPostFocus(long, int) {}

bool CFitGrid::DoPostFocus() {
    if (!m_bPending)
        return false;
    const CPostFocusSruct request = m_pending;
    m_bPending = false;
    const int row = FindAndFocus(request, 0);
    OnPostFocus(request.code, row);
    return true;
}

void CFitGrid::LockPostFocus(bool on) {
    if (on) {
        ++m_nLockPostFocus;
        return;
    }
    if (m_nLockPostFocus > 0 && --m_nLockPostFocus == 0 && m_bPending)
        if (Update_request_list* list = thread_update_requests())
            list->post_and_wake(post_focus_request, static_cast<User_assistance_interface*>(this));
}

long CFitGrid::update_content(long code, Update_content_commands* commands) {
    long done = 0;
    if (commands != nullptr && commands->has_command(post_focus_request) && m_nLockPostFocus == 0)
        done = DoPostFocus() ? 1 : 0;
    return Common_wnd::update_content(code, commands) | done;
}

int CFitGrid::OnRun(long code, long index, CFitFace* sender, long extra) {
    if (code == run_post_focus_now) {
        // A notice may carry the request itself; it joins the queue as a posted one would.
        if (const CPostFocusSruct* request = kernel::run_data<CPostFocusSruct>(extra))
            PostFocus(*request, 0);
        if (Update_request_list* list = thread_update_requests())
            list->take(static_cast<User_assistance_interface*>(this));
        return DoPostFocus() ? 1 : 0;
    }
    return CFitServer::OnRun(code, index, sender, extra);
}

bool CFitGrid::MultiSelectionAddItem(Doc_item* item) {
    const long row = GetFactory() ? GetFactory()->FindRow(item) : -1;
    return row >= 0 && SelectDataRow(row, true);
}

bool CFitGrid::MultiSelectionRemoveItem(Doc_item* item) {
    const long row = GetFactory() ? GetFactory()->FindRow(item) : -1;
    return row >= 0 && SelectDataRow(row, false);
}

std::vector<Doc_item*> CFitGrid::GetMultiSelection() {
    std::vector<Doc_item*> items;
    if (GetFactory() == nullptr)
        return items;
    for (long row : GetSelectedRows())
        if (Doc_item* item = GetFactory()->GetRowDocItem(row))
            items.push_back(item);
    return items;
}

bool CFitGrid::OnOpenSearch() {
    CVQDocPort* port = GetDocPort();
    return port != nullptr && port->OnOpenSearch();
}

void CFitGrid::OnCloseSearch() {
    m_isearch.clear();
    m_bSearching = false;
}

bool CFitGrid::Search(bool forward, bool fromCurrent) {
    CVQDocPort* port = GetDocPort();
    if (port == nullptr || m_isearch.empty())
        return false;
    if (!m_bSearching) {
        if (!OnOpenSearch())
            return false;
        m_bSearching = true;
    }
    Doc_item* from = GetFocusedItem();
    int flags = fromCurrent ? CVQDocPort::search_from_current : 0;
    if (m_nISearchMode == 2)
        flags |= CVQDocPort::search_wrap;
    if (from == nullptr) {
        from = forward ? port->ReadFirst() : port->ReadLast();
        flags |= CVQDocPort::search_from_current;
    }
    flags = (flags | m_nPortFilterInclude) & ~m_nPortFilterExclude;
    Doc_item* found = forward ? port->SearchNext(from, flags, vq_string(m_isearch))
                              : port->SearchPrev(from, flags, vq_string(m_isearch));
    if (found == nullptr)
        return false;
    // Found past the window a port lists: the window moves there.
    if (GetFactory()->FindRow(found) < 0 && port->MoveWindowTo(found)) {
        RereadRows(-1, 1, 0);
        ScrollTo(0);
    }
    m_bInSearchMove = true;
    const bool ok = SetFocusedItem(found);
    m_bInSearchMove = false;
    return ok;
}

bool CFitGrid::StartISearch(const std::string& text, int) {
    m_isearch = text;
    return Search(true, true);
}

bool CFitGrid::FindNext(const std::string& text) {
    if (!text.empty())
        m_isearch = text;
    return Search(true, false);
}

bool CFitGrid::FindPrev(const std::string& text) {
    if (!text.empty())
        m_isearch = text;
    return Search(false, false);
}

bool CFitGrid::OnISearchChar(unsigned ch) {
    if (m_nISearchMode == 0)
        return false;
    if (ch == 8) {
        if (m_isearch.empty())
            return false;
        // Drops the last character, not the last byte.
        do
            m_isearch.pop_back();
        while (!m_isearch.empty() && (static_cast<unsigned char>(m_isearch.back()) & 0xC0) == 0x80);
        if (!m_isearch.empty())
            Search(true, true);
        return true;
    }
    if (ch < 0x20 || ch == 0x7F)
        return false;
    std::string typed;
    if (ch < 0x80) {
        typed.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
        typed.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        typed.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
        typed.push_back(static_cast<char>(0xE0 | (ch >> 12)));
        typed.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        typed.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
    const std::string before = m_isearch;
    m_isearch += typed;
    if (!Search(true, true)) {
        // A text nothing fits stays as it was, so the next key still searches from what matched.
        m_isearch = before;
    }
    return true;
}

bool CFitGrid::OnKeyDown(UINT key, UINT flags) {
    if (key == VK_ESCAPE && !m_isearch.empty()) {
        OnCloseSearch();
        return true;
    }
    return CVQClassicGrid::OnKeyDown(key, flags);
}

void CFitGrid::OnGridItemKeyDownNotify(UINT key, LPARAM) {
    CFitGrid::OnKeyDown(key, 0);
}

long CFitGrid::PreEvaluate(Doc_item*) {
    return ++m_nEvalDepth;
}

void CFitGrid::PostEvaluate(long token) {
    if (token == m_nEvalDepth && m_nEvalDepth > 0)
        --m_nEvalDepth;
}

void CFitGrid::SetOwnerServer(CFitServer* owner, long flags) {
    m_owner = owner;
    m_nOwnerFlags = owner != nullptr ? flags : 0;
}

CFitServer* CFitGrid::GetOwnerServer() const noexcept {
    return dynamic_cast<CFitServer*>(m_owner.get());
}

int CFitGrid::GetLongData(long& out, long id) {
    if (const int answered = CFitServer::GetLongData(out, id); answered != 0)
        return answered;
    CFitServer* owner = (m_nOwnerFlags & owner_serves_data) != 0 ? GetOwnerServer() : nullptr;
    return owner != nullptr && owner != this ? owner->GetLongData(out, id) : 0;
}
