// The per-document edit workspace: one undo queue per named text (a script module, a cell), shared by
// every editor loaded under that name, and the line-count reports of the editors.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

// One recorded change. The text block is the element's own C-heap copy.
struct SUndoQueueElem {
    SUndoQueueElem() = default;
    ~SUndoQueueElem();
    SUndoQueueElem(const SUndoQueueElem&) = delete;
    SUndoQueueElem& operator=(const SUndoQueueElem&) = delete;

    void SetStepNo(int step, int closing) {
        step_no = step;
        closing_no = closing;
    }
    bool is_open() const { return step_no == closing_no; }

    int kind = 0;
    int step_no = 0;
    int closing_no = 0;
    int pos = 0;
    char* text = nullptr;
    int text_capacity = 0;
    int text_length = 0;
    char c = 0;
    int caret = 0;
    SUndoQueueElem* next = nullptr;
    SUndoQueueElem* prev = nullptr;
};

// The undo queue of one named text. `current` is the element the next undo takes back (null when
// everything is undone); the elements after it are the redo tail.
class SDocWorkspace {
public:
    explicit SDocWorkspace(std::string name) : m_name(std::move(name)) {}
    ~SDocWorkspace() { FreeUndoQueue(); }
    SDocWorkspace(const SDocWorkspace&) = delete;
    SDocWorkspace& operator=(const SDocWorkspace&) = delete;

    const std::string& name() const { return m_name; }
    // Appends a step after the current one (the redo tail goes) and makes it current and last.
    SUndoQueueElem* AddUndoStep(int kind, int pos, int caret, int len, const char* text, char c, int number);
    // Leaves `current` as the last element so that a step can be joined into it.
    void PrepareJoinUndoStep();
    void FreeUndoQueue();
    bool IsUndoQueueEmpty() const { return current == nullptr; }
    bool IsRedoQueueEmpty() const { return (current ? current->next : first) == nullptr; }
    int size() const;

    void ShowSymbolLines(bool on) { m_bSymbolLines = on; }
    bool symbol_lines() const { return m_bSymbolLines; }
    void ShowLineNumbers(bool on) { m_bLineNumbers = on; }
    bool line_numbers() const { return m_bLineNumbers; }

    // Bookmarks by display line: flag 1 toggles the line's mark, flag 0 sets it (a search marks every
    // line it finds).
    void SetBookmark(int line, int flag) {
        if (line < 0)
            return;
        if (flag == 1 && m_bookmarks.erase(line))
            return;
        m_bookmarks.insert(line);
    }
    std::set<int>& bookmarks() { return m_bookmarks; }
    const std::set<int>& bookmarks() const { return m_bookmarks; }
    // Where the caret stood and which line was at the top when the text was last left; -1 when never.
    void SetCursorLineNo(int line) { m_cursorLine = line; }
    int GetCursorLineNo() const { return m_cursorLine; }
    void SetDocumentLineNo(int line) { m_documentLine = line; }
    int GetDocumentLineNo() const { return m_documentLine; }

    SUndoQueueElem* first = nullptr;
    SUndoQueueElem* last = nullptr;
    SUndoQueueElem* current = nullptr;

private:
    void drop_after(SUndoQueueElem* e);
    std::string m_name;
    bool m_bSymbolLines = false;
    bool m_bLineNumbers = false;
    std::set<int> m_bookmarks;
    int m_cursorLine = -1;
    int m_documentLine = -1;
};

class CVQSuperDoc;

class CArchive;

class CEditWorkspace {
public:
    // What the workspace keeps of each named text beyond the session (its line-number and symbol-line
    // switches and its bookmarks), after the version; nothing reads it back yet.
    void SaveWorkspace(CArchive& ar, unsigned version) const;
    SDocWorkspace* GetDocWorkspace(const std::string& name) const;
    SDocWorkspace* AddDocWorkspace(const std::string& name);
    // The caret line and the first visible line kept per named text (made on first use); -1 when none
    // was kept.
    void SetCursorLineNo(const std::string& name, int line) { AddDocWorkspace(name)->SetCursorLineNo(line); }
    void SetDocumentLineNo(const std::string& name, int line) {
        AddDocWorkspace(name)->SetDocumentLineNo(line);
    }
    int GetCursorLineNo(const std::string& name) const {
        const SDocWorkspace* doc = GetDocWorkspace(name);
        return doc != nullptr ? doc->GetCursorLineNo() : -1;
    }
    int GetDocumentLineNo(const std::string& name) const {
        const SDocWorkspace* doc = GetDocWorkspace(name);
        return doc != nullptr ? doc->GetDocumentLineNo() : -1;
    }

    // An editor added (positive) or removed lines at `line`; the last report is kept for whoever
    // keeps per-line marks.
    struct Lines_report {
        std::string name;
        int line = -1;
        int delta = 0;
        int execution_line = -1;
    };
    void TextLinesChanged(const std::string& name, int line, int delta, int execution_line);
    const Lines_report& last_lines_report() const { return m_lastReport; }
    int lines_reports() const { return m_nReports; }

private:
    std::map<std::string, std::unique_ptr<SDocWorkspace>> m_docs;
    Lines_report m_lastReport;
    int m_nReports = 0;
};

// The edit workspace of an open project document, which every editor bound to the document shares; the
// document's script debugger keeps it while the document is open. Null for a document without one.
std::shared_ptr<CEditWorkspace> document_edit_workspace(const CVQSuperDoc* doc);
// Makes the workspace the document's; null leaves the document without one.
void set_document_edit_workspace(const CVQSuperDoc* doc, const std::shared_ptr<CEditWorkspace>& workspace);
