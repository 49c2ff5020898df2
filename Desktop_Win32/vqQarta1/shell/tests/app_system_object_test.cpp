// The started program: the script object "system" answers every one of its operations, whichever folder
// binds it, so no script finds a place of the table empty.
#include "shell/CRureVevApp.h"

#include "script_types/System_object.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

TEST(StartupSystemObject, EveryOperationOfTheSystemObjectIsBoundOnceTheProgramHasStarted) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string exe =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vqQARTA1").string();
    const char* argv[1] = {exe.c_str()};
    qEngine_resources::instance().unload(0, true);
    CRureVevApp app;
    app.SetExecutablePathForRun(vq_string(exe.c_str()));
    app.SetQuietMode(true);
    app.SetArgs(1, argv);
    const bool started = app.InitInstance();

    std::string unbound;
    if (started) {
        kernel::script::Name_table& system = kernel::script::Script_machine::current().ns().system();
        for (std::string_view name : script_types::system_operations())
            if (!system.has_member(kernel::script::member_name(name)))
                unbound.append(" ").append(name);
    }

    app.CloseAllDocuments(TRUE);
    if (CWnd* main = app.m_pMainWnd) {
        main->DestroyWindow();
        app.m_pMainWnd = nullptr;
    }
    app.ExitInstance();
    qarta_archive::instance().close_repositories();
    qarta_archive::instance().m_nStartupFlags = 0;
    qarta_archive::instance().m_nDocumentState = 0;

    ASSERT_TRUE(started) << app.GetStartupFailureText();
    EXPECT_EQ(unbound, "") << "operations no folder binds";
}
