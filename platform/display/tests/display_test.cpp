// Surfaces, PNG files, fonts and windows without a display.
#include "display/native_window.h"
#include "display/paint.h"
#include "display/pdf.h"
#include "display/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path scratch_dir() {
    fs::path p = fs::temp_directory_path() / ("vq_display_test_" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}

} // namespace

TEST(Surface, PixelsSizesAndCopies) {
    display::Surface s(4, 3);
    EXPECT_EQ(s.width(), 4);
    EXPECT_EQ(s.height(), 3);
    EXPECT_EQ(s.pixel(0, 0), 0xFFFFFFu) << "starts white";
    s.set_pixel(1, 2, 0x123456);
    EXPECT_EQ(s.pixel(1, 2), 0x123456u);
    EXPECT_EQ(s.pixel_colorref(1, 2), 0x563412u) << "COLORREF keeps red in the low byte";
    s.set_pixel(-1, 0, 0);
    s.set_pixel(4, 0, 0);
    EXPECT_EQ(s.pixel(9, 9), 0u);
    display::Surface copy = s;
    copy.set_pixel(1, 2, 0);
    EXPECT_EQ(s.pixel(1, 2), 0x123456u) << "copies are independent";
    s.resize(2, 5);
    EXPECT_EQ(s.width(), 2);
    EXPECT_EQ(s.pixel(1, 2), 0x123456u) << "kept";
    EXPECT_EQ(s.pixel(1, 4), 0xFFFFFFu) << "new area white";
    s.create(-5, 2);
    EXPECT_TRUE(s.empty());

    // A surface made on demand starts black, is drawn on like any other and copies apart.
    display::Surface screen;
    screen.create_on_demand(3000, 2000);
    EXPECT_EQ(screen.width(), 3000);
    EXPECT_EQ(screen.pixel(2999, 1999), 0u) << "starts black";
    screen.set_pixel(2999, 1999, 0x123456);
    EXPECT_EQ(screen.pixel(2999, 1999), 0x123456u);
    screen.fill(0x00FF00);
    display::Surface kept = screen;
    kept.set_pixel(0, 0, 0);
    EXPECT_EQ(screen.pixel(0, 0), 0x00FF00u) << "copies are independent";
    screen.create_on_demand(0, 7);
    EXPECT_TRUE(screen.empty());
}

// A picture whose packed rows fill the packing's output many times over: every pixel comes back.
TEST(Surface, PngOfAPictureLargerThanOnePackingStep) {
    const fs::path dir = scratch_dir();
    display::Surface s(317, 211);
    std::uint32_t noise = 12345;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            noise = noise * 1103515245u + 12345u;
            s.set_pixel(x, y, (noise >> 8) & 0xFFFFFFu);
        }
    const fs::path file = dir / "noise.png";
    ASSERT_TRUE(s.save_png(file.string(), display::Surface::Save_sync::unsynced));
    EXPECT_GT(fs::file_size(file), 3u * 16384u);
    display::Surface back;
    ASSERT_TRUE(back.load_png(file.string()));
    ASSERT_EQ(back.width(), s.width());
    ASSERT_EQ(back.height(), s.height());
    int wrong = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            wrong += back.pixel(x, y) != s.pixel(x, y);
    EXPECT_EQ(wrong, 0);
    fs::remove(file);
}

TEST(Surface, PngRoundTripAndAtomicSave) {
    using Sync = display::Surface::Save_sync;
    for (const Sync sync : {Sync::synced, Sync::unsynced}) {
        SCOPED_TRACE(sync == Sync::synced ? "synced" : "unsynced");
        const fs::path dir = scratch_dir();
        // Colours that rise and fall from pixel to pixel, and a flat run.
        display::Surface s(5, 4);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                s.set_pixel(x, y, (static_cast<std::uint32_t>(x * 73 + y * 151) * 0x3F1D05u) & 0xFFFFFFu);
        s.set_pixel(2, 1, 0xFF8000);
        const fs::path file = dir / "a.png";
        ASSERT_TRUE(s.save_png(file.string(), sync));
        ASSERT_TRUE(s.save_png(file.string(), sync)) << "over the file it wrote";
        display::Surface back;
        ASSERT_TRUE(back.load_png(file.string()));
        EXPECT_EQ(back.width(), 5);
        EXPECT_EQ(back.height(), 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(back.pixel(x, y), s.pixel(x, y)) << x << "," << y;
        EXPECT_NE(fs::status(file).permissions() & fs::perms::others_read, fs::perms::none)
            << "readable as the program's other files";

        // A save that cannot complete leaves the old file as it was, and nothing beside it.
        const auto before = fs::file_size(file);
        EXPECT_FALSE(display::Surface().save_png(file.string(), sync)) << "nothing to save";
        EXPECT_FALSE(s.save_png((dir / "missing" / "b.png").string(), sync));
        EXPECT_EQ(fs::file_size(file), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
        std::ofstream(dir / "junk.png") << "not a picture";
        EXPECT_FALSE(back.load_png((dir / "junk.png").string()));
        EXPECT_EQ(back.width(), 5) << "a failed load keeps the picture";

        // The same picture read from bytes held in memory.
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        display::Surface from_memory;
        ASSERT_TRUE(from_memory.load_png(data, bytes.size()));
        EXPECT_EQ(from_memory.pixel(2, 1), 0xFF8000u);
        EXPECT_FALSE(from_memory.load_png(data, bytes.size() / 2)) << "cut short";
        EXPECT_FALSE(from_memory.load_png(nullptr, 0));
        EXPECT_EQ(from_memory.width(), 5);
        fs::remove_all(dir);
    }
}

// A stroke that cannot reach the clip or the surface is passed over before it is stroked; one whose
// round end or width only just reaches in must still paint exactly what it paints unclipped.
TEST(Paint, StrokesNearTheClipOrTheSurfaceEdgePaintWhatTheyPaintUnclipped) {
    const display::Rect clip{20, 20, 40, 40};
    struct Line {
        display::Point a, b;
    };
    for (int width : {1, 2, 3, 6, 9}) {
        for (int gap = 0; gap <= width + 3; ++gap) {
            const std::vector<Line> lines = {
                {{0, 30}, {20 - gap, 30}},            // ends left of the clip
                {{30, 59}, {30, 40 + gap}},           // ends below it
                {{0, 0}, {20 - gap, 20 - gap}},       // towards its corner
                {{45 + gap, 0}, {45 + gap, 59}},      // beside it, along its right edge
                {{-gap, 5}, {-gap, 50}},              // left of the surface
                {{5, 60 + gap}, {50, 60 + gap}},      // below the surface
            };
            for (std::size_t i = 0; i < lines.size(); ++i) {
                display::PaintState st;
                st.pen = display::Pen{display::PenStyle::solid, width, 0x000000};
                const display::Point pts[2] = {lines[i].a, lines[i].b};
                display::Surface whole(60, 60), clipped(60, 60), bare(60, 60);
                display::draw_polyline(whole, st, pts, 2);
                display::PaintState in_clip = st;
                in_clip.clipped = true;
                in_clip.clip = {clip};
                display::draw_polyline(clipped, in_clip, pts, 2);
                for (int y = 0; y < 60; ++y)
                    for (int x = 0; x < 60; ++x) {
                        const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                        ASSERT_EQ(clipped.pixel(x, y), inside ? whole.pixel(x, y) : bare.pixel(x, y))
                            << "width " << width << ", gap " << gap << ", line " << i << " at " << x << "," << y;
                    }
            }
        }
    }
    // A wide line just off the surface's left edge still shows its half that reaches in.
    display::PaintState st;
    st.pen = display::Pen{display::PenStyle::solid, 6, 0x000000};
    const display::Point edge[2] = {{-2, 10}, {-2, 40}};
    display::Surface s(20, 50);
    display::draw_polyline(s, st, edge, 2);
    EXPECT_EQ(s.pixel(0, 25), 0u);
}

// A thin line along a row or a column whose far end lies anywhere, up to the ends of the coordinates,
// paints the pixels it crosses on the surface and leaves out its last point only.
TEST(Paint, StraightThinLinesFromFarOffPaintTheirPixelsOnTheSurface) {
    constexpr int most = 0x7FFFFFFF, least = -0x7FFFFFFF - 1;
    struct Case {
        display::Point a, b;
        display::Rect ink; // the pixels set
    } cases[] = {
        {{most, 5}, {2, 5}, {3, 5, 20, 6}},
        {{least, 5}, {2, 5}, {0, 5, 2, 6}},
        {{7, least}, {7, 4}, {7, 0, 8, 4}},
        {{7, most}, {7, 4}, {7, 5, 8, 20}},
    };
    for (const Case& k : cases) {
        display::PaintState st;
        st.pen = display::Pen{display::PenStyle::solid, 1, 0x000000};
        display::Surface s(20, 20);
        const display::Point pts[2] = {k.a, k.b};
        display::draw_polyline(s, st, pts, 2);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool ink = x >= k.ink.left && x < k.ink.right && y >= k.ink.top && y < k.ink.bottom;
                ASSERT_EQ(s.pixel(x, y), ink ? 0u : 0xFFFFFFu)
                    << k.a.x << "," << k.a.y << " to " << k.b.x << "," << k.b.y << " at " << x << "," << y;
            }
    }
}

TEST(Fonts, StandInFacesAndMetrics) {
    struct Case {
        const char* face;
        bool fixed;
    } cases[] = {{"Arial", false},
                 {"MS Sans Serif", false},
                 {"Tahoma", false},
                 {"Courier New", true},
                 {"Courier New CE", true}};
    for (const Case& k : cases) {
        display::Font f;
        f.face = k.face;
        f.height = -13;
        const display::FontMetrics m = display::font_metrics(f);
        EXPECT_EQ(m.fixed_pitch, k.fixed) << k.face;
        EXPECT_NE(m.face.find("Liberation"), std::string::npos) << k.face << " -> " << m.face;
        EXPECT_EQ(m.height, m.ascent + m.descent);
        EXPECT_EQ(m.height - m.internal_leading, 13) << k.face;
        EXPECT_GT(display::text_width(f, "abc"), display::text_width(f, "ab"));
    }
    display::Font bold;
    bold.weight = 700;
    EXPECT_GT(display::text_width(bold, "Bold text"), display::text_width(display::Font{}, "Bold text"));
    const auto ends = display::text_char_ends(display::Font{}, "abc");
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends.back(), display::text_width(display::Font{}, "abc"));
    const auto families = display::font_families();
    EXPECT_NE(std::find(families.begin(), families.end(), "Arial"), families.end());
}

// The kept shaped lines stay within their budget however many texts are drawn, forget the least recently
// drawn first, keep no line too long for the table, and keep nothing once the budget is 0.
TEST(Fonts, KeptShapedLinesStayWithinTheirBudget) {
    display::Surface s(400, 30);
    display::PaintState st;
    const display::Font f;
    const auto draw = [&](const std::string& text) { display::draw_text(s, st, f, 2, 2, text); };
    const std::size_t budget = 64 * 1024;
    display::set_shaped_text_limit(0);
    EXPECT_EQ(display::shaped_text_bytes(), 0u);
    display::set_shaped_text_limit(budget);
    draw("Activity 0");
    const std::size_t one = display::shaped_text_bytes();
    EXPECT_GT(one, 0u);
    draw("Activity 0");
    EXPECT_EQ(display::shaped_text_bytes(), one) << "drawn again from the table";
    for (int i = 1; i < 5000; ++i) {
        draw("Activity " + std::to_string(i));
        ASSERT_LE(display::shaped_text_bytes(), budget) << i;
        const std::size_t before = display::shaped_text_bytes();
        draw("Activity 0");
        ASSERT_EQ(display::shaped_text_bytes(), before) << i << ": the line in use stays while others go";
    }
    EXPECT_GT(display::shaped_text_bytes(), budget / 2) << "the budget is used";
    const std::size_t full = display::shaped_text_bytes();
    draw(std::string(100000, 'x'));
    EXPECT_EQ(display::shaped_text_bytes(), full) << "a line too long for the table is drawn, not kept";
    display::set_shaped_text_limit(0);
    EXPECT_EQ(display::shaped_text_bytes(), 0u);
    display::set_shaped_text_limit(budget);
    draw("Activity 0");
    EXPECT_EQ(display::shaped_text_bytes(), one);
    display::set_shaped_text_limit(512 * 1024);
}

// A text of megabytes drawn into a small cell, or measured against a width, is laid out only as far as
// it can show or passes the width: the characters handed to the shaper stay within a few thousand,
// however long the text. What shows is what its start alone draws.
TEST(Fonts, ALongTextIsShapedOnlyAsFarAsItShowsOrAWidthNeeds) {
    std::string text;
    while (text.size() < (std::size_t(4) << 20))
        text += "Progetto della sede nord, lotto " + std::to_string(text.size()) + " - ";
    const std::string head = text.substr(0, 2000);
    const display::Font font;
    display::Font turned;
    turned.escapement = 900;
    display::PaintState cell;
    cell.clipped = true;
    cell.clip = {{40, 4, 160, 24}};
    display::PaintState opaque = cell;
    opaque.opaque_background = true;
    opaque.background = 0xFFEE00;
    display::PaintState transparent;
    transparent.opaque_background = false;
    const struct Case {
        const char* name;
        std::function<void(display::Surface&, std::string_view)> use;
    } cases[] = {
        {"drawn across the surface",
         [&](display::Surface& s, std::string_view t) { display::draw_text(s, transparent, font, 3, 3, t); }},
        {"drawn into a clipped cell",
         [&](display::Surface& s, std::string_view t) { display::draw_text(s, cell, font, 42, 6, t); }},
        {"drawn on its background",
         [&](display::Surface& s, std::string_view t) { display::draw_text(s, opaque, font, 42, 6, t); }},
        {"drawn turned", [&](display::Surface& s,
                             std::string_view t) { display::draw_text(s, transparent, turned, 100, 38, t); }},
        {"drawn from far left",
         [&](display::Surface& s, std::string_view t) { display::draw_text(s, cell, font, -3000, 6, t); }},
        {"measured against a width",
         [&](display::Surface&, std::string_view t) {
             EXPECT_GT(display::text_width_within(font, t, 200), 200);
         }},
        {"cut where no start fits",
         [&](display::Surface&, std::string_view t) {
             const std::size_t past = display::text_start_past(font, t, 200);
             EXPECT_LE(past, 4096u);
             EXPECT_GT(display::text_width(font, t.substr(0, past)), 200);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display::Surface whole(400, 40), start(400, 40);
        const std::uint64_t before = display::shaped_characters();
        c.use(whole, text);
        EXPECT_LT(display::shaped_characters() - before, 20000u);
        c.use(start, head);
        bool same = true;
        for (int y = 0; y < 40 && same; ++y)
            for (int x = 0; x < 400 && same; ++x)
                same = whole.pixel(x, y) == start.pixel(x, y);
        EXPECT_TRUE(same) << "the long text draws what its start draws";
    }
    // A text that fits is measured whole, to the pixel.
    EXPECT_EQ(display::text_width_within(font, "Activity 12", 500), display::text_width(font, "Activity 12"));
    EXPECT_EQ(display::text_start_past(font, "Activity 12", 500), std::string("Activity 12").size());
}

TEST(NativeWindow, HeadlessWindowsKeepTheirState) {
    ASSERT_FALSE(display::has_display()) << "tests run offscreen";
    auto w = display::create_native_window(10, 20, 300, 200, "Title");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->on_screen());
    EXPECT_FALSE(w->visible());
    w->show(true);
    w->move_resize(5, 6, 640, 480);
    w->set_title("Progetto");
    EXPECT_TRUE(w->visible());
    EXPECT_EQ(w->width(), 640);
    EXPECT_EQ(w->x(), 5);
    EXPECT_EQ(w->title(), "Progetto");
    display::Surface s(640, 480);
    w->present(s, 0, 0, 640, 480);
    display::process_native_events(0);
    EXPECT_EQ(display::screen_width(), 1920);
}

// A configure or state event played by the window system changes the window first, then reaches
// the sink with the whole-window geometry it carries.
TEST(NativeWindow, DeliveredEventsChangeTheWindowThenReachTheSink) {
    auto w = display::create_native_window(10, 20, 300, 200, "Title", display::WindowKind::dialog);
    EXPECT_EQ(w->kind(), display::WindowKind::dialog);
    std::vector<display::Event> seen;
    w->set_event_sink([&](const display::Event& e) {
        seen.push_back(e);
        EXPECT_EQ(w->width(), e.kind == display::EventKind::configure ? e.width : w->width());
    });
    display::Event moved;
    moved.kind = display::EventKind::configure;
    moved.x = 40;
    moved.y = 50;
    moved.width = 640;
    moved.height = 480;
    w->deliver(moved);
    display::Event maxed;
    maxed.kind = display::EventKind::state;
    maxed.state = display::WindowState::maximized;
    w->deliver(maxed);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(w->x(), 40);
    EXPECT_EQ(w->y(), 50);
    EXPECT_EQ(w->width(), 640);
    EXPECT_EQ(w->height(), 480);
    EXPECT_EQ(w->state(), display::WindowState::maximized);
    auto owner = display::create_native_window(0, 0, 100, 100, "Owner");
    w->set_owner(owner.get());
    EXPECT_EQ(w->owner(), owner.get());
}

// Headless windows stack as on an X server: a window takes the top when it first appears or is raised,
// and keeps its place while hidden, so a window shown again is not brought up by being shown.
TEST(NativeWindow, HeadlessWindowsStackAsTheWindowSystemDoes) {
    auto a = display::create_native_window(0, 0, 100, 100, "a");
    auto b = display::create_native_window(0, 0, 100, 100, "b", display::WindowKind::popup);
    b->show(true);
    EXPECT_FALSE(a->stacked_above(*b)) << "never shown";
    EXPECT_FALSE(b->stacked_above(*a)) << "never shown";
    a->show(true);
    EXPECT_TRUE(a->stacked_above(*b));
    b->show(false);
    a->raise();
    b->show(true);
    EXPECT_TRUE(a->stacked_above(*b)) << "shown again in its old place";
    b->raise();
    EXPECT_TRUE(b->stacked_above(*a));
    EXPECT_FALSE(b->stacked_above(*b));
}

// The event loop sleeps until it is woken from another thread or its time is up, and a wake that
// comes before the sleep is not lost.
TEST(NativeWindow, EventWaitEndsOnWakeAndOnTime) {
    display::initialize_display();
    display::wake_native_events();
    display::process_native_events(-1); // the earlier wake ends it at once
    std::atomic<bool> woke{false};
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        woke = true;
        display::wake_native_events();
    });
    while (!woke)
        display::process_native_events(-1);
    waker.join();
    display::process_native_events(20); // nothing wakes it: the time limit ends it
}

// Qt must stay behind this folder: no other header may name it.
TEST(Layering, NoQtOutsideTheDisplayFolder) {
    const fs::path root = fs::path(VQ_SOURCE_ROOT) / "platform";
    ASSERT_TRUE(fs::exists(root / "display")) << root;
    const std::regex qt(
        R"((#\s*include\s*[<"]Q[A-Za-z]+)|(\bQ(Image|Painter|String|Font|Window|Color|Rect|Object)\b))");
    int scanned = 0;
    // The whole repository: the platform and the program beside it.
    {
        for (auto it = fs::recursive_directory_iterator(fs::path(VQ_SOURCE_ROOT),
                                                        fs::directory_options::skip_permission_denied);
             it != fs::recursive_directory_iterator(); ++it) {
            const fs::path& p = it->path();
            const std::string name = p.filename().string();
            if (it->is_directory() && (name == "display" || name.rfind("build", 0) == 0 || name[0] == '.')) {
                it.disable_recursion_pending();
                continue;
            }
            const std::string ext = p.extension().string();
            if (ext != ".h" && ext != ".hpp")
                continue;
            std::ifstream in(p);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_FALSE(std::regex_search(text, qt)) << p;
            ++scanned;
        }
    }
    EXPECT_GT(scanned, 3);
}

TEST(Pdf, PagesAreWrittenAtomically) {
    const fs::path dir = scratch_dir();
    const fs::path file = dir / "out.pdf";
    {
        std::ofstream(file) << "old";
        display::PdfDocument doc;
        ASSERT_TRUE(doc.begin(file.string(), 210, 297, 96));
        display::Surface page(794, 1123);
        EXPECT_TRUE(doc.add_page(page));
        EXPECT_FALSE(doc.add_page(display::Surface()));
        // Dropped without finish(): the old file stays.
    }
    std::ifstream old(file);
    std::string first;
    old >> first;
    EXPECT_EQ(first, "old");
    display::PdfDocument doc;
    ASSERT_TRUE(doc.begin(file.string(), 210, 297, 96));
    display::Surface page(100, 100);
    ASSERT_TRUE(doc.add_page(page));
    ASSERT_TRUE(doc.add_page(page));
    EXPECT_EQ(doc.pages(), 2);
    ASSERT_TRUE(doc.finish());
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("%PDF", 0), 0u);
    EXPECT_NE(text.find("/Count 2"), std::string::npos);
    display::PdfDocument bad;
    EXPECT_FALSE(bad.begin((dir / "missing" / "x.pdf").string(), 210, 297, 96));
    EXPECT_FALSE(bad.finish());
    fs::remove_all(dir);
}
