// The program started by a test as a process of its own: unattended, offscreen, with a home of the
// test's and its standard output and error in a log there.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace program_start {

// The folder of the running test program, where the build puts the program too.
inline std::filesystem::path program_folder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

struct Started_program {
    pid_t pid = -1;
    std::filesystem::path log;
};

// Starts the program with a home of its own; its standard output and error go to `log_name` there.
// The test's own environment (sanitizer settings included) goes with it, but for what names a home, a
// display or a place for pictures, and `more_env` is added. pid -1: the program did not start.
inline Started_program start_program(const std::vector<std::string>& args, const std::filesystem::path& home,
                                     const std::vector<std::string>& more_env = {},
                                     const std::string& log_name = "run.log") {
    Started_program started;
    const std::filesystem::path program = program_folder() / "vqQARTA1";
    started.log = home / log_name;
    std::vector<std::string> argv_s{program.string()};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(argv_s.size() + 1);
    for (std::string& a : argv_s)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_s;
    auto replaced = [](const std::string& entry) {
        for (const char* own :
             {"QT_QPA_PLATFORM=", "HOME=", "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "XDG_CACHE_HOME=",
              "XDG_STATE_HOME=", "DISPLAY=", "WAYLAND_DISPLAY=", "VQ_SHOT_DIR="})
            if (entry.rfind(own, 0) == 0)
                return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!replaced(*e))
            env_s.emplace_back(*e);
    env_s.insert(env_s.end(), {"QT_QPA_PLATFORM=offscreen", "HOME=" + home.string(),
                               "XDG_CONFIG_HOME=" + (home / "config").string(),
                               "XDG_RUNTIME_DIR=" + (home / "run").string()});
    env_s.insert(env_s.end(), more_env.begin(), more_env.end());
    std::filesystem::create_directories(home / "run");
    ::chmod((home / "run").c_str(), 0700);
    std::vector<char*> envp;
    envp.reserve(env_s.size() + 1);
    for (std::string& e : env_s)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, started.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0)
        started.pid = pid;
    return started;
}

} // namespace program_start
