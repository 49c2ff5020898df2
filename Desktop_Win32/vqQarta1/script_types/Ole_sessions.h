// The automation sessions of the process: at most one per class key, each a tree of "OleObject" items
// with the item it was opened on at its root. The registry keeps the root while the session lasts and
// closes every session that is still open when the program ends.
#pragma once

#include "script_types/Ole_object.h"

#include <cstdint>
#include <map>
#include <string>

namespace script_types {

// The sessions of the process, one per class key.
class Ole_sessions {
public:
    static Ole_sessions& instance();
    ~Ole_sessions();
    // Opens a session on the key with the item as its root: a number for the session, 0 when the key
    // names no class or is open on another item.
    std::int32_t open_session(const std::string& key, iOle_object& item);
    void close_session(const std::string& key);
    void close_session_of(iOle_object& item);
    bool is_session_open(const std::string& key) const;
    void close_all_sessions();
    void set_exception_text(std::uint16_t code, std::string text);
    std::string exception_text(std::uint16_t code) const;

private:
    struct Session {
        kernel::script::Ref<iOle_object> root; // the registry keeps the root while the session lasts
        std::int32_t number = 0;
    };
    std::map<std::string, Session> m_sessions;
    std::map<std::uint16_t, std::string> m_exception_texts;
    std::int32_t m_next = 0;
};

} // namespace script_types
