#include "script_types_fixture.h"

#include "script_types/Desktop_utilities.h"
#include "script_types/Environment_report.h"
#include "script_types/File_dialogs.h"
#include "script_types/System_object.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/script_parser.h"
#include "vqkernel/tests/kernel_fixture.h"

#include "vqcore/activity_register.h"
#include "vqcore/vq_date.h"
#include "vqutil/xfile.h"

#include "document/CRureVevDoc.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include "figura/gdi_objects.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace script_types;

TEST(SystemObject, TheOperationsStandInTheirFixedOrderOnceEach) {
    const auto& ops = system_operations();
    ASSERT_EQ(ops.size(), 181u);
    EXPECT_EQ(std::set<std::string_view>(ops.begin(), ops.end()).size(), ops.size()) << "no name twice";
    // Positions other code relies on, and names kept exactly as scripts spell them.
    const struct {
        int index;
        const char* name;
    } fixed[] = {{0, "LoadIconData"},
                 {10, "PopupItem"},
                 {48, "RefreshUserInterface"},
                 {50, "RegisterEventHandler"},
                 {141, "GetEnvironmentReport"},
                 {145, "PostScriptToUIThread"},
                 {146, "AddValueToHistogram"},
                 {179, "GetScriptOutline"},
                 {180, "DoNothing"}};
    for (const auto& f : fixed) {
        EXPECT_EQ(ops[static_cast<std::size_t>(f.index)], f.name);
        EXPECT_EQ(system_operation_index(f.name), f.index) << f.name;
    }
    EXPECT_EQ(system_operation_index("getenvironmentreport"), -1) << "the spelling is exact";
    EXPECT_EQ(system_operation_index("CloseModalDialog"), -1);
}

TEST(SystemObject, ScriptsReachTheBoundOperationsByName) {
    kernel::script::Script_namespace ns;
    ASSERT_TRUE(install_system_object(ns));
    kernel::script::Script_machine machine(std::make_shared<kernel::script::Script_namespace>());
    for (const char* name : {"GetEnvironmentReport", "Reserved1", "Reserved9", "ReturnZero", "DoNothing"}) {
        EXPECT_TRUE(ns.system().has_member(kernel::script::member_name(name))) << name;
        EXPECT_GE(system_operation_index(name), 0) << name << " is one of the operations";
    }
    kernel::script::Value out;
    kernel::script::Value args[6];
    ASSERT_TRUE(ns.system().call_member(machine, kernel::script::member_name("ReturnZeroSixArguments"),
                                        kernel::script::Args(args, 6), out));
    EXPECT_EQ(kernel::script::to_long(out), 0);
    ASSERT_TRUE(ns.system().call_member(machine, kernel::script::member_name("GetEnvironmentReport"),
                                        kernel::script::Args(), out));
    const std::string report = kernel::script::to_text(out);
    for (const char* heading : {"\nOperating system:\n", "\nLocale settings:\n", "\nRepositories info\n",
                                "Local executables info\n", "Loaded modules info\n"})
        EXPECT_NE(report.find(heading), std::string::npos) << heading;
    EXPECT_NE(report.find("script_types_tests "), std::string::npos) << "the running program is listed";
}

// The reserved places answer their fixed neutral values whatever they get; a report range with no end
// is the one day of its start.
TEST(SystemObject, ReservedPlacesAndTheReportRange) {
    using namespace kernel::script;
    Script_namespace ns;
    ASSERT_TRUE(install_system_object(ns));
    Script_machine machine(std::make_shared<Script_namespace>());
    const auto call = [&](const char* name, std::vector<Value> args) {
        return system_member_answer(ns, machine, name, std::move(args));
    };
    const std::vector<Value> many = {Value::from_long(1), Value::from_text("x"), Value(),
                                     Value::from_long(4), Value::from_long(5),   Value::from_long(6),
                                     Value::from_long(7), Value::from_long(8)};
    const struct {
        const char* name;
        const char* answer; // its text; "" for nothing
    } cases[] = {{"Reserved1", ""},      {"Reserved5", ""},  {"Reserved6", "0"}, {"Reserved7", "0"},
                 {"Reserved8", "False"}, {"Reserved9", "0"}, {"DoNothing", ""}};
    for (const auto& c : cases) {
        const Value out = call(c.name, many);
        EXPECT_EQ(out.is_nullish() ? std::string() : to_text(out), c.answer) << c.name;
    }
    const auto global = [&](const char* name) { return to_text(*machine.global_slot(name)); };
    call("PrintWithReportRange", {Value::from_text("Report"), Value::from_long(3),
                                  Value::from_text("2026-01-05"), Value::from_text("")});
    EXPECT_EQ(global("g_aRepRangeFrom"), "2026-01-05");
    EXPECT_EQ(global("g_aRepRangeTo"), "2026-01-05") << "no end: the start";
    EXPECT_EQ(global("g_nReportFlags"), "3");
    call("PrintWithReportRange",
         {Value(), Value::from_long(0), Value::from_text("A1"), Value::from_text("A9")});
    EXPECT_EQ(global("g_aRepRangeTo"), "A9");
}

// Without a chart's calendar, the visible time is plain date arithmetic in minutes; arguments that are
// no dates are error 50 naming the operation and the argument.
TEST(SystemObject, VisibleTimeIsPlainDateArithmeticWithoutAChart) {
    using namespace kernel::script;
    Script_namespace ns;
    ASSERT_TRUE(install_system_object(ns));
    Script_machine machine(std::make_shared<Script_namespace>());
    const auto call = [&](const char* name, std::vector<Value> args) {
        Value out;
        EXPECT_TRUE(ns.system().call_member(machine, member_name(name), Args(args.data(), args.size()), out));
        return out;
    };
    const std::int64_t may1 = date_minutes(2026, 5, 1, 8, 0);
    const Value start = Value::from_date(may1);
    EXPECT_EQ(call("GetVisibleTime", {start, Value::from_long(0)}).raw_minutes(), may1);
    EXPECT_EQ(to_long(call("GetVisibleLen", {start, Value::from_date(may1 + 1440)})), 1440);
    EXPECT_EQ(call("AddVisibleLen", {start, Value::from_long(-90)}).raw_minutes(), may1 - 90);
    EXPECT_EQ(call("GetVisibleTime", {Value::from_text("2026-05-01")}).raw_minutes(),
              date_minutes(2026, 5, 1))
        << "a text is read as a typed date";

    const struct {
        const char* name;
        std::vector<Value> args;
        const char* says;
    } refused[] = {
        {"GetVisibleTime", {Value::from_long(3)}, "in first parameter of GetVisibleTime"},
        {"GetVisibleLen", {Value(), start}, "in first parameter of GetVisibleLen"},
        {"GetVisibleLen", {start, Value::from_text("no date")}, "in second parameter of GetVisibleLen"},
        {"AddVisibleLen", {Value::from_text(""), Value::from_long(1)}, "in first parameter of AddVisibleLen"},
    };
    for (const auto& r : refused) {
        Value out;
        try {
            ns.system().call_member(machine, member_name(r.name), Args(r.args.data(), r.args.size()), out);
            ADD_FAILURE() << r.says;
        } catch (const basic_exeption& e) {
            EXPECT_EQ(e.code(), 50) << r.says;
            EXPECT_NE(std::string(e.what()).find(r.says), std::string::npos) << e.what();
        }
    }
}

// Local times in the report: the test fixes the zone.
class Environment_report_layout : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        m_had = tz != nullptr;
        if (tz)
            m_tz = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        if (m_had)
            ::setenv("TZ", m_tz.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    bool m_had = false;
    std::string m_tz;
};

TEST_F(Environment_report_layout, SectionsHeadingsAndFileLinesKeepTheirFormats) {
    Environment_facts facts;
    facts.system_name = "Linux 6.1.0 (Debian GNU/Linux 12)";
    facts.locale_values = {"%d/%m/%y", "%H:%M:%S", ".", ",", "3;3", ",", "3"};
    // 2025-12-31 23:05 and 2026-01-02 07:09, UTC.
    facts.executables = {{"/opt/vq/bin/vqQARTA1", 1767222300, 1234567},
                         {"/opt/vq/bin/libvq.so", 1767337740, 42}};
    facts.modules = {{"/usr/lib/libc.so.6", 1767222300, 2000000}};
    const std::string sep = "---------------------------\n";
    char exe_line[200], lib_line[200], module_line[300];
    std::snprintf(exe_line, sizeof exe_line, "%-30s : LastModified : 2025/12/31, 23:05 size : %9d bytes\n",
                  "vqQARTA1", 1234567);
    std::snprintf(lib_line, sizeof lib_line, "%-30s : LastModified : 2026/01/02, 07:09 size : %9d bytes\n",
                  "libvq.so", 42);
    std::snprintf(module_line, sizeof module_line,
                  "%-80s : LastModified : 2025/12/31, 23:05 size : %9d bytes\n", "/usr/lib/libc.so.6",
                  2000000);
    const std::string expected =
        "\nOperating system:\n" + sep + "Linux 6.1.0 (Debian GNU/Linux 12)\n" + "\nLocale settings:\n" + sep +
        "Format daty '%d/%m/%y'\nDate format '%H:%M:%S'\nThousands separator '.'\n"
        "Decimal separator ','\nGrouping '3;3'\nMonetary decimal separator ','\n"
        "Monetary grouping '3'\n" +
        "\nRepositories info\n" + sep + "\n" + "Local executables info\n" + sep + exe_line + lib_line + "\n" +
        "Loaded modules info\n" + sep + module_line + "\n";
    EXPECT_EQ(environment_report(facts), expected);

    facts.locale_values.clear(); // unreadable values are empty texts
    facts.modules_readable = false;
    facts.modules.clear();
    const std::string report = environment_report(facts);
    EXPECT_NE(report.find("Grouping ''"), std::string::npos);
    EXPECT_NE(report.find("Module data couldn't be read"), std::string::npos);
}

TEST(EnvironmentReport, TheSystemNameAndTheMappedFilesAreReadFromTheirTexts) {
    const struct {
        const char* os_release;
        const char* name;
    } names[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Linux 6.1.0 (Debian GNU/Linux 12 (bookworm))"},
        {"NAME=Alpine\n", "Linux 6.1.0 (Alpine)"},
        {"", "Linux 6.1.0"},
    };
    for (const auto& n : names)
        EXPECT_EQ(system_name_of("Linux", "6.1.0", n.os_release), n.name);

    const std::string maps =
        "00400000-00452000 r-xp 00000000 08:02 173521      /usr/bin/prog\n"
        "00651000-00652000 r--p 00051000 08:02 173521      /usr/bin/prog\n"
        "00e03000-00e24000 rw-p 00000000 00:00 0           [heap]\n"
        "7f0000000000-7f0000001000 rw-p 00000000 00:00 0 \n"
        "7f1c0000a000-7f1c0001b000 r-xp 00000000 08:02 135522 /lib/my lib.so (deleted)\n";
    EXPECT_EQ(mapped_files_of(maps), (std::vector<std::string>{"/usr/bin/prog", "/lib/my lib.so (deleted)"}));
}

// The report gives the number formats of the user's locale, while the process itself keeps numbers
// in the "C" form.
TEST(EnvironmentReport, TheLocaleValuesAreTheUsersWhateverTheProcessKeepsForNumbers) {
    const char* const saved_env = std::getenv("LC_ALL");
    const std::string saved_all = saved_env ? saved_env : "";
    const std::string saved_numeric = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "it_IT.UTF-8") == nullptr)
        GTEST_SKIP() << "the locale it_IT.UTF-8 is not generated on this machine";
    std::setlocale(LC_NUMERIC, "C");
    ::setenv("LC_ALL", "it_IT.UTF-8", 1);
    const Environment_facts facts = Environment_facts::gather();
    if (saved_env)
        ::setenv("LC_ALL", saved_all.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    std::setlocale(LC_NUMERIC, saved_numeric.c_str());
    ASSERT_EQ(facts.locale_values.size(), 7u);
    EXPECT_EQ(facts.locale_values[2], ".") << "thousands";
    EXPECT_EQ(facts.locale_values[3], ",") << "decimal";
    EXPECT_EQ(facts.locale_values[4], "3;3") << "grouping";
    EXPECT_EQ(facts.locale_values[5], ",") << "money decimal";
}

TEST(DesktopUtilities, CountingIniDatesAndTheClipboardThroughTheSystemObject) {
    EXPECT_EQ(count_occurrences("aaaa", "aa"), 2) << "hits do not overlap";
    EXPECT_EQ(count_occurrences("abcabc", "bc"), 2);
    EXPECT_EQ(count_occurrences("abc", ""), 0);
    EXPECT_EQ(group_size("3;0"), 3);
    EXPECT_EQ(group_size("0"), 3) << "a group that is not above 0 is 3";
    EXPECT_EQ(group_size("4"), 4);

    kernel::script::Script_namespace ns;
    ASSERT_TRUE(install_system_object(ns));
    kernel::script::Script_machine machine(std::make_shared<kernel::script::Script_namespace>());
    const auto call = [&](const char* name, std::vector<kernel::script::Value> args) {
        kernel::script::Value out;
        EXPECT_TRUE(ns.system().call_member(machine, kernel::script::member_name(name),
                                            kernel::script::Args(args.data(), args.size()), out))
            << name;
        return out;
    };
    using kernel::script::to_long;
    using kernel::script::to_text;
    using kernel::script::Value;
    const std::filesystem::path ini = std::filesystem::temp_directory_path() / "stypes_utilities_test.ini";
    std::ofstream(ini) << "[Paths]\nData = /srv/plans\nCount=12\n";
    const Value file = Value::from_text(ini.string());
    EXPECT_EQ(to_text(call("GetIniString", {file, Value::from_text("Paths"), Value::from_text("Data")})),
              "/srv/plans");
    EXPECT_EQ(to_text(call("GetIniString", {file, Value::from_text("Paths"), Value::from_text("None")})), "");
    EXPECT_EQ(to_long(call("GetIniInt", {file, Value::from_text("Paths"), Value::from_text("Count")})), 12);
    EXPECT_EQ(to_long(call("GetIniInt", {file, Value::from_text("Paths"), Value::from_text("None")})), 0);
    std::filesystem::remove(ini);

    const Value date = call("ParseDate", {Value::from_text("25/12/2026"), Value::from_text("dd/MM/yyyy")});
    ASSERT_EQ(date.type(), kernel::script::Vt::date);
    vq_date christmas;
    ASSERT_TRUE(christmas.ScanByFormat("25/12/2026", "dd/MM/yyyy"));
    EXPECT_EQ(date.raw_minutes(), christmas.GetData());
    EXPECT_EQ(call("ParseDate", {Value::from_text("no date"), Value::from_text("")}).type(),
              kernel::script::Vt::empty)
        << "a text that is no date gives nothing";

    call("SetClipboardText", {Value::from_text("Pier, span 3")});
    EXPECT_EQ(to_text(call("GetClipboardText", {})), "Pier, span 3");
    LOGFONT fallback{};
    CGDIObjectManager::GetDefaultLogFont(fallback);
    EXPECT_EQ(to_text(call("GetAvailableFontName", {Value::from_text("No Such Face 123")})),
              fallback.lfFaceName)
        << "a missing face gives the default one";
}

TEST(FileDialogs, FolderRules) {
    const struct {
        const char* path;
        const char* folder;
    } folders[] = {{"/srv/plans/site.qvp", "/srv/plans/"}, {"site.qvp", "site.qvp"}, {"/site.qvp", "/"}};
    for (const auto& f : folders)
        EXPECT_EQ(parent_folder_of(f.path), f.folder) << f.path;

    const struct {
        const char* path;
        const char* base;
        const char* relative;
    } relatives[] = {
        {"/opt/vorel/repos/a.qvr", "/opt/vorel/", "./repos/a.qvr"},
        {"/opt/vorel/repos/a.qvr", "/opt/vorel", "./repos/a.qvr"},
        {"/opt/vorelx/a.qvr", "/opt/vorel", "/opt/vorelx/a.qvr"},
        // Only the leading folder is replaced, not a later repeat of it.
        {"/opt/vorel/backup/opt/vorel/a.qvr", "/opt/vorel/", "./backup/opt/vorel/a.qvr"},
        {"/home/u/a.qvr", "/opt/vorel/", "/home/u/a.qvr"},
    };
    for (const auto& r : relatives)
        EXPECT_EQ(relative_to(r.path, r.base), r.relative) << r.path;

    const char* dirs = "# written by the desktop\n"
                       "XDG_DESKTOP_DIR=\"$HOME/Scrivania\"\n"
                       "XDG_DOWNLOAD_DIR=\"/data/down\"\n"
                       "XDG_MUSIC_DIR=\"relative/not/valid\"\n";
    EXPECT_EQ(user_dir_from(dirs, "XDG_DESKTOP_DIR", "/home/ada"), "/home/ada/Scrivania");
    EXPECT_EQ(user_dir_from(dirs, "XDG_DOWNLOAD_DIR", "/home/ada"), "/data/down");
    EXPECT_EQ(user_dir_from(dirs, "XDG_MUSIC_DIR", "/home/ada"), "");
    EXPECT_EQ(user_dir_from(dirs, "XDG_DESKTOP", "/home/ada"), "") << "the whole key";
    for (const int kind : {8, 10, 100, 102, -1})
        EXPECT_EQ(system_folder(kind), "") << kind;
    EXPECT_EQ(system_folder(7).back(), '/');
    const vq_string saved = xfile::m_sFormatingFile;
    xfile::m_sFormatingFile = "/etc/vorel/formats.ini";
    EXPECT_EQ(system_folder(101), "/etc/vorel/formats.ini") << "the formatting file itself";
    xfile::m_sFormatingFile = saved;
}

// The folder dialog opens on the script's folder; the user's choice comes back with its closing
// separator, from "./" under the program's folder when asked; a cancel is empty; a run with nobody to
// answer is a script error, not a dialog that waits.
TEST(FileDialogs, BrowseForFolderAnswersTheUsersChoice) {
    using namespace kernel::script;
    namespace fs = std::filesystem;
    Script_namespace ns;
    ASSERT_TRUE(install_system_object(ns));
    Script_machine machine(std::make_shared<Script_namespace>());
    const fs::path program = xfile::GetExeDirectory().str();
    const fs::path under = program / ("browse_test_" + std::to_string(::getpid()));
    const fs::path elsewhere = fs::temp_directory_path() / ("browse_test_" + std::to_string(::getpid()));
    fs::create_directories(under / "site");
    fs::create_directories(elsewhere / "site");
    std::string opened_on;
    const auto browse = [&](const fs::path& start, const char* typed, bool relative) {
        win32::set_standard_dialog_hook([&](const char* kind, HWND dialog) {
            ASSERT_STREQ(kind, "folder");
            char shown[MAX_PATH] = {};
            ::GetDlgItemTextA(dialog, 100, shown, MAX_PATH);
            opened_on = shown;
            if (typed == nullptr) {
                ::SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            ::SetDlgItemTextA(dialog, 100, typed);
            ::SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
        Value args[3] = {Value::from_text("Export to"), Value::from_text(start.string()),
                         Value::from_long(relative ? 1 : 0)};
        Value out;
        EXPECT_TRUE(ns.system().call_member(machine, member_name("BrowseForFolder"), Args(args, 3), out));
        win32::set_standard_dialog_hook(nullptr);
        return to_text(out);
    };
    const struct {
        fs::path start;
        const char* typed; // null: cancelled
        bool relative;
        std::string answer;
    } cases[] = {
        {under, "site", true, "./" + under.filename().string() + "/site/"},
        {under, "site", false, (under / "site").string() + "/"},
        {elsewhere, "site", true, (elsewhere / "site").string() + "/"},
        {elsewhere, nullptr, true, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(browse(c.start, c.typed, c.relative), c.answer)
            << c.start << " " << (c.typed ? c.typed : "-");
        EXPECT_EQ(fs::path(opened_on), c.start) << "the dialog opens on the script's folder";
    }

    nobody_to_ask = true;
    for (const char* name : {"BrowseForFolder", "OpenFileDialog", "SaveFileDialog"}) {
        Value out;
        try {
            ns.system().call_member(machine, member_name(name), Args(), out);
            ADD_FAILURE() << name << " waited for a user";
        } catch (const basic_exeption& e) {
            EXPECT_NE(std::string(e.what()).find("without a display"), std::string::npos) << e.what();
        }
    }
    nobody_to_ask = false;
    fs::remove_all(under);
    fs::remove_all(elsewhere);
}

// The file dialogs of scripts answer the user's choice in full (the save dialog with the filter's
// extension when none was typed), and nothing when the user cancelled.
TEST(FileDialogs, OpenAndSaveAnswerTheUsersChoiceOrNothing) {
    using namespace kernel::script;
    namespace fs = std::filesystem;
    Script_namespace ns;
    ASSERT_TRUE(install_system_object(ns));
    Script_machine machine(std::make_shared<Script_namespace>());
    const fs::path folder = fs::temp_directory_path() / ("file_dialogs_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "plan.qvp") << "x";
    const auto run = [&](const char* operation, const char* typed) {
        static std::string text;
        text = typed != nullptr ? typed : "";
        win32::set_standard_dialog_hook([](const char*, HWND dialog) {
            if (text.empty()) {
                ::EndDialog(dialog, IDCANCEL);
                return;
            }
            ::SetDlgItemTextA(dialog, 102, text.c_str());
            ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        const bool open = std::string(operation) == "OpenFileDialog";
        const Value blank = Value::from_text("");
        Value args[6] = {Value::from_text("qvp"),
                         Value::from_text("Progetti (*.qvp)|*.qvp||"),
                         blank,
                         open ? blank : Value::from_text(folder.string()),
                         Value::from_text(folder.string()),
                         Value::from_long(0)};
        Value out;
        EXPECT_TRUE(ns.system().call_member(machine, member_name(operation), Args(args, open ? 6 : 4), out));
        win32::set_standard_dialog_hook(nullptr);
        return to_text(out);
    };
    EXPECT_EQ(run("OpenFileDialog", "plan.qvp"), (folder / "plan.qvp").string());
    EXPECT_EQ(run("OpenFileDialog", nullptr), "");
    EXPECT_EQ(run("SaveFileDialog", "next"), (folder / "next.qvp").string());
    EXPECT_EQ(run("SaveFileDialog", nullptr), "");
    fs::remove_all(folder);
}

// A dialog that fails (a chosen path longer than its name buffer) is written to the register with its code
// and what it was opened with, and offered once more with an empty name and no folder.
TEST(FileDialogs, AFailedDialogIsLoggedAndOfferedAgainClean) {
    using namespace kernel::script;
    namespace fs = std::filesystem;
    Script_namespace ns;
    ASSERT_TRUE(install_system_object(ns));
    Script_machine machine(std::make_shared<Script_namespace>());
    const fs::path log = fs::temp_directory_path() / ("dialog_errors_" + std::to_string(::getpid()) + ".log");
    fs::remove(log);
    Activity_register::set_registry_file_name(8, log.string().c_str());
    static std::vector<std::string> shown_names;
    shown_names.clear();
    win32::set_standard_dialog_hook([](const char*, HWND dialog) {
        char name[512] = {};
        ::GetDlgItemTextA(dialog, 102, name, sizeof name);
        shown_names.emplace_back(name);
        if (shown_names.size() > 1) {
            ::EndDialog(dialog, IDCANCEL);
            return;
        }
        ::SetDlgItemTextA(dialog, 102, std::string(4200, 'x').c_str());
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    const Value args[] = {Value::from_text("qvp"), Value::from_text("Progetti (*.qvp)|*.qvp||"),
                          Value::from_text("plan.qvp"), Value::from_text(fs::temp_directory_path().string())};
    Value out;
    EXPECT_TRUE(ns.system().call_member(machine, member_name("SaveFileDialog"), Args(args, 4), out));
    win32::set_standard_dialog_hook(nullptr);
    Activity_register::set_registry_file_name(8, "");
    EXPECT_EQ(to_text(out), "");
    ASSERT_EQ(shown_names.size(), 2u);
    EXPECT_EQ(shown_names[0], "plan.qvp");
    EXPECT_EQ(shown_names[1], "") << "offered again with an empty name";
    std::ifstream in(log);
    const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("Dialog error occurred: buffer too small (12291)\nDefault file name: plan.qvp, "
                          "initial directory: " +
                          fs::temp_directory_path().string()),
              std::string::npos)
        << logged;
    fs::remove(log);
}

// The open dialog's folder argument comes back to the script's variable as the absolute folder.
TEST(FileDialogs, OpenPutsTheAbsoluteFolderIntoTheScriptsVariable) {
    using namespace kernel::script;
    namespace fs = std::filesystem;
    auto ns = std::make_shared<Script_namespace>();
    ASSERT_TRUE(install_system_object(*ns));
    Script_machine machine(ns);
    win32::set_standard_dialog_hook([](const char*, HWND dialog) { ::EndDialog(dialog, IDCANCEL); });
    auto code = parse_script("folder = \"plans/../site\"\n"
                             "chosen = system.OpenFileDialog(\"qvp\", \"\", \"\", \"\", folder, 0)\n"
                             "folder & \"|\" & chosen",
                             Parse_mode::statements);
    const Value answer = machine.run(*code, Value());
    win32::set_standard_dialog_hook(nullptr);
    EXPECT_EQ(to_text(answer), (fs::current_path() / "site").string() + "|");
}

// A document port is never handed to a script as a number: an item is refused with a clear error,
// anything that is no item answers 0 as before.
class Document_ports : public Kernel_fixture {};

TEST_F(Document_ports, APortsAddressNeverReachesAScript) {
    using namespace kernel::script;
    Script_namespace ns;
    ASSERT_TRUE(install_system_object(ns));
    Script_machine machine(std::make_shared<Script_namespace>());
    const struct {
        const char* what;
        Value value;
    } no_items[] = {{"null", Value()},
                    {"a number", Value::from_long(140737488355328 % 2147483647)},
                    {"a text", Value::from_text("12")}};
    for (const auto& c : no_items) {
        Value out;
        Value arg = c.value;
        ASSERT_TRUE(ns.system().call_member(machine, member_name("CreateItemDocPort"), Args(&arg, 1), out));
        EXPECT_EQ(to_long(out), 0) << c.what;
    }
    Value item = Value::from_object(kernel::binding::item_object(new_activity("Pier", 3)));
    Value out;
    try {
        ns.system().call_member(machine, member_name("CreateItemDocPort"), Args(&item, 1), out);
        ADD_FAILURE() << "a port was handed over: " << to_text(out);
    } catch (const basic_exeption& e) {
        EXPECT_NE(std::string(e.what()).find("not handed to scripts"), std::string::npos) << e.what();
    }
}

} // namespace
