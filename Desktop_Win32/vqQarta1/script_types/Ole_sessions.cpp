#include "script_types/Ole_sessions.h"

#include <functional>

namespace script_types {

using kernel::script::Ref;

ole_sessions_manager& ole_sessions_manager::instance() {
    static ole_sessions_manager sessions;
    return sessions;
}

ole_sessions_manager::~ole_sessions_manager() {
    close_all_sessions();
}

iOle_object* ole_sessions_manager::open_session(qThread*, const std::string& key, iOle_object* item) {
    if (!item)
        return nullptr;
    if (is_session_open(key))
        return item;
    // Only classes made in this process: a key that names none opens nothing.
    std::shared_ptr<automation::Dispatch> object = automation::Registry::instance().create(key);
    if (!object)
        return nullptr;
    // Held while it moves: the tree it may leave could hold it last.
    const Ref<iOle_object> held(item);
    // An item open on another key gives that session up first.
    close_session_of(nullptr, item);
    item->connect(std::move(object), key);
    m_sessions[key] = held;
    return item;
}

void ole_sessions_manager::close_session(qThread*, const std::string& key) {
    auto it = m_sessions.find(key);
    if (it == m_sessions.end())
        return;
    // Erased by its place: the key may be the root's own, which closing clears.
    const Ref<iOle_object> root = it->second;
    root->close_tree();
    m_sessions.erase(it);
}

void ole_sessions_manager::close_session_of(qThread* thread, iOle_object* item) {
    if (is_item_open(item))
        close_session(thread, item->class_key());
}

bool ole_sessions_manager::is_session_open(const std::string& key) const {
    const iOle_object* root = find_session(key);
    return root && root->is_open_flag();
}

iOle_object* ole_sessions_manager::find_session(const std::string& key) const {
    auto it = m_sessions.find(key);
    return it == m_sessions.end() ? nullptr : it->second.get();
}

iOle_object* ole_sessions_manager::find_open_session(const std::string& key) const {
    iOle_object* root = find_session(key);
    return is_item_open(root) ? root : nullptr;
}

bool ole_sessions_manager::is_item_open(const iOle_object* item) noexcept {
    return item && item->is_open();
}

void ole_sessions_manager::release_children(iOle_object& item) {
    item.release_children();
}

bool ole_sessions_manager::is_held_by_a_child(const iOle_object& item) const {
    const automation::Dispatch* wanted = item.dispatch().get();
    if (!wanted)
        return false;
    const std::function<bool(const iOle_object&)> below = [&](const iOle_object& parent) {
        for (std::size_t i = 0; i < parent.child_count(); ++i) {
            const iOle_object& child = parent.child_at(i);
            if (child.dispatch().get() == wanted || below(child))
                return true;
        }
        return false;
    };
    for (const auto& [key, root] : m_sessions)
        if (below(*root))
            return true;
    return false;
}

void ole_sessions_manager::close_all_sessions() {
    std::map<std::string, Ref<iOle_object>> all;
    all.swap(m_sessions);
    for (auto& [key, root] : all)
        if (root->is_open_flag())
            root->close_tree();
}

void ole_sessions_manager::set_exception_text(std::uint16_t code, std::string text) {
    m_exception_texts[code] = std::move(text);
}

void ole_sessions_manager::remove_exception_text(std::uint16_t code) {
    m_exception_texts.erase(code);
}

std::string ole_sessions_manager::exception_text(std::uint16_t code) const {
    auto it = m_exception_texts.find(code);
    return it == m_exception_texts.end() ? std::string() : it->second;
}

} // namespace script_types
