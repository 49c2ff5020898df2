#include "mfc/afx_app.h"

int AfxWinMain(int argc, char** argv) {
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    app->SetArgs(argc, argv);
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}
