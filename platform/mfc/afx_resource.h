// Resources compiled into a module: tables registered when the module loads, found by numeric id.
// Handles of modules are the tables' own addresses, never numbers read from anywhere.
#pragma once

#include "mfc/afx_string.h"
#include "win32/win32_types.h"

#include <cstddef>

namespace mfc::rc {

// Kinds of binary resources, numbered as the resource types they stand for.
enum kind : int { cursor = 1, bitmap = 2, icon = 3, menu = 4, dialog = 5, accelerator = 9, toolbar = 241 };

struct string_entry {
    UINT id;
    const char* text;
};

struct blob_entry {
    int kind;
    UINT id;
    const unsigned char* data;
    std::size_t size;
};

struct module_table {
    const char* module; // the deliverable's name
    const string_entry* strings;
    std::size_t string_count;
    const blob_entry* blobs;
    std::size_t blob_count;
};

// Enters a module's table for as long as the module is loaded.
class registration {
public:
    explicit registration(const module_table* table);
    ~registration();
    registration(const registration&) = delete;
    registration& operator=(const registration&) = delete;

private:
    const module_table* m_table;
};

// The handle of a registered module's table (null when none has that name).
HINSTANCE module_handle(const char* module);
// The string of the given id; searched in `preferred` first, then in every module. Null when absent.
const char* find_string(UINT id, HINSTANCE preferred = nullptr);
// A binary resource; size set on success.
const unsigned char* find_blob(int kind, UINT id, std::size_t& size, HINSTANCE preferred = nullptr);

} // namespace mfc::rc

// The module holding a resource of the given id (MAKEINTRESOURCE) and type, or the resource handle.
HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);
// The string of id nID; FALSE when no module has it.
BOOL AfxLoadString(UINT nID, CString& rString);
int AfxLoadString(UINT nID, LPTSTR lpszBuf, UINT nMaxBuf = 256);
// The string of id nID when a module has it, else the built-in wording.
CString resource_text_or(UINT nID, LPCTSTR lpszFallback);
// Fills %1.. in a string resource or format with the arguments, as the framework messages do.
void AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1);
void AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2);
// %1 and %2 of lpszFormat replaced.
CString AfxFormatText(LPCTSTR lpszFormat, LPCTSTR lpsz1, LPCTSTR lpsz2 = nullptr);
