#include "script_ide/edit_workspace.h"

#include "mfc/afx_archive.h"

#include <cstdlib>
#include <cstring>

SUndoQueueElem::~SUndoQueueElem() {
    std::free(text);
}

SUndoQueueElem* SDocWorkspace::AddUndoStep(int kind, int pos, int caret, int len, const char* text, char c,
                                           int number) {
    drop_after(current);
    auto* e = new SUndoQueueElem;
    e->kind = kind;
    e->pos = pos;
    e->caret = caret;
    e->c = c;
    e->step_no = e->closing_no = number;
    // The length counts positions; a kept text has one character per position.
    e->text_length = len;
    if (text) {
        const std::size_t n = std::strlen(text);
        e->text = static_cast<char*>(std::malloc(n + 1));
        std::memcpy(e->text, text, n + 1);
        e->text_capacity = static_cast<int>(n) + 1;
        e->text_length = static_cast<int>(n);
    }
    e->prev = last;
    if (last)
        last->next = e;
    else
        first = e;
    last = current = e;
    return e;
}

void SDocWorkspace::PrepareJoinUndoStep() {
    drop_after(current);
}

void SDocWorkspace::drop_after(SUndoQueueElem* e) {
    SUndoQueueElem* doomed = e ? e->next : first;
    if (e)
        e->next = nullptr;
    else
        first = nullptr;
    last = e;
    while (doomed) {
        SUndoQueueElem* n = doomed->next;
        delete doomed;
        doomed = n;
    }
}

void SDocWorkspace::FreeUndoQueue() {
    current = nullptr;
    drop_after(nullptr);
}

int SDocWorkspace::size() const {
    int n = 0;
    for (SUndoQueueElem* e = first; e; e = e->next)
        ++n;
    return n;
}

SDocWorkspace* CEditWorkspace::GetDocWorkspace(const std::string& name) const {
    auto it = m_docs.find(name);
    return it == m_docs.end() ? nullptr : it->second.get();
}

SDocWorkspace* CEditWorkspace::AddDocWorkspace(const std::string& name) {
    auto& slot = m_docs[name];
    if (!slot)
        slot = std::make_unique<SDocWorkspace>(name);
    return slot.get();
}

void CEditWorkspace::TextLinesChanged(const std::string& name, int line, int delta, int execution_line) {
    m_lastReport = Lines_report{name, line, delta, execution_line};
    ++m_nReports;
}

namespace {

// Editors hold the workspace; the registry only finds it, so it never keeps one alive.
std::map<const CVQSuperDoc*, std::weak_ptr<CEditWorkspace>>& document_workspaces() {
    static std::map<const CVQSuperDoc*, std::weak_ptr<CEditWorkspace>> workspaces;
    return workspaces;
}

} // namespace

std::shared_ptr<CEditWorkspace> document_edit_workspace(const CVQSuperDoc* doc) {
    auto& all = document_workspaces();
    const auto it = all.find(doc);
    return it == all.end() ? nullptr : it->second.lock();
}

void set_document_edit_workspace(const CVQSuperDoc* doc, const std::shared_ptr<CEditWorkspace>& workspace) {
    if (workspace)
        document_workspaces()[doc] = workspace;
    else
        document_workspaces().erase(doc);
}

void CEditWorkspace::SaveWorkspace(CArchive& ar, unsigned version) const {
    ar << version << static_cast<unsigned>(m_docs.size());
    for (const auto& [name, doc] : m_docs) {
        ar << CString(name.c_str()) << static_cast<BYTE>(doc->line_numbers() ? 1 : 0)
           << static_cast<BYTE>(doc->symbol_lines() ? 1 : 0)
           << static_cast<unsigned>(doc->bookmarks().size());
        for (int line : doc->bookmarks())
            ar << line;
    }
}
