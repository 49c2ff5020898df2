// The project's "Report" page on a real X server: chosen in the explorer's tree, it shows the first page
// of the report "Activities list" of the project's activities; its buttons turn the pages, show the page
// at 100 per cent, ask for the report's properties and print both pages to a PDF file whose text holds
// the report's title, its activities and its page numbers, and say where it went. Run unattended,
// "system.PrintReport" writes the same report to a PDF.
#include "x_fixture.h"

#include <cstdio>
#include <optional>
#include <string>

namespace x11test {
namespace {

std::string report_text_of(const std::filesystem::path& pdf) {
    std::string out;
    if (FILE* pipe = ::popen(("pdftotext -layout '" + pdf.string() + "' -").c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

// The activities report of the eighty tasks: its title, the first and the last task, on two pages.
void expect_the_whole_activities_list(const std::string& text) {
    EXPECT_NE(text.find("Elenco delle attività"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("Task 1\n"), std::string::npos);
    EXPECT_NE(text.find("Task 80"), std::string::npos);
    EXPECT_NE(text.find("Pagina 2 di 2"), std::string::npos);
    EXPECT_EQ(text.find("Pagina 3"), std::string::npos);
}

// The headings' band of a report page: a light grey run across the page (a scroll bar's track may
// share the grey, but not that width).
constexpr unsigned long heading_band = 0xE0E0E0;

struct Report_band {
    int left = 0, top = -1, width = 0;
};

Report_band headings_in(Display* d, const Box& box) {
    const std::vector<unsigned long> pixels = screen_pixels(d, box);
    if (pixels.size() < static_cast<std::size_t>(box.w) * static_cast<std::size_t>(box.h))
        return {};
    for (int y = 0; y < box.h; ++y) {
        int run = 0;
        for (int x = 0; x <= box.w; ++x) {
            if (x < box.w && pixels[static_cast<std::size_t>(y * box.w + x)] == heading_band) {
                ++run;
                continue;
            }
            if (run >= 150)
                return {box.x + x - run, box.y + y, run};
            run = 0;
        }
    }
    return {};
}

// A project of 80 activities: 54 rows fill the report's first page, the rest go on the second.
std::string eighty_activities() {
    return "dim i, a\n"
           "for i = 1 to 80\n"
           "  a = self.Activities.CreateNewElement()\n"
           "  a.Code = \"R\" & i\n"
           "  a.Name = \"Task \" & i\n"
           "next";
}

// The buttons of the report page, by their id on the page.
enum Report_button {
    previous_page = 2,
    next_page = 3,
    full_size = 4,
    print_report = 5,
    report_properties = 6
};

// A project of eighty activities opened on its "Report" page (the fourteenth entry of the page tree,
// after "Gantt"), once the page shows the list's headings.
class ReportPageOnDisplay : public OnDisplay {
protected:
    void open_report_page(const char* file) {
        main = open_project_window(make_project(file, eighty_activities()));
        ASSERT_TRUE(main);
        const Box& c = main->client;
        const std::optional<Page_tree> tree = page_tree(*main);
        ASSERT_TRUE(tree) << "no chosen entry in the tree";
        ASSERT_TRUE(choose_page(*tree, 14)) << "the report entry was not chosen";
        // The explorer's page, between its tree and the activities sheet.
        page = Box{tree->box.x + tree->box.w + 4, c.y + 30, 290, c.h - 60};
        ASSERT_TRUE(wait_until([&] {
            band = headings_in(dpy(), page);
            return band.top >= 0;
        })) << "the report page shows no headings";
    }

    std::optional<Top_window> main;
    Box page{};
    Report_band band;
};

} // namespace

TEST_P(ReportPageOnDisplay, TheReportPageShowsTheActivitiesListTurnsItsPagesAndPrintsItToAPdf) {
    open_report_page("report.qvp");
    if (HasFatalFailure())
        return;
    shot("report-first-page");
    const Box rows{band.left, band.top + 21, 120, 120};
    EXPECT_GE(text_lines(grey_levels(dpy(), rows), rows.w, rows.h), 5) << "no rows under the headings";

    // A click gives the preview the keys (and zooms in), Z shows it at 100 per cent again.
    input().click(band.left + 60, band.top + 120);
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return headings_in(dpy(), page).top != band.top; }))
        << "a click did not zoom in";
    shot("zoomed-in");
    input().key("z");
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return headings_in(dpy(), page).top == band.top; }))
        << "Z did not show the page at 100 per cent";
    const std::vector<int> first_rows = grey_levels(dpy(), rows);
    const std::optional<Box> next = control_box(*main, "VQPushButton", next_page);
    ASSERT_TRUE(next) << describe_reported(*main);
    input().click(next->x + next->w / 2, next->y + next->h / 2);
    EXPECT_TRUE(wait_until([&] { return grey_levels(dpy(), rows) != first_rows; }))
        << "\"Pagina >\" did not turn the page";
    shot("report-second-page");

    // "Stampa..." asks for the printer and the file; Return on the file's name prints, and a box says
    // where.
    const std::filesystem::path pdf = projects() / "activities.pdf";
    const std::optional<Box> print = control_box(*main, "VQPushButton", print_report);
    ASSERT_TRUE(print) << describe_reported(*main);
    std::set<Window> known = known_windows();
    input().click(print->x + print->w / 2, print->y + print->h / 2);
    const std::optional<Top_window> ask = wait_new_window_titled(known, "Stampa");
    ASSERT_TRUE(ask) << "\"Stampa...\" did not ask where to print";
    point_at(*ask);
    shot("print-dialog");
    input().key("Home");
    input().key("shift+End");
    input().type(pdf.string());
    known = known_windows();
    input().key("Return");
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(pdf); })) << "no PDF was written";
    const std::optional<Top_window> told = wait_new_dialog(known);
    ASSERT_TRUE(told) << "the printout was not reported";
    shot("printed");
    point_at(*told);
    input().key("Return");
    EXPECT_TRUE(wait_gone(told->id));
    std::error_code kept;
    std::filesystem::copy_file(pdf, m_shots / "activities.pdf",
                               std::filesystem::copy_options::overwrite_existing, kept);
    const std::string text = report_text_of(pdf);
    expect_the_whole_activities_list(text);
    EXPECT_TRUE(program_running());
}

// The report page's buttons each run their command once a press: the next page and back, the page at
// 100 per cent after a zoom, the properties asked for and the printing asked for, both cancelled.
TEST_P(ReportPageOnDisplay, TheReportPageButtonsTurnPagesResetTheZoomAndAskForPrintingAndProperties) {
    open_report_page("report-buttons.qvp");
    if (HasFatalFailure())
        return;
    const Box rows{band.left, band.top + 21, 120, 120};
    const auto press = [&](Report_button id, const std::string& caption) {
        const std::optional<Box> b = control_box(*main, "VQPushButton", id);
        EXPECT_TRUE(b) << caption << "\n" << describe_reported(*main);
        if (b)
            input().click(b->x + b->w / 2, b->y + b->h / 2);
        return b.has_value();
    };

    // One press turns one page: forward to the second and back to the first; a further press back
    // stays on the first.
    const std::vector<int> first_rows = grey_levels(dpy(), rows);
    ASSERT_TRUE(press(next_page, ">"));
    ASSERT_TRUE(wait_until([&] { return grey_levels(dpy(), rows) != first_rows; }))
        << "\"Pagina >\" did not turn the page";
    const std::vector<int> second_rows = grey_levels(dpy(), rows);
    ASSERT_TRUE(press(next_page, ">"));
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(grey_levels(dpy(), rows), second_rows) << "the last page turned further";
    ASSERT_TRUE(press(previous_page, "<"));
    EXPECT_TRUE(wait_until([&] { return grey_levels(dpy(), rows) == first_rows; }))
        << "\"< Pagina\" did not go back to the first page";
    ASSERT_TRUE(press(previous_page, "<"));
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(grey_levels(dpy(), rows), first_rows) << "the first page turned back";
    shot("buttons-first-page");

    // Two clicks zoom in; "100%" shows the page as it first stood.
    input().click(band.left + 60, band.top + 120);
    input().click(band.left + 60, band.top + 120);
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return headings_in(dpy(), page).top != band.top; }))
        << "a click did not zoom in";
    ASSERT_TRUE(press(full_size, "100%"));
    EXPECT_TRUE(wait_until([&] { return headings_in(dpy(), page).top == band.top; }))
        << "\"100%\" did not show the page at 100 per cent";

    // The properties and the printing are asked for, once a press; cancelled, nothing is printed.
    const struct {
        Report_button id;
        std::string caption;
    } asks[] = {{report_properties, "Proprietà..."}, {print_report, "Stampa..."}};
    for (const auto& a : asks) {
        const std::set<Window> known = known_windows();
        ASSERT_TRUE(press(a.id, a.caption));
        const std::optional<Top_window> asked = wait_new_dialog(known);
        ASSERT_TRUE(asked) << "\"" << a.caption << "\" asked nothing";
        shot("asked-" + std::to_string(a.id));
        point_at(*asked);
        input().key("Escape");
        EXPECT_TRUE(wait_gone(asked->id)) << a.caption;
        ASSERT_TRUE(wait_ready());
        // A second dialog would follow the first at once: none comes in two seconds.
        const std::set<Window> after = known_windows();
        EXPECT_FALSE(
            wait_until([&] { return known_windows().size() > after.size(); }, std::chrono::seconds(2)))
            << "\"" << a.caption << "\" asked again";
    }
    EXPECT_TRUE(program_running());
}

TEST_P(OnDisplay, AnUnattendedRunPrintsTheActivitiesListToAPdf) {
    const std::filesystem::path project = make_project("batch-report.qvp", eighty_activities());
    const std::filesystem::path pdf = projects() / "batch-activities.pdf";
    const auto print = [&](const std::string& report, const std::string& file) {
        return "system.PrintReport(\"" + report + "\", 0, \"" + file + "\", self.Activities)";
    };
    const struct {
        std::string statement;
        int exit_code;
        bool written;
    } cases[] = {
        {print("Activities list", pdf.string()), 0, true},
        {print("No such list", pdf.string()), 1, false},
        {print("Activities list", ""), 1, false},
        {"system.PrintReport(\"Activities list\", 0)", 1, false},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        std::filesystem::remove(pdf, ec);
        const std::unique_ptr<Child_process> run = start_another({project.string(), "-e", c.statement, "-q"});
        ASSERT_TRUE(run) << c.statement;
        EXPECT_EQ(run->wait_for_exit(std::chrono::seconds(60)), c.exit_code) << c.statement;
        EXPECT_EQ(std::filesystem::exists(pdf), c.written) << c.statement;
        if (!c.written || !std::filesystem::exists(pdf))
            continue;
        // Both pages, every activity.
        const std::string text = report_text_of(pdf);
        expect_the_whole_activities_list(text);
    }
}

INSTANTIATE_TEST_SUITE_P(X, ReportPageOnDisplay, ::testing::Values(false, true), manager_name);

} // namespace x11test
