#include "vqkernel/clipboard_renderer.h"

#include "win32/ctl_common.h"

#include <utility>
#include <vector>

Clipboard_renderer& Clipboard_renderer::instance() {
    static Clipboard_renderer renderer;
    return renderer;
}

void Clipboard_renderer::begin_content() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_promises.clear();
    m_rendered.clear();
}

void Clipboard_renderer::promise(UINT format, Producer producer) {
    if (!producer)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_rendered.erase(format);
    m_promises[format] = std::move(producer);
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
    if (format == text_format && !data.empty())
        win32::detail::clipboard_set_text(data);
    lock.lock();
    if (!data.empty())
        m_rendered[format] = std::move(data);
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
