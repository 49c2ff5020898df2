// File > Stampa on the activities sheet: every row goes, page by page, into the PDF file the user names;
// the user hears where the pages went or why they did not; nothing is written when the user does not
// confirm.
#include "sheet_grids/Sheet_print_commands.h"
#include "sheet_view/Spreadsheet_frame.h"

#include "presentation/tests/presentation_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t pdf_pages(const std::string& pdf) {
    std::size_t n = 0;
    for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        n += pdf.compare(at, 12, "/Type /Pages") != 0 ? 1 : 0;
    return n;
}

class PrintCommands : public Presentation_fixture {
protected:
    void SetUp() override {
        Presentation_fixture::SetUp();
        dir = fs::temp_directory_path() / ("vq_print_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        Presentation_fixture::TearDown();
    }
    fs::path dir;
};

TEST_F(PrintCommands, TheSheetGoesPageByPageIntoThePdfTheUserNames) {
    for (int i = 0; i < 150; ++i)
        add_activity(("P" + std::to_string(1000 + i)).c_str(), ("Fase " + std::to_string(i)).c_str());
    Spreadsheet_frame frame;
    ASSERT_TRUE(frame.open(activities, "Activities")) << frame.last_error();
    std::vector<std::pair<std::string, bool>> told;
    const Print_teller tell = [&](HWND, const std::string& text, bool failed) { told.emplace_back(text, failed); };

    EXPECT_FALSE(run_print_command(frame, nullptr, nullptr, "plan.pdf",
                                   [](HWND, const std::string&, std::string&) { return false; }, tell));
    EXPECT_TRUE(told.empty()) << "a cancelled printout says nothing";
    EXPECT_TRUE(fs::is_empty(dir)) << "and writes nothing";

    const fs::path pdf = dir / "plan.pdf";
    std::string proposed;
    EXPECT_TRUE(run_print_command(
        frame, nullptr, nullptr, pdf.string(),
        [&](HWND, const std::string& proposal, std::string& path) { return proposed = proposal, path = pdf.string(), true; },
        tell));
    EXPECT_EQ(proposed, pdf.string()) << "the dialog proposes the caller's name";
    const std::string bytes = bytes_of(pdf);
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    EXPECT_GE(pdf_pages(bytes), 2u) << "150 rows do not fit one page";
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told[0].second);
    EXPECT_NE(told[0].first.find(pdf.string()), std::string::npos) << "the user hears where the pages went";

    // A folder where the file should be: the user hears why, and what was there stays.
    EXPECT_FALSE(run_print_command(frame, nullptr, nullptr, "x.pdf",
                                   [&](HWND, const std::string&, std::string& path) { return path = dir.string(), true; },
                                   tell));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[1].second);
    EXPECT_NE(told[1].first.find("non si può scrivere"), std::string::npos) << told[1].first;
    EXPECT_EQ(bytes_of(pdf), bytes);

    // A sheet that shows nothing has nothing to print.
    Spreadsheet_frame closed;
    EXPECT_FALSE(run_print_command(closed, nullptr, nullptr, "y.pdf",
                                   [](HWND, const std::string&, std::string&) { return true; }, tell));
    ASSERT_EQ(told.size(), 3u);
    EXPECT_TRUE(told[2].second);
}

} // namespace
