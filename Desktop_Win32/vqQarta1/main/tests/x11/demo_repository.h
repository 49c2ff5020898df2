// The kernel thread and the default repository of a program that an on-display test drives (the
// window title through which it tells its test what it sees is in demo_window.h).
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
inline bool compile_repository(const char* source_root, const std::vector<const char*>& paths) {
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

// The planning model of the default repository (its calendars and planning sources and the system's
// types) with the default repository's sources named in `more` (file names in repository/Vorel20/).
inline bool compile_planning_repository(const char* source_root,
                                        std::initializer_list<const char*> more = {}) {
    std::vector<std::string> names{"repository/Vorel20/10_calendars.qvrs",
                                   "repository/Vorel20/20_planning.qvrs"};
    for (const char* file : more)
        names.push_back(std::string("repository/Vorel20/") + file);
    names.emplace_back("repository/system/10_system.qvrs");
    std::vector<const char*> paths;
    paths.reserve(names.size());
    for (const std::string& name : names)
        paths.push_back(name.c_str());
    return compile_repository(source_root, paths);
}

// The demo's kernel thread, started, with the planning model and the sources named in `more` compiled
// (as compile_planning_repository); null when they do not compile (the error is printed).
inline qThread* start_planning(const char* source_root, std::initializer_list<const char*> more = {}) {
    qThread* thread = start_kernel_thread();
    return compile_planning_repository(source_root, more) ? thread : nullptr;
}

} // namespace demo
