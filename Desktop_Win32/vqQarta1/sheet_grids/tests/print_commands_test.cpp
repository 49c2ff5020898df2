// File > Stampa on the activities sheet: every row goes, page by page, into the PDF file the user names;
// the user hears where the pages went or why they did not; nothing is written when the user does not
// confirm.
#include "sheet_grids/Sheet_print_commands.h"
#include "sheet_view/Spreadsheet_frame.h"

#include "presentation/tests/presentation_fixture.h"

#include <gtest/gtest.h>

#include "print/Page_renderer.h"
#include "print/tests/pdf_text.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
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

TEST(PrintoutFit, TheWidestPartFitsTheAskedPagesAtAScaleNeverAboveFullSize) {
    struct Case {
        const char* name;
        long content, room;
        int pages_wide, scale;
    };
    const Case cases[] = {
        {"no fit asked", 3000, 700, 0, 100},
        {"fits already", 600, 700, 1, 100},
        {"twice too wide on one page", 1400, 700, 1, 50},
        {"on two pages", 2100, 700, 2, 66},
        {"never below 10 per cent", 100000, 700, 1, 10},
        {"nothing to fit", 0, 700, 1, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fit_scale(c.content, c.room, c.pages_wide), c.scale) << c.name;
}

// The printout's pages are text a reader finds, each says which of how many it is, and the preview
// lays out exactly the pages the file gets; the paper's orientation and the scale change how many.
TEST_F(PrintCommands, ThePrintoutIsTextWithHeaderAndFooterAndItsPagesFollowThePageSetup) {
    for (int i = 0; i < 150; ++i)
        add_activity(("P" + std::to_string(1000 + i)).c_str(), ("Fase " + std::to_string(i)).c_str());
    Spreadsheet_frame frame;
    ASSERT_TRUE(frame.open(activities, "Activities")) << frame.last_error();
    Printout_setup setup;
    setup.title = "Cantiere";
    setup.date = "29/12/2026";
    const fs::path pdf = dir / "plan.pdf";
    std::string error;
    const int written = print_sheet_to_pdf(frame, nullptr, pdf.string(), error, setup);
    ASSERT_GE(written, 2) << error;
    const std::string bytes = bytes_of(pdf);
    EXPECT_EQ(pdf_pages(bytes), static_cast<std::size_t>(written));
    EXPECT_EQ(bytes.find("/Subtype /Image"), std::string::npos) << "a page went in as a picture";
    EXPECT_NE(bytes.find("/FontFile2"), std::string::npos) << "no embedded font";
    if (const std::optional<std::string> text = printtest::reader_text_of(pdf)) {
        const std::string of = " di " + std::to_string(written);
        for (const std::string& words : {std::string("Fase 7"), std::string("P1149"), std::string("Cantiere"),
                                         "pagina 1" + of, "pagina " + std::to_string(written) + of})
            EXPECT_NE(text->find(words), std::string::npos) << words;
    }
    // The preview's layout is the print's.
    print::Page_renderer preview(setup.paper, setup.margins);
    preview.SetKeepPixels(false);
    EXPECT_EQ(render_printout(frame, nullptr, setup, preview), written);

    struct Case {
        const char* name;
        SIZE paper;
        int scale, fit_pages_wide;
        bool more; // than the portrait A4 at full size
    };
    const Case cases[] = {
        {"landscape takes every column across a page", {29700, 21000}, 100, 0, false},
        {"half size holds more", {21000, 29700}, 50, 0, false},
        {"double size holds less", {21000, 29700}, 200, 0, true},
        {"fitted one page wide", {21000, 29700}, 100, 1, false},
    };
    for (const Case& c : cases) {
        Printout_setup other = setup;
        other.paper = c.paper;
        other.scale = c.scale;
        other.fit_pages_wide = c.fit_pages_wide;
        print::Page_renderer pages(other.paper, other.margins);
        pages.SetKeepPixels(false);
        const int n = render_printout(frame, nullptr, other, pages);
        if (c.more) {
            EXPECT_GT(n, written) << c.name;
        } else {
            EXPECT_LT(n, written) << c.name;
        }
    }
}

} // namespace
