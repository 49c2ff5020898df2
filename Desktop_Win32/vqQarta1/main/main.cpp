// The program's entry and its one application object.
#include "shell/CRureVevApp.h"
#include "shell/app_startup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

CRureVevApp theApp;

namespace {

// Without a display the program shows what it would show: the main window is drawn once its start is
// complete, written as a picture, and the program ends.
int show_without_display(CWinApp& app) {
    for (int round = 0; round < 8; ++round) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            if (!app.PumpMessage())
                return app.ExitInstance();
        app.OnIdle(round);
    }
    const char* dir = std::getenv("VQ_SHOT_DIR");
    std::filesystem::path folder =
        dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string png = (folder / "vqQARTA1-main-window.png").string();
    CWnd* main = app.m_pMainWnd;
    if (main && win32::save_window_png(main->GetSafeHwnd(), png.c_str()))
        std::printf("The main window is drawn in %s\n", png.c_str());
    else
        std::fprintf(stderr, "The main window could not be written to %s\n", png.c_str());
    app.CloseAllDocuments(TRUE);
    if (main && main->GetSafeHwnd())
        main->DestroyWindow();
    app.m_pMainWnd = nullptr;
    return app.ExitInstance();
}

} // namespace

// The framework's entry, kept here until the class library carries it: the arguments go to the
// application, then its start-up, then the message loop, or the end when start-up failed.
__attribute__((weak)) int AfxWinMain(int argc, char** argv) {
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    app->SetArgs(argc, argv);
    if (!app->InitInstance())
        return app->ExitInstance();
    if (shell::detail::running_headless())
        return show_without_display(*app);
    return app->Run();
}

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
