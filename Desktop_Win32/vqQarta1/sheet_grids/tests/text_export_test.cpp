// The activities presentation of a project written as tab-separated text: the expected header and
// rows, texts with tabs, line breaks and quotes quoted so a CSV reader gets the columns back, and a
// file that is only replaced once the whole text is written.
#include "sheet_grids/Sheet_text_export_commands.h"
#include "sheet_grids/Spreadsheet_text_export.h"
#include "sheet_view/Spreadsheet_frame.h"

#include "presentation/Presentation_contract.h"
#include "presentation/tests/presentation_fixture.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class TextExport : public Presentation_fixture {
protected:
    void SetUp() override {
        Presentation_fixture::SetUp();
        contract = ipointer<Presentation_contract>(new Presentation_contract());
        contract->set_knob_parameter_text(vq_string("Activities"));
        contract->set_source_collection(activities);
        contract->set_force_synchronous(true);
        dir = fs::temp_directory_path() / ("vq_export_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        contract = {};
        fs::remove_all(dir);
        Presentation_fixture::TearDown();
    }
    void add(const std::string& code, const std::string& name) { add_activity(code.c_str(), name.c_str()); }
    std::string exported() {
        vq_string text;
        EXPECT_TRUE(export_presentation_to_text(Spreadsheet_text_export(contract.get()), text));
        return std::string(text.c_str(), static_cast<std::size_t>(text.GetLength()));
    }

    ipointer<Presentation_contract> contract;
    fs::path dir;
};

TEST_F(TextExport, AThousandActivitiesLineByLine) {
    std::string expected = "Codice\tNome\tInizio\tFine\tDurata\tPredecessori\tLuogo di inizio\tLuogo di "
                           "fine\tAvanzamento\tRisorse\t\n";
    for (int i = 0; i < 1000; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "A%04d", i);
        add(code, "Task " + std::to_string(i));
    }
    const std::string text = exported();
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line + "\n", expected);
    int rows = 0;
    while (std::getline(lines, line)) {
        char code[16];
        std::snprintf(code, sizeof code, "A%04d", rows);
        const std::string start = std::string(code) + "\tTask " + std::to_string(rows) + "\t";
        ASSERT_EQ(line.rfind(start, 0), 0u) << line;
        std::size_t tabs = 0;
        for (char ch : line)
            tabs += ch == '\t';
        EXPECT_EQ(tabs, 10u) << line;
        ++rows;
    }
    EXPECT_EQ(rows, 1000);
}

std::string file_text(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(TextExport, QuotedTextsReadBackColumnForColumn) {
    add("Q1", "Pour \"slab\"\tlevel 2");
    add("Q2", "Two\nlines");
    const fs::path file = dir / "activities.txt";
    std::string error;
    ASSERT_TRUE(export_presentation_to_file(Spreadsheet_text_export(contract.get()), file.string(), error))
        << error;
    const fs::path script = dir / "read.py";
    std::ofstream(script) << "import csv, sys\n"
                             "rows = list(csv.reader(open(sys.argv[1], newline=''), dialect='excel-tab'))\n"
                             "assert len(rows) == 3, rows\n"
                             "assert all(len(r) == 11 for r in rows), rows\n"
                             "assert rows[1][1] == 'Pour \"slab\"\\tlevel 2', rows[1]\n"
                             "assert rows[2][1] == 'Two\\nlines', rows[2]\n"
                             "assert rows[2][0] == 'Q2', rows[2]\n"
                             "assert rows[2][8] == '', 'a suppressed zero shows nothing'\n";
    const std::string command = "python3 " + script.string() + " " + file.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// A new file is a document like the project and its PDFs, readable as the umask says; a file replaced
// keeps the permissions its owner gave it.
TEST_F(TextExport, TheFileTakesTheModeOfADocument) {
    add("A1", "Task");
    const mode_t old_mask = ::umask(022);
    std::string error;
    const fs::path fresh = dir / "new.txt", kept = dir / "kept.txt";
    std::ofstream(kept) << "old";
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
    const Spreadsheet_text_export exporter(contract.get());
    const bool written = export_presentation_to_file(exporter, fresh.string(), error) &&
                         export_presentation_to_file(exporter, kept.string(), error);
    ::umask(old_mask);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, static_cast<fs::perms>(0644));
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, static_cast<fs::perms>(0600));
    EXPECT_NE(file_text(kept), "old");
}

TEST_F(TextExport, AFailedWriteKeepsWhatWasThereAndSaysWhy) {
    add("A1", "Task");
    // A folder where the file should go: nothing can be renamed over it, not even by root.
    const fs::path target = dir / "taken";
    fs::create_directories(target);
    std::ofstream(target / "inside.txt") << "kept";
    std::string error;
    EXPECT_FALSE(
        export_presentation_to_file(Spreadsheet_text_export(contract.get()), target.string(), error));
    EXPECT_NE(error.find("taken"), std::string::npos) << error;
    EXPECT_TRUE(fs::exists(target / "inside.txt"));
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename(), "taken") << "no temporary left";
}

TEST_F(TextExport, TheFileMenuCommandWritesTheShownSheetWhereTheUserSays) {
    add("A1", "Task");
    const std::string expected = exported();
    Spreadsheet_frame frame;
    ASSERT_TRUE(frame.open(activities, "Activities")) << frame.last_error();
    const fs::path file = dir / "shown.txt";
    std::string told;
    const auto tell = [&](HWND, const std::string& error) { told = error; };
    EXPECT_FALSE(run_export_text_command(
        frame, nullptr, [](HWND, std::string&) { return false; }, tell));
    EXPECT_FALSE(fs::exists(file)) << "nothing is written when the user does not confirm";
    EXPECT_TRUE(run_export_text_command(
        frame, nullptr, [&](HWND, std::string& path) { return path = file.string(), true; }, tell));
    EXPECT_EQ(file_text(file), expected);
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(run_export_text_command(
        frame, nullptr, [&](HWND, std::string& path) { return path = dir.string(), true; }, tell));
    EXPECT_FALSE(told.empty()) << "the user hears why the export failed";
}

TEST_F(TextExport, ScriptsExportAPresentationOfACollection) {
    add("A1", "Task");
    const std::string expected = exported();
    register_sheet_export_script_members();
    Qarta_vm_commander vm;
    using kernel::script::Value;
    vm.set_value("exportList", Value::from_object(kernel::binding::collection_object(activities)));
    vm.set_value("exportPath", Value::from_text((dir / "by_script.txt").string()));
    const Value ok =
        vm.evaluate_ui("system.ExportPresentationToText(exportList, \"Activities\", exportPath)", Value());
    EXPECT_TRUE(kernel::script::to_long(ok) != 0);
    EXPECT_EQ(file_text(dir / "by_script.txt"), expected);
    const Value refused =
        vm.evaluate_ui("system.ExportPresentationToText(0, \"Activities\", exportPath)", Value());
    EXPECT_EQ(kernel::script::to_long(refused), 0) << "no collection: nothing written";
    vm.set_value("exportList", Value());
}

TEST(TextExportWithoutContract, GivesNothing) {
    vq_string text("stale");
    EXPECT_FALSE(export_presentation_to_text(Spreadsheet_text_export(nullptr), text));
    EXPECT_TRUE(text.IsEmpty());
}

} // namespace
