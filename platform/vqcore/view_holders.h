// The calling thread's view state: the holder that became active last (the sheet, histogram or chart
// tool the user worked in) and the list of the holders that show something, newest first. The views
// keep both; the scripts' "gui" reads them. Both are the thread's own and have no lock: a holder joins
// and leaves on the thread that owns its window.
#pragma once

#include <memory>

class User_assistance_interface;

// One entry of the list: the holder, and what tells a later reader that it still lives (expired once
// the holder left the list).
struct View_holder_node {
    View_holder_node* next = nullptr;
    View_holder_node* previous = nullptr;
    User_assistance_interface* holder = nullptr;
    std::shared_ptr<char> alive;
};

struct View_holder_list {
    View_holder_node* first = nullptr;
    View_holder_node* last = nullptr;
};

// The calling thread's list; null until a holder first joined.
const View_holder_list* thread_view_holders() noexcept;
// Puts the holder at the front of the list unless it is there already.
void join_view_holders(User_assistance_interface* holder);
// Takes the holder off the list (and, when it is the active one, off that too); nothing when absent.
void leave_view_holders(User_assistance_interface* holder) noexcept;
// Whether the holder is in the list; the token it answers expires when the holder leaves it.
std::weak_ptr<char> view_holder_alive(const User_assistance_interface* holder) noexcept;

// The holder that became active last; null when none.
User_assistance_interface* active_view_holder() noexcept;
void set_active_view_holder(User_assistance_interface* holder) noexcept;
// Clears the active holder when it is this one.
void drop_active_view_holder(const User_assistance_interface* holder) noexcept;
