// What the whole-program benchmarks on an X server share: the environment they start the program in,
// the generated project and the start itself.
#pragma once

#include "x_session.h"
#include "x_windows.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h> // environ

namespace bench {

// This process's environment without its display, home and toolkit settings, then a fresh home with
// its private run folder, and the display (none: offscreen).
inline std::vector<std::string> program_environment(const std::filesystem::path& home,
                                                    const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool own = false;
        for (const char* name :
             {"QT_QPA_PLATFORM=", "HOME=", "XDG_", "DISPLAY=", "WAYLAND_DISPLAY=", "XAUTHORITY="})
            own = own || entry.rfind(name, 0) == 0;
        if (!own)
            env.push_back(x11test::child_environment_entry(entry));
    }
    env.insert(env.end(), {"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + (home / "run").string()});
    if (display.empty())
        env.push_back("QT_QPA_PLATFORM=offscreen");
    else
        env.insert(env.end(), {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"});
    return env;
}

// Makes a project of `activities` activities with the generator script, unattended, in the scratch
// folder's home; false when the run failed.
inline bool make_generated_project(const std::filesystem::path& program,
                                   const std::filesystem::path& generator, long activities,
                                   const std::filesystem::path& project,
                                   const std::filesystem::path& scratch_root) {
    using namespace std::chrono_literals;
    const std::filesystem::path home = scratch_root / "home";
    x11test::Child_process maker;
    return maker.start({program.string(), "-e", "n = " + std::to_string(activities) + "\n", "-ef",
                        generator.string(), "-sa", project.string(), "-q"},
                       program_environment(home, {}), scratch_root / "make.log", -1, home) &&
           maker.wait_for_exit(600s) == 0;
}

// Starts the program with the project on the X session, in the scratch folder's home, writing its
// log there; false when it could not be started.
inline bool start_program(x11test::Child_process& program, const std::filesystem::path& program_path,
                          const std::filesystem::path& project, const x11test::X_session& session,
                          const std::filesystem::path& scratch_root) {
    const std::filesystem::path home = scratch_root / "home";
    return program.start({program_path.string(), project.string()}, program_environment(home, session.name()),
                         scratch_root / "program.log", -1, home);
}

// An X server of the benchmark's own and, once started, the program on it with a project.
struct Program_on_display {
    explicit Program_on_display(const std::filesystem::path& scratch_root) : session(scratch_root, false) {}
    // Why the benchmark cannot run (no X server, or the program did not start); empty when it can.
    std::string start(const std::filesystem::path& program_path, const std::filesystem::path& project,
                      const std::filesystem::path& scratch_root) {
        if (!session.error().empty())
            return "no X session: " + session.error();
        if (!start_program(program, program_path, project, session, scratch_root))
            return "the program could not be started";
        return {};
    }
    x11test::X_session session;
    x11test::Child_process program;
};

// The program's main window once shown: its top-level window whose title holds the text.
inline std::optional<x11test::Top_window> main_window(Display* d, const x11test::Child_process& program,
                                                      std::string_view title) {
    std::optional<x11test::Top_window> main;
    for (const x11test::Top_window& w : x11test::shown_windows(d, program.pid()))
        if (!w.override_redirect && w.title.find(title) != std::string::npos)
            main = w;
    return main;
}

inline double ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace bench
