// The cross-reference browser's popup beside the caret: a completion list while a name is typed, or
// the calls, callers or data impact of the routine at the caret. It runs on the editor's own thread and
// works on an owned copy of the request, so that nothing reads the editor's text while it changes.
#pragma once

#include "script_ide/Browse_request.h"
#include "win32/win32_user.h"

#include <string>
#include <vector>

class CBasicEditor;
class qType;

namespace kernel::script {
class Script_namespace;
}

// The names a completion request offers (sorted, each once): after "self." the members of the self
// type (through collections along the path), after "as" or "new" the types, after a name being typed
// the global names and the self type's members that start with it. Empty when completion does not
// apply at that token.
std::vector<std::string> completion_candidates(const Browse_request& r,
                                               const kernel::script::Script_namespace& ns,
                                               const qType* self_type);

// The rows the other modes list: calls, callers, or the data-impact tree indented by depth with
// "READ ", "WRITE " or "CALLS " before each name. The routine is the one the caret stands in, or the
// name at the caret when that is a routine.
std::vector<std::string> browse_rows(const Browse_request& r, const kernel::script::Script_namespace& ns,
                                     int module, std::string* routine = nullptr);

class Browse_info_window {
public:
    explicit Browse_info_window(CBasicEditor& editor);
    ~Browse_info_window();
    Browse_info_window(const Browse_info_window&) = delete;
    Browse_info_window& operator=(const Browse_info_window&) = delete;

    // Shows the rows at a screen point; an empty list closes the popup instead.
    bool open(const Browse_request& request, std::vector<std::string> rows, POINT at, HWND owner);
    void close();
    bool is_open() const { return m_hWnd != nullptr; }
    HWND hwnd() const { return m_hWnd; }
    HWND list() const { return m_hList; }
    const Browse_request& request() const { return m_request; }
    const std::vector<std::string>& rows() const { return m_rows; }
    int selection() const;
    void select(int row);
    // The name chosen in the list: the selected row, else the best (first) one; empty when none.
    std::string chosen() const;
    // Enter or a double click: a completion goes into the text; the popup closes.
    void choose();

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    CBasicEditor& m_editor;
    HWND m_hWnd = nullptr;
    HWND m_hList = nullptr;
    Browse_request m_request;
    std::vector<std::string> m_rows;
};
