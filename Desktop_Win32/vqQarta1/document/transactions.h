// The document's transaction, undo and server-mode commands: what each does and when its menu entry
// is enabled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class qThread;

namespace vqdoc {

// Command ids of the group.
enum : unsigned {
    ID_DB_DISCONNECT = 33150,
    ID_DB_COMMIT = 33118,
    ID_DB_GET_LATEST_VERSION = 33127,
    ID_DB_ROLLBACK = 33129,
    ID_DB_COMMAND_33136 = 33136,
    ID_SERVER_MODE = 33159,
};

// What the update handlers look at: the archive's words and the document's database connection.
struct Database_state {
    bool database_ready = false; // the document's database-ready byte
    bool has_connection = false; // the document holds a connection
    std::uint32_t database_mode = 0;
    std::uint32_t document_type = 0;

    // The archive's words with the document's two facts.
    static Database_state current(bool databaseReady, bool hasConnection);
};

bool can_disconnect(const Database_state& state) noexcept;
// Commit and Get Latest Version.
bool can_commit(const Database_state& state) noexcept;
bool can_rollback(const Database_state& state) noexcept;
bool can_run_33136(const Database_state& state) noexcept;

// Undo and redo of the calling thread's kernel thread; false when there was nothing to do or no
// kernel thread.
bool undo_calling_thread();
bool redo_calling_thread();

// Get Latest Version: pending editor input, then the open transaction, is committed before the items
// are refreshed.
void get_latest_version(qThread* thread, const std::function<void()>& commit_editor_input,
                        const std::function<void()>& refresh_items);

extern const char* const not_server_version_text;

// The web-server mode flag of the document. This build is not a server build: switching on shows why
// and leaves the mode off.
class Server_mode {
public:
    using Message_box = std::function<int(const std::string& text, unsigned type)>;
    // The command: on when the kernel document does not serve yet, off when it does.
    void toggle(bool hangingAsServer, const Message_box& message_box);
    // The same through the application: `start` answers whether serving began; `stop` ends it.
    void toggle(bool hangingAsServer, const std::function<bool()>& start, const std::function<void()>& stop);
    bool is_on() const noexcept { return m_bOn; }

private:
    bool m_bOn = false;
};

} // namespace vqdoc
