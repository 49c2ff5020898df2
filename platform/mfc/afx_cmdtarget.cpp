#include "mfc/afx_cmdtarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, nullptr, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMessage) {
    for (; pMap != nullptr; pMap = pMap->pfnGetBaseMap != nullptr ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->pfn != nullptr; ++e) {
            if (e->nKind == AfxEntryMessage && e->nMessage == nMessage)
                return e;
            if (e->nKind == AfxEntryRegistered && e->pnMessage != nullptr && *e->pnMessage != 0 &&
                *e->pnMessage == nMessage)
                return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Notifications arrive as MAKELONG(code, WM_NOTIFY); everything else is a WM_COMMAND code.
    const bool notify = HIWORD(static_cast<DWORD>(nCode)) == WM_NOTIFY;
    const UINT kind = notify ? AfxEntryNotify : AfxEntryCommand;
    const int code = notify ? static_cast<int>(static_cast<short>(LOWORD(static_cast<DWORD>(nCode)))) : nCode;
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap != nullptr;
         pMap = pMap->pfnGetBaseMap != nullptr ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->pfn != nullptr; ++e) {
            if (e->nKind != kind || nID < e->nID || nID > e->nLastID)
                continue;
            const int entryCode = notify ? static_cast<int>(static_cast<short>(e->nCode)) : e->nCode;
            if (entryCode != code)
                continue;
            if (pHandlerInfo != nullptr) {
                pHandlerInfo->pTarget = this;
                pHandlerInfo->pEntry = e;
                return TRUE;
            }
            mfc::detail::msg_call call;
            call.message = notify ? WM_NOTIFY : WM_COMMAND;
            call.nID = nID;
            call.pExtra = pExtra;
            LRESULT ignored = 0;
            call.pResult = &ignored;
            if (notify && pExtra != nullptr) {
                auto* n = static_cast<AFX_NOTIFY*>(pExtra);
                call.pExtra = n->pNMHDR;
                call.pResult = n->pResult != nullptr ? n->pResult : &ignored;
            }
            if (nCode == CN_UPDATE_COMMAND_UI && pExtra != nullptr) {
                auto* ui = static_cast<CCmdUI*>(pExtra);
                ui->m_bContinueRouting = FALSE;
                e->pfn(this, call);
                return !ui->m_bContinueRouting;
            }
            return e->pfn(this, call);
        }
    }
    return FALSE;
}

DWORD CCmdTarget::InternalRelease() {
    if (m_dwRef == 0)
        return 0;
    const DWORD left = --m_dwRef;
    if (left == 0)
        OnFinalRelease();
    return left;
}

namespace {
thread_local int wait_cursor_depth = 0;
thread_local HCURSOR cursor_before_wait = nullptr;
} // namespace

void CCmdTarget::BeginWaitCursor() {
    if (wait_cursor_depth++ == 0)
        cursor_before_wait = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    else
        ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
}

void CCmdTarget::EndWaitCursor() {
    if (wait_cursor_depth == 0)
        return;
    if (--wait_cursor_depth == 0)
        ::SetCursor(cursor_before_wait != nullptr ? cursor_before_wait : ::LoadCursorA(nullptr, IDC_ARROW));
}

void CCmdTarget::RestoreWaitCursor() {
    if (wait_cursor_depth > 0)
        ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
}

// ---- CCmdUI -------------------------------------------------------------------------------------------

void CCmdUI::Enable(BOOL) {
    m_bEnableChanged = TRUE;
}
void CCmdUI::SetCheck(int) {}
void CCmdUI::SetRadio(BOOL bOn) {
    SetCheck(bOn ? 1 : 0);
}
void CCmdUI::SetText(LPCTSTR) {}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    if (pTarget == nullptr)
        return FALSE;
    m_bEnableChanged = FALSE;
    BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info{nullptr, nullptr};
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}
