// Drop-down dialogs that asked to be closed while a script of their document was running: they are
// closed from idle time once that document's interpreter is idle.
#pragma once

#include <windows.h>

#include <vector>

class CVQSuperDoc;

class CCloseQueue {
public:
    // The program-wide queue (null until Create).
    static CCloseQueue* GetQueue() noexcept;
    static void Create();
    static void Destroy();
    // Closes each queued dialog whose window still exists and whose document runs no script, and drops
    // the entries processed (dialogs already gone included).
    static void ProcessPending();

    void Add(HWND hDialog, CVQSuperDoc* pDocument);
    std::size_t GetCount() const noexcept { return m_entries.size(); }

private:
    struct Entry {
        HWND dialog;
        CVQSuperDoc* document;
    };
    std::vector<Entry> m_entries;
};
