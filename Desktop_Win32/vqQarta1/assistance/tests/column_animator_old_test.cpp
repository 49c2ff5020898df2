// The earlier column animator: the column's picture follows the pointer as an image-list drag while
// the button is held, the first crossing into another column's place starts one animation job, and
// the drag leaves nothing behind.
#include "assistance/Column_animator_old.h"

#include "win32/gdi_scoped.h"
#include "win32/imagelist_drag.h"
#include "win32/input_injection.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace User_assistance;

constexpr int column_width = 50;

// Five columns of 50 pixels, the second one red.
LRESULT CALLBACK columns_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ERASEBKGND)
        return TRUE;
    if (msg != WM_PAINT)
        return ::DefWindowProcA(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    for (int i = 0; i < 5; ++i) {
        RECT r{i * column_width, 0, (i + 1) * column_width, 40};
        win32::fill_solid(dc, r, i == 1 ? RGB(255, 0, 0) : RGB(0, 0, 255));
    }
    ::EndPaint(hwnd, &ps);
    return 0;
}

// Records where the drag's picture stood after each move.
class Recording_animator : public Column_animator_old {
public:
    using Column_animator_old::Column_animator_old;
    bool on_drag(Mouse_manipulator_data& data) override {
        const bool result = Column_animator_old::on_drag(data);
        RECT r{};
        HWND picture = win32::image_list_drag_window();
        if (picture != nullptr && ::IsWindowVisible(picture))
            ::GetWindowRect(picture, &r);
        pictures.push_back(r);
        return result;
    }
    std::vector<RECT> pictures;
};

class Old_column_animator : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = columns_proc;
        wc.lpszClassName = "VQOldColumnsHost";
        ::RegisterClassA(&wc);
        host.Attach(::CreateWindowExA(0, "VQOldColumnsHost", "", WS_POPUP | WS_VISIBLE, 100, 100, 250, 40,
                                      nullptr, nullptr, nullptr, nullptr));
        ::UpdateWindow(host);
    }
    void TearDown() override { ::DestroyWindow(host.Detach()); }

    static int place_of(POINT p) { return p.x >= 0 && p.x < 5 * column_width ? p.x / column_width : -1; }
    // The drag of the second column along the x positions (client), released at the end unless Escape.
    int drag(Recording_animator& animator, const std::vector<int>& xs, Mouse_manipulator_data& data,
             bool escape = false) {
        for (int x : xs)
            ::PostMessageA(host, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 20));
        if (escape)
            ::PostMessageA(host, WM_KEYDOWN, VK_ESCAPE, 0);
        else
            ::PostMessageA(host, WM_LBUTTONUP, 0, MAKELPARAM(xs.empty() ? 75 : xs.back(), 20));
        data.point = POINT{100 + 75, 100 + 20};
        HDC dc = ::GetDC(host);
        data.dc = dc;
        const std::array<std::int32_t, 12> geometry{column_width, 0, 2 * column_width, 40};
        const int result = animator.start_drag(data, geometry, 1, &host);
        ::ReleaseDC(host, dc);
        return result;
    }

    CWnd host;
};

TEST_F(Old_column_animator, TheFirstCrossingIntoAnotherPlaceStartsOneJobAndThePictureFollows) {
    struct Case {
        std::vector<int> xs;
        int jobs;
        int last_distance;
        int recorded_place;
    } const cases[] = {
        {{75, 80}, 0, 0, -1},                              // within its own place
        {{75, 125}, 1, 1, 2},                              // one place to the right
        {{75, 25, 175}, 1, -1, 0},                         // left first; once a move is started nothing more
        {{125, 175, 225}, 1, 1, 2}, {{75, 300}, 0, 0, -1}, // over no column
    };
    for (const Case& c : cases) {
        Recording_animator animator(place_of);
        std::vector<Job_ptr> jobs;
        animator.set_job_sink([&](Job_ptr job) {
            jobs.push_back(std::move(job));
            return true;
        });
        Mouse_manipulator_data data;
        EXPECT_EQ(drag(animator, c.xs, data), 1) << "released: dropped";
        EXPECT_EQ(static_cast<int>(jobs.size()), c.jobs) << c.xs.size();
        EXPECT_EQ(animator.last_distance(), c.last_distance) << c.xs.size();
        EXPECT_EQ(data.column, c.recorded_place) << c.xs.size();
        EXPECT_EQ(animator.animating(), c.jobs > 0);
        EXPECT_EQ(animator.moved(), c.jobs > 0);
        EXPECT_EQ(animator.get_kind(), 7);
        if (!jobs.empty()) {
            EXPECT_EQ(jobs.front(), animator.job());
            const physics::Mover2d_params p =
                animator.job()->with_mover([](physics::Mover2d& m) { return m.params(); });
            EXPECT_FALSE(p.bounce_low);
            EXPECT_FALSE(p.bounce_high);
        }
        // The picture's top left corner stood at the pointer, in the host window.
        ASSERT_EQ(animator.pictures.size(), c.xs.size());
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            EXPECT_EQ(animator.pictures[i].left, 100 + c.xs[i]) << i;
            EXPECT_EQ(animator.pictures[i].top, 120) << i;
            EXPECT_EQ(animator.pictures[i].right - animator.pictures[i].left, column_width);
        }
        EXPECT_EQ(win32::image_list_drag_window(), nullptr) << "the drag's picture is gone";
        EXPECT_FALSE(animator.is_in_drag_state());
    }
}

TEST_F(Old_column_animator, ThePictureIsTheColumnsAndOnlyAMoveStartsTheDrag) {
    Recording_animator animator(place_of);
    animator.set_job_sink([](const Job_ptr&) { return true; });
    Mouse_manipulator_data press;
    press.kind = 1;
    EXPECT_FALSE(animator.on_drag(press));
    EXPECT_FALSE(animator.dragging()) << "a press is no drag move";

    // While the drag runs its picture shows the red column.
    COLORREF seen = 0;
    animator.set_job_sink([&](const Job_ptr&) {
        HWND picture = win32::image_list_drag_window();
        ::UpdateWindow(picture);
        HDC dc = ::GetDC(picture);
        seen = ::GetPixel(dc, 10, 10) & 0xFFFFFF;
        ::ReleaseDC(picture, dc);
        return true;
    });
    Mouse_manipulator_data data;
    EXPECT_EQ(drag(animator, {125}, data), 1);
    EXPECT_EQ(seen, RGB(255, 0, 0));
    EXPECT_TRUE(animator.dragging());
    EXPECT_EQ(animator.host_value(), ::GetDlgCtrlID(host));

    // Escape ends a drag as cancelled, its picture gone too.
    Recording_animator other(place_of);
    other.set_job_sink([](const Job_ptr&) { return true; });
    Mouse_manipulator_data cancelled;
    EXPECT_EQ(drag(other, {75}, cancelled, true), 0);
    EXPECT_EQ(win32::image_list_drag_window(), nullptr);
    EXPECT_EQ(::GetCapture(), nullptr) << "the mouse is let go";
}

} // namespace
