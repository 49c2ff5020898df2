#include "mfc/afx_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CCommandLineInfo parse(std::vector<const char*> args) {
    args.insert(args.begin(), "prog");
    CCommandLineInfo info;
    mfc::detail::parse_command_line(info, static_cast<int>(args.size()), args.data());
    return info;
}

TEST(CommandLineInfo, StandardSwitchesAndDocument) {
    struct Case {
        const char* name;
        std::vector<const char*> args;
        int command;
        const char* file;
        BOOL splash;
        BOOL embedded;
        BOOL automated;
    };
    const Case cases[] = {
        {"no arguments", {}, CCommandLineInfo::FileNew, "", TRUE, FALSE, FALSE},
        {"a document opens it", {"a.qvp"}, CCommandLineInfo::FileOpen, "a.qvp", TRUE, FALSE, FALSE},
        {"second plain argument ignored",
         {"a.qvp", "b.qvp"},
         CCommandLineInfo::FileOpen,
         "a.qvp",
         TRUE,
         FALSE,
         FALSE},
        {"absolute path is a document",
         {"/tmp/x/a.qvp"},
         CCommandLineInfo::FileOpen,
         "/tmp/x/a.qvp",
         TRUE,
         FALSE,
         FALSE},
        {"print with slash switch",
         {"/p", "a.qvp"},
         CCommandLineInfo::FilePrint,
         "a.qvp",
         TRUE,
         FALSE,
         FALSE},
        {"switch names ignore case", {"-EMBEDDING"}, CCommandLineInfo::FileNew, "", FALSE, TRUE, FALSE},
        {"automation hides splash",
         {"-Automation", "a.qvp"},
         CCommandLineInfo::FileOpen,
         "a.qvp",
         FALSE,
         FALSE,
         TRUE},
        {"unknown switch ignored", {"-zz", "a.qvp"}, CCommandLineInfo::FileOpen, "a.qvp", TRUE, FALSE, FALSE},
        {"unregister", {"/Unregserver"}, CCommandLineInfo::AppUnregister, "", TRUE, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        CCommandLineInfo info = parse(c.args);
        EXPECT_EQ(info.m_nShellCommand, c.command) << c.name;
        EXPECT_STREQ(info.m_strFileName, c.file) << c.name;
        EXPECT_EQ(info.m_bShowSplash, c.splash) << c.name;
        EXPECT_EQ(info.m_bRunEmbedded, c.embedded) << c.name;
        EXPECT_EQ(info.m_bRunAutomated, c.automated) << c.name;
    }
}

TEST(CommandLineInfo, PrintToTakesPrinterDriverAndPort) {
    CCommandLineInfo info = parse({"-pt", "a.qvp", "printer", "driver", "port", "extra"});
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FilePrintTo);
    EXPECT_STREQ(info.m_strPrinterName, "printer");
    EXPECT_STREQ(info.m_strDriverName, "driver");
    EXPECT_STREQ(info.m_strPortName, "port");
}

// A derived parser sees every argument once, with the switch mark removed and the last one flagged.
TEST(CommandLineInfo, WalkerStripsTheMarkAndFlagsTheLast) {
    struct Recorder : CCommandLineInfo {
        std::vector<std::string> seen;
        void ParseParam(const char* p, BOOL flag, BOOL last) override {
            seen.push_back(std::string(flag ? "S:" : "P:") + p + (last ? "!" : ""));
        }
    } rec;
    const char* argv[] = {"prog", "-e", "x = 1", "/q", "/home/u/p.qvp", "/", "-"};
    mfc::detail::parse_command_line(rec, 7, argv);
    const std::vector<std::string> expected = {"S:e", "P:x = 1", "S:q", "P:/home/u/p.qvp", "P:/", "S:!"};
    EXPECT_EQ(rec.seen, expected);
}

} // namespace
