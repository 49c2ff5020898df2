#include "print/CCrtPaper.h"
#include "print/Report_engine.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Rows "R<n>" / "Task <n>" for a two-column report.
class Numbered_rows : public CReportDatabase {
public:
    explicit Numbered_rows(int rows) : m_rows(rows) {}
    int GetRowCount() override { return m_rows; }
    std::string GetField(int row, int column) override {
        return (column == 0 ? "R" : "Task ") + std::to_string(row + 1);
    }

private:
    int m_rows;
};

constexpr const char* two_columns = "title \"Activities list\"\n"
                                    "column \"Code\" Code 20\n"
                                    "column \"Name\" Name 60\n";

struct Engine {
    explicit Engine(int rows, const char* definition = two_columns) : data(rows) {
        EXPECT_EQ(report.SetDefinition(definition), 1) << report.GetError();
        reporter.SetReport(&report);
        reporter.SetPrinter(&printer);
        printer.SetPaper(&paper);
        data.SetReport(&report);
        reporter.SetDatabase(&data);
    }
    CReport report;
    Numbered_rows data;
    CReporter reporter;
    CPrinter printer;
    CDLLPaper paper;
};

std::string texts_of(const std::vector<Report_mark>& marks) {
    std::string all;
    for (const Report_mark& m : marks)
        if (m.kind == Report_mark::draw_text)
            all += m.text + "|";
    return all;
}

std::string pdf_text(const fs::path& pdf) {
    std::string out;
    if (FILE* pipe = ::popen(("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

struct Scratch {
    Scratch() : dir(fs::temp_directory_path() / ("vq-report-" + std::to_string(::getpid()))) {
        fs::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

TEST(ReportDefinition, ReadsTitleOrientationAndColumnsAndRefusesWhatItCannotRead) {
    struct Case {
        const char* name;
        const char* text;
        int result;
        std::size_t columns;
        const char* error; // part of the reason for a refusal
    };
    const Case cases[] = {
        {"title and columns", two_columns, 1, 2, ""},
        {"comments, blank lines and a quote in a heading",
         "# the list\n\norientation landscape\ncolumn \"Say \"\"hi\"\"\" Name 30\r\n", 1, 1, ""},
        {"no column", "title \"Empty\"\n", 0, 0, "no column"},
        {"width below the least", "column \"Code\" Code 4\n", 0, 0, "line 1: a column's width"},
        {"width not a number", "column \"Code\" Code 2O\n", 0, 0, "width"},
        {"column without width", "column \"Code\" Code\n", 0, 0, "not understood"},
        {"unknown word", "column \"A\" A 10\nfooter x\n", 0, 0, "line 2: not understood"},
        {"open quote", "title \"Activities\n", 0, 0, "not closed"},
        {"unknown orientation", "orientation sideways\ncolumn \"A\" A 10\n", 0, 0, "line 1"},
    };
    for (const Case& c : cases) {
        CReport report;
        ASSERT_EQ(report.SetDefinition(two_columns), 1);
        EXPECT_EQ(report.SetDefinition(c.text), c.result) << c.name;
        if (c.result == 1) {
            EXPECT_EQ(report.GetColumns().size(), c.columns) << c.name;
        } else {
            // A refused definition leaves the one before in place.
            EXPECT_EQ(report.GetColumns().size(), 2u) << c.name;
            EXPECT_EQ(report.GetTitle(), "Activities list") << c.name;
            EXPECT_NE(report.GetError().find(c.error), std::string::npos)
                << c.name << ": " << report.GetError();
        }
    }
    CReport landscape;
    ASSERT_EQ(landscape.SetDefinition("orientation landscape\ncolumn \"Say \"\"hi\"\"\" Name 30\n"), 1);
    EXPECT_EQ(landscape.GetColumns()[0].heading, "Say \"hi\"");
    EXPECT_EQ(landscape.GetPaper().cx, 29700);

    std::string many;
    for (int i = 0; i <= CReport::max_columns; ++i)
        many += "column \"C\" C 10\n";
    CReport too_many;
    EXPECT_EQ(too_many.SetDefinition(many), 0);
    EXPECT_NE(too_many.GetError().find("more than 64 columns"), std::string::npos);
}

TEST(ReportDefinition, LoadsFromAFileAndSaysWhenItCannot) {
    Scratch scratch;
    const fs::path file = scratch.dir / "list.rep";
    std::ofstream(file) << two_columns;
    CReport report;
    EXPECT_EQ(report.LoadReport(file.c_str(), 0, nullptr, nullptr, 0, nullptr), 1);
    EXPECT_EQ(report.GetColumns().size(), 2u);
    EXPECT_EQ(report.LoadReport((scratch.dir / "none.rep").c_str(), 0, nullptr, nullptr, 0, nullptr), 0);
    EXPECT_NE(report.GetError().find("cannot be read"), std::string::npos);
    EXPECT_EQ(report.LoadReport(nullptr, 0, nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(report.GetColumns().size(), 2u);
}

TEST(ReportPaging, RowsFillPagesAndEachPageCarriesTitleHeadingsAndItsNumber) {
    Engine one(0);
    const int per_page = one.reporter.GetRowsPerPage();
    ASSERT_GT(per_page, 40); // an A4 page of 18-pixel rows
    struct Case {
        int rows;
        int pages;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {per_page, 1}, {per_page + 1, 2}, {10 * per_page + 3, 11}};
    for (const Case& c : cases) {
        Engine e(c.rows);
        EXPECT_EQ(e.reporter.GetPageCount(), c.pages) << c.rows << " rows";
    }
    Engine e(per_page + 1);
    const std::string first = texts_of(e.reporter.ComposePage(0));
    const std::string second = texts_of(e.reporter.ComposePage(1));
    EXPECT_NE(first.find("Activities list|Code|Name|R1|Task 1|"), std::string::npos) << first;
    EXPECT_NE(first.find("Task " + std::to_string(per_page) + "|"), std::string::npos);
    EXPECT_NE(first.find("Pagina 1 di 2"), std::string::npos);
    EXPECT_NE(second.find("Activities list|Code|Name|R" + std::to_string(per_page + 1) + "|"),
              std::string::npos)
        << second;
    EXPECT_NE(second.find("Pagina 2 di 2"), std::string::npos);
    EXPECT_TRUE(e.reporter.ComposePage(2).empty());
    EXPECT_TRUE(e.reporter.ComposePage(-1).empty());
    // Without a database there is nothing to page.
    CReporter lone;
    lone.SetReport(&e.report);
    EXPECT_EQ(lone.GetPageCount(), 0);
}

TEST(ReportPaging, ColumnsPastThePrintedAreaAreLeftOutAndTheLastCutAtItsEdge) {
    Engine e(1, "column \"A\" A 150\ncolumn \"B\" B 100\ncolumn \"C\" C 30\n");
    int b_right = 0;
    bool c_shown = false;
    for (const Report_mark& m : e.reporter.ComposePage(0)) {
        if (m.kind == Report_mark::draw_text && m.text == "B")
            b_right = m.x + m.w;
        c_shown = c_shown || (m.kind == Report_mark::draw_text && m.text == "C");
    }
    // A4 portrait less 10 mm margins ends 200 mm from the paper's left: 756 pixels.
    EXPECT_LE(b_right, 756);
    EXPECT_GT(b_right, 700);
    EXPECT_FALSE(c_shown);
}

TEST(ReportPapers, PreviewRangeGivesPageStatesAndCount) {
    Engine e(200); // several pages
    const int pages = e.reporter.GetPageCount();
    ASSERT_GE(pages, 4);
    CCustomPaper paper(&e.reporter);
    EXPECT_EQ(paper.GetPageCount(), pages);
    EXPECT_EQ(paper.GetPageState(pages - 1), 1);
    EXPECT_EQ(paper.GetPageState(pages), 0);
    paper.SetPreviewRange(1, 2);
    EXPECT_EQ(paper.GetPageCount(), 2);
    EXPECT_EQ(paper.GetPageState(0), 0);
    EXPECT_EQ(paper.GetPageState(2), 1);
    EXPECT_EQ(paper.GetPageState(3), 0);
    EXPECT_EQ(CCustomPaper().GetPageState(0), 0);
}

TEST(ReportPrinting, PagesStreamIntoAPdfWhoseTextReadsBackAndAFailedFileIsLeftAlone) {
    Scratch scratch;
    Engine e(120);
    const int pages = e.reporter.GetPageCount();
    const fs::path pdf = scratch.dir / "list.pdf";
    std::string error;
    EXPECT_EQ(e.printer.PrintPdf(pdf.string(), 0, -1, error), pages) << error;
    const std::string text = pdf_text(pdf);
    EXPECT_NE(text.find("Activities list"), std::string::npos) << text.substr(0, 300);
    EXPECT_NE(text.find("Task 120"), std::string::npos);
    EXPECT_NE(text.find("Pagina " + std::to_string(pages) + " di " + std::to_string(pages)),
              std::string::npos);

    // A range writes only its pages.
    const fs::path part = scratch.dir / "part.pdf";
    EXPECT_EQ(e.printer.PrintPdf(part.string(), 1, 1, error), 1);
    EXPECT_EQ(pdf_text(part).find("Task 1\n"), std::string::npos);

    // A file that cannot be written keeps the one there.
    std::ofstream(scratch.dir / "kept.pdf") << "old";
    fs::permissions(scratch.dir, fs::perms::owner_read | fs::perms::owner_exec);
    const bool read_only = ::access(scratch.dir.c_str(), W_OK) != 0; // root writes anyway
    if (read_only) {
        EXPECT_EQ(e.printer.PrintPdf((scratch.dir / "kept.pdf").string(), 0, -1, error), 0);
        EXPECT_NE(error.find("cannot be written"), std::string::npos);
    }
    fs::permissions(scratch.dir, fs::perms::owner_all);
    EXPECT_EQ(e.printer.PrintPdf((scratch.dir / "none" / "x.pdf").string(), 0, -1, error), 0);
    EXPECT_NE(error.find("cannot be written"), std::string::npos);
    EXPECT_EQ(e.printer.PrintPdf(pdf.string(), pages, -1, error), 0);
    std::ifstream kept(scratch.dir / "kept.pdf");
    std::string old;
    kept >> old;
    EXPECT_EQ(old, "old");
}

TEST(ReportPrinting, APageRendersOnADcWithItsHeadingsBand) {
    Engine e(3);
    const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), 800, 200};
    HDC dc = page.dc();
    RECT all{0, 0, 800, 200};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(e.printer.RenderPage(dc, 0), 1);
    EXPECT_EQ(e.printer.RenderPage(dc, 1), 0);
    // The headings' band lies under the title, from the left margin (38 pixels) on.
    bool band = false;
    for (int y = 60; y < 100 && !band; ++y)
        band = ::GetPixel(dc, 45, y) == RGB(224, 224, 224);
    EXPECT_TRUE(band);
}

long g_drawn_id = -1;
void fill_cell(HDC dc, long x, long y, long w, long h, long id, long, float, float) {
    g_drawn_id = id;
    RECT r{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + w), static_cast<LONG>(y + h)};
    ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
}

TEST(ReportPrinting, AGraphicsCellGoesToTheCustomDrawerOnScreenAndInThePdf) {
    Engine e(3, "title \"Logo\"\ngraphic 7 20 10\ncolumn \"Name\" Name 40\n");
    ASSERT_EQ(e.report.GetGraphics().size(), 1u);
    std::vector<Report_mark> marks = e.reporter.ComposePage(0);
    const auto cell = std::find_if(marks.begin(), marks.end(),
                                   [](const Report_mark& m) { return m.kind == Report_mark::graphic_cell; });
    ASSERT_NE(cell, marks.end());
    EXPECT_EQ(cell->graphic, 7);
    EXPECT_EQ(cell->w, 76); // 20 mm
    const Custom_cell_drawer before = CMfcDCPaper::GetCustomCellDrawer();
    CMfcDCPaper::SetCustomCellDrawer(&fill_cell);
    const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), 300, 300};
    HDC dc = page.dc();
    EXPECT_EQ(e.printer.RenderPage(dc, 0), 1);
    EXPECT_EQ(g_drawn_id, 7);
    EXPECT_EQ(::GetPixel(dc, cell->x + 5, cell->y + 5), RGB(0, 0, 0));
    Scratch scratch;
    std::string error;
    g_drawn_id = -1;
    EXPECT_EQ(e.printer.PrintPdf((scratch.dir / "logo.pdf").string(), 0, -1, error), 1) << error;
    EXPECT_EQ(g_drawn_id, 7);
    CMfcDCPaper::SetCustomCellDrawer(before);
}

TEST(TextPaper, PlacesTextsOnTheCharacterGridWithRulesAsDashes) {
    CCrtPaper paper(300, 300, 10); // a cell is 9.6 x 16 units of 1/96 inch
    const auto text = [](int x, int y, const char* t, int w = 0) {
        Report_mark m;
        m.x = x, m.y = y, m.w = w, m.text = t;
        return m;
    };
    Report_mark rule;
    rule.kind = Report_mark::draw_line;
    rule.x = 0, rule.y = 32, rule.w = 96;
    Report_mark box;
    box.kind = Report_mark::fill_box;
    box.x = 0, box.y = 0, box.w = 500, box.h = 500;
    struct Case {
        const char* what;
        std::vector<Report_mark> marks;
        std::vector<std::string> lines;
    } const cases[] = {
        {"a text at its column and line", {text(96, 16, "Code")}, {"", "          Code"}},
        {"a rule under texts, a text over it", {rule, text(48, 32, "ab")}, {"", "", "-----ab---"}},
        {"a text cut at its width", {text(0, 0, "Earthworks", 48)}, {"Earth"}},
        {"a character of several bytes takes one cell", {text(0, 0, "Più"), text(48, 0, "x")}, {"Più  x"}},
        {"boxes leave no trace", {box}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paper.LayOut(c.marks), c.lines) << c.what;
    EXPECT_EQ(CCrtPaper(300, 300, 20).LayOut({text(96, 0, "x")}),
              std::vector<std::string>{std::string(20, ' ') + "x"})
        << "the pitch sets the columns";
}

TEST(TextPaper, PrintsPagesIntoAFileWithItsEndingsAndLeavesTheOldFileWhenItCannot) {
    Scratch scratch;
    Engine e(3);
    CCrtPaper paper(300, 300, 10);
    const fs::path file = scratch.dir / "report.txt";
    std::ofstream(file) << "old";
    EXPECT_FALSE(paper.BeginJob(1, 1)) << "no file to print into";
    paper.SetFilePrinting(file.string(), {13, 10}, {12});
    ASSERT_TRUE(paper.BeginJob(1, 1)) << paper.GetError();
    ASSERT_TRUE(paper.PrintPage(e.reporter.ComposePage(0)));
    ASSERT_TRUE(paper.PrintPage(e.reporter.ComposePage(0)));
    std::ifstream before(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), {}), "old") << "until the job ends";
    ASSERT_TRUE(paper.EndJob());
    std::ifstream in(file, std::ios::binary);
    const std::string written(std::istreambuf_iterator<char>(in), {});
    const std::size_t page_end = written.find('\f');
    ASSERT_NE(page_end, std::string::npos);
    EXPECT_EQ(written.size(), 2 * (page_end + 1)) << "two pages, each ended";
    EXPECT_NE(written.find("Activities list\r\n"), std::string::npos);
    EXPECT_NE(written.find("Task 3"), std::string::npos);
    EXPECT_EQ(written.find("\n\n"), std::string::npos) << "every line ends in both codes";

    paper.SetFilePrinting((scratch.dir / "none" / "x.txt").string(), {10}, {10});
    EXPECT_FALSE(paper.BeginJob(1, 1));
    EXPECT_NE(paper.GetError().find("cannot be written"), std::string::npos);
    paper.SetFilePrinting(file.string(), {10}, {10});
    ASSERT_TRUE(paper.BeginJob(1, 1));
    paper.ResetFilePrinting(); // a job given up leaves the file as it was
    EXPECT_FALSE(fs::exists(file.string() + ".part"));
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), written);
}

} // namespace
