// Global memory blocks and the process's clipboard.
#include "win32/win32_clipboard.h"

#include "win32/ctl_common.h"
#include "win32/gdi_surface.h"
#include "win32/win32_gdi.h"
#include "win32/win32_kernel.h"
#include "win32/win32_user.h"

#include "display/native_window.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// ---- Global memory ---------------------------------------------------------------------------------------

struct Global_block {
    std::unique_ptr<char[]> bytes;
    SIZE_T size = 0;
    int locks = 0;
};

std::mutex g_global_m;
// Keyed by handle: a fixed block's handle is its data, a moveable one's is its record.
std::map<HGLOBAL, std::unique_ptr<Global_block>> g_global_blocks;

Global_block* find_global_block(HGLOBAL mem) {
    auto it = g_global_blocks.find(mem);
    return it == g_global_blocks.end() ? nullptr : it->second.get();
}

// ---- Clipboard -------------------------------------------------------------------------------------------

constexpr UINT first_registered_format = 0xC000;

struct Clip_entry {
    UINT format = 0;
    HGLOBAL data = nullptr; // null: promised, rendered by the owner on request
};

struct Clip_state {
    std::mutex m;
    DWORD open_thread = 0;
    HWND open_window = nullptr;
    HWND owner = nullptr;
    std::vector<Clip_entry> entries; // in the order they were set
    DWORD sequence = 0;
    UINT rendering = 0;                     // the format the owner is being asked to render
    std::map<std::string, UINT> format_ids; // lower-cased name -> id
    std::vector<std::string> format_names;  // by id - first_registered_format
};

Clip_state& clipboard_state() {
    static Clip_state s;
    return s;
}

Clip_entry* find_clip_entry(Clip_state& s, UINT format) {
    auto it = std::find_if(s.entries.begin(), s.entries.end(),
                           [&](const Clip_entry& e) { return e.format == format; });
    return it == s.entries.end() ? nullptr : &*it;
}

bool clipboard_opened_here(const Clip_state& s) {
    return s.open_thread != 0 && s.open_thread == GetCurrentThreadId();
}

// A picture is a metafile; every other format is a global block.
void free_clip_data(UINT format, HANDLE data) {
    if (format == CF_ENHMETAFILE)
        DeleteEnhMetaFile(static_cast<HENHMETAFILE>(data));
    else
        GlobalFree(data);
}

void free_clip_entries(std::vector<Clip_entry>& entries) {
    for (const Clip_entry& e : entries)
        if (e.data)
            free_clip_data(e.format, e.data);
    entries.clear();
}

std::string clipboard_format_key(const char* name) {
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    auto block = std::make_unique<Global_block>();
    block->size = bytes;
    block->bytes.reset(new (std::nothrow) char[std::max<SIZE_T>(bytes, 1)]);
    if (!block->bytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (flags & GMEM_ZEROINIT)
        std::memset(block->bytes.get(), 0, std::max<SIZE_T>(bytes, 1));
    const HGLOBAL handle = (flags & GMEM_MOVEABLE) ? static_cast<HGLOBAL>(block.get())
                                                   : static_cast<HGLOBAL>(block->bytes.get());
    std::lock_guard<std::mutex> lk(g_global_m);
    g_global_blocks[handle] = std::move(block);
    return handle;
}

LPVOID GlobalLock(HGLOBAL mem) {
    std::lock_guard<std::mutex> lk(g_global_m);
    Global_block* b = find_global_block(mem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++b->locks;
    return b->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL mem) {
    std::lock_guard<std::mutex> lk(g_global_m);
    Global_block* b = find_global_block(mem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (b->locks > 0)
        --b->locks;
    SetLastError(ERROR_SUCCESS);
    return b->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL mem) {
    std::lock_guard<std::mutex> lk(g_global_m);
    Global_block* b = find_global_block(mem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return b->size;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    std::lock_guard<std::mutex> lk(g_global_m);
    if (!g_global_blocks.erase(mem)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return mem;
    }
    return nullptr;
}

UINT RegisterClipboardFormatA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Clip_state& s = clipboard_state();
    std::lock_guard<std::mutex> lk(s.m);
    const std::string key = clipboard_format_key(name);
    if (auto it = s.format_ids.find(key); it != s.format_ids.end())
        return it->second;
    if (s.format_names.size() >= 0x10000 - first_registered_format) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    const UINT id = first_registered_format + static_cast<UINT>(s.format_names.size());
    s.format_names.emplace_back(name);
    s.format_ids.emplace(key, id);
    return id;
}

int GetClipboardFormatNameA(UINT format, LPSTR name, int size) {
    Clip_state& s = clipboard_state();
    std::lock_guard<std::mutex> lk(s.m);
    if (format < first_registered_format || format - first_registered_format >= s.format_names.size() ||
        !name || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string& n = s.format_names[format - first_registered_format];
    const std::size_t len = std::min<std::size_t>(n.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(name, n.data(), len);
    name[len] = '\0';
    return static_cast<int>(len);
}

BOOL OpenClipboard(HWND newOwner) {
    if (newOwner && !IsWindow(newOwner))
        return FALSE;
    Clip_state& s = clipboard_state();
    std::lock_guard<std::mutex> lk(s.m);
    if (s.open_thread != 0 && !clipboard_opened_here(s)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    s.open_thread = GetCurrentThreadId();
    s.open_window = newOwner;
    return TRUE;
}

BOOL CloseClipboard() {
    Clip_state& s = clipboard_state();
    std::lock_guard<std::mutex> lk(s.m);
    if (!clipboard_opened_here(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    s.open_thread = 0;
    s.open_window = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    Clip_state& s = clipboard_state();
    HWND old_owner;
    {
        std::lock_guard<std::mutex> lk(s.m);
        if (!clipboard_opened_here(s)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        old_owner = s.owner;
    }
    // The owner lets go of what it promised before the content goes.
    if (old_owner && IsWindow(old_owner))
        SendMessageA(old_owner, WM_DESTROYCLIPBOARD, 0, 0);
    std::vector<Clip_entry> gone;
    {
        std::lock_guard<std::mutex> lk(s.m);
        gone.swap(s.entries);
        s.owner = s.open_window;
        ++s.sequence;
    }
    free_clip_entries(gone);
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    Clip_state& s = clipboard_state();
    HGLOBAL replaced = nullptr;
    {
        std::lock_guard<std::mutex> lk(s.m);
        // The owner may also set the format it is being asked to render without opening.
        if (!clipboard_opened_here(s) && !(s.rendering != 0 && s.rendering == format)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
        if (format == 0 || (!data && !s.owner)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        if (data && format == CF_ENHMETAFILE) {
            if (!win32::detail::is_enh_metafile(data)) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
        } else if (data) {
            std::lock_guard<std::mutex> glk(g_global_m);
            if (!find_global_block(data)) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
        }
        if (Clip_entry* e = find_clip_entry(s, format)) {
            replaced = e->data != data ? e->data : nullptr;
            e->data = data;
        } else
            s.entries.push_back(Clip_entry{format, data});
        ++s.sequence;
    }
    if (replaced)
        free_clip_data(format, replaced);
    // Text goes to the desktop's clipboard too, so other programs can paste what was copied here.
    if (format == CF_TEXT && data) {
        std::string text;
        if (const auto* bytes = static_cast<const char*>(GlobalLock(data))) {
            const SIZE_T size = GlobalSize(data);
            text.assign(bytes, strnlen(bytes, size));
            GlobalUnlock(data);
        }
        display::publish_clipboard_text(text);
    }
    if (format == CF_ENHMETAFILE && data)
        win32::detail::publish_enh_metafile(data);
    return data;
}

HANDLE GetClipboardData(UINT format) {
    Clip_state& s = clipboard_state();
    HWND owner;
    {
        std::lock_guard<std::mutex> lk(s.m);
        if (!clipboard_opened_here(s)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
        const Clip_entry* e = find_clip_entry(s, format);
        if (!e)
            return nullptr;
        if (e->data)
            return e->data;
        owner = s.owner;
        if (!owner || s.rendering != 0)
            return nullptr;
        s.rendering = format;
    }
    if (IsWindow(owner))
        SendMessageA(owner, WM_RENDERFORMAT, format, 0);
    std::lock_guard<std::mutex> lk(s.m);
    s.rendering = 0;
    const Clip_entry* e = find_clip_entry(s, format);
    return e ? e->data : nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    Clip_state& s = clipboard_state();
    std::lock_guard<std::mutex> lk(s.m);
    return find_clip_entry(s, format) ? TRUE : FALSE;
}

int CountClipboardFormats() {
    Clip_state& s = clipboard_state();
    std::lock_guard<std::mutex> lk(s.m);
    return static_cast<int>(s.entries.size());
}

UINT EnumClipboardFormats(UINT format) {
    Clip_state& s = clipboard_state();
    std::lock_guard<std::mutex> lk(s.m);
    if (!clipboard_opened_here(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    SetLastError(ERROR_SUCCESS);
    if (format == 0)
        return s.entries.empty() ? 0 : s.entries.front().format;
    for (std::size_t i = 0; i + 1 < s.entries.size(); ++i)
        if (s.entries[i].format == format)
            return s.entries[i + 1].format;
    return 0;
}

HWND GetClipboardOwner() {
    Clip_state& s = clipboard_state();
    HWND owner;
    {
        std::lock_guard<std::mutex> lk(s.m);
        owner = s.owner;
    }
    return owner && IsWindow(owner) ? owner : nullptr;
}

HWND GetOpenClipboardWindow() {
    Clip_state& s = clipboard_state();
    std::lock_guard<std::mutex> lk(s.m);
    return s.open_thread ? s.open_window : nullptr;
}

DWORD GetClipboardSequenceNumber() {
    Clip_state& s = clipboard_state();
    std::lock_guard<std::mutex> lk(s.m);
    return s.sequence;
}

namespace win32::detail {

namespace {
// Whether the calling thread may set `format` without a clipboard session of its own: it has the
// clipboard open already, or it is the owner rendering that format.
bool clipboard_in_session(UINT format) {
    Clip_state& s = clipboard_state();
    std::lock_guard<std::mutex> lk(s.m);
    return clipboard_opened_here(s) || (s.rendering != 0 && s.rendering == format);
}
} // namespace

void clipboard_set_text(const std::string& text) {
    std::string crlf;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            crlf += '\r';
        crlf += text[i];
    }
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, crlf.size() + 1);
    if (!mem)
        return;
    if (auto* bytes = static_cast<char*>(GlobalLock(mem))) {
        std::memcpy(bytes, crlf.c_str(), crlf.size() + 1);
        GlobalUnlock(mem);
    }
    if (clipboard_in_session(CF_TEXT)) {
        if (!SetClipboardData(CF_TEXT, mem))
            GlobalFree(mem);
        return;
    }
    // A copy of text is a new clipboard content, owned by no window.
    if (!OpenClipboard(nullptr)) {
        GlobalFree(mem);
        return;
    }
    EmptyClipboard();
    if (!SetClipboardData(CF_TEXT, mem))
        GlobalFree(mem);
    CloseClipboard();
}

std::string clipboard_text() {
    const bool in_session = clipboard_in_session(0);
    if (!in_session && !OpenClipboard(nullptr))
        return {};
    std::string out;
    if (HANDLE mem = GetClipboardData(CF_TEXT)) {
        const SIZE_T size = GlobalSize(mem);
        if (const auto* bytes = static_cast<const char*>(GlobalLock(mem))) {
            out.assign(bytes, ::strnlen(bytes, size));
            GlobalUnlock(mem);
        }
    }
    if (!in_session)
        CloseClipboard();
    return out;
}

} // namespace win32::detail
