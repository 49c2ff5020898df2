// The activities presentation of a project written as tab-separated text: the expected header and
// rows, texts with tabs, line breaks and quotes quoted so a CSV reader gets the columns back, and a
// file that is only replaced once the whole text is written.
#include "sheet_grids/Spreadsheet_text_export.h"

#include "presentation/Presentation_contract.h"

#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class TextExport : public ::testing::Test {
protected:
    void SetUp() override {
        auto& archive = qarta_archive::instance();
        archive.close_document(nullptr);
        archive.close_repositories();
        presentation_library.unload_all();
        qEngine_resources::instance().unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        const std::string folder = fs::read_symlink("/proc/self/exe").parent_path().string();
        ASSERT_EQ(archive.open_repository(thread, "Vorel20.qvr", folder, qarta_archive::repository_default),
                  qarta_archive::result_loaded)
            << archive.last_error();
        auto& engine = qEngine_resources::instance();
        project = engine.create_item(thread, engine.get_qtype("tl_Project"));
        activities = project->get_collection("Activities");
        ASSERT_NE(activities, nullptr);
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
        qarta_archive::instance().close_repositories();
        presentation_library.unload_all();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }
    void add(const std::string& code, const std::string& name, int duration) {
        qItem* a = activities->CreateNewElement(thread);
        a->SetProperty(thread, "Code", variant(code.c_str()));
        a->SetProperty(thread, "Name", variant(name.c_str()));
        a->SetProperty(thread, "Duration", variant(static_cast<long>(duration)));
    }
    std::string exported() {
        vq_string text;
        EXPECT_TRUE(export_presentation_to_text(Spreadsheet_text_export(contract.get()), text));
        return std::string(text.c_str(), static_cast<std::size_t>(text.GetLength()));
    }

    qThread* thread = nullptr;
    qItem* project = nullptr;
    qCollection* activities = nullptr;
    ipointer<Presentation_contract> contract;
    fs::path dir;
};

TEST_F(TextExport, AThousandActivitiesLineByLine) {
    std::string expected =
        "Code\tName\tStart\tEnd\tDuration\tStart location\tEnd location\tProgress\tResources\t\n";
    for (int i = 0; i < 1000; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "A%04d", i);
        add(code, "Task " + std::to_string(i), i % 7);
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
        EXPECT_EQ(tabs, 9u) << line;
        ++rows;
    }
    EXPECT_EQ(rows, 1000);
}

TEST_F(TextExport, QuotedTextsReadBackColumnForColumn) {
    add("Q1", "Pour \"slab\"\tlevel 2", 3);
    add("Q2", "Two\nlines", 4);
    const fs::path file = dir / "activities.txt";
    std::string error;
    ASSERT_TRUE(export_presentation_to_file(Spreadsheet_text_export(contract.get()), file.string(), error))
        << error;
    const fs::path script = dir / "read.py";
    std::ofstream(script) << "import csv, sys\n"
                             "rows = list(csv.reader(open(sys.argv[1], newline=''), dialect='excel-tab'))\n"
                             "assert len(rows) == 3, rows\n"
                             "assert all(len(r) == 10 for r in rows), rows\n"
                             "assert rows[1][1] == 'Pour \"slab\"\\tlevel 2', rows[1]\n"
                             "assert rows[2][1] == 'Two\\nlines', rows[2]\n"
                             "assert rows[2][0] == 'Q2', rows[2]\n"
                             "assert rows[2][7] == '', 'a suppressed zero shows nothing'\n";
    const std::string command = "python3 " + script.string() + " " + file.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(TextExport, AFailedWriteKeepsWhatWasThereAndSaysWhy) {
    add("A1", "Task", 1);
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
        EXPECT_EQ(entry.path().filename().string().find(".vqtmp"), std::string::npos) << "no temporary left";
}

TEST(TextExportWithoutContract, GivesNothing) {
    vq_string text("stale");
    EXPECT_FALSE(export_presentation_to_text(Spreadsheet_text_export(nullptr), text));
    EXPECT_TRUE(text.IsEmpty());
}

} // namespace
