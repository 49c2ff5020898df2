// The kernel thread and the default repository of a program that an on-display test drives, and the
// window title through which such a program tells its test what it sees.
#pragma once

#include "demo_window.h"
#include "vqkernel/qThread.h"
#include "vqkernel/repository_source.h"
#include "win32/win32_user.h"

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace demo {

// A kernel thread for the demo's user-interface thread, made its calling thread.
inline qThread* start_kernel_thread() {
    qThread* thread = Qarta_server::instance().allocate_qthread("", 2);
    Qarta_server::set_current_calling_thread(thread);
    return thread;
}

// Compiles the named sources, paths below the source tree (e.g. "repository/Vorel20/20_planning.qvrs").
// On failure the first error is printed and the answer is false.
inline bool compile_repository(const char* source_root, std::initializer_list<const char*> paths) {
    std::vector<kernel::repository::Source> sources;
    for (const char* path : paths) {
        std::ifstream in(std::string(source_root) + "/" + path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string name(path);
        sources.push_back({name.substr(name.find_last_of('/') + 1), text.str()});
    }
    std::vector<std::string> errors;
    if (kernel::repository::compile(sources, 1, errors))
        return true;
    std::fprintf(stderr, "%s\n", errors.empty() ? "repository" : errors.front().c_str());
    return false;
}

// Sets the window's title and prints it, when it is not the title already shown.
inline void tell_title(HWND hwnd, const std::string& title) {
    char now[512]{};
    ::GetWindowTextA(hwnd, now, sizeof now);
    if (title == now)
        return;
    ::SetWindowTextA(hwnd, title.c_str());
    std::printf("%s\n", title.c_str());
    std::fflush(stdout);
}

} // namespace demo
