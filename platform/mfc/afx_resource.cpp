#include "mfc/afx_resource.h"

#include "mfc/afx_app.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct table_list {
    std::mutex lock;
    std::vector<const mfc::rc::module_table*> tables;
};
table_list& tables() {
    static table_list t;
    return t;
}

HINSTANCE handle_of(const mfc::rc::module_table* t) {
    return reinterpret_cast<HINSTANCE>(const_cast<mfc::rc::module_table*>(t));
}

const char* string_in(const mfc::rc::module_table* t, UINT id) {
    for (std::size_t i = 0; i < t->string_count; ++i)
        if (t->strings[i].id == id)
            return t->strings[i].text;
    return nullptr;
}

const mfc::rc::blob_entry* blob_in(const mfc::rc::module_table* t, int kind, UINT id) {
    for (std::size_t i = 0; i < t->blob_count; ++i)
        if (t->blobs[i].kind == kind && t->blobs[i].id == id)
            return &t->blobs[i];
    return nullptr;
}

// The registered tables with `preferred` (when it is one of them) first.
std::vector<const mfc::rc::module_table*> search_order(HINSTANCE preferred) {
    auto& t = tables();
    std::lock_guard<std::mutex> g(t.lock);
    std::vector<const mfc::rc::module_table*> out;
    for (const auto* m : t.tables)
        if (handle_of(m) == preferred)
            out.push_back(m);
    for (const auto* m : t.tables)
        if (handle_of(m) != preferred)
            out.push_back(m);
    return out;
}

// The window layer finds modules' icons and cursors here: a module handle is its table's.
const unsigned char* find_module_resource(HINSTANCE instance, int type, UINT id, std::size_t* size) {
    std::size_t found = 0;
    const unsigned char* data = mfc::rc::find_blob(type, id, found, instance);
    if (data != nullptr && size != nullptr)
        *size = found;
    return data;
}
[[maybe_unused]] const bool resource_finder_installed = (win32::set_resource_finder(&find_module_resource), true);

} // namespace

namespace mfc::rc {

registration::registration(const module_table* table) : m_table(table) {
    auto& t = tables();
    std::lock_guard<std::mutex> g(t.lock);
    t.tables.push_back(table);
}

registration::~registration() {
    auto& t = tables();
    std::lock_guard<std::mutex> g(t.lock);
    t.tables.erase(std::remove(t.tables.begin(), t.tables.end(), m_table), t.tables.end());
}

HINSTANCE module_handle(const char* module) {
    auto& t = tables();
    std::lock_guard<std::mutex> g(t.lock);
    for (const auto* m : t.tables)
        if (module != nullptr && std::strcmp(m->module, module) == 0)
            return handle_of(m);
    return nullptr;
}

const char* find_string(UINT id, HINSTANCE preferred) {
    for (const auto* m : search_order(preferred))
        if (const char* s = string_in(m, id))
            return s;
    return nullptr;
}

const unsigned char* find_blob(int kind, UINT id, std::size_t& size, HINSTANCE preferred) {
    for (const auto* m : search_order(preferred)) {
        if (const blob_entry* b = blob_in(m, kind, id)) {
            size = b->size;
            return b->data;
        }
    }
    return nullptr;
}

} // namespace mfc::rc

HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType) {
    const auto id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszName));
    const auto kind = static_cast<int>(reinterpret_cast<ULONG_PTR>(lpszType));
    if (id <= 0xFFFF && kind <= 0xFFFF) {
        for (const auto* m : search_order(AfxGetResourceHandle()))
            if (blob_in(m, kind, id) != nullptr || (kind == 6 && string_in(m, id) != nullptr))
                return handle_of(m);
    }
    return AfxGetResourceHandle();
}

BOOL AfxLoadString(UINT nID, CString& rString) {
    const char* s = mfc::rc::find_string(nID, AfxGetResourceHandle());
    if (s == nullptr) {
        rString.Empty();
        return FALSE;
    }
    rString = s;
    return TRUE;
}

CString resource_text_or(UINT nID, LPCTSTR lpszFallback) {
    CString text;
    if (!AfxLoadString(nID, text))
        text = lpszFallback;
    return text;
}

int AfxLoadString(UINT nID, LPTSTR lpszBuf, UINT nMaxBuf) {
    if (lpszBuf == nullptr || nMaxBuf == 0)
        return 0;
    const char* s = mfc::rc::find_string(nID, AfxGetResourceHandle());
    if (s == nullptr) {
        lpszBuf[0] = '\0';
        return 0;
    }
    const std::size_t n = std::min<std::size_t>(std::strlen(s), nMaxBuf - 1);
    std::memcpy(lpszBuf, s, n);
    lpszBuf[n] = '\0';
    return static_cast<int>(n);
}

BOOL CString::LoadString(UINT nID) {
    return AfxLoadString(nID, *this);
}

CString AfxFormatText(LPCTSTR lpszFormat, LPCTSTR lpsz1, LPCTSTR lpsz2) {
    CString out;
    for (const char* p = lpszFormat != nullptr ? lpszFormat : ""; *p != '\0'; ++p) {
        if (p[0] == '%' && (p[1] == '1' || p[1] == '2')) {
            LPCTSTR arg = p[1] == '1' ? lpsz1 : lpsz2;
            out += arg != nullptr ? arg : "";
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

void AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1) {
    CString format;
    AfxLoadString(nIDS, format);
    rString = AfxFormatText(format, lpsz1);
}

void AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2) {
    CString format;
    AfxLoadString(nIDS, format);
    rString = AfxFormatText(format, lpsz1, lpsz2);
}
