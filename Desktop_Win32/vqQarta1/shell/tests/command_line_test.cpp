#include "document/CAppStartupSettings.h"
#include "document/CVQCommandLineInfo.h"
#include "shell/app_command_line.h"

#include "vqkernel/qarta_archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

CVQCommandLineInfo parse(std::vector<const char*> args) {
    args.insert(args.begin(), "vqQARTA1");
    CVQCommandLineInfo cmd;
    mfc::detail::parse_command_line(cmd, static_cast<int>(args.size()), args.data());
    return cmd;
}

using C = const CVQCommandLineInfo&;

TEST(CommandLine, EachSwitchAndWhatItsArgumentFills) {
    struct Case {
        const char* name;
        std::vector<const char*> args;
        std::function<bool(C)> check;
    };
    const Case cases[] = {
        {"e keeps its code",
         {"-e", "x = 1"},
         [](C c) { return c.m_bEval && c.m_strCode == vq_string("x = 1"); }},
        {"e then q leaves the code empty",
         {"-e", "-q"},
         [](C c) { return c.m_bEval && c.m_bQuit && c.m_strCode.IsEmpty() && c.m_strFileName.IsEmpty(); }},
        {"capital E is not e",
         {"-E", "a.qvp"},
         [](C c) { return !c.m_bEval && c.m_strCode.IsEmpty() && c.m_strFileName == "a.qvp"; }},
        {"sa takes the target",
         {"-sa", "out.qvp"},
         [](C c) { return c.m_bSaveAs && c.m_strTarget == "out.qvp"; }},
        {"r takes the target", {"/r", "t"}, [](C c) { return c.m_bRelease && c.m_strTarget == "t"; }},
        {"precompile takes the target",
         {"-precompile", "t"},
         [](C c) { return c.m_bPrecompile && c.m_strTarget == "t"; }},
        {"bc also sets b",
         {"-bc", "t"},
         [](C c) {
             return c.m_bBuild && c.m_bBuildCompile && !c.m_bBuildCompileDebug && c.m_strTarget == "t";
         }},
        {"bcd sets b, bc and bcd",
         {"-bcd", "t"},
         [](C c) {
             return c.m_bBuild && c.m_bBuildCompile && c.m_bBuildCompileDebug && c.m_strTarget == "t";
         }},
        {"b takes the target", {"-b", "t"}, [](C c) { return c.m_bBuild && c.m_strTarget == "t"; }},
        {"ef takes a name", {"-ef", "n"}, [](C c) { return c.m_bEvalFile && c.m_strEvalFile == "n"; }},
        {"pre takes code", {"-pre", "y"}, [](C c) { return c.m_bPre && c.m_strPreCode == "y"; }},
        {"reg takes text", {"-reg", "k"}, [](C c) { return c.m_bReg && c.m_strReg == "k"; }},
        {"rd takes a date",
         {"-rd", "2026-01-02"},
         [](C c) { return c.m_bReleaseDate && c.m_strReleaseDate == "2026-01-02"; }},
        {"cfg takes a section", {"-cfg", "Test"}, [](C c) { return c.m_bCfg && c.m_strCfg == "Test"; }},
        {"user takes a name", {"-user", "anna"}, [](C c) { return c.m_strUser == "anna"; }},
        {"password argument is consumed and forgotten",
         {"-password", "secret", "a.qvp"},
         [](C c) { return c.m_strFileName == "a.qvp" && c.HasNoSwitches(); }},
        {"changerep takes two names",
         {"-changerep", "A", "B"},
         [](C c) { return c.m_bChangeRep && c.m_strChangeRepOld == "A" && c.m_strChangeRepNew == "B"; }},
        {"a third plain argument after changerep is the document",
         {"-changerep", "A", "B", "p.qvp"},
         [](C c) { return c.m_strChangeRepNew == "B" && c.m_strFileName == "p.qvp"; }},
        {"switches without an argument leave the next one to the document",
         {"-nosplash", "-changedb", "-upgrade", "-nolog", "-revive", "-debug", "-bui", "-new",
          "-writesettings", "p.qvp"},
         [](C c) {
             return c.m_bNoSplash && c.m_bChangeDB && c.m_bUpgrade && c.m_bNoLog && c.m_bRevive &&
                    c.m_bDebug && c.m_bBuildUI && c.m_bNew && c.m_bWriteSettings &&
                    c.m_strFileName == "p.qvp" && c.m_nShellCommand == CCommandLineInfo::FileOpen;
         }},
        {"flags without state",
         {"-s", "-q", "-ltp", "-changens", "-allowdbupgrade", "-scan", "p.qvp"},
         [](C c) {
             return c.m_bSave && c.m_bQuit && c.m_bLtp && c.m_bChangeNS && c.m_bAllowDBUpgrade && c.m_bScan &&
                    c.m_strFileName == "p.qvp";
         }},
        {"document before s", {"p.qvp", "-s"}, [](C c) { return c.m_bSave && c.m_strFileName == "p.qvp"; }},
        {"a second and third document are handed on in order, the first is this instance's",
         {"a.qvp", "b.qvp", "-debug", "c.qvt"},
         [](C c) {
             return c.m_strFileName == "a.qvp" && c.m_nShellCommand == CCommandLineInfo::FileOpen &&
                    c.m_strMoreFiles == std::vector<vq_string>{"b.qvp", "c.qvt"};
         }},
        {"the framework's own switches still work",
         {"-Embedding"},
         [](C c) { return c.m_bRunEmbedded && !c.m_bShowSplash; }},
        {"every switch ends a pending argument",
         {"-sa", "-q", "p.qvp"},
         [](C c) { return c.m_bSaveAs && c.m_strTarget.IsEmpty() && c.m_strFileName == "p.qvp"; }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.check(parse(c.args))) << c.name;
}

TEST(CommandLine, PendingStateAfterEachSwitch) {
    struct Case {
        const char* name;
        CVQCommandLineInfo::Pending_argument state;
    };
    const Case cases[] = {{"sa", CVQCommandLineInfo::pending_save_as},
                          {"e", CVQCommandLineInfo::pending_code},
                          {"r", CVQCommandLineInfo::pending_release},
                          {"ef", CVQCommandLineInfo::pending_eval_file},
                          {"reg", CVQCommandLineInfo::pending_reg},
                          {"nosplash", CVQCommandLineInfo::pending_nosplash},
                          {"changedb", CVQCommandLineInfo::pending_changedb},
                          {"precompile", CVQCommandLineInfo::pending_precompile},
                          {"b", CVQCommandLineInfo::pending_build},
                          {"changerep", CVQCommandLineInfo::pending_changerep_old},
                          {"upgrade", CVQCommandLineInfo::pending_upgrade},
                          {"user", CVQCommandLineInfo::pending_user},
                          {"password", CVQCommandLineInfo::pending_password},
                          {"cfg", CVQCommandLineInfo::pending_cfg},
                          {"nolog", CVQCommandLineInfo::pending_nolog},
                          {"revive", CVQCommandLineInfo::pending_revive},
                          {"rd", CVQCommandLineInfo::pending_release_date},
                          {"bc", CVQCommandLineInfo::pending_build_compile},
                          {"bcd", CVQCommandLineInfo::pending_build_compile_debug},
                          {"pre", CVQCommandLineInfo::pending_pre},
                          {"debug", CVQCommandLineInfo::pending_debug},
                          {"bui", CVQCommandLineInfo::pending_build_ui},
                          {"new", CVQCommandLineInfo::pending_new},
                          {"writesettings", CVQCommandLineInfo::pending_writesettings},
                          {"s", CVQCommandLineInfo::pending_none},
                          {"q", CVQCommandLineInfo::pending_none},
                          {"ltp", CVQCommandLineInfo::pending_none},
                          {"scan", CVQCommandLineInfo::pending_none},
                          {"Q", CVQCommandLineInfo::pending_none}};
    for (const Case& c : cases) {
        CVQCommandLineInfo cmd;
        cmd.m_nPending = CVQCommandLineInfo::pending_code; // a switch always starts from none
        cmd.ParseParam(c.name, TRUE, FALSE);
        EXPECT_EQ(cmd.m_nPending, c.state) << c.name;
    }
    CVQCommandLineInfo cmd;
    cmd.ParseParam("changerep", TRUE, FALSE);
    cmd.ParseParam("A", FALSE, FALSE);
    EXPECT_EQ(cmd.m_nPending, CVQCommandLineInfo::pending_changerep_new);
    cmd.ParseParam("B", FALSE, TRUE);
    EXPECT_EQ(cmd.m_nPending, CVQCommandLineInfo::pending_none);
}

TEST(CommandLine, HasNoSwitchesCountsOnlyTheUnattendedAndDataSwitches) {
    const char* counting[] = {"e",         "ef",      "q",     "s",      "sa",       "r",
                              "reg",       "b",       "bc",    "bcd",    "changedb", "precompile",
                              "changerep", "upgrade", "nolog", "revive", "rd"};
    for (const char* s : counting) {
        std::string sw = std::string("-") + s;
        EXPECT_FALSE(parse({sw.c_str()}).HasNoSwitches()) << s;
    }
    const char* neutral[] = {"-nosplash", "-debug",          "-bui",     "-pre",  "-ltp",
                             "-changens", "-allowdbupgrade", "-new",     "-scan", "-cfg",
                             "-user",     "-writesettings",  "-password"};
    for (const char* s : neutral)
        EXPECT_TRUE(parse({s}).HasNoSwitches()) << s;
}

TEST(CommandLine, StoreVersionSetsTheArchiveFlagWhileParsing) {
    shell::detail::set_archive_startup_flag(qarta_archive::startup_keep_version, false);
    CVQCommandLineInfo cmd;
    cmd.ParseParam("storeverindb", TRUE, FALSE);
    EXPECT_TRUE(shell::detail::archive_startup_flag(qarta_archive::startup_keep_version));
    shell::detail::set_archive_startup_flag(qarta_archive::startup_keep_version, false);
    close_instead_of_conversion = false;
    parse({"-close_instead_of_conversion"});
    EXPECT_TRUE(close_instead_of_conversion);
    close_instead_of_conversion = false;
}

TEST(CommandLine, ApplyCommandLine) {
    struct Case {
        const char* name;
        std::vector<const char*> args;
        bool change_db, allow_upgrade, change_rep, upgrade, revive;
        const char* default_section;
    };
    const Case cases[] = {
        {"nothing", {}, false, false, false, false, false, "Default"},
        {"changedb", {"-changedb"}, true, false, false, false, false, "Default"},
        {"allowdbupgrade", {"-allowdbupgrade"}, false, true, false, false, false, "Default"},
        {"changerep A B", {"-changerep", "A", "B"}, false, false, true, false, false, "Default"},
        {"changerep system.qvr is ignored",
         {"-changerep", "system.qvr", "B"},
         false,
         false,
         false,
         false,
         false,
         "Default"},
        {"changerep without a new name is ignored",
         {"-changerep", "A"},
         false,
         false,
         false,
         false,
         false,
         "Default"},
        {"upgrade and revive", {"-upgrade", "-revive"}, false, false, false, true, true, "Default"},
        {"cfg", {"-cfg", "Test"}, false, false, false, false, false, "Test"},
        {"cfg without a name keeps the section", {"-cfg"}, false, false, false, false, false, "Default"},
    };
    for (const Case& c : cases) {
        CAppStartupSettings app;
        shell::detail::set_archive_startup_flag(qarta_archive::startup_change_database, !c.change_db);
        shell::detail::set_archive_startup_flag(qarta_archive::startup_allow_upgrade, !c.allow_upgrade);
        EXPECT_TRUE(app.ApplyCommandLine(parse(c.args))) << c.name;
        EXPECT_EQ(shell::detail::archive_startup_flag(qarta_archive::startup_change_database), c.change_db)
            << c.name;
        EXPECT_EQ(shell::detail::archive_startup_flag(qarta_archive::startup_allow_upgrade), c.allow_upgrade)
            << c.name;
        EXPECT_EQ(app.GetUpgradeRequest(), c.upgrade) << c.name;
        EXPECT_EQ(app.GetReviveRequest(), c.revive) << c.name;
        EXPECT_STREQ(app.GetEnvironmentSettings().GetDefaultSection(), c.default_section) << c.name;
        vq_string old_name, new_name;
        app.GetChangeRepositoryNames(old_name, new_name);
        EXPECT_EQ(app.TakeChangeRepositoryFlag(), c.change_rep) << c.name;
        EXPECT_FALSE(app.TakeChangeRepositoryFlag()) << c.name; // taken once
        EXPECT_EQ(app.TakeChangeDatabaseFlag(), c.change_db) << c.name;
        EXPECT_FALSE(app.TakeChangeDatabaseFlag()) << c.name;
        if (c.change_rep) {
            EXPECT_STREQ(old_name, "A");
            EXPECT_STREQ(new_name, "B");
        }
    }
    shell::detail::set_archive_startup_flag(qarta_archive::startup_change_database, false);
    shell::detail::set_archive_startup_flag(qarta_archive::startup_allow_upgrade, false);
}

TEST(CommandLine, PasswordIsTakenOutAndWipedBeforeParsing) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> left;
        bool given;
    };
    const Case cases[] = {
        {"a password that looks like a switch",
         {"vq", "p.qvp", "-password", "-s3cret", "-q"},
         {"vq", "p.qvp", "-q"},
         true},
        {"a password that looks like a path", {"vq", "/password", "/x", "-e", "y"}, {"vq", "-e", "y"}, true},
        {"password last, without its argument", {"vq", "-q", "-password"}, {"vq", "-q"}, true},
        {"no password", {"vq", "-Password", "x"}, {"vq", "-Password", "x"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> storage = c.args;
        std::vector<char*> argv;
        for (std::string& a : storage)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> original = argv;
        int argc = static_cast<int>(c.args.size());
        EXPECT_EQ(shell::detail::take_password(argc, argv.data()), c.given);
        ASSERT_EQ(argc, static_cast<int>(c.left.size()));
        for (int i = 0; i < argc; ++i)
            EXPECT_STREQ(argv[static_cast<std::size_t>(i)], c.left[static_cast<std::size_t>(i)].c_str());
        EXPECT_EQ(argv[static_cast<std::size_t>(argc)], nullptr);
        // The password's characters are gone from where the program's arguments live.
        for (std::size_t i = 0; i + 1 < c.args.size(); ++i) {
            if (c.args[i] == "-password" || c.args[i] == "/password") {
                EXPECT_EQ(std::string(original[i + 1], c.args[i + 1].size()),
                          std::string(c.args[i + 1].size(), '\0'));
            }
        }
    }
}

TEST(CommandLine, HelpVersionAndUsageErrors) {
    struct Case {
        const char* what;
        std::vector<const char*> args;
        bool help;
        bool version;
        const char* error; // the start of the usage error, or null
    };
    const Case cases[] = {
        {"--help", {"--help"}, true, false, nullptr},
        {"-h among others", {"p.qvp", "-h", "-q"}, true, false, nullptr},
        {"--version", {"--version"}, false, true, nullptr},
        {"e without code", {"-e", "-q"}, false, false, "The switch -e needs"},
        {"e with empty code", {"-e", "", "-q"}, false, false, "The switch -e needs"},
        {"e last", {"-q", "-e"}, false, false, "The switch -e needs"},
        {"unknown switch", {"-E", "x"}, false, false, "Unknown switch -E"},
        {"all well", {"-e", "x = 1", "-sa", "out", "-q"}, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "vqQARTA1");
        App_command_line cmd;
        mfc::detail::parse_command_line(cmd, static_cast<int>(args.size()), args.data());
        EXPECT_EQ(cmd.wants_help(), c.help);
        EXPECT_EQ(cmd.wants_version(), c.version);
        const std::string error = cmd.usage_error();
        if (c.error == nullptr)
            EXPECT_EQ(error, "");
        else
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    EXPECT_NE(shell::detail::usage_text("vqQARTA1").find("-sa <file>"), std::string::npos);
    EXPECT_EQ(shell::detail::version_text().rfind("Vorel 11.1 MR2", 0), 0u);
}

TEST(CommandLine, PasswordNeverTravelsOn) {
    using V = std::vector<std::string>;
    EXPECT_EQ(shell::detail::without_password(V{"vq", "-password", "s3cret", "p.qvp", "-q"}),
              (V{"vq", "p.qvp", "-q"}));
    EXPECT_EQ(shell::detail::without_password(V{"vq", "/password", "-q"}), (V{"vq", "-q"}));
    EXPECT_EQ(shell::detail::without_password(V{"vq", "-Password", "x"}), (V{"vq", "-Password", "x"}));
}

} // namespace
