// The project's label layout on a real X server: chosen in the explorer's tree, the "Labels" page draws
// a new project's ruler, caption, EAN-13 bar code and picture, and a Code 128 bar code a script added.
// The bar code is dragged 5 mm (it moves only because its item's X changed: the frame follows its item)
// and resized by its corner (its bars grow), and "Print" in the context menu writes a PDF that a scanner
// reads both bar codes from at 300 dpi.
#include "x_fixture.h"

#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace x11test {
namespace {

// Hundredths of a millimetre to screen pixels at 96 dots an inch.
int px(int himetric) {
    return static_cast<int>(himetric * 96.0 / 2540.0 + 0.5);
}

std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

// The ruler is its base colour (200, 230, 255) made 40 less saturated.
constexpr unsigned long ruler_colour = 0xCCE6FA, black = 0x000000;
// The base band of the new project's label picture.
constexpr unsigned long picture_base_colour = 0xE6781E;
// The grounds of a procedure's document and responsible boxes.
constexpr unsigned long document_ground = 0xD8E6F0, responsible_ground = 0xEFE1D8;
// The procedure's links, and the title row of its step.
constexpr unsigned long link_colour = 0x3C3C3C, step_colour = 0x008080;

// A press, a move in steps and a release, as a planner drags.
void drag(Display* d, int x0, int y0, int x1, int y1) {
    XTestFakeMotionEvent(d, -1, x0, y0, CurrentTime);
    XFlush(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 1; i <= 8; ++i) {
        XTestFakeMotionEvent(d, -1, x0 + (x1 - x0) * i / 8, y0 + (y1 - y0) * i / 8, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
    }
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
}

} // namespace

TEST_P(OnDisplay, TheLabelsPageMovesResizesAndPrintsItsBarCodesToAPdfAScannerReads) {
    // A new project brings the layout; the script adds a Code 128 bar code under the EAN-13 one.
    const std::filesystem::path project = make_project("labels.qvp", "dim o\n"
                                                                     "o = self.Labels.CreateNewElement()\n"
                                                                     "o.ShapeKind = 9003\n"
                                                                     "o.X = 1000\n"
                                                                     "o.Y = 8000\n"
                                                                     "o.CX = 8000\n"
                                                                     "o.CY = 2000\n"
                                                                     "o.Value = \"LOT-2027/15\"\n");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const std::optional<Page_tree> tree = page_tree(*main);
    ASSERT_TRUE(tree) << "no chosen entry in the tree";
    // "Labels" is the tenth entry.
    ASSERT_TRUE(choose_page(*tree, 9)) << "the labels entry was not chosen";
    const Box page{page_left(*main), c.y + 30, c.right() - page_left(*main), c.h - 30};
    Extent ruler;
    ASSERT_TRUE(wait_until([&] {
        ruler = colour_extent(dpy(), page, ruler_colour);
        return ruler.count > 100;
    })) << "no ruler on the page";
    // The ruler's corner is the layout's (10 mm, 3 mm), 100 x 16 mm; the EAN-13 bar code lies at
    // (10 mm, 30 mm), 60 x 25 mm.
    // Its base colour's left and top edges place the layout's corner (its lower part is the tick band,
    // framed and light grey; a position mark of the pointer covers no whole row).
    const int x0 = ruler.left - px(1000), y0 = ruler.top - px(300);
    const Box code{x0 + px(1000) - 2, y0 + px(3000), px(8000), px(4500)};
    Extent bars;
    ASSERT_TRUE(wait_until([&] {
        bars = colour_extent(dpy(), code, black);
        return bars.count > 500;
    })) << "no bar code on the page";
    shot("labels");
    EXPECT_GT(bars.width(), px(4500)) << "the bars fill the cell less its quiet zones";
    // The layout's picture, at (10 mm, 120 mm), 30 x 20 mm, has the proportions of its file: its
    // orange base band spans the whole cell.
    Extent band;
    EXPECT_TRUE(wait_until([&] {
        band = colour_extent(dpy(), Box{x0 + px(1000) - 4, y0 + px(12000) - 4, px(3000) + 8, px(2000) + 8},
                             picture_base_colour);
        return band.count > 100;
    })) << "no picture on the page";
    EXPECT_LE(std::abs(band.width() - px(3000)), 2) << band.width();

    // A hand's drag: press, then steps a few frames apart, then the release where the last step ended.
    const auto slow_drag = [&](int from_x, int from_y, int to_x, int to_y) {
        input().move(from_x, from_y);
        ASSERT_TRUE(wait_ready());
        Display* d = dpy();
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        constexpr int steps = 8;
        for (int i = 1; i <= steps; ++i) {
            XTestFakeMotionEvent(d, -1, from_x + (to_x - from_x) * i / steps,
                                 from_y + (to_y - from_y) * i / steps, CurrentTime);
            XFlush(d);
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
        }
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };

    // Drag the bar code 5 mm to the right by its middle. The bars are measured in a strip a quarter of
    // the way down them, clear of a selected cell's handles and frame.
    const Box strip{code.x, y0 + px(3000) + px(500), code.w, px(300)};
    const Extent before = colour_extent(dpy(), strip, black);
    const int grab_x = x0 + px(1000) + px(3000), grab_y = y0 + px(3000) + px(800);
    slow_drag(grab_x, grab_y, grab_x + px(500), grab_y);
    Extent moved;
    EXPECT_TRUE(wait_until([&] {
        moved = colour_extent(dpy(), strip, black);
        return std::abs(moved.left - before.left - px(500)) <= 1 && moved.width() == before.width();
    })) << "the bar code did not move 5 mm: from "
        << before.left << " to " << moved.left;
    shot("dragged");

    // The selected cell's bottom-right handle, dragged 1 cm down and 5 mm right: its bars grow longer.
    // They are measured in a column a quarter of the way across them, clear of the handles.
    const Box column{before.left + px(500) + before.width() / 4, code.y, px(400), code.h};
    const Extent tall = colour_extent(dpy(), column, black);
    const int corner_x = x0 + px(1500) + px(6000), corner_y = y0 + px(3000) + px(2500);
    slow_drag(corner_x, corner_y, corner_x + px(500), corner_y + px(1000));
    Extent resized;
    EXPECT_TRUE(wait_until([&] {
        resized = colour_extent(dpy(), column, black);
        return std::abs((resized.bottom - resized.top) - (tall.bottom - tall.top) - px(1000)) <= 2;
    })) << "the bars did not grow 1 cm: "
        << tall.bottom - tall.top << " then " << resized.bottom - resized.top;
    shot("resized");

    // "Print" in the context menu asks where the PDF goes; Return takes the proposal beside the project.
    std::set<Window> known = known_windows();
    input().click(x0 + px(5000), y0 + px(11000), 3);
    ASSERT_TRUE(wait_ready());
    shot("context-menu");
    input().key("p");
    const std::optional<Top_window> ask = wait_new_window_titled(known, "Stampa su file PDF");
    ASSERT_TRUE(ask) << "Print did not ask where the PDF goes";
    point_at(*ask);
    input().key("Return");
    const std::filesystem::path pdf = projects() / "labels-LabelsLayout.pdf";
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(pdf); })) << "no PDF was written";
    std::error_code kept;
    std::filesystem::copy_file(pdf, m_shots / "labels.pdf", std::filesystem::copy_options::overwrite_existing,
                               kept);
    const std::filesystem::path picture = projects() / "labels-page";
    ASSERT_EQ(
        std::system(
            ("pdftoppm -r 300 -png -singlefile '" + pdf.string() + "' '" + picture.string() + "'").c_str()),
        0);
    const std::string read = output_of("zbarimg -q '" + picture.string() + ".png'");
    EXPECT_NE(read.find("EAN-13:4006381333931"), std::string::npos) << read;
    EXPECT_NE(read.find("CODE-128:LOT-2027/15"), std::string::npos) << read;
    EXPECT_TRUE(program_running());
}

TEST_P(OnDisplay, TheProcedurePageShowsItsBoxesWithLinkHandlesSavesADragWhenItEndsAndDeletesABox) {
    // A new project brings its procedure: a document box and, beside it, the one responsible for it.
    const std::filesystem::path project = make_project("procedure.qvp", "dim o\n");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const std::optional<Page_tree> tree = page_tree(*main);
    ASSERT_TRUE(tree) << "no chosen entry in the tree";
    // "Procedure" is the twelfth entry.
    ASSERT_TRUE(choose_page(*tree, 11)) << "the procedure entry was not chosen";
    const Box page{page_left(*main), c.y + 30, c.right() - page_left(*main), c.h - 30};
    Extent document, responsible;
    ASSERT_TRUE(wait_until([&] {
        document = colour_extent(dpy(), page, document_ground);
        responsible = colour_extent(dpy(), page, responsible_ground);
        return document.count > 500 && responsible.count > 500;
    })) << "the procedure's boxes are not on the page";
    shot("procedure");
    // 40 x 15 mm each, the responsible 60 mm right of the document.
    EXPECT_NEAR(document.width(), px(4000), 3);
    EXPECT_NEAR(responsible.left - document.left, px(6000), 2);

    // Selected, the document box shows its handles, and left of it the two its links start from.
    input().click(document.left + document.width() / 2, document.top + document.height() / 2);
    ASSERT_TRUE(wait_ready());
    const int handle_y = document.top + document.height() / 5;
    EXPECT_TRUE(wait_until([&] {
        return colour_extent(dpy(), Box{document.left - 12 - 6, handle_y - 6, 12, 12}, 0x000000).count > 4;
    })) << "no link handle left of the selected document box";
    shot("document-selected");

    // The responsible box dragged 5 mm right: it follows the mouse and its item takes the place when the
    // button comes up, so one undo puts it back.
    const int grab_x = responsible.left + responsible.width() / 2, grab_y = responsible.top + 5;
    {
        input().move(grab_x, grab_y);
        // The press goes to a program done with what it was given, as a hand's would.
        ASSERT_TRUE(wait_ready());
        Display* d = dpy();
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int i = 1; i <= 8; ++i) {
            XTestFakeMotionEvent(d, -1, grab_x + px(500) * i / 8, grab_y, CurrentTime);
            XFlush(d);
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
        }
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
    }
    Extent moved;
    EXPECT_TRUE(wait_until([&] {
        moved = colour_extent(dpy(), page, responsible_ground);
        return std::abs(moved.left - responsible.left - px(500)) <= 1;
    })) << "the responsible box did not move 5 mm: from "
        << responsible.left << " to " << moved.left;
    shot("dragged");
    input().key("ctrl+z");
    EXPECT_TRUE(wait_until([&] {
        moved = colour_extent(dpy(), page, responsible_ground);
        return std::abs(moved.left - responsible.left) <= 1;
    })) << "one undo did not take the drag back: at "
        << moved.left;
    shot("undone");

    // The step dragged 5 mm right: it follows the mouse and takes its new place from its pin when the
    // button comes up.
    Extent step;
    ASSERT_TRUE(wait_until([&] { return (step = colour_extent(dpy(), page, step_colour)).count > 500; }))
        << "no step on the page";
    ASSERT_TRUE(wait_ready());
    drag(dpy(), step.left + 30, step.top + 4, step.left + 30 + px(500), step.top + 4);
    Extent step_moved;
    EXPECT_TRUE(wait_until([&] {
        step_moved = colour_extent(dpy(), page, step_colour);
        return std::abs(step_moved.left - step.left - px(500)) <= 1 && step_moved.count > 500;
    })) << "the step did not move 5 mm: from "
        << step.left << " to " << step_moved.left;
    shot("step-dragged");

    // From the document's first link handle to the responsible box: a link joins the two, from the
    // document's right edge to the responsible's left one.
    input().click(document.left + document.width() / 2, document.top + document.height() / 2);
    ASSERT_TRUE(wait_ready());
    drag(dpy(), document.left - 12, handle_y, responsible.left + responsible.width() / 2,
         responsible.top + responsible.height() / 2);
    const int link_y = document.top + document.height() / 2;
    // Clear of the selected document's handles.
    const Box gap{document.right + 8, document.top, responsible.left - document.right - 11,
                  document.height()};
    EXPECT_TRUE(wait_until([&] { return colour_extent(dpy(), gap, link_colour).width() >= gap.w - 2; }))
        << "no link between the boxes";
    const Extent link = colour_extent(dpy(), gap, link_colour);
    EXPECT_NEAR(link.top, link_y, 8);
    shot("linked");

    // Selected, the link shows a circle in its middle: dragged down 40 pixels, the link bends there.
    const int middle_x = (document.right + responsible.left) / 2;
    input().click(middle_x - 10, link_y);
    ASSERT_TRUE(wait_ready());
    drag(dpy(), middle_x, link_y, middle_x, link_y + 40);
    const Box under{gap.x, link_y + 20, gap.w, 30};
    EXPECT_TRUE(wait_until([&] { return colour_extent(dpy(), under, link_colour).count > 10; }))
        << "the link did not bend";
    shot("bent");

    // Delete takes the document box, its item and its link out; one undo brings both back at once.
    input().click(document.left + document.width() / 2, document.top + document.height() / 2);
    ASSERT_TRUE(wait_ready());
    input().key("Delete");
    EXPECT_TRUE(wait_until([&] {
        return colour_extent(dpy(), page, document_ground).count == 0 &&
               colour_extent(dpy(), Box{gap.x, gap.y, gap.w, gap.h + 40}, link_colour).count == 0;
    })) << "Delete left the document box or its link";
    input().key("ctrl+z");
    EXPECT_TRUE(wait_until([&] {
        return colour_extent(dpy(), page, document_ground).count > 500 &&
               colour_extent(dpy(), under, link_colour).count > 10;
    })) << "the undone Delete did not show the box and its link again";
    shot("delete-undone");

    // Deleted again, the box stays gone in the page made anew.
    input().click(document.left + document.width() / 2, document.top + document.height() / 2);
    ASSERT_TRUE(wait_ready());
    input().key("Delete");
    EXPECT_TRUE(wait_until([&] { return colour_extent(dpy(), page, document_ground).count == 0; }))
        << "Delete left the document box";
    ASSERT_TRUE(choose_page(*tree, 10));
    ASSERT_TRUE(choose_page(*tree, 11));
    ASSERT_TRUE(wait_until([&] { return colour_extent(dpy(), page, responsible_ground).count > 500; }));
    // The page made anew, drawn whole: a box still to be painted would pass for a deleted one.
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(colour_extent(dpy(), page, document_ground).count, 0) << "the deleted box came back";
    shot("deleted");
    EXPECT_TRUE(program_running());
}

} // namespace x11test
