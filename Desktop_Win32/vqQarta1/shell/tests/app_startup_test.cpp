// Start-up pieces that stand alone, and start-up stopping cleanly when a step fails.
#include "shell/CRureVevApp.h"
#include "assistance/User_assistance_center.h"
#include "shell/app_command_line.h"
#include "shell/app_startup.h"
#include "shell_test_support.h"

#include "document/CAppIniSettings.h"
#include "qvm_os/profiler.h"
#include "vqkernel/data_consistency.h"
#include "vqkernel/qarta_archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(Startup, InfoMaskReplacesOnlyBits8To15) {
    struct Case {
        std::uint32_t flags;
        const char* text;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {0xFFFF00FFu, "1234", 0xFFFF12FFu},
        {0x0000FFFFu, "nothex", 0x000000FFu},
        {0x12345678u, "0", 0x12340078u},
        {0x0u, "ABCDEF", 0x0000CD00u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::detail::apply_info_mask(c.flags, c.text), c.expected) << c.text;
}

// The environment's "InfoMask" reaches the kernel's consistency switches; without it they stay.
TEST(Startup, TheEnvironmentsInfoMaskSetsTheKernelsConsistencySwitches) {
    CAppIniSettings ini;
    CAbstractIniSettings* const before = GetIniSettings();
    SetIniSettings(&ini);
    const std::uint32_t kept = qarta_data_consistency_info.flags;
    qarta_data_consistency_info.flags = 0xA5A5A5A5u;
    shell::detail::apply_info_mask_from_environment();
    EXPECT_EQ(qarta_data_consistency_info.flags, 0xA5A5A5A5u) << "no InfoMask: nothing changes";
    ini.SetString("", "", "InfoMask", "1234");
    shell::detail::apply_info_mask_from_environment();
    EXPECT_EQ(qarta_data_consistency_info.flags, 0xA5A512A5u);
    qarta_data_consistency_info.flags = kept;
    SetIniSettings(before);
}

TEST(Startup, ProfileSettingStartsTheScriptMachineProfiler) {
    CAppIniSettings ini;
    CAbstractIniSettings* const before = GetIniSettings();
    SetIniSettings(&ini);
    ini.SetString("", "", "ProfileMask", "1f");
    shell::detail::start_profiling_from_environment();
    EXPECT_TRUE(qvm_profiling().profile.empty()) << "a mask without a profile starts nothing";
    ini.SetString("", "", "Profile", "calls");
    shell::detail::start_profiling_from_environment();
    EXPECT_EQ(qvm_profiling().profile, "calls");
    EXPECT_EQ(qvm_profiling().mask, 0x1Fu) << "the mask is read as hexadecimal";
    qvm_os_stop();
    EXPECT_TRUE(qvm_profiling().profile.empty()) << "the end of the run stops the profiler";
    SetIniSettings(before);
}

TEST(Startup, CrashLineNamesCodeFlagsAndAddress) {
    EXPECT_EQ(shell::detail::unhandled_exception_line(11, 1, reinterpret_cast<void*>(0x10)),
              "Unhandled exception filter, ex_code: 11, ex_flags: 1, ex_address: 16");
}

TEST(Startup, UnknownSwitchesAreRecordedKnownOnesAreNot) {
    const char* argv[] = {"vqQARTA1", "-E",          "code", "-e",    "x = 1",
                          "/q",       "-Automation", "-sa",  "a.qvp", "-zz"};
    App_command_line cmd;
    mfc::detail::parse_command_line(cmd, 10, argv);
    ASSERT_EQ(cmd.unknown_switches().size(), 2u);
    EXPECT_EQ(cmd.unknown_switches()[0], "E");
    EXPECT_EQ(cmd.unknown_switches()[1], "zz");
    EXPECT_EQ(cmd.m_strCode, vq_string("x = 1"));
    EXPECT_TRUE(cmd.m_bQuit);
    EXPECT_EQ(cmd.m_strTarget, vq_string("a.qvp"));
}

TEST(Startup, BatchWorkNeedsAProject) {
    CVQCommandLineInfo none;
    EXPECT_FALSE(shell::detail::has_batch_work(none));
    CVQCommandLineInfo quit_only;
    quit_only.m_bQuit = true;
    EXPECT_FALSE(shell::detail::has_batch_work(quit_only));
    CVQCommandLineInfo empty_code;
    empty_code.m_bEval = true;
    EXPECT_FALSE(shell::detail::has_batch_work(empty_code));
    CVQCommandLineInfo save;
    save.m_bSave = true;
    EXPECT_TRUE(shell::detail::has_batch_work(save));
}

// A start in a folder without the default repository, or with the assistance threads refused, stops
// with its reason and a non-zero exit code, and goes no further.
class Startup_failure_test : public Shell_temp_dir {
protected:
    // The application starts quietly as if installed in the test's folder, with its user settings there.
    void start_quietly_from_test_folder(CRureVevApp& app) {
        app.SetQuietMode(true);
        app.SetUserConfigFolder(folder("user"));
        app.SetExecutablePathForRun(vq_string(path("vqQARTA1").c_str()));
    }
};

TEST_F(Startup_failure_test, StepsThatFailStopTheStartWithAReason) {
    struct Case {
        const char* what;
        bool refuse_threads;
        Startup_failure expected;
        const char* says;
    };
    const Case cases[] = {
        {"assistance threads refused", true, Startup_failure::assistance, "FAILED"},
        {"no default repository", false, Startup_failure::default_repository, "Vorel20.qvr"},
    };
    Recording_informer boxes;
    for (const Case& c : cases) {
        write(path("qarta_config.xml"), "<VQQartaEnvironment></VQQartaEnvironment>");
        CRureVevApp app;
        start_quietly_from_test_folder(app);
        const char* argv[] = {"vqQARTA1"};
        app.SetArgs(1, argv);
        User_assistance::fail_next_thread_start_for_test(c.refuse_threads);
        EXPECT_FALSE(app.InitInstance()) << c.what;
        User_assistance::fail_next_thread_start_for_test(false);
        EXPECT_EQ(app.GetStartupFailure(), c.expected) << c.what;
        EXPECT_NE(app.GetStartupFailureText().find(c.says), std::string::npos) << app.GetStartupFailureText();
        EXPECT_EQ(app.GetFirstProjectDocument(), nullptr);
        EXPECT_NE(app.ExitInstance(), 0) << c.what;
        EXPECT_EQ(app.m_pMainWnd, nullptr) << c.what;
        qarta_archive::instance().m_nStartupFlags = 0;
        MSG left;
        while (PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
}

// A start on a file that is neither a project nor a template leaves the kernel unstarted; a project's
// extension in any letter case, or none at all, starts it (and here finds no default repository).
TEST_F(Startup_failure_test, TheKernelStartsOnlyForAProjectATemplateOrNoFile) {
    struct Case {
        const char* file;
        bool kernel_started;
    };
    const Case cases[] = {{"", true}, {"cantiere.QvP", true}, {"modello.qvt", true}, {"note.txt", false}};
    Recording_informer boxes;
    for (const Case& c : cases) {
        write(path("qarta_config.xml"), "<VQQartaEnvironment></VQQartaEnvironment>");
        CRureVevApp app;
        start_quietly_from_test_folder(app);
        const std::string file = *c.file ? path(c.file) : std::string();
        const char* argv[] = {"vqQARTA1", file.c_str()};
        app.SetArgs(*c.file ? 2 : 1, argv);
        EXPECT_FALSE(app.InitInstance()) << c.file;
        EXPECT_EQ((qarta_archive::instance().m_nStartupFlags & qarta_archive::startup_kernel_started) != 0,
                  c.kernel_started)
            << c.file;
        EXPECT_EQ(app.GetStartupFailure() == Startup_failure::default_repository, c.kernel_started)
            << c.file << ": " << app.GetStartupFailureText();
        app.ExitInstance();
        qarta_archive::instance().m_nStartupFlags = 0;
        MSG left;
        while (PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
}

// The saved placement of the main window is read only when the program is started to show normally, and
// only a record of its own size: a maximised start keeps the frame's own placement, and so does a longer
// value.
TEST_F(Startup_failure_test, TheSavedPlacementIsTakenOnlyForANormalStartAndOnlyAtItsOwnSize) {
    const char* key_path = "Software\\Mirelon\\Vorel 11.1 MR2";
    HKEY key = nullptr;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): HKEY_CURRENT_USER is the system's number of the user's root
    const HKEY user_root = HKEY_CURRENT_USER;
    ASSERT_EQ(RegCreateKeyExA(user_root, key_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    std::vector<BYTE> kept(256);
    DWORD kept_size = static_cast<DWORD>(kept.size());
    const bool had = RegQueryValueExA(key, "Application state", nullptr, nullptr, kept.data(), &kept_size) ==
                     ERROR_SUCCESS;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = RECT{40, 50, 440, 350};
    ASSERT_EQ(sizeof(wp), 44u) << "the record the value holds";
    struct Case {
        const char* what;
        int show;
        DWORD size;
        bool placed;
    };
    const Case cases[] = {{"normal start", SW_SHOWNORMAL, 44, true},
                          {"maximised start", SW_SHOWMAXIMIZED, 44, false},
                          {"a longer value", SW_SHOWNORMAL, 48, false}};
    Recording_informer boxes;
    for (const Case& c : cases) {
        std::vector<BYTE> value(c.size, 0);
        std::memcpy(value.data(), &wp, sizeof(wp));
        ASSERT_EQ(RegSetValueExA(key, "Application state", 0, REG_BINARY, value.data(), c.size),
                  ERROR_SUCCESS);
        write(path("qarta_config.xml"), "<VQQartaEnvironment></VQQartaEnvironment>");
        CRureVevApp app;
        start_quietly_from_test_folder(app);
        const char* argv[] = {"vqQARTA1"};
        app.SetArgs(1, argv);
        app.m_nCmdShow = c.show;
        EXPECT_FALSE(app.InitInstance()) << c.what << ": no default repository here";
        ASSERT_NE(app.m_pMainWnd, nullptr) << c.what;
        RECT r{};
        ::GetWindowRect(app.m_pMainWnd->GetSafeHwnd(), &r);
        const bool placed = r.left == 40 && r.top == 50 && r.right == 440 && r.bottom == 350;
        EXPECT_EQ(placed, c.placed) << c.what << ": " << r.left << "," << r.top << " " << r.right << ","
                                    << r.bottom;
        if (c.show == SW_SHOWMAXIMIZED) {
            EXPECT_TRUE(::IsZoomed(app.m_pMainWnd->GetSafeHwnd())) << c.what;
        }
        app.ExitInstance();
        qarta_archive::instance().m_nStartupFlags = 0;
        MSG left;
        while (PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    if (had)
        RegSetValueExA(key, "Application state", 0, REG_BINARY, kept.data(), kept_size);
    else
        RegDeleteValueA(key, "Application state");
    RegCloseKey(key);
}
