#include "sheet_presenter/Update_command_list.h"

#include "vqcore/update_request.h"

namespace {

// The chain's last command; the back links inside the chain are set on the way, since builders link
// their chains forwards only.
Update_content_command* chain_end(Update_content_command* c) noexcept {
    while (c && c->next) {
        c->next->prev = c;
        c = c->next;
    }
    return c;
}

} // namespace

void Update_command_list::append_chain(Update_content_command* first) noexcept {
    if (!first)
        return;
    first->prev = m_pLast;
    if (m_pLast)
        m_pLast->next = first;
    else
        m_pFirst = first;
    m_pLast = chain_end(first);
}

Update_content_command* Update_command_list::prepend_chain(Update_content_command* first) noexcept {
    Update_content_command* last = chain_end(first);
    if (!first)
        return nullptr;
    first->prev = nullptr;
    last->next = m_pFirst;
    if (m_pFirst)
        m_pFirst->prev = last;
    else
        m_pLast = last;
    m_pFirst = first;
    return last;
}

void Update_command_list::unlink_all() noexcept {
    for (Update_content_command* c = m_pFirst; c;) {
        Update_content_command* next = c->next;
        c->next = c->prev = nullptr;
        c = next;
    }
    m_pFirst = m_pLast = nullptr;
}

long send_update_command(User_assistance_interface* target, std::uint32_t code) {
    if (!target)
        return 0;
    Update_content_commands entry(target, 0);
    entry.add_command(code);
    return target->update_content(0, &entry);
}
