#include "script_types/Ole_sessions.h"

#include <climits>

namespace script_types {

using kernel::script::Ref;

Ole_sessions& Ole_sessions::instance() {
    static Ole_sessions sessions;
    return sessions;
}

Ole_sessions::~Ole_sessions() {
    close_all_sessions();
}

std::int32_t Ole_sessions::open_session(const std::string& key, iOle_object& item) {
    if (auto it = m_sessions.find(key); it != m_sessions.end() && it->second.root->is_open())
        // Open already: only for the item it was opened on. Another item stays empty, and says so.
        return it->second.root.get() == &item ? it->second.number : 0;
    if (item.m_parent != nullptr)
        return 0; // a child belongs to its session's tree
    // Only classes made in this process: a key that names none opens nothing.
    std::shared_ptr<automation::Dispatch> object = automation::Registry::instance().create(key);
    if (!object)
        return 0;
    if (item.is_open())
        close_session_of(item);
    item.connect(std::move(object), key);
    Session& s = m_sessions[key];
    s.root = Ref<iOle_object>(&item);
    s.number = ++m_next;
    if (m_next == INT32_MAX)
        m_next = 0;
    return s.number;
}

void Ole_sessions::close_session(const std::string& key) {
    auto it = m_sessions.find(key);
    if (it == m_sessions.end())
        return;
    const Ref<iOle_object> root = it->second.root;
    m_sessions.erase(it);
    root->close_tree();
}

void Ole_sessions::close_session_of(iOle_object& item) {
    if (item.is_open() && item.m_parent == nullptr && !item.m_class_key.empty()) {
        auto it = m_sessions.find(item.m_class_key);
        if (it != m_sessions.end() && it->second.root.get() == &item)
            close_session(item.m_class_key);
    }
}

bool Ole_sessions::is_session_open(const std::string& key) const {
    auto it = m_sessions.find(key);
    return it != m_sessions.end() && it->second.root->is_open();
}

void Ole_sessions::close_all_sessions() {
    std::map<std::string, Session> all;
    all.swap(m_sessions);
    for (auto& [key, s] : all)
        s.root->close_tree();
}

void Ole_sessions::set_exception_text(std::uint16_t code, std::string text) {
    m_exception_texts[code] = std::move(text);
}

std::string Ole_sessions::exception_text(std::uint16_t code) const {
    auto it = m_exception_texts.find(code);
    return it == m_exception_texts.end() ? std::string() : it->second;
}

} // namespace script_types
