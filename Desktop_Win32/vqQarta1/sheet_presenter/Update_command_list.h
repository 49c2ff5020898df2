// Chains of update commands that the sheet's parts build before handing them to a window, and the
// immediate form of an update request that skips the thread's queue.
#pragma once

#include <cstdint>

class Update_content_command;
class User_assistance_interface;

// A two-ended list of commands linked through their next and prev members. It owns none of them: a
// chain moves on to a request (Update_content_commands::add_chain), which takes it.
class Update_command_list {
public:
    void append_chain(Update_content_command* first) noexcept;
    // Answers the chain's last command.
    Update_content_command* prepend_chain(Update_content_command* first) noexcept;
    // Takes every command out of the list, leaving each unlinked.
    void unlink_all() noexcept;

    Update_content_command* first() const noexcept { return m_pFirst; }
    Update_content_command* last() const noexcept { return m_pLast; }

private:
    Update_content_command* m_pFirst = nullptr;
    Update_content_command* m_pLast = nullptr;
};

// A request with the one command, handed to the target at once (code 0) instead of queued; the
// target's answer, 0 without a target.
long send_update_command(User_assistance_interface* target, std::uint32_t code);
