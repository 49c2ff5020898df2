// The program started in this process as the program folder's own would start it, offscreen and quiet,
// on no project, and ended again as its end leaves the kernel: for the tests and benchmarks that need the
// started program's tables.
#pragma once

#include "shell/CRureVevApp.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qarta_archive.h"

#include <cstdlib>
#include <filesystem>
#include <string>

class Program_in_process {
public:
    // The program beside this process's executable.
    static std::string program_beside() {
        return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vqQARTA1").string();
    }

    // The application given the program's path, quiet and with no argument but the program, as a started
    // program has it before its InitInstance.
    static void prepare(CRureVevApp& app, const std::string& exe, const char* const (&argv)[1]) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app.SetExecutablePathForRun(vq_string(exe.c_str()));
        app.SetQuietMode(true);
        app.SetArgs(1, argv);
    }

    // The run ended: documents closed, the main window gone, the application's exit, and the archive left
    // with no repository and the state of one that never started.
    static void end_run(CRureVevApp& app) {
        app.CloseAllDocuments(TRUE);
        if (CWnd* main = app.m_pMainWnd) {
            main->DestroyWindow();
            app.m_pMainWnd = nullptr;
        }
        app.ExitInstance();
        qarta_archive::instance().close_repositories();
        qarta_archive::instance().m_nStartupFlags = 0;
        qarta_archive::instance().m_nDocumentState = 0;
    }

    // Started, with its first idle pass when it started and `first_idle` asks for it. A started program
    // has a kernel of its own: types another test of this process made (with other members than the
    // repositories give them) would make the repositories look damaged, so the kernel is unloaded first.
    explicit Program_in_process(bool first_idle = true) : exe(program_beside()), argv{exe.c_str()} {
        qEngine_resources::instance().unload(0, true);
        prepare(app, exe, argv);
        started = app.InitInstance();
        if (started && first_idle)
            app.OnIdle(0);
    }
    ~Program_in_process() { end_run(app); }
    Program_in_process(const Program_in_process&) = delete;
    Program_in_process& operator=(const Program_in_process&) = delete;

    const std::string exe;
    const char* const argv[1];
    CRureVevApp app;
    bool started = false;
};
