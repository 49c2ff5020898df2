#include "shell/kick_idle.h"

#include "vqcore/update_request.h"

namespace {
void post_kick_idle(HWND__* window) {
    PostMessageA(window, kick_idle_message, 0, 0);
}
} // namespace

void install_kick_idle_waker() {
    set_update_request_waker(&post_kick_idle);
}

void attach_update_requests(HWND main_window) {
    if (Update_request_list* list = thread_update_requests())
        list->set_window(main_window);
}
