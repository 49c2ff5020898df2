// The program run unattended, as a user would run it: a new project made, changed by a script and
// saved; reopened and saved again; and the runs that must fail with a message, a non-zero exit and no
// file lost.
#include "program_start.h"
#include "shell_test_support.h"

#include "display/surface.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using program_start::program_folder;
using program_start::start_program;
using program_start::Started_program;

struct Program_run {
    int exit_code = -1;
    std::string output; // standard output and error together
};

// Waits for a started run; one that has not ended after `timeout_s` is killed and answers exit code -2.
Program_run finish_program(const Started_program& started, int timeout_s = 300) {
    Program_run r;
    if (started.pid < 0)
        return r;
    int status = 0;
    bool hung = false;
    for (int waited_ms = 0; waitpid(started.pid, &status, WNOHANG) == 0; waited_ms += 20) {
        if (waited_ms >= timeout_s * 1000) {
            hung = true;
            kill(started.pid, SIGKILL);
            waitpid(started.pid, &status, 0);
            break;
        }
        usleep(20000);
    }
    r.exit_code = hung ? -2 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(started.log);
    std::ostringstream text;
    text << in.rdbuf();
    r.output = text.str();
    return r;
}

Program_run run_program(const std::vector<std::string>& args, const std::filesystem::path& home,
                        const std::vector<std::string>& more_env = {}, int timeout_s = 300) {
    return finish_program(start_program(args, home, more_env), timeout_s);
}

class Program : public Shell_temp_dir {
protected:
    void SetUp() override {
        Shell_temp_dir::SetUp();
        if (!std::filesystem::exists(program_folder() / "vqQARTA1"))
            GTEST_SKIP() << "the program is not built";
    }
    Program_run run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                    int timeout_s = 300) {
        return run_program(args, m_dir, env, timeout_s);
    }
};

constexpr const char* script = "x = 1";

} // namespace

TEST_F(Program, NewProjectScriptSaveAsAndQuitThenReopenAndSave) {
    const std::string project = path("out.qvp");
    Program_run first = run({"-e", script, "-sa", project, "-q"});
    ASSERT_EQ(first.exit_code, 0) << first.output;
    ASSERT_TRUE(std::filesystem::exists(project)) << first.output;
    const auto size = std::filesystem::file_size(project);
    EXPECT_GT(size, 0u);

    Program_run second = run({project, "-e", script, "-s", "-q"});
    EXPECT_EQ(second.exit_code, 0) << second.output;
    EXPECT_TRUE(std::filesystem::exists(project));
}

TEST_F(Program, FailingRunsSayWhyExitNonZeroAndLoseNoFile) {
    const std::string damaged = path("damaged.qvp");
    write(damaged, "this is not a project");
    const std::string keep = read(damaged);
    // A folder that is a file cannot take a project, whoever runs the test.
    const std::string not_a_folder = path("plain_file");
    write(not_a_folder, "x");

    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"unknown switch", {"-E", script, "-q"}, "Unknown switch -E"},
        {"missing project", {path("missing.qvp"), "-s", "-q"}, "could not be opened"},
        {"damaged project", {damaged, "-s", "-q"}, "could not be opened"},
    };
    for (const Case& c : cases) {
        Program_run r = run(c.args);
        EXPECT_NE(r.exit_code, 0) << c.what;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << ": " << r.output;
    }
    EXPECT_EQ(read(damaged), keep);

    Program_run r = run({"-e", script, "-sa", not_a_folder + "/out.qvp", "-q"});
    EXPECT_NE(r.exit_code, 0) << r.output;
    EXPECT_EQ(read(not_a_folder), "x");
}

// Names that are not plain files: a pipe is neither waited on nor written, a link is never saved
// through, a read-only project is not saved over; each run says why and ends.
TEST_F(Program, PipesLinksAndReadOnlyProjectsAreRefusedWithAReason) {
    const std::string project = path("plain.qvp");
    ASSERT_EQ(run({"-e", script, "-sa", project, "-q"}).exit_code, 0);
    const std::string fifo = path("fifo.qvp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string victim = path("victim.txt");
    write(victim, "precious");
    const std::string link = path("link.qvp");
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    const std::string read_only = path("read_only.qvp");
    std::filesystem::copy_file(project, read_only);
    ::chmod(read_only.c_str(), 0444);
    const bool root = ::geteuid() == 0;

    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* says;
    };
    std::vector<Case> cases = {
        {"open a pipe", {fifo, "-s", "-q"}, "not a regular file"},
        {"save over a pipe", {"-e", script, "-sa", fifo, "-q"}, "a pipe, not a regular file"},
        {"save through a link", {"-e", script, "-sa", link, "-q"}, "a symbolic link, not a regular file"},
    };
    if (!root) // root writes any file
        cases.push_back({"save a read-only project", {read_only, "-e", script, "-s", "-q"}, "is read-only"});
    for (const Case& c : cases) {
        const Program_run r = run(c.args, {}, 60);
        EXPECT_NE(r.exit_code, -2) << c.what << ": the program hung";
        EXPECT_NE(r.exit_code, 0) << c.what << ": " << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << ": " << r.output;
    }
    EXPECT_EQ(read(victim), "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    // Nothing was left beside them.
    for (const auto& e : std::filesystem::directory_iterator(m_dir)) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.find(".saving-"), std::string::npos) << name;
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    }
}

// A file-size limit hit in the middle of a save ends the save with a message, not the process: the
// old project stays whole and the unfinished file goes.
TEST_F(Program, AFileSizeLimitFailsTheSaveNotTheProgram) {
    const std::string project = path("big.qvp");
    ASSERT_EQ(run({"-e", script, "-sa", project, "-q"}).exit_code, 0);
    const std::string before = read(project);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 8 * 1024; // the child inherits it; below any project's size
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Program_run r = run({project, "-e", script, "-s", "-q"}, {}, 120);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(r.exit_code, 1) << "not ended by the signal of the limit: " << r.output;
    EXPECT_NE(r.output.find("could not be saved"), std::string::npos) << r.output;
    EXPECT_EQ(read(project), before);
    for (const auto& e : std::filesystem::directory_iterator(m_dir))
        EXPECT_EQ(e.path().filename().string().find("big.qvp."), std::string::npos) << e.path();
}

// A project in a folder the user cannot write opens, and a script runs on it.
TEST_F(Program, AProjectInAReadOnlyFolderOpens) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes every folder";
    const std::string folder = path("locked");
    std::filesystem::create_directories(folder);
    const std::string project = folder + "/site.qvp";
    ASSERT_EQ(run({"-e", script, "-sa", project, "-q"}).exit_code, 0);
    ::chmod(folder.c_str(), 0555);
    const Program_run r =
        run({project, "-e", "if self.Name = null then\nx = self.Wrong\nend if", "-q"}, {}, 120);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

// A script that never ends is stopped by the run's time limit, and the run says so.
TEST_F(Program, TheTimeLimitStopsAScriptThatLoopsForEver) {
    const auto started = std::chrono::steady_clock::now();
    const Program_run r = run({"-timelimit", "1", "-e", "while true\nwend", "-q"}, {}, 120);
    EXPECT_NE(r.exit_code, -2) << "the script was not stopped";
    EXPECT_NE(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("interrupted"), std::string::npos) << r.output;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    const Program_run bad = run({"-timelimit", "soon", "-e", script, "-q"});
    EXPECT_EQ(bad.exit_code, 2) << bad.output;
}

// A script that fails or is stopped leaves the project as it was before it, and a save asked for after
// it writes nothing: the run says why and fails. The second -e of each run looks at what the first
// left and fails when it finds the first one's half.
TEST_F(Program, AScriptThatFailsOrIsStoppedIsTakenBackAndNothingIsSaved) {
    const std::string project = path("p5.qvp");
    const Program_run made = run(
        {"-e", "self.Activities.CreateNewElement(\"element.Name = \"\"First\"\"\")", "-sa", project, "-q"});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const std::string before = read(project);
    const std::string half = "self.Activities.at(1).Name = \"HALF DONE\"\n";
    const std::string look =
        "if self.Activities.at(1).Name <> \"First\" then\nx = self.HalfDoneIsLeft\nend if";
    struct Case {
        const char* what;
        std::string rest; // what follows the half in the script
        bool timed;
    };
    const Case cases[] = {
        {"division by zero", "dim z\nz = 0\nx = 1 / z", false},
        {"a run-time error", "x = self.NoSuchMember", false},
        {"a syntax error", "x = (1 +", false},
        {"stopped by -timelimit", "while true\nwend", true},
    };
    const std::string copy = path("copy.qvp");
    for (const Case& c : cases)
        for (const bool save_as : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (save_as ? ", -sa" : ", -s"));
            std::vector<std::string> args{project};
            if (c.timed)
                args.insert(args.end(), {"-timelimit", "1"});
            args.insert(args.end(), {"-e", half + c.rest, "-e", look});
            if (save_as)
                args.insert(args.end(), {"-sa", copy});
            else
                args.push_back("-s");
            args.push_back("-q");
            const Program_run r = run(args, {}, 120);
            EXPECT_EQ(r.exit_code, 1) << r.output;
            EXPECT_NE(r.output.find(save_as ? "-sa: nothing was saved" : "-s: nothing was saved"),
                      std::string::npos)
                << r.output;
            EXPECT_EQ(r.output.find("HalfDoneIsLeft"), std::string::npos) << r.output;
            EXPECT_EQ(read(project), before);
            EXPECT_FALSE(std::filesystem::exists(copy));
        }
}

// Every -e of a run runs, in the order given: none replaces another.
TEST_F(Program, EachSwitchEOfARunRunsInTurn) {
    const std::string project = path("named.qvp");
    const Program_run r =
        run({"-e", "self.Name = \"A\"", "-e", "self.Name = self.Name & \"B\"", "-sa", project, "-q"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const Program_run check =
        run({project, "-e", "if self.Name <> \"AB\" then\nx = self.NotBothRanInTurn\nend if", "-q"});
    EXPECT_EQ(check.exit_code, 0) << check.output;
}

TEST_F(Program, BatchScriptsWorkOnTheProjectItemAndSaveQuietly) {
    const std::string out = path("site");
    // The script reaches the project through self: it names it and makes an activity.
    Program_run first = run({"-e",
                             "x = self.Name\nself.Name = \"Site A\"\n"
                             "self.Activities.CreateNewElement(\"element.Name = \"\"Dig\"\"\")",
                             "-sa", out, "-q"});
    ASSERT_EQ(first.exit_code, 0) << first.output;
    EXPECT_TRUE(std::filesystem::exists(out + ".qvp")) << "the project extension is added";
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(first.output.find("To complete operation"), std::string::npos) << first.output;

    // Reopened, the project still holds what the first run made: a script that needs it succeeds, one
    // that finds something else fails.
    Program_run counted =
        run({out + ".qvp", "-e",
             "if self.Activities.count <> 1 or self.Name <> \"Site A\" then\nx = self.Wrong\nend if", "-q"});
    EXPECT_EQ(counted.exit_code, 0) << counted.output;
    Program_run wrong =
        run({out + ".qvp", "-e", "if self.Activities.count <> 2 then\nx = self.Wrong\nend if", "-q"});
    EXPECT_EQ(wrong.exit_code, 1) << wrong.output;

    // None of these files is among the user's recent projects.
    const std::string settings = read(path("config/vq-win32/registry.txt"));
    EXPECT_EQ(settings.find(out), std::string::npos) << settings;
}

// A batch run has the whole system object: the environment report names the program among the files
// it runs from, under its five headings.
TEST_F(Program, ABatchRunWritesTheEnvironmentReportIntoTheProject) {
    const std::string out = path("report.qvp");
    Program_run r = run({"-e", "t = system.GetEnvironmentReport()\nself.Name = t", "-sa", out, "-q"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string saved = read(out);
    for (const char* part :
         {"Operating system:", "Locale settings:", "Repositories info", "Local executables info",
          "Loaded modules info", "vqQARTA1 ", " : LastModified : "})
        EXPECT_NE(saved.find(part), std::string::npos) << part;
    Program_run unknown = run({"-e", "t = system.NoSuchOperation()", "-q"});
    EXPECT_NE(unknown.exit_code, 0) << "an operation the program lacks is an error, not an empty answer";
}

// A batch script asks which of the repository's types a member path or a control's expression reaches,
// without running it.
TEST_F(Program, ABatchScriptAsksWhichTypeAPathOrAControlsExpressionDenotes) {
    const std::string out = path("types.qvp");
    Program_run r =
        run({"-e",
             "n = system.GetPathTypeName(\"Activity\", \"SELF\") & \"|\" & "
             "system.GetPathTypeName(\"Activity\", \"SELF.Name\") & \"|\" & "
             "system.GetPathTypeName(\"Activity\", \"system.AllInstances(\"\"Activity\"\")(1)\") & "
             "\"|\" & system.GetControlExpressionType(self, 1, 0)\nself.Name = \"types:\" & n",
             "-sa", out, "-q"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(read(out).find("types:Activity||Activity|-1"), std::string::npos)
        << "a member of SELF reaches no type; a control without a source expression denotes none";
}

// A batch script reads and writes the project's operation statistics and the texts the project keeps:
// each case fails the run (a wrong member) when the answer is not the one expected.
TEST_F(Program, ABatchScriptSteersTheOperationStatisticsAndTheProjectsTexts) {
    const struct {
        const char* what;
        const char* script;
    } cases[] = {
        {"a flag other than 0 is 1, -1 keeps a setting, an index out of 0-4 answers 0",
         "system.SetOperationStatisticsSettings(1, 7, -1, -1, 9)\n"
         "if system.GetOperationStatisticsMode() <> 1 or system.GetOperationStatisticsSetting(1) <> 1 or "
         "system.GetOperationStatisticsSetting(2) <> 50 or system.GetOperationStatisticsSetting(4) <> 9 or "
         "system.GetOperationStatisticsSetting(5) <> 0 or system.GetOperationStatisticsSetting(-1) <> 0 then\n"
         "x = self.Wrong\nend if"},
        {"an operation the statistics do not hold is enabled while the mode is on, none while it is off",
         "system.SetOperationStatisticsSettings(1, -1, -1, -1, -1)\n"
         "a = system.IsOperationEnabled(424242)\n"
         "system.SetOperationStatisticsSettings(0, -1, -1, -1, -1)\n"
         "if a <> 1 or system.IsOperationEnabled(424242) <> 0 or system.GetOperationStatisticsSetting(4) <> 3 then\n"
         "x = self.Wrong\nend if"},
        {"the promotion count of executions makes an operation frequent (shown); clearing forgets it",
         "system.SetOperationStatisticsSettings(1, -1, -1, -1, 2)\n"
         "system.RecordOperationExecution(424242)\nsystem.OperationShown(424242)\n"
         "a = system.IsOperationEnabled(424242)\n"
         "system.RecordOperationExecution(424242)\nb = system.IsOperationEnabled(424242)\n"
         "system.UpdateOperationStates()\nsystem.UpdateOperationStatusItems()\n"
         "system.ClearOperationStatistics()\n"
         "if a <> 1 or b <> 0 or system.IsOperationEnabled(424242) <> 1 then\nx = self.Wrong\nend if"},
        {"a question about the active page other than 0-3 answers empty",
         "t = system.GetActivePageInfo(4)\nu = system.GetActivePageInfo(-1)\n"
         "if t <> null or u <> null then\nx = self.Wrong\nend if"},
        {"the help file and the kept text are taken", "system.SetHelpFileName(\"site.html\")\n"
                                                      "system.KeepDocumentText(\"kept\")"},
    };
    for (const auto& c : cases) {
        const Program_run r = run({"-e", c.script, "-q"});
        EXPECT_EQ(r.exit_code, 0) << c.what << "\n" << r.output;
    }
    // The path-change expression runs once the project has its new name: a failing one is told and the
    // project is saved all the same; one that works says nothing.
    const std::string renamed = path("renamed.qvp");
    Program_run told = run({"-e", "system.SetPathChangeExpression(\"NoRoutineAfterRename()\")", "-sa", renamed, "-q"});
    EXPECT_EQ(told.exit_code, 0) << told.output;
    EXPECT_TRUE(std::filesystem::exists(renamed));
    EXPECT_NE(told.output.find("NoRoutineAfterRename"), std::string::npos) << told.output;
    Program_run quiet = run({"-e", "system.SetPathChangeExpression(\"y = 2\")", "-sa", path("quiet.qvp"), "-q"});
    EXPECT_EQ(quiet.exit_code, 0) << quiet.output;
    EXPECT_EQ(quiet.output.find("unknown routine"), std::string::npos) << quiet.output;
    // The locked and the obsolete operations only say so, whatever they are given.
    for (const auto& [script, message] :
         {std::pair{"r = system.InvalidateAllSensors()", "Invalidate all sensors locked"},
          std::pair{"r = system.CompileVorelGanttColumns(1, \"a\", 3)", "is obsolete and unsupported"}}) {
        const Program_run r = run({"-e", script, "-q"});
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_NE(r.output.find(message), std::string::npos) << script << "\n" << r.output;
    }
}

// A batch script reads a bitmap file into a memory value, measures it, keeps it in an item's memory
// property through a save; copies activities through the clipboard, one or a whole collection, and
// finds the embedded objects refused.
TEST_F(Program, ABatchScriptMeasuresPicturesAndCopiesItemsThroughTheClipboard) {
    // 100 x 50 pixels, 24 bits, no compression.
    std::string bitmap = "BM";
    const auto word = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bitmap += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const std::uint32_t row = (100 * 3 + 3) / 4 * 4, pixels = row * 50;
    word(54 + pixels, 4), word(0, 4), word(54, 4);
    word(40, 4), word(100, 4), word(50, 4), word(1, 2), word(24, 2), word(0, 4), word(pixels, 4);
    word(3780, 4), word(3780, 4), word(0, 4), word(0, 4);
    bitmap.append(pixels, '\0');
    write(path("plan.bmp"), bitmap);
    write(path("cut.bmp"), bitmap.substr(0, 30));

    const std::string project = path("pictures.qvp");
    const Program_run made = run(
        {"-e",
         "m = system.LoadDibFile(\"" + path("plan.bmp") + "\")\n"
         "c = system.LoadDibFile(\"" + path("cut.bmp") + "\")\n"
         "n = system.LoadDibFile(\"" + path("missing.bmp") + "\")\n"
         "if system.GetImageWidth(m, 0) <> 2645 or system.GetImageHeight(m, 0) <> 1322 or m.Type <> 3 or "
         "c.Size <> 0 or n.Size <> 0 or system.GetImageWidth(c) <> 0 or system.GetImageWidth(5) <> 0 then\n"
         "x = self.Wrong\nend if\n"
         "self.RowsExpandState = m\n"
         "dim a\na = self.Activities.CreateNewElement()\na.Name = \"Dig\"\na.Progress = 40\n"
         "system.CopyToClipboard(a)\n"
         "p = system.PasteFromClipboard(self.Activities)\n"
         "if p.Name <> \"Dig\" or p.Progress <> 40 or self.Activities.count <> 2 then\nx = self.Wrong\nend if\n"
         "p.Name = \"Dig again\"\n"
         "system.CopyToClipboard(self.Activities)\n"
         "if system.PasteFromClipboard(self.Activities) <> 0 or self.Activities.count <> 4 then\n"
         "x = self.Wrong\nend if\n"
         "if system.PasteFromClipboard(self.Resources) <> 0 or self.Resources.count <> 0 then\n"
         "x = self.Wrong\nend if\n"
         // A cut activity pasted where it already is stays there, once.
         "system.CutToClipboard(a)\n"
         "if system.PasteFromClipboard(self.Activities) <> 0 or self.Activities.count <> 4 then\n"
         "x = self.Wrong\nend if",
         "-sa", project, "-q"});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const Program_run reopened = run({project, "-e",
                                      "k = self.RowsExpandState\n"
                                      "if system.GetImageHeight(k) <> 1322 or k.Size <> " +
                                          std::to_string(40 + pixels) +
                                          " then\nx = self.Wrong\nend if",
                                      "-q"});
    EXPECT_EQ(reopened.exit_code, 0) << "the picture came back with the project\n" << reopened.output;
    const Program_run ole = run({"-e", "o = system.InsertOleObject()", "-q"});
    EXPECT_NE(ole.exit_code, 0);
    EXPECT_NE(ole.output.find("Error in OLE creation"), std::string::npos) << ole.output;
}

// The page reports are laid out on, an item's path, the explorer's first page and the strip's
// template, embedded objects, the document's thread, the focused chart and the icons, as a batch script
// sees them; each wrong answer stops the run naming the check.
TEST_F(Program, ABatchScriptAsksThePageThePathsAndTheObjectsNoServerOpens) {
    const struct {
        const char* check;
        const char* script;
    } cases[] = {
        {"page", "if system.GetPageWidth() <> 21000 or system.GetPageHeight() <> 29700 then\nx = self.WrongPage\nend if"},
        {"path", "dim a\na = self.Activities.CreateNewElement()\nsystem.GetSelectionPath(a, \"where\")\n"
                 "system.GetSelectionPath(self, \"top\")\n"
                 "if system.CountOccurrences(where, top & \"/\") <> 1 or "
                 "system.CountOccurrences(where, \"/\") <> system.CountOccurrences(top, \"/\") + 1 or "
                 "system.CountOccurrences(top, \":\") <> 1 then\n"
                 "x = self.WrongPath\nend if"},
        {"explorer", "p = system.ShowFirstExplorerPage()\nsystem.SetInfoBarTemplate(12345)\n"
                     "if p <> 1 then\nx = self.WrongExplorer\nend if"},
        {"objects", "dim a\na = self.Activities.CreateNewElement()\n"
                    "if system.GetOleObjectWidth(5) <> 0 or system.GetOleObjectText(5, 10) <> \"\" or "
                    "system.TerminateDocumentThread() <> 0 or system.TerminateDocumentThread() <> 0 then\n"
                    "x = self.WrongObjects\nend if\nsystem.SelectAllInFocusedArea()\n"
                    "if system.GetIconNumbers(5) <> 0 or system.GetIconDescription(5, 0) <> \"\" or "
                    "system.RemoveIconImage(5, 0) or system.RemoveNotFitIconImages(5, 16) <> 0 or "
                    "system.SaveIcon(\"icon.ico\", 5, 0, 16, 0) or system.LoadIconData(\"icon.ico\").Size <> 0 then\n"
                    "x = self.WrongObjects\nend if"},
    };
    for (const auto& c : cases) {
        const Program_run r = run({"-e", c.script, "-q"});
        EXPECT_EQ(r.exit_code, 0) << c.check << "\n" << r.output;
    }
    const Program_run edit = run({"-e", "dim a\na = self.Activities.CreateNewElement()\nsystem.EditOleObject(0, a)", "-q"});
    EXPECT_NE(edit.exit_code, 0) << "an empty object is inserted first, and nothing here makes one";
    EXPECT_NE(edit.output.find("Error in OLE creation"), std::string::npos) << edit.output;
}

TEST_F(Program, ABatchScriptRunsScriptsOnAssistantThreadsAndTheirAnswersAreToldBeforeTheEnd) {
    // Two assistant threads each run the script; the run quits at once, yet both answers are told.
    const Program_run r = run({"-e",
                               "a = new UserAssistant\n"
                               "n = a.StartupMultithreads(2)\n"
                               "k = a.RunScript(\"6 * 7\", 3)\n"
                               "if k <> 2 then\nx = self.Wrong\nend if",
                               "-q"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::size_t answers = 0;
    for (std::size_t at = r.output.find("message: 42"); at != std::string::npos;
         at = r.output.find("message: 42", at + 1))
        ++answers;
    EXPECT_EQ(answers, 2u) << r.output;
}

TEST_F(Program, UsageVersionAndUsageErrorsAnswerAtOnce) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exit_code;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"--help", {"--help"}, 0, "Usage: vqQARTA1"},
        {"-h", {"-h"}, 0, "-e <statements>"},
        {"--version", {"--version"}, 0, "Vorel 11.1 MR2"},
        {"e without code", {"-e", "-q"}, 2, "The switch -e needs"},
        {"e with empty code", {"-e", "", "-q"}, 2, "The switch -e needs"},
        {"a second e without code", {"-e", script, "-e", "-q"}, 2, "The switch -e needs"},
        {"quit without a project", {"-q"}, 0, ""},
    };
    for (const Case& c : cases) {
        Program_run r = run(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what << ": " << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << ": " << r.output;
        // Nothing was started: no start sheet taken, no picture drawn.
        EXPECT_EQ(r.output.find("drawn in"), std::string::npos) << c.what << ": " << r.output;
    }
}

TEST_F(Program, APasswordIsNeitherTakenForASwitchNorShown) {
    Program_run r = run({"-password", "-s3cret", "-e", "x = 1", "-q"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.find("s3cret"), std::string::npos) << r.output;
}

TEST_F(Program, HeadlessRunWritesNoPictureUnlessAskedFor) {
    const std::filesystem::path tmp = m_dir / "tmp";
    std::filesystem::create_directories(tmp);
    Program_run r = run({}, {"TMPDIR=" + tmp.string()});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.find("drawn in"), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

TEST_F(Program, HeadlessRunDrawsTheStartSheetThenTheNewProjectWindow) {
    const std::filesystem::path shots = m_dir / "shots";
    Program_run r = run({}, {"VQ_SHOT_DIR=" + shots.string()});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::filesystem::path sheet_png = shots / "vqQARTA1-start-sheet.png";
    const std::filesystem::path main_png = shots / "vqQARTA1-main-window.png";
    EXPECT_NE(r.output.find(sheet_png.string()), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(main_png.string()), std::string::npos) << r.output;
    // The sheet first, then the window of the project it made.
    EXPECT_LT(r.output.find(sheet_png.string()), r.output.find(main_png.string())) << r.output;

    display::Surface sheet, main;
    ASSERT_TRUE(sheet.load_png(sheet_png.string()));
    ASSERT_TRUE(main.load_png(main_png.string()));
    ASSERT_GE(main.width(), 400);
    ASSERT_GE(main.height(), 300);
    // The sheet stands inside the main window: both pictures cover the same area.
    ASSERT_EQ(sheet.width(), main.width());
    ASSERT_EQ(sheet.height(), main.height());
    // Where the sheet stood the pictures differ (its caption, tabs, buttons over the project window), and
    // across the middle the sheet picture shows more than one flat colour.
    int differ = 0, total = 0;
    for (int y = 0; y < main.height(); y += 2)
        for (int x = 0; x < main.width(); x += 2) {
            ++total;
            differ += sheet.pixel(x, y) != main.pixel(x, y) ? 1 : 0;
        }
    EXPECT_GT(differ, total / 10);
    int changes = 0;
    for (int x = 1; x < sheet.width(); ++x)
        changes += sheet.pixel(x, sheet.height() / 2) != sheet.pixel(x - 1, sheet.height() / 2) ? 1 : 0;
    EXPECT_GE(changes, 4); // client, sheet frame, page, list and back
    // Away from the sheet both show the same main window: its status bar.
    int same_status = 0;
    const int status_y = main.height() - 12;
    for (int x = 0; x < main.width(); ++x)
        same_status += sheet.pixel(x, status_y) == main.pixel(x, status_y) ? 1 : 0;
    EXPECT_GT(same_status, main.width() * 3 / 4);
}

// A project opened without a display is drawn once its activities sheet has its rows: the rows are
// collected on another thread, and the picture waits for them.
TEST_F(Program, HeadlessPictureOfAnOpenedProjectShowsTheSheetsRows) {
    const std::string project = path("site.qvp");
    const std::string generator = std::string(VQ_SOURCE_ROOT) + "/bench/whole_process/make_project.vqs";
    Program_run made = run({"-e", "n = 2000", "-ef", generator, "-sa", project, "-q"});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const std::filesystem::path shots = m_dir / "shots";
    Program_run r = run({project}, {"VQ_SHOT_DIR=" + shots.string()});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    display::Surface main;
    ASSERT_TRUE(main.load_png((shots / "vqQARTA1-main-window.png").string())) << r.output;
    // Down a line through the sheet's name column, each row's grid line and text change the colour:
    // an empty sheet shows one flat colour there.
    const int x = main.width() * 3 / 5;
    int changes = 0;
    for (int y = main.height() / 5; y < main.height() * 4 / 5; ++y)
        changes += main.pixel(x, y) != main.pixel(x, y - 1) ? 1 : 0;
    EXPECT_GE(changes, 20);
}

// A batch script reaches the system object's operations on the interface and the user operations: the
// answers, written into the project's name, are saved with it; an operation the program cannot carry
// out stops the script with its reason.
TEST_F(Program, BatchScriptsReachTheInterfaceAndOperationListsOfTheSystemObject) {
    const std::string project = path("answers.qvp");
    const std::string answers =
        "a = self.Activities.CreateNewElement(\"element.Name = \"\"Dig\"\"\")\n"
        "c = system.BuildContextOperations(a, self)\n"
        "u = system.CollectUserOperations(1, a)\n"
        "system.PreparePathVariable(a, \"p\")\n"
        "system.InvalidateUI(true)\n"
        "system.SetCursorChangeExpressions(\"1\", \"2\")\n"
        "self.Name = \"answers[\" & c(1).Id & \" \" & c(1).Caption & \" | \" & (u.Count > 0) & \" | \" & "
        "p.Count & \" | \" & system.IsMoreSectionVisible() & \" \" & system.ResetTimeLocationVisibility() & "
        "\" \" & (system.get_system_current_dpi() > 0) & \"]\"";
    const Program_run r = run({"-e", answers, "-sa", project, "-q"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(read(project).find("answers[1001 Segna come completata | True | 1 | True 0 True]"),
              std::string::npos);

    // A handle that no histogram manager of the program gave out is refused in so many words.
    const Program_run refused = run({"-e", "x = system.AddValueToHistogram(1, 2, 3, \"2026-01-05\", "
                                           "\"2026-01-06\", true, 0)",
                                     "-q"});
    EXPECT_NE(refused.output.find("system.AddValueToHistogram: nieprawidłowy uchwyt histogramu"),
              std::string::npos)
        << refused.output;
}

namespace {

// Names of the entries of `folder` that begin with `prefix`, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

// A run that a failed assertion would leave going is killed when the test ends.
struct Kill_at_end {
    pid_t pid;
    ~Kill_at_end() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// Polls until `ready` holds or the run ends or `timeout_s` passes; answers whether it held.
bool wait_until(const std::function<bool()>& ready, pid_t run, int timeout_s = 120) {
    for (int waited_us = 0; waited_us < timeout_s * 1000000; waited_us += 500) {
        if (ready())
            return true;
        int status = 0;
        if (::waitpid(run, &status, WNOHANG) == run)
            return ready();
        ::usleep(500);
    }
    return false;
}

} // namespace

// A Save As to a new name killed before it finished leaves its unfinished file only until the program
// starts again; the unfinished file of another instance saving at that moment stays, and its save
// completes.
TEST_F(Program, AKilledSaveAsLeavesNothingOnceTheProgramStartsAgain) {
    const std::string big = path("big.qvp");
    const std::string make =
        "for i = 1 to 4000\nself.Activities.CreateNewElement(\"element.Name = \"\"Step\"\"\")\nnext";
    ASSERT_EQ(run({"-e", make, "-sa", big, "-q"}).exit_code, 0);
    std::filesystem::copy_file(big, path("big2.qvp"));
    std::filesystem::create_directories(path("out"));
    const auto unfinished = [&](const std::string& name) {
        const auto found = names_in(path("out"), name + ".tmp-");
        return found.empty() ? std::string() : path("out/" + found.front());
    };
    // The note by which a start finds the file is written as the file is made: a run is killed once its
    // file and the note of it are there.
    const auto noted = [&] {
        for (const std::string& note : names_in(path(".local/state/vqQARTA1/saving"), ""))
            if (note.find(".new") == std::string::npos)
                return true;
        return false;
    };

    std::string killed_file;
    for (int attempt = 0; attempt < 20 && killed_file.empty(); ++attempt) {
        std::filesystem::remove(path("out/new.qvp"));
        const Started_program s =
            start_program({big, "-sa", path("out/new.qvp"), "-q"}, m_dir, {}, "killed.log");
        ASSERT_GE(s.pid, 0);
        if (wait_until([&] { return !unfinished("new.qvp").empty(); }, s.pid))
            wait_until(noted, s.pid, 1);
        ::kill(s.pid, SIGKILL);
        ::waitpid(s.pid, nullptr, 0);
        killed_file = unfinished("new.qvp");
    }
    ASSERT_FALSE(killed_file.empty()) << "no save was caught before it finished";

    // Another instance in the middle of its save, stopped there.
    const Started_program live =
        start_program({path("big2.qvp"), "-sa", path("out/live.qvp"), "-q"}, m_dir, {}, "live.log");
    Kill_at_end live_guard{live.pid};
    ASSERT_TRUE(wait_until([&] { return !unfinished("live.qvp").empty(); }, live.pid));
    ::kill(live.pid, SIGSTOP);
    const std::string live_file = unfinished("live.qvp");
    ASSERT_FALSE(live_file.empty());

    const Program_run next = run({"-q"});
    EXPECT_EQ(next.exit_code, 0) << next.output;
    EXPECT_FALSE(std::filesystem::exists(killed_file)) << killed_file;
    EXPECT_TRUE(std::filesystem::exists(live_file)) << "the save of a running instance is left alone";

    ::kill(live.pid, SIGCONT);
    const Program_run finished = finish_program(live);
    live_guard.pid = -1;
    EXPECT_EQ(finished.exit_code, 0) << finished.output;
    EXPECT_TRUE(std::filesystem::exists(path("out/live.qvp")));
    EXPECT_EQ(names_in(path("out"), "live.qvp."), std::vector<std::string>{});
}

// A zipped project is unpacked into the user's cache for as long as its run has it open: the copy
// goes when the run ends, however it went; a run killed meanwhile leaves it only until the program
// starts again, and that start leaves the copy of a run still going.
TEST_F(Program, AZippedProjectsUnpackedCopyLastsAsLongAsItsRun) {
    const std::string zipped = path("site.qvpzip");
    ASSERT_EQ(run({"-e", script, "-sa", zipped, "-q"}).exit_code, 0);
    const auto copies = [&] { return names_in(path(".cache/vqQARTA1"), "unzipped-"); };
    ASSERT_EQ(copies(), std::vector<std::string>{});

    const struct {
        const char* what;
        std::vector<std::string> args;
        int exit_code;
    } cases[] = {
        {"a clean quit", {zipped, "-q"}, 0},
        {"a failed script", {zipped, "-e", "x = self.Wrong", "-q"}, 1},
        {"Save As a plain project", {zipped, "-sa", path("plain.qvp"), "-q"}, 0},
    };
    for (const auto& c : cases) {
        const Program_run r = run(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what << "\n" << r.output;
        EXPECT_EQ(copies(), std::vector<std::string>{}) << c.what;
    }

    // One run goes on; another, started after it, is killed: each start leaves the copy of a run going.
    std::filesystem::copy_file(zipped, path("other.qvpzip"));
    const Started_program live = start_program({zipped, "-e", "while true\nwend"}, m_dir, {}, "live.log");
    Kill_at_end live_guard{live.pid};
    ASSERT_TRUE(wait_until([&] { return copies().size() == 1; }, live.pid));
    const std::vector<std::string> running = copies();
    const Started_program killed =
        start_program({path("other.qvpzip"), "-e", "while true\nwend"}, m_dir, {}, "killed.log");
    Kill_at_end killed_guard{killed.pid};
    ASSERT_TRUE(wait_until([&] { return copies().size() == 2; }, killed.pid));
    ::kill(killed.pid, SIGKILL);
    ::waitpid(killed.pid, nullptr, 0);
    killed_guard.pid = -1;
    ASSERT_EQ(copies().size(), 2u);

    const Program_run next = run({"-q"});
    EXPECT_EQ(next.exit_code, 0) << next.output;
    EXPECT_EQ(copies(), running) << "the stale copy goes, the running one's stays";
}
