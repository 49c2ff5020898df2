// The Gantt page's parts without a window: the clamped scroll and the self-drawn bars, the tree's rows
// built from a project's activities grouped by location (kept across rebuilds, lines, heights, expand
// state, keys and Delete), and the chart's settings, split and row window.
#include "VorelGantt/gantt_chart.h"
#include "VorelGantt/gantt_creators.h"
#include "VorelGantt/gantt_row_order.h"
#include "VorelGantt/gantt_tree.h"
#include "VorelGantt/internal_scroll.h"
#include "VorelGantt/tests/gantt_sheet_fixture.h"
#include "figura/icon_manager.h"
#include "figura/multi_icon.h"
#include "figura/uIcon.h"

#include "display/surface.h"
#include "mfc/afx_resource.h"
#include "print/Page_renderer.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttRowGridDo.h"
#include "VorelGantt/CGanttRowPresentation.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "knobs_gantt_tools/Between_rows_shape.h"
#include "knobs_gantt_tools/Gantt_tools.h"
#include "mfc/afx_wnd.h"
#include "vqcore/file_tracer.h"
#include "vqcore/vq_memory.h"
#include "vqkernel/repository_source.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/tests/offscreen.h"
#include "win32/tests/pictures.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_gdi.h"
#include "win32/win32_kernel.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace vorel_gantt;

namespace {

bool operator_eq(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Content of a given whole rectangle seen through a visible one; scrolls are recorded and move it.
class Fake_content : public IInternalScrollFit {
public:
    long DoScroll(long dx, long dy, bool absolute, long) override {
        calls.push_back({dx, dy, absolute});
        times.push_back(::GetTickCount());
        const long mx = absolute ? visible.left - whole.left - dx : -dx;
        const long my = absolute ? visible.top - whole.top - dy : -dy;
        whole = make_rect(whole.left + mx, whole.top + my, whole.right + mx, whole.bottom + my);
        return 1;
    }
    RECT GetWholeRect() const override { return whole; }
    RECT GetVisibleRect() const override { return visible; }
    HWND GetHwnd() const override { return hwnd; }

    struct Call {
        long dx, dy;
        bool absolute;
        friend bool operator==(const Call&, const Call&) = default;
    };
    RECT visible{0, 0, 100, 200}, whole{0, 0, 100, 200};
    HWND hwnd = nullptr;
    std::vector<Call> calls;
    std::vector<unsigned long> times; // the clock at each scroll
};

// A clock that only the bars' waits move on, and the queue's messages due at given times.
struct Fake_clock {
    static inline ULONGLONG now = 1000;
    struct Due {
        ULONGLONG at;
        UINT message;
        WPARAM wParam;
    };
    static inline std::vector<Due> due;
    static ULONGLONG ticks() { return now; }
    static void sleep(DWORD ms) {
        now += std::max<DWORD>(ms, 1);
        post_due();
    }
    static void post_due() {
        for (auto it = due.begin(); it != due.end();)
            if (it->at <= now) {
                ::PostThreadMessageA(::GetCurrentThreadId(), it->message, it->wParam, 0);
                it = due.erase(it);
            } else {
                ++it;
            }
    }
    Fake_clock() {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        win32::set_tick_source(&ticks);
        win32::set_sleep_sink(&sleep);
    }
    ~Fake_clock() {
        win32::set_tick_source(nullptr);
        win32::set_sleep_sink(nullptr);
        due.clear();
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
};

TEST(Internal_scroll, AClampedScrollStopsAtTheContentsEnds) {
    struct Case {
        const char* what;
        RECT whole;
        long dx, dy;
        std::vector<Fake_content::Call> expected;
    };
    const Case cases[] = {
        {"short content, down: its top meets the view's", {0, -20, 100, 120}, 0, 30, {{0, -20, false}}},
        {"short content below the view's top, up: it comes up to it",
         {0, 10, 100, 150},
         0,
         -30,
         {{0, 10, false}}},
        {"30 down with 10 hidden below", {0, 0, 100, 210}, 0, 30, {{0, 10, false}}},
        {"30 down with nothing hidden below", {0, -50, 100, 200}, 0, 30, {}},
        {"20 up with 50 hidden above", {0, -50, 100, 200}, 0, -20, {{0, -20, false}}},
        {"80 up with 50 hidden above", {0, -50, 100, 200}, 0, -80, {{0, -50, false}}},
        {"sideways, both axes at once", {-40, -10, 300, 400}, 90, -30, {{90, -10, false}}},
        {"nothing asked", {0, 0, 300, 400}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        Fake_content content;
        content.whole = c.whole;
        const long result = content.ScrollClamped(c.dx, c.dy, false, 0);
        EXPECT_EQ(content.calls, c.expected) << c.what;
        EXPECT_EQ(result != 0, !c.expected.empty()) << c.what;
    }
    // An absolute scroll goes as it is, past the end too.
    Fake_content content;
    content.ScrollClamped(0, 5000, true, 0);
    EXPECT_EQ(content.calls, (std::vector<Fake_content::Call>{{0, 5000, true}}));
}

using Internal_scroll_sensors = Kernel_fixture;

long global_long(const char* name) {
    Qarta_vm_commander vm;
    const kernel::script::Value* v = vm.get_variable_ptr(name);
    return v != nullptr ? kernel::script::to_long(*v) : -1;
}

TEST_F(Internal_scroll_sensors, ScrollScriptsRunWithThePositionsOnlyWhenBothAreSet) {
    Fake_content content;
    ASSERT_NE(content.get_sensors_container(), nullptr);
    EXPECT_EQ(content.get_sensors_container()->sensor_class, iSensor_class::find("IInternalScrollFit"));
    content.whole = RECT{0, 0, 400, 1000};
    Qarta_vm_commander vm;
    vm.set_value("gScrollX", kernel::script::Value::from_long(-1));
    vm.set_value("gScrollY", kernel::script::Value::from_long(-1));
    ASSERT_TRUE(content.SensorSetExpression(IInternalScrollFit::script_x, "gScrollX = UserInput"));
    content.ScrollClamped(30, 40, false, 0);
    EXPECT_EQ(global_long("gScrollX"), -1) << "one expression alone runs nothing";
    ASSERT_TRUE(content.SensorSetExpression(IInternalScrollFit::script_y, "gScrollY = UserInput"));
    content.ScrollClamped(10, 10, false, 0);
    EXPECT_EQ(global_long("gScrollX"), 40);
    EXPECT_EQ(global_long("gScrollY"), 50);
    // A failing script leaves the scroll done.
    ASSERT_TRUE(content.SensorSetExpression(IInternalScrollFit::script_x, "gScrollX = NoSuchThing.Name"));
    EXPECT_NO_THROW(content.ScrollClamped(0, 10, false, 0));
    EXPECT_EQ(content.calls.back(), (Fake_content::Call{0, 10, false}));
    EXPECT_EQ(global_long("gScrollY"), 60);

    // The start: a negative coordinate is taken as 0, a text that is no number as 0, and the scripts
    // run after it as after any scroll.
    ASSERT_TRUE(content.SensorSetExpression(IInternalScrollFit::script_x, "gScrollX = UserInput"));
    ASSERT_TRUE(content.SensorSetExpression(IInternalScrollFit::initial_x, "-20"));
    ASSERT_TRUE(content.SensorSetExpression(IInternalScrollFit::initial_y, "70"));
    content.ApplyInitialScroll();
    EXPECT_EQ(content.calls.back(), (Fake_content::Call{0, 70, true}));
    EXPECT_EQ(global_long("gScrollY"), 70);
    ASSERT_TRUE(content.SensorSetExpression(IInternalScrollFit::initial_y, "\"molto\""));
    content.ApplyInitialScroll();
    EXPECT_EQ(content.calls.back(), (Fake_content::Call{0, 0, true}));
    EXPECT_EQ(IInternalScrollFit::ScrollPosition(RECT{0, 0, 100, 100}, RECT{10, 20, 50, 60}).x, 0);
    EXPECT_EQ(IInternalScrollFit::ScrollPosition(RECT{0, 0, 100, 100}, RECT{10, 20, 50, 60}).y, 0);
}

TEST(Internal_scroll, BarsLieInsideOrOutsideTheViewAndShortenForEachOther) {
    struct Case {
        const char* what;
        long placement;
        bool both;
        RECT vertical, horizontal;
        long track;
    };
    // A view of 200 x 300 at (10, 20); bars 15 thick.
    const Case cases[] = {
        {"outside, alone", 1, false, {210, 20, 225, 320}, {10, 320, 210, 335}, 270},
        {"outside, both: each spans the whole side", 1, true, {210, 20, 225, 320}, {10, 320, 210, 335}, 270},
        {"inside, alone", 0, false, {195, 20, 210, 320}, {10, 305, 210, 320}, 270},
        {"inside, both: each gives way to the other", 0, true, {195, 20, 210, 305}, {10, 305, 195, 320}, 255},
    };
    for (const Case& c : cases) {
        Fake_content content;
        content.visible = RECT{10, 20, 210, 320};
        content.whole = RECT{10, 20, 410, 920};
        CInternalScrollers bars(content, 15);
        bars.SetBar(1, true, c.placement);
        if (c.both)
            bars.SetBar(0, true, c.placement);
        const CInternalScroll& v = *bars.Bar(1);
        EXPECT_TRUE(operator_eq(v.BarRect(), c.vertical)) << c.what;
        EXPECT_EQ(v.TrackLength(), c.track) << c.what;
        if (c.both) {
            EXPECT_TRUE(operator_eq(bars.Bar(0)->BarRect(), c.horizontal)) << c.what;
        }
    }
    // The thumb: its place and length are the view's share of the whole along the track.
    Fake_content content;
    content.visible = RECT{0, 0, 100, 300};
    content.whole = RECT{0, -300, 100, 900};
    CInternalScrollers bars(content, 15);
    bars.SetBar(1, true, 1);
    const CInternalScroll& v = *bars.Bar(1);
    EXPECT_EQ(v.TotalExtent(), 1200);
    EXPECT_EQ(v.ThumbOffset(), 270 * 300 / 1200);
    EXPECT_EQ(v.ThumbLength(), 300 * 270 / 1200);
    // Parts in their order: arrows before the thumb, the thumb before the page areas.
    const RECT thumb = v.ThumbRect();
    EXPECT_EQ(v.HitTest(POINT{107, 5}), CInternalScroll::first_arrow);
    EXPECT_EQ(v.HitTest(POINT{107, 295}), CInternalScroll::second_arrow);
    EXPECT_EQ(v.HitTest(POINT{107, thumb.top + 1}), CInternalScroll::thumb);
    EXPECT_EQ(v.HitTest(POINT{107, thumb.top - 2}), CInternalScroll::page_before);
    EXPECT_EQ(v.HitTest(POINT{107, thumb.bottom + 2}), CInternalScroll::page_after);
    EXPECT_EQ(v.HitTest(POINT{50, 50}), CInternalScroll::none);
}

TEST(Internal_scroll, TheWheelMovesTheThumbFivePixelsANotchAndShiftTurnsItSideways) {
    Fake_content content;
    content.visible = RECT{0, 0, 100, 285};
    content.whole = RECT{0, -600, 2550, 2250}; // 255 px of track stand for 2850: 11.17 a pixel
    CInternalScrollers bars(content, 15);
    bars.SetBar(0, true, 1);
    bars.SetBar(1, true, 1);
    bars.OnMouseWheel(0, 120, POINT{});
    ASSERT_EQ(content.calls.size(), 1u);
    EXPECT_EQ(content.calls[0], (Fake_content::Call{0, -5 * 2850 / 255, false}));
    bars.OnMouseWheel(0, 60, POINT{}); // less than a notch
    EXPECT_EQ(content.calls.size(), 1u);
    bars.OnMouseWheel(MK_SHIFT, -240, POINT{});
    ASSERT_EQ(content.calls.size(), 2u);
    EXPECT_EQ(content.calls[1].dy, 0);
    EXPECT_GT(content.calls[1].dx, 0);
}

TEST(Internal_scroll, AHeldArrowWaitsHalfASecondThenStepsEvery40MsUntilLetGo) {
    const Fake_clock clock;
    struct Case {
        const char* what;
        POINT at;
        long step;
    };
    // A view 300 high over 30000: an arrow moves a tenth of the view, a page area the whole view.
    const Case cases[] = {{"second arrow", {107, 295}, 30}, {"page after the thumb", {107, 200}, 300}};
    for (const Case& c : cases) {
        Fake_content content;
        content.visible = RECT{0, 0, 100, 300};
        content.whole = RECT{0, 0, 100, 30000};
        CInternalScrollers bars(content, 15);
        bars.SetBar(1, true, 1);
        const ULONGLONG t0 = Fake_clock::now;
        Fake_clock::due.push_back({t0 + 800, WM_LBUTTONUP, 0});
        ASSERT_TRUE(bars.OnLButtonDown(0, c.at)) << c.what;
        EXPECT_EQ(bars.Bar(1)->pressed(), CInternalScroll::none) << "the press is over when it returns";
        ASSERT_GE(content.calls.size(), 3u) << c.what;
        EXPECT_EQ(content.times[0], t0) << "at once";
        EXPECT_GE(content.times[1] - t0, 500u) << c.what;
        EXPECT_LE(content.times[1] - t0, 580u) << c.what;
        for (std::size_t i = 0; i < content.calls.size(); ++i) {
            EXPECT_EQ(content.calls[i], (Fake_content::Call{0, c.step, false})) << c.what << " " << i;
            if (i >= 2) {
                EXPECT_GE(content.times[i] - content.times[i - 1], 40u) << c.what << " " << i;
                EXPECT_LE(content.times[i] - content.times[i - 1], 45u) << c.what << " " << i;
            }
        }
        EXPECT_LE(content.times.back() - t0, 800u) << "no step after the release";
        MSG left;
        EXPECT_FALSE(::PeekMessageA(&left, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE))
            << "the release is taken from the queue";
    }
    // Content that fits takes no press.
    Fake_content fits;
    CInternalScrollers other(fits, 15);
    other.SetBar(1, true, 1);
    EXPECT_TRUE(other.OnLButtonDown(0, POINT{107, 195})); // on the bar, which takes it and does nothing
    EXPECT_TRUE(fits.calls.empty());
}

TEST(Internal_scroll, TheThumbFollowsTheMouseUntilTheReleaseOrEscape) {
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, RECT{0, 0, 200, 400}, nullptr, 0));
    for (const UINT end : {UINT{WM_LBUTTONUP}, UINT{WM_KEYDOWN}}) {
        Fake_content content;
        content.hwnd = window.GetSafeHwnd();
        content.visible = RECT{0, 0, 100, 300};
        content.whole = RECT{0, 0, 100, 2700}; // 270 px of track stand for 2700: ten a pixel
        CInternalScrollers bars(content, 15);
        bars.SetBar(1, true, 1);
        const RECT thumb = bars.Bar(1)->ThumbRect();
        const HWND hwnd = content.hwnd;
        // A key other than Escape is dropped; the moves scroll by what the thumb has to go.
        ::PostMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(107, thumb.top + 5 + 12));
        ::PostMessageA(hwnd, WM_KEYDOWN, 'A', 0);
        ::PostMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(107, thumb.top + 5 + 12));
        if (end == WM_KEYDOWN)
            ::PostMessageA(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        else
            ::PostMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(107, thumb.top + 5 + 12));
        ::PostMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(107, thumb.top + 5 + 100));
        ASSERT_TRUE(bars.OnLButtonDown(0, POINT{107, thumb.top + 5}));
        ASSERT_EQ(content.calls.size(), 1u) << "the second move finds the thumb there already";
        EXPECT_EQ(content.calls[0], (Fake_content::Call{0, 120, false}));
        MSG rest;
        EXPECT_TRUE(::PeekMessageA(&rest, hwnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE))
            << "the move after the end is the window's";
        if (::GetCapture() == hwnd)
            ::ReleaseCapture();
    }
}

TEST(Internal_scroll, TheWheelGliderScrollsOnWhileTheWheelTurnsAndStopsWhenItSlows) {
    const Fake_clock clock;
    Fake_content content;
    content.visible = RECT{0, 0, 100, 300};
    content.whole = RECT{0, 0, 100, 300000};
    CInternalScrollers bars(content, 15);
    bars.SetBar(1, true, 1);
    CWheelGlider& glider = bars.Bar(1)->glider();
    EXPECT_EQ(glider.impulse(), 10000);
    EXPECT_EQ(glider.mass(), 6);
    EXPECT_EQ(glider.friction(), 6000);
    EXPECT_EQ(glider.last_wheel_tick(), 0u);
    // A first turn long after the last one scrolls by its step only.
    Fake_clock::now = 100000;
    EXPECT_EQ(glider.OnWheel(30, 2000), 1);
    EXPECT_EQ(content.calls, (std::vector<Fake_content::Call>{{0, 30, false}}));
    EXPECT_EQ(glider.last_wheel_tick(), 100000u);
    // A second one soon after glides on, traced, until friction stops it.
    CFileTracer::ClearTrace();
    Fake_clock::now += 100;
    content.calls.clear();
    EXPECT_EQ(glider.OnWheel(30, 2000), 1);
    ASSERT_GT(content.calls.size(), 2u);
    long glided = 0;
    for (std::size_t i = 1; i < content.calls.size(); ++i) {
        EXPECT_GT(content.calls[i].dy, 0) << i;
        glided += content.calls[i].dy;
    }
    const std::vector<std::string> trace = CFileTracer::Trace();
    ASSERT_EQ(trace.size(), content.calls.size() - 1);
    EXPECT_EQ(trace.front(), "mouse(" + std::to_string(content.calls[1].dy) + ")");
    EXPECT_GT(glided, 0);
    EXPECT_EQ(glider.last_wheel_tick(), Fake_clock::now);
    // A press waiting in the queue stops the glide after its first step.
    Fake_clock::now += 100;
    content.calls.clear();
    ::PostThreadMessageA(::GetCurrentThreadId(), WM_LBUTTONDOWN, 0, 0);
    glider.OnWheel(30, 2000);
    EXPECT_LE(content.calls.size(), 2u);
}

TEST(Gantt_tree_rows, SpansGoOnTheFirstLineTheyFitAfterOneUnitOfOverlap) {
    std::vector<std::int64_t> ends;
    EXPECT_EQ(PlaceOnLine(ends, 0, 10), 0);
    EXPECT_EQ(PlaceOnLine(ends, 9, 20), 0);
    EXPECT_EQ(PlaceOnLine(ends, 10, 15), 1);
    EXPECT_EQ(PlaceOnLine(ends, 16, 18), 1);
    EXPECT_EQ(ends, (std::vector<std::int64_t>{20, 18}));
}

TEST(Gantt_tree_rows, TheExpandStateBlobIsReadOnlyWhenItsCountFitsItsLength) {
    std::vector<std::int32_t> back;
    const vq_memory blob = write_expand_blob({2, 4, 0});
    ASSERT_EQ(blob.GetSize(), 16u);
    ASSERT_TRUE(read_expand_blob(blob.GetData(), blob.GetSize(), back));
    EXPECT_EQ(back, (std::vector<std::int32_t>{2, 4, 0}));
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        bool ok;
        std::size_t count;
    };
    const Case cases[] = {
        {"empty", {}, false, 0},
        {"shorter than a count", {1, 0}, false, 0},
        {"no states", {0, 0, 0, 0}, true, 0},
        {"a count past the end", {3, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0}, false, 0},
        {"a negative count", {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}, false, 0},
        {"a huge count", {0xFF, 0xFF, 0xFF, 0x7F, 2, 0, 0, 0}, false, 0},
        {"bytes after the states", {1, 0, 0, 0, 4, 0, 0, 0, 9}, true, 1},
    };
    for (const Case& c : cases) {
        back = {7};
        EXPECT_EQ(read_expand_blob(c.bytes.data(), c.bytes.size(), back), c.ok) << c.what;
        EXPECT_EQ(back.size(), c.count) << c.what;
    }
}

// A project with three locations: "KM0" holds three activities, "KM1" two, "KM2" none; one activity
// has no location. The tree groups them as KM0, its three, KM1, its two, then the loose one.
class Gantt_tree_fixture : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        auto& engine = qEngine_resources::instance();
        location = engine.create_type(0x40400230, "Location");
        location->add_property("Name", variant::vt_string);
        code = activity->add_property("Code", variant::vt_string);
        end = activity->add_property("End", variant::vt_date);
        where = activity->add_property("StartLocation", variant::vt_item);
        qType* project_type = engine.create_type(0x40400231, "Project");
        project_type->add_collection("Activities", activity_code);
        project_type->add_collection("Locations", 0x40400230);
        project = engine.create_item(thread, project_type);
        activities = project->get_collection("Activities");
        qCollection* locations = project->get_collection("Locations");
        for (const char* n : {"KM0", "KM1", "KM2"}) {
            qItem* l = locations->CreateNewElement(thread);
            l->set_property(thread, l->get_type()->get_property_no("Name"), variant(n));
            km.push_back(l);
        }
        add("A1", km[0], 0);
        add("A2", km[0], 2);
        add("B1", km[1], 4);
        add("A3", km[0], 6);
        add("L1", nullptr, 8);
        add("B2", km[1], 10);
        tree.source().set(activities, "StartLocation");
        tree.SetColumns("Name|Name|4000;Code|Code|1500");
        tree.RebuildRows(true);
    }
    // The chart's own shapes: the draw manager, its tasks and, with `links`, its links.
    static void register_gantt_shapes(bool links = true) {
        vorel_gantt::register_draw_manager();
        vorel_gantt::register_task();
        if (links)
            vorel_gantt::register_link();
    }
    // A chart's tree over the activities by start location, with their names and codes.
    void show_activities(CGanttChart& chart) const {
        chart.Tree().SetColumns("Name|Name|3000;Code|Code|1500");
        chart.Tree().source().set(activities, "StartLocation");
        chart.Tree().RebuildRows(true);
    }
    // A chart's settings with a tree band of the width and a scale of 12 pixels a day.
    static CGanttChart::Settings banded(long band_himetric) {
        CGanttChart::Settings settings;
        settings.band_himetric = band_himetric;
        settings.day_pixels = 12;
        return settings;
    }
    qItem* add(const char* text, qItem* at, int day) {
        qItem* a = activities->CreateNewElement(thread);
        a->set_property(thread, name, variant(text));
        a->set_property(thread, code, variant(text));
        a->set_property(thread, start, variant(vq_date(2027, 1, 1) + day * 1440));
        a->set_property(thread, end, variant(vq_date(2027, 1, 1) + (day + 2) * 1440)); // three days
        if (at != nullptr)
            a->set_property(thread, where, variant(at));
        return a;
    }
    std::vector<std::string> names(bool shown_only = false) const {
        std::vector<std::string> out;
        for (const CGanttTreeRow* r : tree.Rows())
            if (!shown_only || r->IsRowVisible())
                out.push_back(r->Item() ? r->Item()->GetDisplayText().str() : "?");
        return out;
    }
    CGanttTreeRow* row(const char* text) const {
        for (CGanttTreeRow* r : tree.Rows())
            if (r->Item() && r->Item()->GetDisplayText().str() == text)
                return r;
        return nullptr;
    }

    qType* location = nullptr;
    int code = -1, end = -1, where = -1;
    qItem* project = nullptr;
    qCollection* activities = nullptr;
    std::vector<qItem*> km;
    CGanttTree tree;
};

TEST_F(Gantt_tree_fixture, RowsFollowTheGroupsAndAreKeptByTheirItemsAcrossRebuilds) {
    EXPECT_EQ(names(), (std::vector<std::string>{"KM0", "A1", "A2", "A3", "KM1", "B1", "B2", "L1"}));
    EXPECT_EQ(row("KM0")->level, 1);
    EXPECT_EQ(row("A2")->level, 2);
    EXPECT_EQ(row("A2")->parent, row("KM0"));
    EXPECT_EQ(tree.Root().children.size(), 3u);
    CGanttTreeRow* a2 = row("A2");
    a2->selected = true;
    const long made = tree.RowsCreated();
    // A new activity and a deleted one: the rows of the others stay the same objects.
    add("A4", km[0], 12);
    activities->DeleteElement(thread, row("B1")->Item());
    ASSERT_TRUE(tree.RefreshRows());
    EXPECT_EQ(names(), (std::vector<std::string>{"KM0", "A1", "A2", "A3", "A4", "KM1", "B2", "L1"}));
    EXPECT_EQ(row("A2"), a2);
    EXPECT_TRUE(a2->selected);
    EXPECT_EQ(tree.RowsCreated(), made + 1);
    EXPECT_FALSE(tree.RefreshRows()) << "nothing changed: no rebuild";
    // Recreated, every row is new.
    tree.RebuildRows(true);
    EXPECT_EQ(tree.RowsCreated(), made + 1 + 8);
}

TEST_F(Gantt_tree_fixture, TreeLinesMarkTheAncestorsThatHaveSiblingsBelow) {
    struct Case {
        const char* row;
        std::uint32_t bits;
        int connector;
    };
    // Groups are depth 0; a row under a group that has a sibling further down carries bit 0.
    for (const Case& c : {Case{"KM0", 0u, 7}, Case{"A1", 1u, 7}, Case{"A3", 1u, 3}, Case{"KM1", 0u, 7},
                          Case{"B2", 1u, 3}, Case{"L1", 0u, 3}}) {
        EXPECT_EQ(row(c.row)->sibling_bits, c.bits) << c.row;
        EXPECT_EQ(row(c.row)->connector, c.connector) << c.row;
    }
    // Deep trees reuse the 32 bits: depth 33 is bit 1.
    CGanttTreeRow r(tree, 0);
    r.SetConnectorState(1u << 1, false);
    EXPECT_TRUE(r.HasSiblingAtLevel(33));
    EXPECT_FALSE(r.HasSiblingAtLevel(32));
}

TEST_F(Gantt_tree_fixture, ACollapsedGroupsRowsTakeNoRoomAndComeBackAsTheSameRows) {
    EXPECT_EQ(row("KM1")->GetTopDP(), himetric_to_px(tree.FirstRowTop() + 4 * tree.LineHeight()))
        << "four rows under the header";
    CGanttTreeRow* a1 = row("A1");
    tree.HideChildren(row("KM0"));
    EXPECT_EQ(names(true), (std::vector<std::string>{"KM0", "KM1", "B1", "B2", "L1"}));
    EXPECT_FALSE(a1->IsRowVisible());
    EXPECT_EQ(a1->GetRowHeight(), 0);
    EXPECT_EQ(row("KM1")->GetTopDP(), himetric_to_px(tree.FirstRowTop() + tree.LineHeight()));
    // Five shown rows, the header and three blank lines below the last row.
    EXPECT_EQ(tree.ContentHeight(),
              himetric_to_px(8 * tree.LineHeight() + tree.ToHimetric(tree.HeaderHeight())));
    // The state goes to the project's blob and back; a fresh tree opens with KM0 closed.
    const vq_memory blob = tree.ExpandStateBlob();
    tree.ShowChildren(row("KM0"));
    EXPECT_EQ(row("A1"), a1);
    EXPECT_TRUE(a1->IsRowVisible());
    CGanttTree again;
    again.source().set(activities, "StartLocation");
    again.RebuildRows(true);
    again.LoadRowsExpandState(&blob);
    EXPECT_EQ(again.Rows()[0]->branch_state, collapsed);
    EXPECT_FALSE(again.Rows()[1]->IsRowVisible());
    // A list shorter than the rows leaves the groups it does not reach open.
    const vq_memory short_list = write_expand_blob({collapsed});
    again.ShowChildren(again.Rows()[0]);
    again.LoadRowsExpandState(&short_list);
    EXPECT_EQ(again.Rows()[0]->branch_state, collapsed);
    EXPECT_EQ(again.FindRow(km[1]->get_handle())->branch_state, expanded);
}

TEST_F(Gantt_tree_fixture, KeysMoveOverShownRowsOnly) {
    tree.HideChildren(row("KM0"));
    const auto at = [&](const char* text) { return row(text)->index; };
    struct Case {
        const char* from;
        unsigned key;
        const char* to;
    };
    // A page of two lines: the rows summed from the next one until they fill it, less one.
    const long page = 2 * himetric_to_px(tree.LineHeight());
    tree.OnKeyDown(VK_F5, page);
    for (const Case& c : {Case{"KM0", VK_DOWN, "KM1"}, Case{"KM1", VK_UP, "KM0"}, Case{"KM0", VK_UP, "KM0"},
                          Case{"KM0", VK_NEXT, "KM1"}, Case{"B1", VK_NEXT, "L1"}, Case{"L1", VK_PRIOR, "B2"},
                          Case{"L1", VK_DOWN, "L1"}, Case{"B2", VK_HOME, "KM0"}, Case{"B2", VK_END, "KM0"}})
        EXPECT_EQ(tree.NextShownRowIndex(at(c.from), c.key), at(c.to)) << c.from << " key " << c.key;
}

// While an arrow key is down only the focus mark moves, by one shown row per press; its release
// selects the focused row alone and publishes it. Without a selection the first press focuses row 0.
TEST_F(Gantt_tree_fixture, ArrowKeysMoveTheFocusAndTheirReleaseSelectsTheFocusedRow) {
    tree.HideChildren(row("KM0"));
    int published = 0;
    tree.on_changed = [&] { ++published; };
    const long page = 100;
    tree.OnKeyDown(VK_UP, page);
    EXPECT_EQ(tree.FocusedIndex(), 0) << "no row selected: row 0 whatever the key";
    EXPECT_TRUE(tree.Rows()[0]->focused);
    tree.OnKeyDown(VK_DOWN, page); // the key that started the navigation moves it: Up, still row 0
    EXPECT_EQ(tree.FocusedIndex(), 0);
    EXPECT_TRUE(tree.OnKeyUp(VK_UP));
    EXPECT_EQ(tree.SelectedRows(), std::vector<CGanttTreeRow*>{row("KM0")});

    tree.SelectRow(row("KM1"), false);
    tree.SelectRow(row("L1"), true);
    published = 0;
    for (int press = 0; press < 2; ++press)
        tree.OnKeyDown(VK_DOWN, page);
    EXPECT_EQ(tree.FocusedIndex(), row("B2")->index) << "two shown rows on from the first selected one";
    EXPECT_TRUE(row("B2")->focused);
    EXPECT_EQ(tree.SelectedRows(), (std::vector<CGanttTreeRow*>{row("KM1"), row("L1")})) << "not yet";
    EXPECT_EQ(published, 0);
    EXPECT_TRUE(tree.OnKeyUp(VK_DOWN));
    EXPECT_EQ(tree.SelectedRows(), std::vector<CGanttTreeRow*>{row("B2")});
    EXPECT_FALSE(row("B2")->focused) << "the mark goes with the release";
    EXPECT_GT(published, 0);
    EXPECT_FALSE(tree.OnKeyUp(VK_DOWN)) << "a release without a press does nothing";
}

// Left closes the first selected row only when it is open, Right opens it only when it is closed.
TEST_F(Gantt_tree_fixture, LeftAndRightCloseAndOpenTheFirstSelectedRow) {
    tree.SelectRow(row("KM0"), false);
    tree.OnKeyDown(VK_RIGHT, 100);
    EXPECT_EQ(row("KM0")->branch_state, expanded);
    tree.OnKeyDown(VK_LEFT, 100);
    EXPECT_EQ(row("KM0")->branch_state, collapsed);
    EXPECT_FALSE(row("A1")->IsRowVisible());
    tree.OnKeyDown(VK_LEFT, 100);
    EXPECT_EQ(row("KM0")->branch_state, collapsed);
    tree.OnKeyDown(VK_RIGHT, 100);
    EXPECT_EQ(row("KM0")->branch_state, expanded);
    EXPECT_TRUE(row("A1")->IsRowVisible());
}

// A range reaches from the first selected row to the clicked one when that lies after it, else from
// the clicked row to the last selected one.
TEST_F(Gantt_tree_fixture, ARangeExtendsFromTheFirstOrToTheLastSelectedRow) {
    struct Case {
        std::vector<const char*> selected;
        const char* clicked;
        bool add;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {{"A2"}, "B1", false, {"A2", "A3", "KM1", "B1"}},
        {{"A3", "B1"}, "A1", false, {"A1", "A2", "A3", "KM1", "B1"}},
        {{"A3", "B2"}, "A1", false, {"A1", "A2", "A3", "KM1", "B1", "B2"}},
        {{"B2"}, "A2", true, {"A2", "A3", "KM1", "B1", "B2"}},
        {{}, "B1", false, {"B1"}},
    };
    for (const Case& c : cases) {
        tree.ClearRowSelection();
        for (const char* n : c.selected)
            tree.SelectRow(row(n), true);
        tree.SelectRow(row(c.clicked), c.add, true);
        std::vector<std::string> got;
        for (const CGanttTreeRow* r : tree.SelectedRows())
            got.push_back(r->Item()->GetDisplayText().str());
        EXPECT_EQ(got, c.after) << c.clicked;
    }
    EXPECT_EQ(tree.SelectedRowCount(), 1);
    EXPECT_EQ(tree.FirstSelectedRow(), row("B1")->index);
    EXPECT_EQ(tree.LastSelectedRow(), row("B1")->index);
    long at = 0;
    EXPECT_EQ(tree.NextSelectedRow(at), row("B1"));
    EXPECT_EQ(at, row("B1")->index + 1);
    EXPECT_EQ(tree.NextSelectedRow(at), nullptr);
    // A press below the last row clears the selection; ctrl adds a row, a press on a selected row keeps
    // the others.
    tree.SetTreeRect(RECT{0, 0, 300, 400});
    const auto middle = [&](const char* n) {
        const RECT r = row(n)->GetRowRect();
        return POINT{150, (r.top + r.bottom) / 2};
    };
    tree.OnLButtonDown(0, middle("A1"));
    tree.OnLButtonDown(MK_CONTROL, middle("B2"));
    tree.OnLButtonDown(0, middle("A1"));
    EXPECT_EQ(tree.SelectedRowCount(), 2);
    EXPECT_FALSE(tree.OnLButtonDown(0, POINT{150, 395}));
    EXPECT_EQ(tree.SelectedRowCount(), 0);
}

// Over a selected row the tree shows its own drag cursor, one document or a stack of them as one or
// several rows are selected; elsewhere in the tree the arrow, and nothing of its own outside it.
TEST_F(Gantt_tree_fixture, ASelectedRowShowsThePluginsDragCursor) {
    tree.SetTreeRect(RECT{0, 0, 300, 400});
    tree.SetRowNumberColumn(true, 700);
    const HINSTANCE module = mfc::rc::module_handle("VorelGantt");
    ASSERT_NE(module, nullptr) << "the plug-in's resources are registered";
    const HCURSOR one = ::LoadCursor(module, MAKEINTRESOURCE(CGanttTree::drag_one_cursor));
    const HCURSOR many = ::LoadCursor(module, MAKEINTRESOURCE(CGanttTree::drag_many_cursor));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(many, nullptr);
    EXPECT_NE(one, many);
    // The pointing hand keeps its hot spot, the finger's tip, before its picture.
    std::size_t size = 0;
    const unsigned char* hand = mfc::rc::find_blob(mfc::rc::cursor, 1006, size, module);
    ASSERT_NE(hand, nullptr);
    ASSERT_GT(size, 8u);
    EXPECT_EQ(std::vector<unsigned char>(hand, hand + 8),
              (std::vector<unsigned char>{11, 0, 3, 0, 0x89, 'P', 'N', 'G'}));
    const HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
    const auto middle = [&](const char* text) {
        const RECT r = row(text)->GetRowRect();
        return POINT{50, (r.top + r.bottom) / 2};
    };
    tree.SelectRow(row("A2"), false);
    struct Case {
        const char* what;
        POINT at;
        HCURSOR cursor;
    };
    for (const Case& c :
         {Case{"a selected row", middle("A2"), one}, Case{"a row not selected", middle("A1"), arrow},
          Case{"the header", POINT{50, 5}, arrow}, Case{"outside the tree", POINT{350, 50}, nullptr}})
        EXPECT_EQ(tree.CursorAt(c.at), c.cursor) << c.what;
    tree.SelectRow(row("B1"), true);
    EXPECT_EQ(tree.CursorAt(middle("A2")), many) << "several rows selected";
    EXPECT_TRUE(tree.UpdateCursor(middle("B1")));
    EXPECT_EQ(::GetCursor(), many);
    EXPECT_FALSE(tree.UpdateCursor(POINT{350, 50}));
    tree.SetRowNumberColumn(false);
    EXPECT_EQ(tree.CursorAt(middle("A2")), arrow) << "a tree without row numbers shows the arrow";
}

// A row-number column stands before the others: it shows each row's number on the tree's background
// (its place among the shown rows when the chart scrolls with its own bars, else among all rows),
// takes no caption and no order, keeps the width the user gave it, and the pointing hand shows over
// it, also over a selected row.
TEST_F(Gantt_tree_fixture, ARowNumberColumnNumbersTheRowsAndShowsThePointingHand) {
    tree.SetTreeRect(RECT{0, 0, 400, 400});
    tree.SetRowNumberColumn(true, 700);
    ASSERT_TRUE(tree.HasRowNumberColumn());
    ASSERT_EQ(tree.Columns().size(), 3u);
    EXPECT_TRUE(tree.Columns()[0]->row_number);
    EXPECT_FALSE(tree.Columns()[0]->tree_column);
    EXPECT_TRUE(tree.Columns()[1]->tree_column) << "the tree's lines go to the first data column";
    EXPECT_EQ(tree.Columns()[1]->start, 700);
    EXPECT_EQ(row("A1")->GetCellDescription(0), "") << "the number is drawn, not a text of the row";
    EXPECT_EQ(tree.SortedColumn(), -1) << "no key is the numbers'";

    // Without a chart the shown rows are numbered.
    tree.HideChildren(row("KM0"));
    EXPECT_EQ(row("KM1")->GetNumberIndex(), 1);

    const HINSTANCE module = mfc::rc::module_handle("VorelGantt");
    ASSERT_NE(module, nullptr);
    const HCURSOR hand = ::LoadCursor(module, MAKEINTRESOURCE(CGanttTree::hand_cursor));
    const HCURSOR one = ::LoadCursor(module, MAKEINTRESOURCE(CGanttTree::drag_one_cursor));
    ASSERT_NE(hand, nullptr);
    const RECT r = row("KM1")->GetRowRect();
    const LONG y = (r.top + r.bottom) / 2;
    tree.SelectRow(row("KM1"), false);
    EXPECT_EQ(tree.CursorAt(POINT{10, y}), hand) << "over the number of a selected row";
    EXPECT_EQ(tree.CursorAt(POINT{150, y}), one) << "over the rest of a selected row";
    EXPECT_EQ(tree.CursorAt(POINT{10, 5}), ::LoadCursor(nullptr, IDC_ARROW)) << "over the header";

    // Painted: the numbers' ground is the tree's background and a selected row's band the button face;
    // a row whose shapes are selected is light yellow, its number too.
    {
        const win32_test::Offscreen surface{400, 400};
        HDC dc = surface.dc();
        tree.Draw(dc, RECT{0, 0, 400, 400});
        const RECT b1 = row("B1")->GetRowRect();
        EXPECT_EQ(GetPixel(dc, 2, (b1.top + b1.bottom) / 2), Gantt_row_look{}.header_colour);
        EXPECT_EQ(GetPixel(dc, 2, y), Gantt_row_look{}.header_colour) << "a selected row's number";
        EXPECT_EQ(GetPixel(dc, 150, y), ::GetSysColor(COLOR_BTNFACE)) << "the selected row's band";
        tree.ToggleRowShapes(row("KM1"), false, false);
        tree.Draw(dc, RECT{0, 0, 400, 400});
        EXPECT_EQ(GetPixel(dc, 2, y), RGB(255, 255, 206));
        EXPECT_EQ(GetPixel(dc, 150, y), RGB(255, 255, 206));
    }

    // A width dragged stays through a new column list; the column goes when asked.
    tree.Columns()[0]->width = 1000;
    tree.LayoutColumns();
    tree.SetColumns("Name|Name|4000;Code|Code|1500;End|End|2000");
    EXPECT_EQ(tree.Columns()[0]->width, 1000);
    EXPECT_EQ(tree.Columns().size(), 4u);
    tree.SetRowNumberColumn(false);
    EXPECT_FALSE(tree.HasRowNumberColumn());
    EXPECT_TRUE(tree.Columns()[0]->tree_column);
    const HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW); // NOLINT(performance-no-int-to-ptr)
    EXPECT_EQ(tree.CursorAt(POINT{10, y}), arrow) << "no row numbers, no drag";
}

// In a chart the row numbers follow its scrolling: the shown rows with its own bars, all rows without.
// A caption's reference point follows its column's alignment: 6 pixels in from a left edge (more in the
// tree's own column), 3 from a right one; a caption of another alignment stands at 0 and is clipped
// away. The separator line closes the tree towards the bars.
TEST_F(Gantt_tree_fixture, CaptionsStandByTheirColumnsAlignmentAndTheBorderFacesTheBars) {
    tree.SetColumns("Name|Name|4000;Code|Code|1500;End|End|2000");
    tree.SetTreeRect(RECT{0, 0, 320, 200});
    auto& columns = tree.Columns();
    columns[1]->alignment = CGanttTreeColumn::align_right;
    columns[2]->alignment = 5;
    const win32_test::Offscreen surface{320, 200, true};
    HDC dc = surface.dc();
    tree.Draw(dc, RECT{0, 0, 320, 200});
    // The columns' dark pixels across the header's middle rows.
    const auto ink = [&](int c) {
        const RECT r = columns[static_cast<std::size_t>(c)]->HeaderRect();
        long first = -1, last = -1;
        for (long x = r.left + 1; x < r.right - 1; ++x)
            for (long y = r.top + 2; y < r.bottom - 2; ++y)
                if (GetRValue(GetPixel(dc, static_cast<int>(x), static_cast<int>(y))) < 100) {
                    if (first < 0)
                        first = x - r.left;
                    last = r.right - x;
                }
        return std::pair<long, long>{first, last};
    };
    const long tree_indent = static_cast<long>(tree.IconUnit() * (columns[0]->tree_icons ? 2.7 : 1.7));
    const auto [name_from, name_to] = ink(0);
    const long name_indent = columns[0]->tree_column ? tree_indent : 6;
    EXPECT_GE(name_from, name_indent) << "left: the indent in from the column's start";
    EXPECT_LE(name_from, name_indent + 2);
    const auto [code_from, code_to] = ink(1);
    EXPECT_GE(code_to, 3) << "right: 3 pixels in from the column's end";
    EXPECT_LE(code_to, 6);
    EXPECT_EQ(ink(2).first, -1) << "another alignment: at 0, clipped to its column";
    // The tree stands first: its right edge, less one, is the line towards the bars.
    EXPECT_EQ(GetPixel(dc, 319, 150), Gantt_row_look{}.separator_colour);
    EXPECT_GT(tree.TextHeight(dc), 0);

    struct Letters {
        long n;
        const char* text;
    };
    for (const Letters& l : {Letters{1, "A"}, Letters{26, "Z"}, Letters{27, "AA"}, Letters{52, "AZ"},
                             Letters{703, "AAA"}, Letters{0, ""}})
        EXPECT_EQ(CGanttTree::ColumnLetters(l.n), l.text) << l.n;
    EXPECT_EQ(tree.IconHalf(), tree.IconUnit() / 2 - 2);
    const RECT inner = tree.InnerRect();
    EXPECT_EQ(inner.top, 1 + tree.HeaderHeightPixels());
    EXPECT_EQ(inner.right, 319);
}

// A row answers which column and which bar line lie under a point; a turned tree has no column bands.
TEST_F(Gantt_tree_fixture, ARowFindsTheColumnAndTheLineUnderAPoint) {
    tree.SetTreeRect(RECT{0, 0, 300, 400});
    CGanttTreeRow* row = tree.GetRow(1);
    ASSERT_NE(row, nullptr);
    const RECT name_band = row->GetColumnRect(0), code_band = row->GetColumnRect(1);
    const RECT whole = row->GetRowRect();
    EXPECT_EQ(name_band.right, code_band.left);
    EXPECT_EQ(code_band.top, whole.top);
    EXPECT_EQ(code_band.bottom, whole.bottom);
    const LONG middle = (whole.top + whole.bottom) / 2;
    EXPECT_EQ(row->ColumnAtPoint(POINT{name_band.left + 1, middle}), 0);
    EXPECT_EQ(row->ColumnAtPoint(POINT{code_band.left, middle}), 1);
    EXPECT_EQ(row->ColumnAtPoint(POINT{code_band.left, whole.bottom}), -1) << "the next row's";
    EXPECT_EQ(row->ColumnAtPoint(POINT{code_band.right + 5, middle}), -1);

    EXPECT_EQ(row->LineAtPoint(10, whole.top), 0);
    EXPECT_EQ(row->LineAtPoint(10, whole.top + 20 * row->GetLineHeightDP()), row->line_count)
        << "below the last line: the line count";
    EXPECT_EQ(row->LineAtPoint(10, whole.top - 3 * row->GetLineHeightDP()), 0);
    EXPECT_EQ(row->ShapeAtPoint(POINT{10, middle}), nullptr) << "a row without bars of its own";

    // The tree column's text starts half a cell past the row's own level cell, or past the icon's cell.
    const long step = tree.IconUnit();
    struct Indent {
        bool icons;
        double cells;
    };
    for (const Indent& i : {Indent{false, 0.5}, Indent{true, 1.5}}) {
        tree.TreeColumn()->tree_icons = i.icons;
        EXPECT_EQ(row->GetIndent(), static_cast<long>(step * (row->level + i.cells))) << i.icons;
    }
    tree.TreeColumn()->tree_icons = false;
    const RECT button = row->GetButtonRect(), own = row->GetLevelCellRect(row->level, true);
    EXPECT_EQ(button.left, own.left);
    EXPECT_EQ(button.bottom, whole.bottom) << "pressed across the row's height";

    const std::uint32_t bits = row->sibling_bits;
    row->SetSiblingAtLevel(33);
    EXPECT_TRUE(row->HasSiblingAtLevel(1)) << "levels past 31 wrap";
    row->sibling_bits = bits;

    tree.SetVerticalLayout(true);
    const RECT turned = row->GetColumnRect(0);
    EXPECT_EQ(turned.top, 0);
    EXPECT_EQ(turned.bottom, 0);
    EXPECT_EQ(row->ColumnAtPoint(POINT{turned.left + 1, 0}), -1);
}

// A row is as high as its lines of the chart's two sources make it (packed, or one line each), its
// texts are centred on a line that counts the second source's only when the chart says so, and each
// row starts where the one before it ends; a row before the chart's row window takes no room.
TEST_F(Gantt_tree_fixture, ARowsHeightComesFromItsLinesAndTheChartsLineHeights) {
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, RECT{0, 0, 400, 300}, nullptr, 0));
    CGanttChart chart;
    CGanttChart::Settings s;
    s.source_one_line_height = 600;
    s.source_two_line_height = 400;
    s.source_two_line_counts = true;
    chart.Init(&window, s);
    CGanttTree& t = chart.Tree();
    t.SetColumns("Name|Name|4000;Code|Code|1500");
    t.source().set(activities, "StartLocation");
    t.RebuildRows(true);
    t.SetTreeRect(RECT{0, 0, 300, 300});
    ASSERT_GE(t.Rows().size(), 3u);
    CGanttTreeRow* r = t.GetRow(1);
    struct Case {
        bool packed;
        int lines;
        long two;
        long height, line_px;
    };
    const Case cases[] = {
        {true, 3, 1, 2 * 600 + 400, 23 + 15},
        {true, 1, 1, 600 + 400, 23 + 15}, // never below one line
        {true, 2, 0, 2 * 600, 23},
        {false, 3, 0, 600, 23},
        {false, 3, 2, 600 + 400, 23 + 15},
    };
    for (const Case& c : cases) {
        r->packed = c.packed;
        r->line_count = c.lines;
        r->source_two_lines = c.two;
        EXPECT_EQ(r->GetRowHeight(), c.height) << c.packed << c.lines << c.two;
        EXPECT_EQ(r->GetLineHeightDP(), c.line_px) << c.packed << c.lines << c.two;
        t.RenumberRows();
        EXPECT_EQ(t.GetRow(2)->GetTop(), r->GetTop() + c.height) << "the next row starts where it ends";
    }
    const RECT whole = r->GetRowRect();
    EXPECT_EQ(r->LineAtPoint(5, whole.top + 2 * himetric_to_px(500)), 2) << "lines of the general height";

    // Sideways the rows start from the header's edge and the columns run up from the tree's bottom.
    t.SetVerticalLayout(true);
    const RECT turned = r->GetRowRect();
    EXPECT_EQ(turned.left, r->GetTopDP()) << "the rows' tops count from the header's start";
    EXPECT_EQ(turned.right, r->GetBottomDP());
    EXPECT_EQ(t.GetRow(0)->GetTopDP(), t.HeaderHeight()) << "the first row starts past the header";
    EXPECT_EQ(turned.bottom, 300);
    EXPECT_EQ(turned.top, 300 - himetric_to_px(5500));
    const RECT code_cell = r->GetCellRect(1);
    EXPECT_EQ(code_cell.bottom, 300 - himetric_to_px(4000));
    EXPECT_EQ(code_cell.left, turned.left);
    const RECT name_cell = r->GetCellRect(0);
    EXPECT_EQ(name_cell.bottom, 300 - r->GetIndent()) << "the tree column's text above the indent";
    const long step = t.IconUnit();
    const RECT cell2 = r->GetLevelCellRect(2, true);
    EXPECT_EQ(cell2.top, 300 - 2 * step);
    EXPECT_EQ(cell2.bottom - cell2.top, step);
    EXPECT_EQ(cell2.left, turned.left + (r->GetLineHeightDP() - step) / 2);
    EXPECT_EQ(cell2.right, cell2.left + step);
    EXPECT_EQ(r->GetLevelCellRect(2, false).right, turned.right);
    const int level = r->level;
    r->level = 30; // an indent past the column's end leaves the text no room
    EXPECT_EQ(r->GetCellRect(0).bottom, r->GetCellRect(0).top);
    t.SetVerticalLayout(false);
    EXPECT_EQ(r->GetCellRect(0).left, r->GetCellRect(0).right);
    r->level = level;

    // A row's redraw asks for its own rectangle only.
    const RECT band = r->GetRowRect();
    ::ValidateRect(window.GetSafeHwnd(), nullptr);
    r->Redraw();
    RECT dirty{};
    ASSERT_TRUE(::GetUpdateRect(window.GetSafeHwnd(), &dirty, FALSE));
    EXPECT_TRUE(::EqualRect(&dirty, &band));

    // Rows before the row window's first take no room, in hundredths of a millimetre and in pixels.
    ASSERT_TRUE(chart.ApplyRowWindow(2, 100, true));
    t.RenumberRows();
    EXPECT_EQ(r->GetRowHeight(), 0);
    EXPECT_EQ(r->GetHeightDP(), 0);
    EXPECT_EQ(t.GetRow(2)->GetTop(), t.GetRow(0)->GetTop()) << "the first row shown starts at the top";
}

// A cell's description of fields (coloured, kind, colour, text) draws a circle or a coloured text; a
// group row's button shows its state, a leaf has none; each row draws its line along its top and the
// last one drawn closes the rows; a hidden row draws nothing.
TEST_F(Gantt_tree_fixture, ARowDrawsItsCellsDescriptionsButtonsAndLines) {
    struct Case {
        const char* description;
        bool coloured;
        long kind, colour;
        const char* text;
    };
    for (const Case& c : {Case{"1\n1\n255\nx", true, 1, 255, "x"}, Case{"1\n0\n255\nx", true, 0, 255, "x"},
                          Case{"0\n1\n255\nx", false, 0, 0, "x"}, Case{"1\n5\n0\n", true, 0, 0, ""},
                          Case{"A1", false, 0, 0, "A1"}}) {
        const CGanttTreeRow::CellDescription d = CGanttTreeRow::CellDescription::Read(c.description);
        EXPECT_EQ(d.coloured, c.coloured) << c.description;
        EXPECT_EQ(d.kind, c.kind) << c.description;
        EXPECT_EQ(d.colour, c.colour) << c.description;
        EXPECT_EQ(d.text, c.text) << c.description;
    }
    row("A1")->Item()->set_property(thread, code, variant("1\n1\n255\nx"));
    row("A2")->Item()->set_property(thread, code, variant("1\n0\n255\nWWW"));
    tree.SetColumns("Name|Name|4000;Code|Code|1500");
    tree.HideChildren(row("KM1"));
    tree.SetTreeRect(RECT{0, 0, 300, 300});
    const win32_test::Offscreen surface{300, 300, true};
    HDC dc = surface.dc();
    tree.Draw(dc, RECT{0, 0, 300, 300});

    // A1's code is a red circle at the cell's start, A2's a red text.
    const RECT a1 = row("A1")->GetCellRect(1);
    const long radius = tree.PointsToDevice(9) / 2;
    const long cx = a1.left + 1 + radius / 3 + radius;
    const long cy = a1.top + 1 + (row("A1")->GetLineHeightDP() - radius) / 2;
    EXPECT_EQ(GetPixel(dc, static_cast<int>(cx), static_cast<int>(cy)), RGB(255, 0, 0));
    const RECT a2 = row("A2")->GetCellRect(1);
    long red = 0;
    for (long x = a2.left; x < a2.right; ++x)
        for (long y = a2.top; y < a2.bottom; ++y) {
            const COLORREF p = GetPixel(dc, static_cast<int>(x), static_cast<int>(y));
            red += GetRValue(p) > 150 && GetGValue(p) < 90 && GetBValue(p) < 90 ? 1 : 0;
        }
    EXPECT_GT(red, 5) << "the text in the description's colour";

    // The buttons: the open group's a minus, the closed one's a plus, none for a leaf.
    const auto stroke = [&](const char* name, long dx, long dy) {
        const RECT own = row(name)->GetLevelCellRect(row(name)->level, true);
        const long top = (own.top + own.bottom) / 2 - tree.ScreenToDevice(16) / 2;
        return GetPixel(dc, static_cast<int>(own.left + dx), static_cast<int>(top + dy));
    };
    EXPECT_EQ(stroke("KM0", 6, 8), RGB(0, 0, 0)) << "an open group's minus";
    EXPECT_NE(stroke("KM0", 8, 6), RGB(0, 0, 0)) << "an open group has no plus";
    EXPECT_EQ(stroke("KM1", 8, 6), RGB(0, 0, 0)) << "a closed group's plus";
    EXPECT_NE(stroke("L1", 6, 8), RGB(0, 0, 0)) << "a leaf has no button";

    // Lines along the rows' tops in the plain pen, and one under the last row drawn.
    const RECT first = tree.GetRow(0)->GetRowRect();
    EXPECT_EQ(GetPixel(dc, 200, static_cast<int>(first.top)), RGB(0, 0, 0));
    const CGanttTreeRow* last = tree.Rows().back();
    const RECT end = last->GetRowRect();
    EXPECT_EQ(GetPixel(dc, 200, static_cast<int>(end.bottom)), RGB(0, 0, 0));
    EXPECT_NE(GetPixel(dc, 200, static_cast<int>(end.bottom) - 1), RGB(0, 0, 0));

    // The turned tree's glyphs are the same pictures a quarter turned; every state but the collapsed
    // one shows the open node's.
    EXPECT_EQ(CGanttTreeRow::GetButtonGlyph(true, collapsed).rotation(), 90);
    EXPECT_EQ(CGanttTreeRow::GetButtonGlyph(false, collapsed).rotation(), 0);
    EXPECT_EQ(&CGanttTreeRow::GetButtonGlyph(false, expanded), &CGanttTreeRow::GetButtonGlyph(false, leaf));

    // A hidden row draws nothing.
    const win32_test::Offscreen blank{300, 300, true};
    row("B1")->DrawRow(blank.dc(), 0);
    for (long y = 0; y < 300; y += 3)
        ASSERT_EQ(GetPixel(blank.dc(), 100, static_cast<int>(y)), RGB(255, 255, 255)) << y;
}

// The tree keeps one icon per name, at 16 x 16, until it frees its icons: a number names the icon
// manager's icon; a name no icon has is kept as an empty icon, asked once.
TEST_F(Gantt_tree_fixture, TheTreeKeepsOneIconPerNameUntilItFreesThem) {
    ASSERT_TRUE(icon_manager.AddIconImage(4400, wtest::solid_icon(RGB(0, 0, 255), 16)));
    CMultiIcon* icon = tree.GetIcon(vq_string(std::string_view("4400")));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetIconId(), 4400);
    EXPECT_EQ(icon->GetSize().cx, 16);
    EXPECT_EQ(icon->GetSize().cy, 16);
    EXPECT_NE(icon->GetHandle(), nullptr);
    EXPECT_EQ(tree.GetIcon(vq_string(std::string_view("4400"))), icon) << "kept";
    CMultiIcon* unknown = tree.GetIcon(vq_string(std::string_view("Nessuna")));
    ASSERT_NE(unknown, nullptr);
    EXPECT_TRUE(unknown->IsEmpty());
    EXPECT_EQ(tree.GetIcon(vq_string(std::string_view("Nessuna"))), unknown);
    EXPECT_EQ(tree.IconCount(), 2);
    tree.FreeIcons();
    EXPECT_EQ(tree.IconCount(), 0);
    EXPECT_EQ(tree.GetIcon(vq_string(std::string_view("4400")))->GetIconId(), 4400) << "made again";
    EXPECT_TRUE(icon_manager.RemoveIconImage(4400, 0));
}

// Over a column's border the split cursor shows, over a fixed column's border the arrow (its width
// can still be dragged); over the rest of the header the arrow.
TEST_F(Gantt_tree_fixture, TheBorderOfAFixedColumnShowsTheArrow) {
    tree.SetTreeRect(RECT{0, 0, 300, 400});
    const RECT code = tree.Columns()[0]->HeaderRect();
    const POINT border{code.right - 1, (code.top + code.bottom) / 2};
    ASSERT_EQ(tree.BorderHitColumn(border.x, border.y), 0);
    // System cursors are named by their numbers.
    const HCURSOR split = ::LoadCursor(nullptr, IDC_SIZEWE); // NOLINT(performance-no-int-to-ptr)
    const HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);  // NOLINT(performance-no-int-to-ptr)
    EXPECT_EQ(tree.CursorAt(border), split);
    tree.Columns()[0]->fixed = true;
    EXPECT_EQ(tree.CursorAt(border), arrow);
    EXPECT_EQ(tree.CursorAt(POINT{20, border.y}), arrow);
}

TEST_F(Gantt_tree_fixture, ChartRowNumbersCountShownRowsOnlyWhenTheChartScrollsItself) {
    for (const bool own_bars : {true, false}) {
        CGanttChart chart;
        CGanttChart::Settings settings;
        settings.scroll_bars = own_bars;
        chart.Init(nullptr, settings);
        chart.Tree().SetColumns("Name|Name|3000");
        chart.Tree().SetRowNumberColumn(true);
        chart.Tree().source().set(activities, "StartLocation");
        chart.Tree().RebuildRows(true);
        chart.Tree().HideChildren(chart.Tree().Rows()[0]);
        const CGanttTreeRow* second_group = chart.Tree().Rows()[4];
        ASSERT_TRUE(second_group->IsGroup());
        EXPECT_EQ(second_group->GetNumberIndex() + 1, own_bars ? 2 : 5) << own_bars;
    }
}

TEST_F(Gantt_tree_fixture, DeleteRunsForTheSelectedActivitiesOnlyAndNeverForAGroup) {
    std::vector<std::string> ran;
    tree.SetRowScripts("self.delete()", "f3", [&](const std::string& script, qItem* item) {
        ran.push_back(script + ":" + item->GetDisplayText().str());
        return true;
    });
    tree.OnKeyDown(VK_DELETE, 100);
    EXPECT_TRUE(ran.empty()) << "nothing selected, nothing deleted";
    tree.SelectRow(row("A2"), false);
    tree.SelectRow(row("KM1"), true);
    tree.SelectRow(row("B2"), true);
    tree.OnKeyDown(VK_DELETE, 100);
    EXPECT_EQ(ran, (std::vector<std::string>{"self.delete():A2", "self.delete():B2"}));
    ran.clear();
    tree.OnKeyDown(VK_F3, 100);
    EXPECT_EQ(ran, (std::vector<std::string>{"f3:A2"}));
}

// Siblings are ordered by the keys, each group's rows among themselves; a title's click orders by its
// column, a second click turns the order, and rows added later take their place in it.
TEST_F(Gantt_tree_fixture, SortKeysOrderTheSiblingsAndATitlesPressOrdersNothing) {
    struct Case {
        const char* keys;
        std::vector<std::string> order;
    };
    const std::vector<std::string> source{"KM0", "A1", "A2", "A3", "KM1", "B1", "B2", "L1"};
    // Groups have no code: an empty value, which comes before any text.
    const std::vector<std::string> by_code_down{"L1", "KM0", "A3", "A2", "A1", "KM1", "B2", "B1"};
    for (const Case& c : {Case{"", source}, Case{"Code;0", by_code_down}, Case{"*self.Code;0", by_code_down},
                          Case{"Name;0", {"L1", "KM1", "B2", "B1", "KM0", "A3", "A2", "A1"}},
                          Case{"NoSuchMember;1;Code;0", by_code_down}, Case{";1;Code;0", source}}) {
        tree.SetSortKeys(parse_sort_keys(c.keys));
        tree.RebuildRows(false);
        EXPECT_EQ(names(), c.order) << c.keys;
    }
    // The keys are the tree's own: another page's tree orders by none of them.
    tree.SetSortKeys(parse_sort_keys("Code;0"));
    EXPECT_TRUE(CGanttTree().SortKeys().empty());
    EXPECT_EQ(tree.SortKeys().size(), 1u);
    // Lines and connectors follow the new order: B1 is now KM1's last row.
    tree.SetSortKeys(parse_sort_keys("Code;0"));
    tree.ArrangeRows();
    EXPECT_EQ(row("B1")->connector, 3);
    EXPECT_EQ(row("B2")->connector, 7);
    EXPECT_EQ(row("KM1")->connector, 3);

    tree.SetSortKeys({});
    tree.RebuildRows(false);
    tree.SetTreeRect(RECT{0, 0, 400, 300});
    // A press on a column's title off its border does nothing: no order, no selection.
    const LONG title_y = tree.HeaderHeight() / 2;
    const LONG code_x = himetric_to_px(4000) + 10;
    row("A2")->selected = true;
    ASSERT_TRUE(tree.OnLButtonDown(0, POINT{code_x, title_y}));
    EXPECT_EQ(tree.SortedColumn(), -1);
    EXPECT_EQ(names(), source);
    EXPECT_EQ(tree.SelectedRows(), std::vector<CGanttTreeRow*>{row("A2")});
    tree.SetSortKeys(parse_sort_keys("Code;0"));
    EXPECT_EQ(tree.SortedColumn(), 1) << "the keys' first member is the code column's";
    tree.ArrangeRows();
    add("A0", km[0], 1);
    ASSERT_TRUE(tree.RefreshRows());
    EXPECT_EQ(names(), (std::vector<std::string>{"L1", "KM0", "A3", "A2", "A1", "A0", "KM1", "B2", "B1"}));
}

// Equal values on a key leave the order to the next key: 5 and 5.0 are equal, and so is a value marked
// invalid to anything. Values whose kinds do not compare stop the sort, and the rows keep their order.
TEST_F(Gantt_tree_fixture, TheNextKeyDecidesEqualValuesAndKindsThatDoNotCompareKeepTheOrder) {
    CGanttTreeRow* group = row("KM0");
    ASSERT_NE(group, nullptr);
    const auto children = [&] {
        std::vector<std::string> out;
        for (const CGanttTreeRow* r : group->children)
            out.push_back(r->Item()->GetDisplayText().str());
        return out;
    };
    const auto set = [&](const char* text, variant first, variant second) {
        row(text)->sort_variants[0] = std::move(first);
        row(text)->sort_variants[1] = std::move(second);
    };
    variant marked(1L);
    marked.SetFlag(variant::flag_invalid);
    struct Case {
        variant a1, a2, a3;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases{
        {variant(5L), variant(vq_number(5.0)), variant(2L), {"A3", "A2", "A1"}},
        {variant(5L), variant(vq_number(5.0)), marked, {"A2", "A1", "A3"}},
        {variant(vq_date(2027, 1, 1)), variant("x"), variant(2L), {"A1", "A2", "A3"}},
    };
    tree.SetSortKeys(parse_sort_keys("first;1;second;0"));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<CGanttTreeRow*> before(group->children.begin(), group->children.end());
        std::sort(before.begin(), before.end(), [&](CGanttTreeRow* p, CGanttTreeRow* q) {
            return p->Item()->GetDisplayText().str() < q->Item()->GetDisplayText().str();
        });
        std::copy(before.begin(), before.end(), group->children.begin()); // A1, A2, A3
        set("A1", cases[i].a1, variant(1L));
        set("A2", cases[i].a2, variant(3L));
        set("A3", cases[i].a3, variant(0L));
        tree.SortChildren(&tree.Root(), 0);
        EXPECT_EQ(children(), cases[i].order) << i;
    }
    // The empty key ends the keys: nothing moves.
    tree.SetSortKeys(parse_sort_keys(";1;second;0"));
    set("A1", variant(), variant(9L));
    tree.SortChildren(&tree.Root(), 0);
    EXPECT_EQ(children(), (std::vector<std::string>{"A1", "A2", "A3"}));
}

TEST(Gantt_tree_rows, ValuesCompareByTheirKinds) {
    variant marked(vq_number(1.0));
    marked.SetFlag(variant::flag_invalid);
    const variant span(date_time_span(90));
    struct Case {
        variant a, b;
        int less, greater; // 1 true, 0 false, -1 a type error
    };
    const std::vector<Case> cases{
        {variant(), variant(), 0, 0},
        {variant("b"), variant(), 0, 1},
        {variant(""), variant(), 0, 0},
        {variant(vq_date(2027, 1, 1)), variant(), 0, 1},
        {variant(-3L), variant(), 1, 0},
        {variant(vq_number(2.5)), variant(), 0, 1},
        {variant(), variant("a"), 1, 0},
        {variant(), variant(vq_date(2027, 1, 1)), 1, 0},
        {variant(), variant(-2L), 0, 1},
        {variant(), span, 1, 0},
        {variant(5L), variant(vq_number(5.0)), 0, 0},
        {variant(vq_number(5.0)), variant(5L), 0, 0},
        {variant(4L), variant(vq_number(4.5)), 1, 0},
        {variant(true), variant(vq_number(0.5)), 0, 1},
        {variant(vq_number(0.5)), variant(true), -1, -1},
        {variant(100L), span, 0, 1},
        {variant(vq_number(90.0)), span, 0, 0},
        {variant("a"), variant("B"), 1, 0},
        {variant("b"), variant("a"), 0, 1},
        {variant("a"), variant(1L), -1, -1},
        {variant(vq_date(2027, 1, 1)), variant(vq_date(2027, 1, 2)), 1, 0},
        {variant(vq_date(2027, 1, 1)), variant("x"), -1, -1},
        {span, variant(date_time_span(120)), 1, 0},
        {span, variant(60L), 0, 1},
        {span, variant("x"), -1, 1},
        {marked, variant(9L), 0, 0},
        {variant(9L), marked, 0, 0},
    };
    const auto answer = [](auto compare) {
        try {
            return compare() ? 1 : 0;
        } catch (const variant_error& e) {
            return e.code() == 50 ? -1 : -2;
        }
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(answer([&] { return value_less(c.a, c.b); }), c.less) << i;
        EXPECT_EQ(answer([&] { return value_greater(c.a, c.b); }), c.greater) << i;
    }
    // The plain forms read their value as its variant.
    EXPECT_TRUE(value_less(3L, variant(vq_number(3.5))));
    EXPECT_TRUE(value_greater(variant(4L), 3L));
    EXPECT_TRUE(value_less(vq_date(2027, 1, 1), variant(vq_date(2027, 2, 1))));
    EXPECT_TRUE(value_greater(vq_number(1.5), variant()));
}

// A bitmap turned by a quarter is as wide as it was high; each pixel lands where the turn puts it.
TEST(Gantt_tree_rows, BitmapsAndIconsTurnByQuarters) {
    const win32::Memory_dc memory(nullptr);
    HDC dc = memory.get();
    const LONG w = 16, h = 32;
    const auto header = [](LONG width, LONG height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        return info;
    };
    const auto at = [](LONG x, LONG y, LONG width) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    };
    std::vector<std::uint32_t> pixels(at(0, h, w));
    for (LONG j = 0; j < h; ++j)
        for (LONG i = 0; i < w; ++i)
            pixels[at(i, j, w)] = static_cast<std::uint32_t>(RGB(i * 8, j * 4, 77));
    const win32::Bitmap source_bitmap(CreateCompatibleBitmap(dc, w, h));
    HBITMAP source = source_bitmap.get();
    BITMAPINFO in = header(w, h);
    ASSERT_EQ(SetDIBits(dc, source, 0, static_cast<UINT>(h), pixels.data(), &in, DIB_RGB_COLORS), h);
    struct Case {
        int angle;
        LONG cw, ch;
        LONG x, y; // where pixel (3, 5) goes
    };
    for (const Case& c : {Case{0, w, h, 3, 5}, Case{90, h, w, h - 1 - 5, 3},
                          Case{180, w, h, w - 1 - 3, h - 1 - 5}, Case{270, h, w, 5, w - 1 - 3}}) {
        const win32::Bitmap turned_bitmap(rotate_bitmap(dc, source, c.angle));
        HBITMAP turned = turned_bitmap.get();
        ASSERT_NE(turned, nullptr) << c.angle;
        BITMAP bm{};
        ASSERT_NE(GetObject(turned, sizeof bm, &bm), 0);
        EXPECT_EQ(bm.bmWidth, c.cw) << c.angle;
        EXPECT_EQ(bm.bmHeight, c.ch) << c.angle;
        std::vector<std::uint32_t> out(pixels.size());
        BITMAPINFO back = header(c.cw, c.ch);
        ASSERT_EQ(GetDIBits(dc, turned, 0, static_cast<UINT>(c.ch), out.data(), &back, DIB_RGB_COLORS), c.ch);
        EXPECT_EQ(out[at(c.x, c.y, c.cw)] & 0xFFFFFFu, pixels[at(3, 5, w)] & 0xFFFFFFu) << c.angle;
    }
    EXPECT_EQ(rotate_bitmap(dc, source, 45), nullptr);
    EXPECT_EQ(rotate_bitmap(dc, nullptr, 90), nullptr);

    // An icon's copy is made once and kept under the icon, whatever angle is asked later.
    const win32::Bitmap mask(CreateCompatibleBitmap(dc, w, h));
    ICONINFO parts{TRUE, 0, 0, mask.get(), source};
    HICON icon = CreateIconIndirect(&parts);
    ASSERT_NE(icon, nullptr);
    {
        Rotated_icons icons;
        HICON turned = icons.get_rotated_icon(dc, icon, 90);
        ASSERT_NE(turned, nullptr);
        EXPECT_EQ(icons.get_rotated_icon(dc, icon, 180), turned);
        EXPECT_EQ(icons.size(), 1u);
        ICONINFO made{};
        ASSERT_TRUE(GetIconInfo(turned, &made));
        const win32::Bitmap made_mask(made.hbmMask), made_colour(made.hbmColor);
        BITMAP bm{};
        ASSERT_NE(GetObject(made.hbmColor, sizeof bm, &bm), 0);
        EXPECT_EQ(bm.bmWidth, h);
        EXPECT_EQ(bm.bmHeight, w);
        EXPECT_EQ(icons.get_rotated_icon(dc, nullptr, 90), nullptr);
        icons.destroy_rotated_icons();
        EXPECT_EQ(icons.size(), 0u);
        EXPECT_NE(icons.get_rotated_icon(dc, icon, 270), nullptr); // made afresh, destroyed with the cache
    }
    DestroyIcon(icon);
}

TEST(Gantt_chart, TheTreeStyleAndTheHeaderFontReadTheirPartsAndKeepTheRest) {
    Gantt_row_look look;
    read_tree_style("16777215;1;0;100;0", look);
    EXPECT_EQ(look.header_colour, RGB(255, 255, 255));
    EXPECT_TRUE(look.separator_lines);
    EXPECT_EQ(look.separator_style, 0);
    EXPECT_EQ(look.separator_width, 1) << "one point is one pixel at 96 dots an inch";
    EXPECT_EQ(look.separator_colour, RGB(0, 0, 0));
    read_tree_style("255;0;;600", look);
    EXPECT_EQ(look.header_colour, RGB(255, 0, 0));
    EXPECT_FALSE(look.separator_lines);
    EXPECT_EQ(look.separator_width, 8);
    EXPECT_EQ(look.separator_colour, RGB(0, 0, 0)) << "a part left out keeps the look's";
    read_tree_style("x;y", look);
    EXPECT_EQ(look.header_colour, RGB(255, 0, 0));

    Gantt_font font;
    read_font("Serif;12;700;1", font);
    EXPECT_EQ(font, (Gantt_font{"Serif", 1200, 700, true}));
    read_font(";3;5000", font);
    EXPECT_EQ(font, (Gantt_font{"Serif", 1200, 700, true})) << "sizes and weights out of range are left";
}

// A width in hundredths of a point is drawn 1 to 20 pixels wide, whatever number the tree style or a
// row presentation's pen gives, beyond the range of a long included.
TEST(Gantt_chart, LineWidthsOfAnySizeGiveOneToTwentyPixels) {
    const struct {
        const char* width;
        long pixels;
    } cases[] = {
        {"75", 1},
        {"150", 2},
        {"1499", 19},
        {"1500", 20},
        {"0", 1},
        {"-600", 1},
        {"9223372036854775807", 20},
        {"99999999999999999999", 20},
        {"-99999999999999999999", 1},
    };
    for (const auto& c : cases) {
        Gantt_row_look look;
        read_tree_style(std::string("0;1;0;") + c.width + ";0", look);
        EXPECT_EQ(look.separator_width, c.pixels) << c.width;
        Gantt_row_presentation row;
        vorel_gantt::read_presentation_pen(std::string("0;") + c.width + ";0", row);
        EXPECT_EQ(row.pen_width, c.pixels) << c.width;
    }
}

// A font size is written with a point before its decimals, also where the C library's locale puts a
// comma there.
TEST(Gantt_chart, AFontSizeKeepsItsDecimalsUnderADecimalCommaLocale) {
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "it_IT.UTF-8") == nullptr)
        GTEST_SKIP() << "the locale it_IT.UTF-8 is not generated on this machine";
    Gantt_font font;
    read_font("Sans;8.5;400;0", font);
    Gantt_row_presentation row;
    vorel_gantt::read_presentation_font("Serif;10.25;700;0;255", row);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(font.points_100, 850);
    EXPECT_EQ(row.font.points_100, 1025);
    EXPECT_EQ(row.text_colour, RGB(255, 0, 0));
}

// A printout starts at the first row whatever the screen shows, breaks pages between rows, leaves
// closed groups' rows out and gives the screen its view back.
TEST_F(Gantt_tree_fixture, APrintoutPagesTheRowsFromTheFirstAndLeavesTheViewAsItWas) {
    register_gantt_shapes();
    CGanttChart chart;
    chart.Init(nullptr, CGanttChart::Settings{});
    show_activities(chart);
    chart.SetRects(RECT{0, 0, 400, 100}, RECT{0, 0, 400, 100});
    chart.ScrollClamped(0, 40, false, 0);
    const POINT origin = chart.Origin();
    const RECT area = chart.ChartArea();
    ASSERT_GT(origin.y, 0);
    const long header = chart.Tree().HeaderHeight(), row_h = himetric_to_px(chart.Tree().LineHeight());
    const COLORREF band = chart.RowLook().group_band_colour;
    // On paper a selected row keeps its band.
    chart.Tree().SelectRow(chart.Tree().Rows()[0], false, false, false);
    struct Case {
        bool km0_closed;
        int pages;
        std::vector<std::pair<int, int>> group_rows; // page and row of each group's band
    };
    for (const Case& c : {Case{false, 3, {{0, 0}, {1, 1}}}, Case{true, 2, {{0, 0}, {0, 1}}}}) {
        if (c.km0_closed)
            chart.Tree().HideChildren(chart.Tree().Rows()[0]);
        else
            chart.Tree().ShowChildren(chart.Tree().Rows()[0]);
        // Three rows to a page, at one dot a pixel and no margins.
        const SIZE paper{static_cast<LONG>(px_to_himetric(400)),
                         static_cast<LONG>(px_to_himetric(header + 3 * row_h + 5))};
        print::Page_renderer pages(paper, RECT{0, 0, 0, 0}, 96);
        EXPECT_EQ(chart.PrintPages(pages), c.pages);
        ASSERT_EQ(pages.GetPageCount(), c.pages);
        // Past the group's button and name, inside its first column.
        for (const auto& [page, row] : c.group_rows)
            EXPECT_EQ(pages.GetPage(page)->pixel_colorref(100, header + row * row_h + 2), band)
                << "page " << page << " row " << row;
        if (!c.km0_closed) {
            EXPECT_EQ(chart.Origin().y, origin.y);
        }
        EXPECT_TRUE(EqualRect(&chart.ChartArea(), &area));
        EXPECT_FALSE(chart.IsPrinting());
    }
}

// A time span wider than a page goes on strips of pages, each strip with all its rows' pages; counting
// the pages draws none and gives the number a printout makes.
TEST_F(Gantt_tree_fixture, AWideTimeSpanPrintsOnStripsOfPagesThatCountingForetells) {
    register_gantt_shapes();
    for (int i = 0; i < 12; ++i)
        add(("W" + std::to_string(i)).c_str(), km[2], i * 5);
    CGanttChart chart;
    chart.Init(nullptr, CGanttChart::Settings{});
    show_activities(chart);
    chart.SetRects(RECT{0, 0, 400, 100}, RECT{0, 0, 400, 100});
    const long header = chart.Tree().HeaderHeight(), row_h = himetric_to_px(chart.Tree().LineHeight());
    const long whole = chart.PrintWidth();
    ASSERT_GT(whole, 300);
    const auto pages_for = [&](long width_px, int& counted) {
        const SIZE paper{static_cast<LONG>(px_to_himetric(width_px)),
                         static_cast<LONG>(px_to_himetric(header + 3 * row_h + 5))};
        print::Page_renderer pages(paper, RECT{0, 0, 0, 0}, 96);
        counted = chart.PrintPages(pages, true);
        EXPECT_EQ(pages.GetPageCount(), 0) << "counting drew a page";
        return chart.PrintPages(pages);
    };
    int wide_counted = 0, narrow_counted = 0;
    const int wide = pages_for(whole + 20, wide_counted);
    const int narrow = pages_for(whole / 2, narrow_counted);
    EXPECT_EQ(wide_counted, wide);
    EXPECT_EQ(narrow_counted, narrow);
    EXPECT_GT(wide, 1) << "the rows take more than a page";
    EXPECT_GT(narrow, wide) << "the time span beyond the page was cut off";
    EXPECT_EQ(narrow % wide, 0) << "each strip prints every row: " << narrow << " and " << wide;
    EXPECT_FALSE(chart.IsPrinting());
}

// A long printout streams into its file: every row is printed, however many sheets it takes.
TEST_F(Gantt_tree_fixture, ALongPrintoutStreamsEveryRowIntoThePdf) {
    register_gantt_shapes();
    for (int i = 0; i < 90; ++i)
        add(("C" + std::to_string(i)).c_str(), km[2], i % 20);
    CGanttChart chart;
    chart.Init(nullptr, CGanttChart::Settings{});
    show_activities(chart);
    chart.SetRects(RECT{0, 0, 400, 100}, RECT{0, 0, 400, 100});
    const long header = chart.Tree().HeaderHeight(), row_h = himetric_to_px(chart.Tree().LineHeight());
    const std::size_t rows = chart.Tree().Rows().size();
    const int sheets = static_cast<int>((rows + 2) / 3);
    ASSERT_GT(sheets, 20) << "more than the sheets a printout used to stop at";
    const SIZE paper{static_cast<LONG>(px_to_himetric(400)),
                     static_cast<LONG>(px_to_himetric(header + 3 * row_h + 5))};
    const std::filesystem::path pdf =
        std::filesystem::temp_directory_path() / ("gantt_stream_" + std::to_string(::getpid()) + ".pdf");
    print::Page_renderer pages(paper, RECT{0, 0, 0, 0}, 96);
    ASSERT_TRUE(pages.StreamPdf(pdf.string()));
    EXPECT_EQ(chart.PrintPages(pages), sheets);
    EXPECT_EQ(pages.GetPage(0), nullptr) << "no sheet is kept in memory";
    ASSERT_TRUE(pages.FinishPdf());
    std::ifstream in(pdf, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int count = 0;
    for (std::size_t at = text.find("/Type /Page"); at != std::string::npos;
         at = text.find("/Type /Page", at + 1))
        count += text.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_EQ(count, sheets);
    std::filesystem::remove(pdf);
    EXPECT_FALSE(chart.IsPrinting());
}

// Row styles as a repository gives them, with the templates that bind a presentation's three values to
// a style item ("Done" blue-lined on a green band, "Black" with an empty band, "Clear" with none) and
// the default look's (a grey pen over the project).
constexpr long style_template = 917599001, default_template = 917599002;
qType* compile_row_styles() {
    std::ifstream in(std::string(VQ_SOURCE_ROOT) + "/repository/system/10_system.qvrs");
    std::stringstream system;
    system << in.rdbuf();
    const char* text = R"(
type 0x40499001 GanttRowStyle
  property Name text
  property Font text
  property GridPen text
  property BandColour long
end
item SensorTemplate 1
  Id = 917599001
end
item TemplateField 1 in SensorTemplate:1.Fields
  Key = "1"
  Expression = "self.Font"
end
item TemplateField 2 in SensorTemplate:1.Fields
  Key = "2"
  Expression = "self.GridPen"
end
item TemplateField 3 in SensorTemplate:1.Fields
  Key = "3"
  Expression = "self.BandColour"
end
item SensorTemplate 2
  Id = 917599002
end
item TemplateField 4 in SensorTemplate:2.Fields
  Key = "2"
  Expression = "\"0;75;8421504\""
end
item GanttRowStyle 11
  Name = "Done"
  Font = "Serif;10;700;1;255"
  GridPen = "1;100;16711680"
  BandColour = 65280
end
item GanttRowStyle 12
  Name = "Black"
  Font = ""
  GridPen = ""
end
item GanttRowStyle 13
  Name = "Clear"
  Font = "Serif"
  GridPen = "9"
  BandColour = -1
end
)";
    std::vector<std::string> errors;
    EXPECT_TRUE(
        kernel::repository::compile({{"10_system.qvrs", system.str()}, {"styles.qvrs", text}}, 9, errors))
        << (errors.empty() ? "" : errors.front());
    return qEngine_resources::instance().get_qtype(std::string_view("GanttRowStyle"));
}

std::vector<qItem*> all_items(qType* type) {
    std::vector<qItem*> items;
    qCollection* all = type ? type->GetQAllItemCollection() : nullptr;
    for (int i = 0; all && i < all->GetElementsNo(); ++i)
        if (qItem* item = all->GetAt(i); item && !item->is_deleted())
            items.push_back(item);
    return items;
}

// The chart keeps a presentation for every row style item, keyed by its number, and a default one; a
// row's style is asked of its item once per change of the data, and rows of one style share its
// presentation. A style's values follow its item: a new band colour is seen once the kernel tells.
TEST_F(Gantt_tree_fixture, RowStylesGiveTheRowsTheirPresentationsAndFollowTheirItems) {
    qType* styles = compile_row_styles();
    ASSERT_NE(styles, nullptr);
    CGanttChart chart;
    chart.Init(nullptr, CGanttChart::Settings{});
    CGanttTree& t = chart.Tree();
    t.source().set(activities, "StartLocation");
    t.SetColumns("Name|Name|4000");
    t.RebuildRows(true);
    chart.SetUpDefaultRowPresentation(project, default_template);
    chart.row_presentation_template = style_template;
    chart.row_presentation_items = [&] { return all_items(styles); };
    chart.RefreshRowPresentations();
    ASSERT_EQ(chart.RowPresentationCount(), 3u);
    t.SetRowStyleExpression("if self.Name = \"A2\" or self.Name = \"B2\" then 11 elseif self.Name = \"B1\" "
                            "then 12 elseif self.Name = \"L1\" then 13 elseif self.Name = \"A3\" then 99 "
                            "else 0 end if");
    const auto row_in = [&](const char* text) {
        for (CGanttTreeRow* r : t.Rows())
            if (r->Item() && r->Item()->GetDisplayText().str() == text)
                return r;
        return static_cast<CGanttTreeRow*>(nullptr);
    };
    CGanttRowPresentation* done = t.PresentationOf(*row_in("A2"));
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done, chart.GetRowPresentation(11, false));
    EXPECT_EQ(t.PresentationOf(*row_in("B2")), done);
    EXPECT_EQ(t.PresentationOf(*row_in("A1")), nullptr) << "no style: the tree's own look";
    EXPECT_EQ(t.PresentationOf(*row_in("A3")), &chart.DefaultRowPresentation()) << "a style that is none";
    EXPECT_EQ(chart.GetRowPresentation(11, true), &chart.DefaultRowPresentation());
    // A row follows its item: A1 renamed "B2" takes B2's style once the kernel tells.
    CGanttTreeRow* a1 = row_in("A1");
    a1->Item()->set_property(thread, name, variant("B2"));
    thread->commit_transaction();
    EXPECT_EQ(t.PresentationOf(*a1), nullptr) << "until the kernel tells, the style it had";
    while (CTimerManager::instance().OnIdle()) {
    }
    EXPECT_EQ(t.PresentationOf(*a1), done);

    struct Case {
        long id;
        Gantt_font font;
        COLORREF text;
        bool band;
        COLORREF band_colour;
        bool pen;
        int pen_style;
        COLORREF pen_colour;
    };
    const Case cases[] = {
        {11, {"Serif", 1000, 700, true}, RGB(255, 0, 0), true, RGB(0, 255, 0), true, 1, RGB(0, 0, 255)},
        // A band value that is empty reads as black; no pen text: no pen of its own.
        {12, Gantt_font{}, RGB(20, 20, 20), true, RGB(0, 0, 0), false, 0, RGB(160, 160, 160)},
        // A negative band: none; a pen style past the last one: no pen.
        {13,
         {"Serif", 900, 400, false},
         RGB(20, 20, 20),
         false,
         RGB(255, 255, 255),
         false,
         0,
         RGB(160, 160, 160)},
    };
    for (const Case& c : cases) {
        const Gantt_row_presentation& look = chart.GetRowPresentation(c.id, false)->Look();
        EXPECT_EQ(look.font, c.font) << c.id;
        EXPECT_EQ(look.text_colour, c.text) << c.id;
        EXPECT_EQ(look.has_band, c.band) << c.id;
        EXPECT_EQ(look.band_colour, c.band_colour) << c.id;
        EXPECT_EQ(look.has_pen, c.pen) << c.id;
        EXPECT_EQ(look.pen_style, c.pen_style) << c.id;
        EXPECT_EQ(look.pen_colour, c.pen_colour) << c.id;
    }
    const Gantt_row_presentation& by_default = chart.DefaultRowPresentation().Look();
    EXPECT_TRUE(by_default.has_pen);
    EXPECT_EQ(by_default.pen_colour, RGB(128, 128, 128));
    EXPECT_FALSE(by_default.has_band);

    // The planner gives "Done" a red band: its presentation reads it when the kernel tells, the rows
    // keep the same presentation.
    qItem* done_item = done->Source();
    ASSERT_NE(done_item, nullptr);
    done_item->set_property(thread, styles->get_property_no("BandColour"), variant(255L));
    thread->commit_transaction();
    while (CTimerManager::instance().OnIdle()) {
    }
    EXPECT_EQ(done->Look().band_colour, RGB(255, 0, 0));
    chart.RefreshRowPresentations();
    EXPECT_EQ(t.PresentationOf(*row_in("A2")), done) << "the same styles: the same presentations";

    // A style deleted: its rows take the default look; the others are made again.
    qEngine_resources::instance().delete_item(thread, done_item);
    thread->commit_transaction();
    chart.RefreshRowPresentations();
    EXPECT_EQ(chart.RowPresentationCount(), 2u);
    EXPECT_EQ(t.PresentationOf(*row_in("A2")), &chart.DefaultRowPresentation());
}

TEST(Gantt_chart, SettingsComeIntoRange) {
    CGanttChart::Settings s;
    s.line_height = 250;
    s.day_pixels = 0;
    s.header_himetric = 0;
    s.band_himetric = -5;
    const CGanttChart::Settings c = CGanttChart::Clamped(s);
    EXPECT_EQ(c.line_height, 400);
    EXPECT_EQ(c.day_pixels, 1);
    EXPECT_EQ(c.header_himetric, 300);
    EXPECT_EQ(c.band_himetric, 0);
    s.day_pixels = 5000;
    EXPECT_EQ(CGanttChart::Clamped(s).day_pixels, 100);
}

TEST(Gantt_chart, TheBandLiesBeforeOrAfterTheChartAndTakesTheClippedPart) {
    const RECT L{0, 0, 400, 300}, S{50, 20, 350, 280};
    struct Case {
        const char* what;
        bool horizontal, tree_first, clipped;
        RECT chart, band;
    };
    const Case cases[] = {
        {"across, tree first", true, true, false, {100, 0, 400, 300}, {0, 0, 100, 300}},
        {"across, tree first, clipped", true, true, true, {50, 0, 400, 300}, {0, 0, 50, 300}},
        {"across, tree after", true, false, false, {0, 0, 300, 300}, {300, 0, 400, 300}},
        {"across, tree after, clipped", true, false, true, {0, 0, 350, 300}, {350, 0, 400, 300}},
        {"down, tree first", false, true, false, {0, 0, 400, 200}, {0, 200, 400, 300}},
        {"down, tree first, clipped", false, true, true, {0, 0, 400, 280}, {0, 280, 400, 300}},
        {"down, tree after", false, false, false, {0, 100, 400, 300}, {0, 0, 400, 100}},
        {"down, tree after, clipped", false, false, true, {0, 20, 400, 300}, {0, 0, 400, 20}},
    };
    for (const Case& c : cases) {
        RECT chart, band;
        CGanttChart::Split(L, S, 100, c.horizontal, c.tree_first, c.clipped, chart, band);
        EXPECT_TRUE(operator_eq(chart, c.chart)) << c.what;
        EXPECT_TRUE(operator_eq(band, c.band)) << c.what;
    }
    // A clipped band of no height after the chart keeps the item's top.
    RECT chart, band;
    CGanttChart::Split(L, S, 0, false, false, true, chart, band);
    EXPECT_EQ(chart.top, 0);
}

TEST_F(Gantt_tree_fixture, TheRowWindowActsOnceAndLeavesBarsToItsRowsOnly) {
    CGanttChart chart;
    chart.Init(nullptr, CGanttChart::Settings{});
    chart.Tree().source().set(activities, "StartLocation");
    chart.Tree().RebuildRows(true);
    const auto& rows = chart.Tree().Rows();
    EXPECT_FALSE(chart.ApplyRowWindow(2, 5, false)) << "disabled";
    EXPECT_FALSE(chart.ApplyRowWindow(0, 0, true)) << "the window a new chart starts with";
    EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [&](const CGanttTreeRow* r) {
        return r->shapes_shown && chart.RowShowsBar(*r);
    }));
    EXPECT_TRUE(chart.ApplyRowWindow(2, 5, true));
    EXPECT_FALSE(chart.ApplyRowWindow(2, 5, true)) << "the same window again";
    std::vector<bool> bars, own;
    for (const CGanttTreeRow* r : rows) {
        bars.push_back(chart.RowShowsBar(*r));
        own.push_back(r->shapes_shown);
    }
    EXPECT_EQ(bars, (std::vector<bool>{false, false, true, true, true, false, false, false}));
    EXPECT_EQ(own, bars) << "the rows' own bars show in the window only";
    // Rows before the window take no room.
    EXPECT_FALSE(rows[1]->IsRowVisible());
    EXPECT_EQ(rows[2]->GetTopDP(), chart.Tree().FirstRowTopDP()) << "the first row under the header";
    EXPECT_TRUE(chart.ApplyRowWindow(0, 8, true));
    EXPECT_TRUE(
        std::all_of(rows.begin(), rows.end(), [](const CGanttTreeRow* r) { return r->shapes_shown; }));
}

// The guard holds the chart's manager loading while it lives; nothing without a chart or a manager.
// The chart's tree is what its Init makes through CreateTree (a chart of a derived kind may make its own),
// once: a second Init makes no second tree and no second pair of scroll bars.
TEST_F(Gantt_tree_fixture, TheChartsInitMakesItsTreeOnceThroughCreateTree) {
    struct Own_tree_chart : CGanttChart {
        int made = 0;
        long asked_template = -1;
        std::unique_ptr<CGanttTree> CreateTree(CGanttChart* owner, long template_id) override {
            ++made;
            asked_template = template_id;
            return CGanttChart::CreateTree(owner, template_id);
        }
    } chart;
    EXPECT_FALSE(chart.HasTree()) << "no tree before Init";
    chart.Init(nullptr, CGanttChart::Settings{});
    ASSERT_TRUE(chart.HasTree());
    CGanttTree* tree = &chart.Tree();
    EXPECT_EQ(tree->chart(), &chart);
    EXPECT_EQ(chart.made, 1);
    EXPECT_EQ(chart.asked_template, 0) << "a chart bound to no cell has no tree template";
    const CInternalScrollers* bars = chart.GetScrollers();
    ASSERT_NE(bars, nullptr);
    chart.Init(nullptr, CGanttChart::Settings{});
    EXPECT_EQ(chart.made, 1) << "a second Init makes no second tree";
    EXPECT_EQ(&chart.Tree(), tree);
    EXPECT_EQ(chart.GetScrollers(), bars) << "nor a second pair of bars";
}

TEST_F(Gantt_tree_fixture, TheShapesLoadingGuardHoldsTheChartsManagerLoadingWhileItLives) {
    { Shapes_loading_guard none(nullptr); }
    CGanttChart bare;
    ASSERT_EQ(bare.GetShapeManager(), nullptr) << "not initialised: no manager";
    { Shapes_loading_guard no_manager(&bare); }
    vorel_gantt::register_draw_manager();
    CGanttChart chart;
    chart.Init(nullptr, CGanttChart::Settings{});
    CShapeManager* m = chart.GetShapeManager();
    ASSERT_NE(m, nullptr);
    {
        Shapes_loading_guard outer(&chart);
        EXPECT_TRUE(m->IsShapesLoading());
        { Shapes_loading_guard inner(&chart); }
        EXPECT_TRUE(m->IsShapesLoading()) << "the outer guard still holds";
    }
    EXPECT_FALSE(m->IsShapesLoading());
}

// The page's manager is a time-location chart to whoever takes it for one: time along x over rows of
// no place, the dates its axis spans (the chart's start and end dates), and its rows in HIMETRIC.
TEST_F(Gantt_tree_fixture, ThePagesManagerAnswersAsATimeLocationChartOverItsRows) {
    register_gantt_shapes(false);
    constexpr int width = 640, height = 240;
    CGanttChart chart;
    CGanttChart::Settings settings;
    settings.day_pixels = 12;
    chart.Init(nullptr, settings);
    CGanttDrawManager* m = chart.Manager();
    ASSERT_NE(m, nullptr);
    const CTimeLocShapeManager& base = *m;
    EXPECT_FALSE(base.GetUseProjectSizeInLoc()) << "a chart not by location";
    EXPECT_DOUBLE_EQ(base.GetLocPerHimetricDensity(), 1.0);
    EXPECT_EQ(chart.GetStartDate(), vq_date()) << "nothing laid out yet";
    chart.Tree().source().set(activities, "StartLocation");
    chart.Tree().RebuildRows(true);
    chart.SetRects(RECT{0, 0, width, height}, RECT{0, 0, width, height});
    const win32_test::Offscreen surface{width, height};
    chart.Paint(surface.dc(), RECT{0, 0, width, height});
    ASSERT_FALSE(m->range().empty());
    EXPECT_EQ(base.GetHorzAxeMode(), CTimeLocShapeManager::axis_time);
    EXPECT_EQ(base.GetVertAxeMode(), CTimeLocShapeManager::axis_none) << "the rows";
    EXPECT_EQ(base.GetStartDate(), m->range().first);
    EXPECT_EQ(base.GetEndDate(), m->range().last);
    EXPECT_EQ(chart.GetStartDate(), m->range().first);
    EXPECT_EQ(chart.GetEndDate(), m->range().last);
    m->on_area_range_set_in_cm(10.0, 4.0);
    EXPECT_TRUE(base.IsUserSheetMode());
    double w = 0, h = 0;
    EXPECT_TRUE(base.GetUserSheetSizeCm(w, h));
    EXPECT_DOUBLE_EQ(w, 10.0);
    EXPECT_DOUBLE_EQ(base.GetLocPerHimetricDensity(), 1.0) << "the rows are no project's places";
}

namespace {
// Counts the view events the chart's shapes hear.
class View_event_probe : public CShape {
public:
    bool OnEvent(long code, long, long) override {
        if (code == shape_event::view_moved)
            ++moved;
        else if (code == shape_event::view_resized)
            ++resized;
        return false;
    }
    int moved = 0, resized = 0;
};
} // namespace

// The chart shows its bars in its host's draw area: the layout places the area over the chart area
// (physical, visible and logical rectangles), the scroll moves the area's logical top-left, the shapes
// hear of a moved view (50) and of a new size (202), and the area paints what the page paints.
TEST_F(Gantt_tree_fixture, TheChartLaysOutScrollsAndPaintsThroughItsHostsDrawArea) {
    register_gantt_shapes(false);
    for (int i = 0; i < 30; ++i)
        add(("D" + std::to_string(i)).c_str(), km[2], i * 3);
    constexpr int width = 640, height = 240;
    CDrawArea host_area;
    CGanttChart chart;
    CGanttChart::Settings settings;
    settings.day_pixels = 12;
    chart.SetDrawArea(&host_area, nullptr);
    chart.Init(nullptr, settings);
    ASSERT_EQ(chart.GetDrawArea(), &host_area);
    ASSERT_NE(chart.Manager(), nullptr);
    EXPECT_EQ(host_area.GetShapeManager(), chart.Manager()) << "the draw manager is the area's";
    show_activities(chart);
    auto* probe =
        static_cast<View_event_probe*>(chart.Manager()->AddShape(std::make_unique<View_event_probe>()));
    const RECT all{0, 0, width, height};
    chart.SetRects(all, all, all, false);
    EXPECT_TRUE(::IsRectEmpty(&host_area.GetPhysicalRect())) << "not laid out without being asked";
    chart.SetRects(all, all, all, true);
    const RECT c = chart.ChartArea();
    EXPECT_TRUE(::EqualRect(&host_area.GetPhysicalRect(), &c));
    EXPECT_TRUE(::EqualRect(&host_area.GetPhysicalVisibleRect(), &c));
    // The band is as wide as set, though that is more than 45 % of this page.
    EXPECT_EQ(chart.TreeBand().right - chart.TreeBand().left, chart.Manager()->convHimetric2DP(8000.0));
    // The scroll bars see the area's rectangle, scale included, over the tree's whole height.
    const RECT visible = chart.GetVisibleRect();
    EXPECT_TRUE(::EqualRect(&visible, &c));
    const auto whole_down = [&chart] {
        const RECT w = chart.GetWholeRect(), t = chart.Tree().GetWholeRect();
        return w.top == t.top && w.bottom == t.bottom;
    };
    EXPECT_TRUE(whole_down());
    const RECT log = host_area.GetLogDrawingRect();
    const RECT c_log = host_area.Medium2AreaLP(c);
    EXPECT_TRUE(::EqualRect(&log, &c_log));
    EXPECT_EQ(log.left, 0);
    EXPECT_EQ(log.right - log.left, c.right - c.left);
    EXPECT_EQ(probe->moved, 1);
    EXPECT_EQ(probe->resized, 1);
    // Laid out again as it was: nobody hears of it; forced, both events go.
    chart.Layout(false);
    EXPECT_EQ(probe->moved, 1);
    EXPECT_EQ(probe->resized, 1);
    chart.Layout(true);
    EXPECT_EQ(probe->moved, 2);
    EXPECT_EQ(probe->resized, 2);
    // Moved without a new size: only the view's move.
    const RECT shifted{0, 10, width, height + 10};
    chart.SetRects(shifted, shifted, shifted, true);
    EXPECT_EQ(probe->moved, 3);
    EXPECT_EQ(probe->resized, 2);
    chart.SetRects(all, all, all, true);
    const win32_test::Offscreen page{width, height}, area{width, height};
    chart.Paint(page.dc(), all); // the days the activities span are read as the page paints
    const int moved = probe->moved;
    // No step, no move; a step moves the area's origin and the logical drawing with it.
    EXPECT_EQ(chart.DoScroll(0, 0, false, 0), 0);
    EXPECT_EQ(probe->moved, moved);
    EXPECT_EQ(chart.DoScroll(30, 20, false, 0), 1);
    EXPECT_EQ(host_area.GetLogTopLeft().x, 30);
    EXPECT_EQ(host_area.GetLogTopLeft().y, 20);
    EXPECT_EQ(chart.Origin().y, 20);
    EXPECT_TRUE(whole_down()) << "scrolled, the rows' extent moves with the tree's";
    EXPECT_EQ(chart.GetVisibleRect().top - chart.GetWholeRect().top, 20);
    EXPECT_EQ(chart.GetVisibleRect().left - chart.GetWholeRect().left, 30);
    EXPECT_EQ(host_area.GetLogDrawingRect().left, 30);
    EXPECT_EQ(probe->moved, moved + 1);
    chart.DoScroll(5, 0, false, 0);
    EXPECT_EQ(chart.Origin().x, 35) << "from where the area stood";
    chart.DoScroll(0, 0, true, 0);
    EXPECT_EQ(chart.Origin().x, 0) << "absolute: from the start of the scale";
    EXPECT_EQ(chart.Origin().y, 0);
    // The area paints what the page paints, the tree beside it.
    chart.DoScroll(24, 10, false, 0);
    const std::unique_ptr<CShape> gone = chart.Manager()->RemoveShape(probe);
    chart.Paint(page.dc(), all);
    chart.PaintTo(area.dc());
    int differ = 0, inked = 0;
    // Beside the splitter's line and the scroll bars, which the page adds.
    for (int y = 0; y < c.bottom; y += 3)
        for (int x = 0; x < c.right; x += 3) {
            if (x == c.left - 1)
                continue;
            const COLORREF p = ::GetPixel(page.dc(), x, y);
            differ += p != ::GetPixel(area.dc(), x, y);
            inked += x >= c.left && p != RGB(255, 255, 255);
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(inked, 100) << "bars and scale in the chart area";
}

// The page painted whole, open and with its first group closed, looked at where its layout puts
// things: each shown row's name in its cell of the tree, the first group's button, each shown
// activity's bar in the chart over its own rect, the splitter's dark line between band and chart, and
// below the last shown row neither text nor bar (closing the group leaves nothing of its rows behind).
TEST_F(Gantt_tree_fixture, ThePageShowsItsRowsBarsAndSplitterWhereItLaysThemOut) {
    Between_rows_shape::register_creator(); // the row grid under the bars, as the program has it
    register_gantt_shapes();
    constexpr int width = 640, height = 240;
    CGanttChart chart;
    chart.Init(nullptr, banded(7000));
    chart.Tree().SetColumns("Name|Name|3000;Code|Code|1500;Start|Start|2300");
    chart.Tree().source().set(activities, "StartLocation");
    chart.Tree().RebuildRows(true);
    chart.SetRects(RECT{0, 0, width, height}, RECT{0, 0, width, height});
    const win32_test::Offscreen surface{width, height};
    HDC dc = surface.dc();
    std::size_t shown = 0;
    const auto look = [&](const std::string& name) {
        SCOPED_TRACE(name);
        const RECT all{0, 0, width, height};
        win32::fill_solid(dc, all, RGB(255, 255, 255));
        chart.Paint(dc, all);
        const auto picture = gantt_test::saved_picture(dc, name);
        ASSERT_NE(picture, nullptr);
        CGanttDrawManager* m = chart.Manager();
        ASSERT_NE(m, nullptr);
        const COLORREF fill = m->settings().bar_colour;
        const RECT& band = chart.TreeBand();
        const RECT& area = chart.ChartArea();
        std::size_t bars = 0;
        shown = 0;
        LONG last_bottom = band.top;
        for (const CGanttTreeRow* r : chart.Tree().Rows()) {
            if (!r->IsRowVisible())
                continue;
            ++shown;
            const RECT row = r->GetRowRect();
            last_bottom = std::max(last_bottom, row.bottom);
            EXPECT_EQ(chart.RowAtPoint(area.left + 5, (row.top + row.bottom) / 2), r) << "across the bars";
            EXPECT_EQ(chart.RowAtPoint(band.left + 5, row.top), r) << "across the tree";
            if (row.bottom > area.bottom - 20)
                continue; // under the scroll bar
            const std::string text = r->Item()->GetDisplayText().str();
            EXPECT_GT(gantt_test::ink_in(*picture, r->GetCellRect(0)), 5) << text << "'s name";
            const CGanttTaskDo* bar = m->find_task(r->Item()->get_handle());
            if (!bar || !chart.RowShowsBar(*r))
                continue;
            const RECT b = bar->GetRect();
            if (b.right - b.left < 6 || b.left < area.left)
                continue;
            ++bars;
            EXPECT_GE(b.top, row.top) << text << ": the bar in its row";
            EXPECT_LE(b.bottom, row.bottom) << text << ": the bar in its row";
            const RECT inside{b.left + 2, b.top + 2, b.right - 2, b.bottom - 2};
            EXPECT_GT(gantt_test::share_in(*picture, inside, fill), 0.6) << text << "'s bar";
        }
        EXPECT_GT(bars, 0u);
        const CGanttTreeRow* first = chart.Tree().Rows()[0];
        EXPECT_EQ(chart.RowAtPoint(width, first->GetRowRect().top + 2), nullptr) << "past the item";
        EXPECT_EQ(chart.RowAtPoint(area.left + 5, last_bottom + 2), nullptr) << "under the last row";
        EXPECT_GT(gantt_test::ink_in(*picture, first->GetButtonRect()), 2) << "the first group's button";
        const LONG x = band.right - 1;
        EXPECT_GT(gantt_test::share_along(*picture, POINT{x, band.top + 30}, POINT{x, band.top + 120},
                                          RGB(112, 112, 112)),
                  0.95)
            << "the splitter";
        if (last_bottom + 2 < area.bottom - 20) {
            const RECT below_tree{band.left + 1, last_bottom + 2, band.right - 2, area.bottom - 20};
            const RECT below_chart{area.left, last_bottom + 2, area.right - 20, area.bottom - 20};
            EXPECT_EQ(gantt_test::ink_in(*picture, below_tree), 0) << "no text below the last row";
            EXPECT_EQ(gantt_test::share_in(*picture, below_chart, fill), 0.0) << "no bar below the last row";
        }
    };
    look("gantt_page_open");
    EXPECT_EQ(shown, chart.Tree().Rows().size()) << "open, every row shows";
    const std::size_t open = shown;
    chart.Tree().HideChildren(chart.Tree().Rows()[0]);
    look("gantt_page_collapsed");
    EXPECT_LT(shown, open) << "the first group's rows hidden";
}

// The page's rows are painted by the chart's row grid, a shape of its manager, not by a sheet's band:
// the band of a row of a style that gives one when the row carries no bars (KM0's group row: green;
// A2 carries its bar and takes none), no band for a row of no style (KM1), and the line along each
// row's top in the pen of its presentation (A2: blue). With the lines between rows switched off the
// grid paints nothing.
TEST_F(Gantt_tree_fixture, TheRowGridPaintsTheBandsAndLinesOfTheChartsRows) {
    Between_rows_shape::register_creator();
    register_gantt_shapes(false);
    constexpr int width = 640, height = 240;
    CGanttChart chart;
    chart.Init(nullptr, banded(7000));
    chart.Tree().SetColumns("Name|Name|3000");
    // Style 11 gives a blue pen and a green band: A2's (whose bar keeps the band off) and KM0's.
    qType* styles = compile_row_styles();
    chart.row_presentation_template = style_template;
    chart.row_presentation_items = [&] { return all_items(styles); };
    chart.Tree().SetRowStyleExpression("if self.Name = \"A2\" or self.Name = \"KM0\" then 11 else 0 end if");
    chart.Tree().source().set(activities, "StartLocation");
    chart.Tree().RebuildRows(true);
    chart.SetRects(RECT{0, 0, width, height}, RECT{0, 0, width, height});
    CGanttDrawManager* m = chart.Manager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->chart(), &chart);
    const win32_test::Offscreen surface{width, height};
    HDC dc = surface.dc();
    struct Seen {
        int blue_line = 0, group_band = 0, styled_band = 0, unstyled_band = 0;
    };
    const auto paint = [&] {
        const RECT all{0, 0, width, height};
        win32::fill_solid(dc, all, RGB(255, 255, 255));
        chart.Paint(dc, all);
        Seen seen;
        const RECT& area = chart.ChartArea();
        for (const Graphics_row& r : chart.get_container_rows()->rows) {
            const bool a2 = r.item == row("A2")->item();
            const CGanttTreeRow* tree_row =
                chart.LaidTreeRows()[static_cast<std::size_t>(&r - chart.get_container_rows()->rows.data())];
            const bool km0 = tree_row->Item() == km[0], km1 = tree_row->Item() == km[1];
            for (LONG x = area.left; x < area.right; ++x) {
                if (a2 && GetPixel(dc, x, r.start) == RGB(0, 0, 255))
                    ++seen.blue_line;
                if (a2 && GetPixel(dc, x, (r.start + r.end) / 2) == RGB(0, 255, 0))
                    ++seen.styled_band;
                const COLORREF middle = GetPixel(dc, x, (r.start + r.end) / 2);
                if (km0 && middle == RGB(0, 255, 0))
                    ++seen.group_band;
                if (km1 && (middle == RGB(0, 255, 0) || middle == chart.RowLook().group_band_colour))
                    ++seen.unstyled_band;
            }
        }
        return seen;
    };
    Seen seen = paint();
    ASSERT_NE(m->row_grid(), nullptr);
    EXPECT_EQ(m->row_band(), nullptr) << "the page makes no sheet band";
    {
        // The area's drawing runs over the chart's whole range along time, from its first day to its
        // last at 12 pixels a day; across the rows it keeps the area's own extent.
        const CGraphItemArea& area = chart.Container().get_area();
        const RECT drawing = area.GetLogDrawingRect();
        const POINT from = area.Medium2AreaLP(POINT{m->axis().at(m->range().first), 0});
        const POINT to = area.Medium2AreaLP(POINT{m->axis().at(m->range().last), 0});
        EXPECT_EQ(drawing.left, from.x);
        EXPECT_EQ(drawing.right, to.x);
        EXPECT_EQ(to.x - from.x, (m->range().last - m->range().first) / (24 * 60) * 12);
        const RECT shown = area.Medium2AreaLP(area.GetPhysicalRect());
        EXPECT_EQ(drawing.bottom - drawing.top, shown.bottom - shown.top);
    }
    EXPECT_GT(seen.blue_line, 100) << "A2's top line in its presentation's pen";
    EXPECT_EQ(seen.styled_band, 0) << "a row with a bar of its own takes no band in the chart";
    EXPECT_GT(seen.group_band, 100) << "KM0's band: its style's, with no bars in its row";
    EXPECT_EQ(seen.unstyled_band, 0) << "KM1's row names no style: no band";

    // Lower in the window and scrolled, the lines keep to the tree's rows: the grid places each row
    // from its place in the tree, in the draw area's logical units, on the page and drawn on its own
    // as the area's shape.
    chart.SetRects(RECT{0, 40, width, height}, RECT{0, 40, width, height});
    chart.DoScroll(0, 6, false, 0);
    const POINT origin = chart.Origin();
    EXPECT_EQ(origin.y, 6);
    const auto in_chart = [&](const CGanttTreeRow* of) -> const CGanttTreeRow* {
        for (const CGanttTreeRow* r : chart.Tree().Rows())
            if (r->item() == of->item())
                return r;
        return nullptr;
    };
    ASSERT_NE(in_chart(row("A2")), nullptr);
    const RECT a2 = in_chart(row("A2"))->GetRowRect();
    const auto blue_along = [&](LONG y) {
        int n = 0;
        for (LONG x = chart.ChartArea().left; x < chart.ChartArea().right; ++x)
            n += GetPixel(dc, x, y) == RGB(0, 0, 255) ? 1 : 0;
        return n;
    };
    paint();
    EXPECT_GT(blue_along(a2.top), 100) << "on the page, A2's line along its row's top";
    win32::fill_solid(dc, RECT{0, 0, width, height}, RGB(255, 255, 255));
    {
        const RECT& physical = chart.GetDrawArea()->GetPhysicalRect();
        const int dx = static_cast<int>(physical.left - origin.x),
                  dy = static_cast<int>(physical.top - origin.y);
        ::OffsetViewportOrgEx(dc, dx, dy, nullptr);
        m->row_grid()->Draw(dc, 0, chart.GetDrawArea());
        ::OffsetViewportOrgEx(dc, -dx, -dy, nullptr);
    }
    EXPECT_GT(blue_along(a2.top), 100) << "drawn on its own, A2's line along its row's top";
    EXPECT_EQ(blue_along(a2.top - 1) + blue_along(a2.top + 1), 0) << "and nowhere beside it";

    Gantt_row_look look = chart.RowLook();
    look.separator_lines = false;
    chart.SetRowLook(look);
    seen = paint();
    EXPECT_EQ(seen.blue_line, 0);
    EXPECT_EQ(seen.group_band, 0);
}

// A1 carries the bars of A2 and A3 (their Line names it). Where the page packs its rows' bars, A2
// overlaps A1 and takes a second lane, A3 starts after A1 and shares A1's lane. A1's row grows to two
// lines and the rows below move down. A3 dragged back over A1 and A2 is laid in a third lane when it is
// let go, and its row grows again. Without the page's pack switch the three share A1's one line.
TEST_F(Gantt_tree_fixture, BarsDrawnInAnotherActivitysRowLieInLanesAndTheRowGrowsToHoldThem) {
    Between_rows_shape::register_creator();
    register_gantt_shapes();
    install_gantt_tools(); // the row engine, the arranger and the mover
    const int line = activity->add_property(line_member, variant::vt_item);
    qItem* a1 = row("A1")->Item();
    qItem* a2 = row("A2")->Item();
    qItem* a3 = row("A3")->Item();
    a2->set_property(thread, line, variant(a1));
    a3->set_property(thread, line, variant(a1));
    constexpr int width = 640, height = 240;
    const win32_test::Offscreen surface{width, height};
    HDC dc = surface.dc();
    const RECT all{0, 0, width, height};
    const auto set_up = [&](CGanttChart& c, bool pack) {
        CGanttChart::Settings settings;
        settings.band_himetric = 5000;
        settings.day_pixels = 12;
        settings.rows_pack = pack;
        c.Init(nullptr, settings);
        c.Tree().SetColumns("Name|Name|3000;Code|Code|1500");
        c.Tree().source().set(activities, "StartLocation");
        c.Tree().RebuildRows(true);
        c.SetRects(all, all);
        c.Paint(dc, all);
        c.Paint(dc, all); // a packing row took the lines its lanes asked for
    };
    {
        CGanttChart flat;
        set_up(flat, false);
        CGanttTreeRow* host = flat.Tree().FindRow(a1->get_handle());
        ASSERT_NE(host, nullptr);
        EXPECT_FALSE(host->packed);
        EXPECT_EQ(host->line_count, 1);
        EXPECT_EQ(host->GetRowHeight(), flat.Tree().LineHeight()) << "one line";
        const auto top = [&](qItem* a) { return flat.Manager()->find_task(a->get_handle())->GetRect().top; };
        EXPECT_EQ(top(a2), top(a1)) << "A2 over A1 on the row's one line";
        EXPECT_EQ(top(a3), top(a1));
        EXPECT_EQ(flat.Tree().FindRow(km[1]->get_handle())->GetTopDP(), host->GetBottomDP());
        // What the lanes of a packing row would ask for leaves the row at one line.
        flat.set_container_row_height(a1->get_handle(), 3 * host->GetHeightDP());
        EXPECT_EQ(host->line_count, 1);
    }
    CGanttChart chart;
    set_up(chart, true);
    const auto paint = [&] { chart.Paint(dc, all); };
    const auto shown = [&] {
        std::vector<std::string> out;
        for (const CGanttTreeRow* r : chart.Tree().Rows())
            out.push_back(r->Item()->GetDisplayText().str());
        return out;
    };
    const auto bar = [&](qItem* a) { return chart.Manager()->find_task(a->get_handle())->GetRect(); };
    EXPECT_EQ(shown(), (std::vector<std::string>{"KM0", "A1", "KM1", "B1", "B2", "L1"}));
    CGanttTreeRow* host = chart.Tree().FindRow(a1->get_handle());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->line_count, 2);
    const long lane = himetric_to_px(chart.Tree().LineHeight());
    EXPECT_EQ(bar(a2).top - bar(a1).top, lane) << "A2 overlaps A1: the lane below";
    EXPECT_EQ(bar(a3).top, bar(a1).top) << "A3 starts after A1 ends: A1's lane";
    EXPECT_GE(bar(a1).top, host->GetRowRect().top);
    EXPECT_LE(bar(a2).bottom, host->GetRowRect().bottom);
    EXPECT_EQ(chart.Tree().FindRow(km[1]->get_handle())->GetTopDP(), host->GetBottomDP());
    win32::fill_solid(dc, all, RGB(255, 255, 255));
    paint();
    EXPECT_EQ(host->line_count, 2) << "painted again, nothing changes";
    {
        // Each bar painted in its own lane: A2 below A1 where they overlap, A3 on A1's line after it.
        const auto picture = gantt_test::saved_picture(dc, "gantt_lanes");
        ASSERT_NE(picture, nullptr);
        const COLORREF fill = chart.Manager()->settings().bar_colour;
        for (qItem* a : {a1, a2, a3}) {
            const RECT r = bar(a);
            const RECT inside{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
            EXPECT_GT(gantt_test::share_in(*picture, inside, fill), 0.6) << a->GetDisplayText().str();
        }
        const RECT r1 = bar(a1), r2 = bar(a2);
        const RECT under_a1{std::max(r1.left, r2.left) + 2, r1.bottom + 1, std::min(r1.right, r2.right) - 2,
                            r2.top - 1};
        EXPECT_EQ(gantt_test::share_in(*picture, under_a1, fill), 0.0) << "the lanes apart";
    }

    // A3 dragged five days back, over A1 and A2: selected first, then dragged by its body.
    const RECT r3 = bar(a3);
    const POINT press{(r3.left + r3.right) / 2, (r3.top + r3.bottom) / 2};
    std::vector<std::string> deleted;
    chart.Tree().SetRowScripts("self.delete()", "", [&](const std::string&, qItem* item) {
        deleted.push_back(item->GetDisplayText().str());
        return true;
    });
    chart.OnLButtonDown(MK_LBUTTON, press);
    chart.OnLButtonUp(0, press);
    EXPECT_EQ(chart.Manager()->selected(), a3->get_handle());
    EXPECT_EQ(chart.Tree().FirstSelected(), nullptr) << "A3's bar is no reason to select A1's row";
    chart.OnKeyDown(VK_DELETE);
    EXPECT_TRUE(deleted.empty()) << "Delete after a press on A3's bar reached A1";
    paint();
    // Five days back: from day 6 to day 1, over A1 in its lane (A1 spans three days).
    const LONG day = (bar(a1).right - bar(a1).left) / 3;
    const POINT to{press.x - 5 * day, press.y};
    chart.OnLButtonDown(MK_LBUTTON, press);
    chart.OnMouseMove(MK_LBUTTON, POINT{press.x - 2 * day, press.y});
    chart.OnMouseMove(MK_LBUTTON, to);
    chart.OnLButtonUp(0, to);
    EXPECT_EQ(a3->get_property(start).GetDate(), vq_date(2027, 1, 1) + 1 * 1440) << "the drag moved A3";
    paint();
    paint();
    EXPECT_EQ(host->line_count, 3) << "three bars over each other: three lanes";
    const std::set<LONG> tops{bar(a1).top, bar(a2).top, bar(a3).top};
    EXPECT_EQ(tops.size(), 3u);
    EXPECT_LE(bar(a3).bottom, host->GetRowRect().bottom);

    // Their Line cleared, A2 and A3 have rows of their own again and A1's row one line.
    a2->set_property(thread, line, variant());
    a3->set_property(thread, line, variant());
    paint();
    EXPECT_EQ(shown(), (std::vector<std::string>{"KM0", "A1", "A2", "A3", "KM1", "B1", "B2", "L1"}));
    EXPECT_EQ(host->line_count, 1);
}

// With summary shapes on, each group row shows a summary bar from its first activity's start to its
// last one's end, folded or open; a group row keeps one line. Off, no group shows one.
TEST_F(Gantt_tree_fixture, GroupRowsShowASummaryBarOverTheirActivitiesSpan) {
    register_gantt_shapes();
    constexpr int width = 640, height = 240;
    CGanttChart chart;
    chart.Init(nullptr, banded(5000));
    CGanttTree& t = chart.Tree();
    t.SetColumns("Name|Name|3000");
    t.source().set(activities, "StartLocation");
    t.RebuildRows(true);
    chart.SetRects(RECT{0, 0, width, height}, RECT{0, 0, width, height});
    const win32_test::Offscreen surface{width, height};
    HDC dc = surface.dc();
    const RECT all{0, 0, width, height};
    const auto crow = [&](const char* text) {
        for (CGanttTreeRow* r : t.Rows())
            if (r->Item() && r->Item()->GetDisplayText().str() == text)
                return r;
        return static_cast<CGanttTreeRow*>(nullptr);
    };
    const auto bar = [&](const char* text) {
        return chart.Manager()->find_task(crow(text)->item())->GetRect();
    };
    const auto summary = [&](const char* group) -> const CGanttTaskDo* {
        const auto& bars = chart.Manager()->summary_bars();
        const auto it = bars.find(crow(group)->item());
        return it == bars.end() ? nullptr : it->second;
    };
    chart.Paint(dc, all);
    EXPECT_TRUE(chart.Manager()->summary_bars().empty()) << "summary shapes are off";

    t.SetSummaryShapes(true);
    EXPECT_TRUE(crow("KM0")->summary_requested);
    EXPECT_FALSE(crow("A1")->summary_requested) << "an activity's row has its own bar";
    EXPECT_EQ(t.SetRowLines(crow("KM0"), 3), false) << "a group row with a summary keeps one line";
    chart.Paint(dc, all);
    ASSERT_EQ(chart.Manager()->summary_bars().size(), 2u) << "one for KM0 and one for KM1";
    const CGanttTaskDo* km0 = summary("KM0");
    ASSERT_NE(km0, nullptr);
    const RECT s = km0->GetRect();
    EXPECT_EQ(s.left, bar("A1").left) << "from the first activity's start";
    EXPECT_EQ(s.right, bar("A3").right) << "to the last one's end";
    const RECT group = crow("KM0")->GetRowRect();
    EXPECT_GE(s.top, group.top - chart.Origin().y);
    EXPECT_LE(s.bottom, group.bottom - chart.Origin().y);

    // Folded, the group still spans its activities, whose rows are gone from view.
    t.SetExpandState(crow("KM0"), collapsed);
    chart.Paint(dc, all);
    ASSERT_NE(summary("KM0"), nullptr);
    EXPECT_EQ(crow("KM0")->SummaryMembers().size(), 3u);
    EXPECT_EQ(summary("KM0")->GetRect().right - summary("KM0")->GetRect().left, s.right - s.left);

    t.SetSummaryShapes(false);
    chart.Paint(dc, all);
    EXPECT_TRUE(chart.Manager()->summary_bars().empty());
}

} // namespace
