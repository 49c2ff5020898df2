#include "vqkernel/clipboard_renderer.h"

#include "win32/ctl_common.h"
#include "win32/win32_clipboard.h"

#include <cstring>
#include <utility>
#include <vector>

UINT Clipboard_renderer::data_format() {
    static const UINT format = RegisterClipboardFormatA("Nalqarta Data");
    return format;
}

Clipboard_renderer& Clipboard_renderer::instance() {
    static Clipboard_renderer renderer;
    return renderer;
}

void Clipboard_renderer::begin_content() {
    // Emptying tells the earlier owner, which may be this program's window and take this lock.
    const HWND owner = owner_window();
    if (owner && IsWindow(owner) && OpenClipboard(owner)) {
        EmptyClipboard();
        CloseClipboard();
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_promises.clear();
    m_rendered.clear();
    m_sequence = GetClipboardSequenceNumber();
}

void Clipboard_renderer::promise(UINT format, Producer producer) {
    if (!producer)
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_rendered.erase(format);
        m_promises[format] = std::move(producer);
        m_sequence = GetClipboardSequenceNumber();
    }
    const HWND owner = owner_window();
    if (owner && IsWindow(owner) && GetClipboardOwner() == owner && OpenClipboard(owner)) {
        SetClipboardData(format, nullptr);
        CloseClipboard();
    }
}

void Clipboard_renderer::put(UINT format, const std::string& data) {
    if (data.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_promises.erase(format);
        m_rendered[format] = data;
    }
    place(format, data);
    std::lock_guard<std::mutex> lock(m_lock);
    m_sequence = GetClipboardSequenceNumber();
}

bool Clipboard_renderer::is_promised(UINT format) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_promises.count(format) != 0;
}

std::string Clipboard_renderer::rendered(UINT format) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_rendered.find(format);
    return it == m_rendered.end() ? std::string() : it->second;
}

// The producer runs without the lock: it reads the kernel's items, which may take their own locks
// and may promise further formats.
void Clipboard_renderer::render_locked(std::unique_lock<std::mutex>& lock, UINT format) {
    auto it = m_promises.find(format);
    if (it == m_promises.end())
        return;
    Producer producer = std::move(it->second);
    m_promises.erase(it);
    lock.unlock();
    std::string data;
    try {
        data = producer();
    } catch (...) {
        // A failing producer renders nothing: the paste finds no data instead of stopping the owner.
        data.clear();
    }
    if (!data.empty())
        place(format, data);
    lock.lock();
    if (!data.empty()) {
        m_rendered[format] = std::move(data);
        // Placing the data is the program's own change of the clipboard.
        m_sequence = GetClipboardSequenceNumber();
    }
}

namespace {
// The block the window layer's clipboard keeps: text with CR LF line ends and a closing zero, any
// other format as its bytes.
HGLOBAL clipboard_block_of(UINT format, const std::string& data) {
    std::string bytes;
    if (format == Clipboard_renderer::text_format) {
        for (std::size_t i = 0; i < data.size(); ++i) {
            if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r'))
                bytes += '\r';
            bytes += data[i];
        }
        bytes += '\0';
    } else {
        bytes = data;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block)
        return nullptr;
    if (void* at = GlobalLock(block)) {
        std::memcpy(at, bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return block;
}
} // namespace

void Clipboard_renderer::place(UINT format, const std::string& data) {
    HGLOBAL block = clipboard_block_of(format, data);
    if (!block)
        return;
    // Asked through WM_RENDERFORMAT, or inside a session of the caller's: set at once.
    if (SetClipboardData(format, block))
        return;
    // Rendering everything before the owner goes, or data made at once: into the content the owner
    // holds.
    const HWND owner = owner_window();
    if (owner && GetClipboardOwner() == owner && OpenClipboard(owner)) {
        const bool set = SetClipboardData(format, block) != nullptr;
        CloseClipboard();
        if (set)
            return;
    }
    GlobalFree(block);
    // Without an owner window the text is still a copy the edit controls can paste.
    if (format == text_format && !owner)
        win32::detail::clipboard_set_text(data);
}

std::string Clipboard_renderer::clipboard_data(UINT format) {
    std::string out;
    if (OpenClipboard(nullptr)) {
        if (HANDLE block = GetClipboardData(format)) {
            const SIZE_T size = GlobalSize(block);
            if (const auto* bytes = static_cast<const char*>(GlobalLock(block))) {
                out.assign(bytes, size);
                GlobalUnlock(block);
            }
        }
        CloseClipboard();
    }
    if (format == text_format)
        out.resize(::strnlen(out.data(), out.size()));
    if (!out.empty())
        return out;
    Clipboard_renderer& self = instance();
    if (!self.owner_window()) {
        // Another content came since the program's: what the program promised is gone with it.
        std::lock_guard<std::mutex> lock(self.m_lock);
        if (GetClipboardSequenceNumber() != self.m_sequence) {
            self.m_promises.clear();
            self.m_rendered.clear();
            return out;
        }
    }
    render_clipboard_data(format);
    return self.rendered(format);
}

void Clipboard_renderer::render_clipboard_data(UINT format) {
    Clipboard_renderer& self = instance();
    std::unique_lock<std::mutex> lock(self.m_lock);
    self.render_locked(lock, format);
}

void Clipboard_renderer::render_all_clipboard_data() {
    Clipboard_renderer& self = instance();
    std::unique_lock<std::mutex> lock(self.m_lock);
    std::vector<UINT> formats;
    for (const auto& [format, producer] : self.m_promises)
        formats.push_back(format);
    for (UINT format : formats)
        self.render_locked(lock, format);
}

void Clipboard_renderer::destroy_clipboard() {
    Clipboard_renderer& self = instance();
    std::lock_guard<std::mutex> lock(self.m_lock);
    self.m_promises.clear();
    self.m_rendered.clear();
}
