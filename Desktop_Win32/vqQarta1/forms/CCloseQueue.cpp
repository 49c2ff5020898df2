#include "forms/CCloseQueue.h"

#include "forms/CButtonCmbDlg.h"

#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <new>

CCloseQueue* g_pCloseQueue = nullptr;

namespace {

bool holds(const std::vector<SButtonCmbInfo>& list, HWND hWnd) {
    return std::any_of(list.begin(), list.end(), [hWnd](const SButtonCmbInfo& e) { return e.hWnd == hWnd; });
}

// A script of the document is running: closing its dialog now would pull the controls from under it.
// A dialog without a document runs its scripts on the calling thread's machine.
bool document_busy(CButtonCmbDlg* dialog) {
    CVQSuperDoc* document = dialog->GetDocument();
    if (Qvm_interpreter* vm = document != nullptr ? document->GetBasicInterpreter() : nullptr)
        return !vm->IsEvalStackEmpty();
    return !Qvm_interpreter().IsEvalStackEmpty();
}

} // namespace

bool CCloseQueue::Add(const SButtonCmbInfo& entry) {
    std::vector<SButtonCmbInfo>& list = m_processing ? m_incoming : m_entries;
    if (holds(list, entry.hWnd))
        return false;
    list.push_back(entry);
    return true;
}

void CCloseQueue::Remove(const CButtonCmbDlg* dialog) {
    for (auto* list : {&m_entries, &m_incoming, &m_waiting})
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [dialog](const SButtonCmbInfo& e) { return e.dialog == dialog; }),
                    list->end());
}

bool CCloseQueue::Contains(HWND hWnd) const {
    return holds(m_entries, hWnd) || holds(m_incoming, hWnd);
}

void CCloseQueue::ProcessQueue() {
    if (m_processing)
        return;
    m_processing = true;
    m_waiting.clear();
    while (!m_entries.empty()) {
        const SButtonCmbInfo entry = m_entries.back();
        m_entries.pop_back();
        if (entry.dialog == nullptr || !::IsWindow(entry.hWnd) || entry.dialog->GetSafeHwnd() != entry.hWnd)
            continue;
        if (document_busy(entry.dialog)) {
            m_waiting.insert(m_waiting.begin(), entry);
            continue;
        }
        // Finishing may delete the dialog (which takes itself out of the lists) or queue others.
        entry.dialog->Finish(entry.ok, true);
    }
    m_processing = false;
    m_entries = std::move(m_waiting);
    m_waiting.clear();
    for (auto e = m_incoming.rbegin(); e != m_incoming.rend(); ++e)
        if (!holds(m_entries, e->hWnd))
            m_entries.push_back(*e);
    m_incoming.clear();
}

void create_close_queue() {
    if (g_pCloseQueue == nullptr)
        g_pCloseQueue = new (std::nothrow) CCloseQueue;
}

void destroy_close_queue() {
    delete g_pCloseQueue;
    g_pCloseQueue = nullptr;
}

void close_queue_on_idle() {
    if (g_pCloseQueue != nullptr)
        g_pCloseQueue->ProcessQueue();
}
