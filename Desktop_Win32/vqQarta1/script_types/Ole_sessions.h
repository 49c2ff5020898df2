// The automation sessions of the process: at most one per class key, each a tree of "OleObject" items
// with the item it was opened on at its root. The registry keeps the root while the session lasts and
// closes every session that is still open when the program ends.
#pragma once

#include "script_types/Ole_object.h"

#include <cstdint>
#include <map>
#include <string>

class qThread;

namespace script_types {

// The sessions of the process, one per class key. The calling thread is passed along as the callers
// have it; nothing here depends on it.
class ole_sessions_manager {
public:
    static ole_sessions_manager& instance();
    ~ole_sessions_manager();

    // Connects the item to a new object of the class the key names and registers it under the key: the
    // item, or null when the key names no class. A key open already answers the item unconnected.
    iOle_object* open_session(qThread* thread, const std::string& key, iOle_object* item);
    // Closes the session registered under the key, the whole tree of its items.
    void close_session(qThread* thread, const std::string& key);
    // Closes the session of an open root item; a child item or an item not open closes nothing.
    void close_session_of(qThread* thread, iOle_object* item);
    bool is_session_open(const std::string& key) const;
    iOle_object* find_session(const std::string& key) const;
    iOle_object* find_open_session(const std::string& key) const;
    static bool is_item_open(const iOle_object* item) noexcept;
    // Closes every child's tree and lets the children go.
    static void release_children(iOle_object& item);
    // Whether a child item of any session, at any depth, holds the item's object already.
    bool is_held_by_a_child(const iOle_object& item) const;
    void close_all_sessions();

    // The text a failed call shows for an automation exception's code; empty for none.
    void set_exception_text(std::uint16_t code, std::string text);
    void remove_exception_text(std::uint16_t code);
    std::string exception_text(std::uint16_t code) const;

private:
    // The registry keeps each root counted while its session lasts: a script may drop it meanwhile.
    std::map<std::string, kernel::script::Ref<iOle_object>> m_sessions;
    std::map<std::uint16_t, std::string> m_exception_texts;
};

} // namespace script_types
