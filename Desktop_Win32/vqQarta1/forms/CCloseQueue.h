// Drop-down dialogs waiting to be closed: a drop-down asked to close is hidden at once and finished
// from idle time, when no script of its document is running.
#pragma once

#include "win32/win32_types.h"

#include <cstddef>
#include <vector>

class CButtonCmbDlg;

struct SButtonCmbInfo {
    CButtonCmbDlg* dialog = nullptr;
    HWND hWnd = nullptr;
    bool ok = false; // closed with the OK answer, else with Cancel
};

class CCloseQueue {
public:
    virtual ~CCloseQueue() = default;

    // Queues the entry; false when its window is queued already.
    bool Add(const SButtonCmbInfo& entry);
    // Takes a dialog out of the queue (the dialog is going by another way).
    void Remove(const CButtonCmbDlg* dialog);
    // Finishes every queued dialog whose document runs no script; the others wait for the next pass,
    // and dialogs already gone leave the queue. Dialogs queued while this runs wait for the next pass.
    void ProcessQueue();
    bool IsProcessing() const noexcept { return m_processing; }
    bool Contains(HWND hWnd) const;
    std::size_t GetCount() const noexcept { return m_entries.size() + m_incoming.size(); }

private:
    bool m_processing = false;
    std::vector<SButtonCmbInfo> m_entries;
    std::vector<SButtonCmbInfo> m_incoming; // added while the queue was being worked
    std::vector<SButtonCmbInfo> m_waiting;  // kept for the next pass while the queue is worked
};

// The program-wide queue: made at start-up, worked at idle time, destroyed at exit.
extern CCloseQueue* g_pCloseQueue;
void create_close_queue();
void destroy_close_queue();
void close_queue_on_idle();
