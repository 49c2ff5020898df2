#include "vqframe/CDockingInfo.h"

#include "mfc/afx_dock.h"

#include <algorithm>

void CDockingInfo::AddControlBar(CControlBar* pBar, int nDockBarID, int nRow, int nPos, BOOL bVisible,
                                 LPCRECT lpRect) {
    if (pBar == nullptr)
        return;
    std::erase_if(m_entries, [pBar](const Entry& e) { return e.bar == pBar; });
    Entry entry{pBar, nDockBarID, nRow, nPos, bVisible};
    if (lpRect != nullptr) {
        entry.has_rect = true;
        entry.rect = *lpRect;
    }
    m_entries.push_back(entry);
}

void CDockingInfo::DockBars(CFrameWnd* pFrame) {
    std::vector<Entry> entries;
    entries.swap(m_entries);
    if (pFrame == nullptr || pFrame->GetSafeHwnd() == nullptr)
        return;
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.dock_bar_id != b.dock_bar_id)
            return a.dock_bar_id < b.dock_bar_id;
        if (a.row != b.row)
            return a.row < b.row;
        return a.position < b.position;
    });
    const Entry* previous = nullptr;
    for (const Entry& entry : entries) {
        auto* dock = DYNAMIC_DOWNCAST(CDockBar, pFrame->GetControlBar(static_cast<UINT>(entry.dock_bar_id)));
        if (dock == nullptr || entry.bar->GetSafeHwnd() == nullptr)
            continue;
        const bool same_dock = previous != nullptr && previous->dock_bar_id == entry.dock_bar_id &&
                               dock->FindBar(previous->bar) >= 0;
        if (!same_dock) {
            // The first bar of a dock bar goes where it stood, or into a new last row.
            pFrame->DockControlBar(entry.bar, dock, entry.has_rect ? &entry.rect : nullptr);
            previous = &entry;
            continue;
        }
        // The others follow the bar docked before them: in its row just behind it, or in a row of
        // their own just after its row. Docked as a new last row first, the bar is then moved there.
        pFrame->DockControlBar(entry.bar, dock, nullptr);
        const int at = dock->FindBar(entry.bar);
        const int before = dock->FindBar(previous->bar);
        if (at > 0 && before >= 0 && at + 1 < dock->m_arrBars.GetSize() &&
            dock->m_arrBars[at + 1] == nullptr) {
            dock->m_arrBars.RemoveAt(at, 2);
            CRect behind;
            previous->bar->GetWindowRect(&behind);
            dock->ScreenToClient(&behind);
            if (previous->row == entry.row) {
                dock->m_arrBars.InsertAt(before + 1, entry.bar);
                entry.bar->SetWindowPos(nullptr, dock->IsHorz() ? behind.right : 0,
                                        dock->IsHorz() ? 0 : behind.bottom, 0, 0,
                                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            } else {
                int row_end = before + 1;
                while (row_end < dock->m_arrBars.GetSize() && dock->m_arrBars[row_end] != nullptr)
                    ++row_end;
                // Each row ends with a null entry; the new row goes right behind that of the bar before.
                const INT_PTR place = std::min<INT_PTR>(row_end + 1, dock->m_arrBars.GetSize());
                dock->m_arrBars.InsertAt(place, static_cast<void*>(nullptr));
                dock->m_arrBars.InsertAt(place, entry.bar);
            }
        }
        previous = &entry;
    }
    pFrame->RecalcLayout();
}
