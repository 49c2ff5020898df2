// Printing a project on a real X server, as a planner prints one: a project of 30 dated activities with
// its Gantt page shown, File > Anteprima di stampa tells how many pages the printout has, Ctrl+P writes
// exactly those pages to the PDF the user confirms, and a PDF reader finds in it the activities' names
// and "pagina 1 di N" as text in embedded fonts, no page as a picture, and the Gantt page's bars in their
// colour. File > Imposta pagina turns the paper, and the next printout lies on it.
#include "x_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace x11test {
namespace {

constexpr unsigned long bar_colour = 0x4678C8; // the Gantt page's bars

const char* const thirty = "dim k, i, loc, a\n"
                           "self.Start = #2027-03-01#\n"
                           "for k = 0 to 2\n"
                           "  loc = self.Locations.CreateNewElement()\n"
                           "  loc.Name = \"KM\" & k\n"
                           "  for i = 1 to 10\n"
                           "    a = self.Activities.CreateNewElement()\n"
                           "    a.Code = \"A\" & (k * 10 + i)\n"
                           "    a.Name = \"Getto \" & k & \"-\" & i\n"
                           "    a.Start = #2027-03-01# + (k * 10 + i) * 1440\n"
                           "    a.End = a.Start + 4 * 1440\n"
                           "    a.StartLocation = loc\n"
                           "  next\n"
                           "next\n";

// What a command prints on its standard output.
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

std::string quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

// "Pages:" and "Page size:" of the reader's report on the file.
int pdf_page_count(const std::filesystem::path& pdf) {
    const std::string info = output_of("pdfinfo " + quoted(pdf));
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Whether the file's pages are wider than high, from "Page size: W x H pts"; nullopt when unread.
std::optional<bool> pdf_landscape(const std::filesystem::path& pdf) {
    const std::string info = output_of("pdfinfo " + quoted(pdf));
    const std::size_t at = info.find("Page size:");
    double w = 0, h = 0;
    if (at == std::string::npos || std::sscanf(info.c_str() + at + 10, " %lf x %lf", &w, &h) != 2)
        return std::nullopt;
    return w > h;
}

// How many pixels of a page of the file, rendered at 50 dots an inch, are near the colour.
int pixels_near(const std::filesystem::path& pdf, int page, unsigned long colour) {
    const std::filesystem::path ppm = pdf.parent_path() / "page.ppm";
    output_of("pdftoppm -r 50 -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
              quoted(pdf) + " " + quoted(pdf.parent_path() / "page"));
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    if (magic != "P6" || w <= 0 || h <= 0)
        return -1;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    int near = 0;
    const int r = static_cast<int>((colour >> 16) & 0xFF), g = static_cast<int>((colour >> 8) & 0xFF),
              b = static_cast<int>(colour & 0xFF);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        near += std::abs(rgb[i] - r) < 24 && std::abs(rgb[i + 1] - g) < 24 && std::abs(rgb[i + 2] - b) < 24;
    std::filesystem::remove(ppm);
    return near;
}

} // namespace

class PrintingOnDisplay : public OnDisplay {
protected:
    // File > Anteprima di stampa: the N of "pagina 1 di N" in the preview's title; the preview closed
    // with Escape. -1 when no preview came.
    int preview_pages(const Top_window& main) {
        point_at(main);
        std::set<Window> known = known_windows();
        input().key("alt+f");
        input().key("r");
        const std::optional<Top_window> preview = wait_window([&](const Top_window& w) {
            return !known.count(w.id) && w.title.rfind("Anteprima di stampa", 0) == 0;
        });
        if (!preview)
            return -1;
        shot("preview");
        const std::size_t at = preview->title.rfind(" di ");
        const int pages = at == std::string::npos ? -1 : std::atoi(preview->title.c_str() + at + 4);
        EXPECT_TRUE(wait_until([&] { return distinct_colours(dpy(), preview->client) > 3; }))
            << "no page drawn";
        point_at(*preview);
        input().key("Escape");
        EXPECT_TRUE(wait_gone(preview->id)) << "Esc left the preview open";
        return pages;
    }
    // Ctrl+P and Return on the file dialog's proposal, the project's name with .pdf beside it: the PDF
    // once written and told, kept as `name`.
    std::optional<std::filesystem::path> print_with_ctrl_p(const Top_window& main, const std::string& name) {
        point_at(main);
        std::set<Window> known = known_windows();
        const std::filesystem::path pdf = projects() / "cantiere.pdf";
        std::error_code ec;
        std::filesystem::remove(pdf, ec);
        input().key("ctrl+p");
        const std::optional<Top_window> ask = wait_new_window_titled(known, "Stampa su file PDF");
        EXPECT_TRUE(ask) << "Ctrl+P did not ask where the PDF goes";
        if (!ask)
            return std::nullopt;
        point_at(*ask);
        known = known_windows();
        input().key("Return");
        if (!wait_until([&] { return std::filesystem::exists(pdf); }))
            return std::nullopt;
        const std::optional<Top_window> told = wait_new_window_titled(known, "Stampa");
        EXPECT_TRUE(told) << "the user was not told where the pages went";
        if (told) {
            point_at(*told);
            input().key("Return");
            EXPECT_TRUE(wait_gone(told->id));
        }
        const std::filesystem::path kept = projects() / name;
        std::filesystem::copy_file(pdf, kept, std::filesystem::copy_options::overwrite_existing, ec);
        std::filesystem::copy_file(pdf, m_shots / name, std::filesystem::copy_options::overwrite_existing,
                                   ec);
        return kept;
    }
};

TEST_P(PrintingOnDisplay, TheGanttPageAndTheSheetPrintAsTextWithBarsOnThePagesThePreviewCounts) {
    const std::filesystem::path project = make_project("cantiere.qvp", thirty);
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // "Gantt" is the thirteenth entry of the page tree.
    ASSERT_TRUE(show_page(*main, 12)) << "the Gantt entry was not chosen";
    ASSERT_TRUE(wait_until([&] { return colour_extent(dpy(), c, bar_colour).count > 100; })) << "no bars";
    ASSERT_TRUE(wait_ready());
    shot("gantt-page");

    const int previewed = preview_pages(*main);
    ASSERT_GT(previewed, 1) << "the preview did not say of how many pages";
    const std::optional<std::filesystem::path> pdf = print_with_ctrl_p(*main, "cantiere-verticale.pdf");
    ASSERT_TRUE(pdf) << "no PDF was written";
    shot("printed");
    EXPECT_EQ(pdf_page_count(*pdf), previewed) << "the print wrote other pages than the preview showed";

    // Text a reader finds: the activities, the project and every page's number of the total.
    const std::string text = output_of("pdftotext " + quoted(*pdf) + " -");
    for (const std::string& words :
         {std::string("Getto 0-1"), std::string("Getto 2-10"), std::string("A17"), std::string("cantiere"),
          "pagina 1 di " + std::to_string(previewed),
          "pagina " + std::to_string(previewed) + " di " + std::to_string(previewed)})
        EXPECT_NE(text.find(words), std::string::npos) << words << " is not text of the PDF";
    // Fonts, and no page a picture: the only pictures are the tree's expand buttons, each smaller than
    // a row.
    const std::string fonts = output_of("pdffonts " + quoted(*pdf));
    EXPECT_NE(fonts.find("Liberation"), std::string::npos) << fonts;
    const std::string images = output_of("pdfimages -list " + quoted(*pdf));
    std::istringstream listed(images);
    std::string line;
    for (int n = 0; std::getline(listed, line); ++n) {
        if (n < 2)
            continue; // the list's header
        std::istringstream fields(line);
        int page = 0, number = 0, width = 0, height = 0;
        std::string type;
        fields >> page >> number >> type >> width >> height;
        EXPECT_LE(width, 40) << "a picture in the PDF:\n" << images;
        EXPECT_LE(height, 40) << "a picture in the PDF:\n" << images;
    }
    // The sheet's columns come first, then its Gantt column's band with the bars and the time scale, and
    // last the Gantt page: every page after the first shows bars in the bars' colour.
    for (int page = 2; page <= previewed; ++page)
        EXPECT_GT(pixels_near(*pdf, page, bar_colour), 50) << "no bars on printed page " << page;

    // File > Imposta pagina: "Orizzontale" and OK; the next printout lies on landscape paper.
    point_at(*main);
    std::set<Window> known = known_windows();
    input().key("alt+f");
    input().key("g");
    const std::optional<Top_window> setup = wait_new_window_titled(known, "Imposta pagina");
    shot("page-setup");
    ASSERT_TRUE(setup) << "File > Imposta pagina showed no dialog";
    EXPECT_TRUE(setup->outer.inside(screen()));
    point_at(*setup);
    input().key("alt+o");
    input().key("Return");
    ASSERT_TRUE(wait_gone(setup->id)) << "OK left the page setup open";
    EXPECT_EQ(pdf_landscape(*pdf), std::optional<bool>(false))
        << "the first printout is not on portrait paper";
    const int turned = preview_pages(*main);
    const std::optional<std::filesystem::path> landscape =
        print_with_ctrl_p(*main, "cantiere-orizzontale.pdf");
    ASSERT_TRUE(landscape);
    EXPECT_EQ(pdf_landscape(*landscape), std::optional<bool>(true)) << "the paper did not turn";
    EXPECT_EQ(pdf_page_count(*landscape), turned);
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, PrintingOnDisplay, ::testing::Values(false, true), manager_name);

} // namespace x11test
