#include "vqframe/CUIServer.h"

#include "mfc/afx_frame.h"

#include <algorithm>

CUIServer::CUIServer() = default;
CUIServer::~CUIServer() = default;

long CUIServer::LoginDataEntry(CFitFace* pObject, long nKind, BOOL bQuiet) {
    if (pObject == nullptr)
        return 0;
    const HWND hFocus = ::GetFocus();
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const SDataEntry& e) { return e.object == pObject; });
    if (it == m_entries.end()) {
        m_entries.push_back(SDataEntry{m_nNextId++, pObject, nKind, hFocus});
        it = std::prev(m_entries.end());
    } else {
        it->kind = nKind;
        it->hWnd = hFocus;
    }
    m_nCurrent = it->id;
    changed(bQuiet);
    return m_nCurrent;
}

BOOL CUIServer::LogoutDataEntry(long nEntry, BOOL bQuiet) {
    const auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const SDataEntry& e) { return e.id == nEntry; });
    if (it == m_entries.end())
        return FALSE;
    m_entries.erase(it);
    if (m_nCurrent == nEntry)
        m_nCurrent = 0;
    changed(bQuiet);
    return TRUE;
}

int CUIServer::remove_if_window(HWND hParent, HWND hControl) {
    const auto inside = [&](HWND h) {
        if (h == nullptr)
            return false;
        if (hControl != nullptr)
            return h == hControl || ::IsChild(hControl, h) != FALSE;
        return h == hParent || ::IsChild(hParent, h) != FALSE;
    };
    const auto before = m_entries.size();
    std::erase_if(m_entries, [&](const SDataEntry& e) { return inside(e.hWnd); });
    if (GetCurrentDataEntry() == nullptr)
        m_nCurrent = 0;
    return static_cast<int>(before - m_entries.size());
}

int CUIServer::LogoutDataEntriesFromWnd(CWnd* pParent, CWnd* pControl, BOOL bQuiet) {
    const HWND hParent = pParent != nullptr ? pParent->GetSafeHwnd() : nullptr;
    const HWND hControl = pControl != nullptr ? pControl->GetSafeHwnd() : nullptr;
    if (hParent == nullptr && hControl == nullptr)
        return 0;
    const int n = remove_if_window(hParent, hControl);
    if (n > 0)
        changed(bQuiet);
    return n;
}

void CUIServer::RejectUI(CFrameWnd* pFrame) {
    if (pFrame == nullptr)
        return;
    const int n = pFrame->GetSafeHwnd() != nullptr ? remove_if_window(pFrame->GetSafeHwnd(), nullptr) : 0;
    const bool owner = m_pMergedOwner == pFrame;
    if (owner)
        m_pMergedOwner = nullptr;
    if (n > 0 || owner)
        changed(FALSE);
}

const CUIServer::SDataEntry* CUIServer::GetCurrentDataEntry() const {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const SDataEntry& e) { return e.id == m_nCurrent; });
    return it != m_entries.end() ? &*it : nullptr;
}

void CUIServer::ForgetObject(CFitFace* pObject) {
    const auto before = m_entries.size();
    std::erase_if(m_entries, [&](const SDataEntry& e) { return e.object == pObject; });
    if (before != m_entries.size()) {
        if (GetCurrentDataEntry() == nullptr)
            m_nCurrent = 0;
        changed(FALSE);
    }
}

void CUIServer::changed(BOOL bQuiet) {
    if (!bQuiet)
        refresh_clients(-1, this);
}
