// The user-interface thread's side of a window's request queue: any thread appends under the lock and
// posts the window a wake-up; the window takes the requests one at a time, in order, and carries each out
// without holding the lock, so a request may queue another.
#pragma once

#include <deque>
#include <mutex>
#include <utility>

namespace desktop {

template <class Request, class Carry_out>
void carry_out_posted(std::mutex& mutex, std::deque<Request>& requests, Carry_out carry_out) {
    for (;;) {
        Request request;
        {
            std::lock_guard lock(mutex);
            if (requests.empty())
                return;
            request = std::move(requests.front());
            requests.pop_front();
        }
        carry_out(request);
    }
}

} // namespace desktop
