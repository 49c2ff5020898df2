#include "shell/CCloseQueue.h"

#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/script_interpreter.h"

#include <new>

namespace {
// Made and destroyed by the application's start and end; a plain pointer so that the order in which
// static objects go away at exit never matters.
CCloseQueue* the_queue = nullptr;
} // namespace

CCloseQueue* CCloseQueue::GetQueue() noexcept {
    return the_queue;
}

void CCloseQueue::Create() {
    if (!the_queue)
        the_queue = new (std::nothrow) CCloseQueue;
}

void CCloseQueue::Destroy() {
    delete the_queue;
    the_queue = nullptr;
}

void CCloseQueue::Add(HWND hDialog, CVQSuperDoc* pDocument) {
    m_entries.push_back({hDialog, pDocument});
}

void CCloseQueue::ProcessPending() {
    CCloseQueue* queue = the_queue;
    if (!queue)
        return;
    std::vector<Entry> keep;
    // Closing a dialog may queue another; walk a copy.
    std::vector<Entry> entries;
    entries.swap(queue->m_entries);
    for (const Entry& e : entries) {
        if (!IsWindow(e.dialog))
            continue;
        Qvm_interpreter* vm = e.document ? e.document->GetBasicInterpreter() : nullptr;
        if (vm && !vm->IsEvalStackEmpty()) {
            keep.push_back(e);
            continue;
        }
        DestroyWindow(e.dialog);
    }
    for (const Entry& e : queue->m_entries)
        keep.push_back(e);
    queue->m_entries.swap(keep);
}
