// A page with a time axis over a time-location chart of a small project, both bound to the page's view
// date: a click on the axis moves both to the date clicked, and scrolling the chart moves the axis with
// it; the right arrow on the axis pages both forward. The title tells the view date, the left edges of the
// two drawings and the screen points the on-display test clicks: a point of the axis and one of the chart.
#include "charts/CTimeAxisDrawingCtrl.h"
#include "charts/CVorelDrawingCtrl.h"

#include "figura/CDrawArea.h"
#include "figura/CShape.h"
#include "figura/CTimeLocShapeManager.h"
#include "main/tests/x11/demo_repository.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/sensors.h"
#include "win32/win32_user.h"

#include <memory>
#include <string>

namespace {

struct Demo_kernel {
    qThread* thread = nullptr;
    qType* task = nullptr;
    qType* plan = nullptr;
    qType* page_type = nullptr;
    int task_name = -1, task_start = -1, task_end = -1, task_row = -1;
    int plan_start = -1, page_project = -1, page_view = -1;
};

struct Demo_task {
    const char* name;
    int first_day, last_day, row;
    COLORREF colour;
};

constexpr Demo_task demo_tasks[] = {
    {"Excavation", 0, 6, 0, RGB(0xE0, 0x9A, 0x5A)}, {"Foundations", 5, 13, 1, RGB(0x8A, 0xA9, 0xD6)},
    {"Piers", 11, 19, 2, RGB(0x9C, 0xC7, 0x8E)},    {"Deck", 17, 26, 3, RGB(0xD6, 0xB4, 0xE0)},
    {"Finishes", 24, 30, 4, RGB(0xE8, 0xD2, 0x6A)},
};

const vq_date demo_start(2026, 3, 2);
constexpr UINT_PTR time_location_title_timer = 1;

struct Demo_page {
    qItem* page = nullptr;
    int view_property = -1;
    CTimeAxisDrawingCtrl* axis = nullptr;
    CVorelDrawingCtrl* chart = nullptr;
} g_demo_page;

qItem* make_page(Demo_kernel& k) {
    auto& engine = qEngine_resources::instance();
    k.thread = demo::start_kernel_thread();
    k.task = engine.create_type(0x40400240, "DemoTask");
    k.task_name = k.task->add_property("Name", variant::vt_string);
    k.task_start = k.task->add_property("Start", variant::vt_date);
    k.task_end = k.task->add_property("End", variant::vt_date);
    k.task_row = k.task->add_property("Row", variant::vt_long);
    k.plan = engine.create_type(0x40400241, "DemoPlan");
    k.plan_start = k.plan->add_property("Start", variant::vt_date);
    k.plan->add_collection("Activities", 0x40400240);
    k.page_type = engine.create_type(0x40400242, "DemoPage");
    k.page_project = k.page_type->add_property("Project", variant::vt_item);
    k.page_view = k.page_type->add_property("ViewDate", variant::vt_date);

    qItem* plan = engine.create_item(k.thread, k.plan);
    plan->set_property(k.thread, k.plan_start, variant(demo_start));
    for (const Demo_task& t : demo_tasks) {
        qItem* task = plan->get_collection("Activities")->CreateNewElement(k.thread);
        task->set_property(k.thread, k.task_name, variant(t.name));
        task->set_property(k.thread, k.task_start,
                           variant(demo_start + t.first_day * vq_date::minutes_per_day));
        task->set_property(k.thread, k.task_end, variant(demo_start + t.last_day * vq_date::minutes_per_day));
        task->set_property(k.thread, k.task_row, variant(static_cast<long>(t.row)));
    }
    qItem* page = engine.create_item(k.thread, k.page_type);
    page->set_property(k.thread, k.page_project, variant(plan));
    page->set_property(k.thread, k.page_view, variant(demo_start));
    k.thread->commit_transaction();
    return page;
}

CRectShape* add_box(CShapeManager& manager, const RECT& r, COLORREF fill, const std::string& text) {
    auto shape = std::make_unique<CRectShape>(&manager);
    shape->SetRect(r);
    shape->SetFillColor(fill);
    shape->SetLineColor(RGB(0x50, 0x50, 0x50));
    shape->SetText(text);
    return static_cast<CRectShape*>(manager.AddShape(std::move(shape)));
}

// A week per band, each named by its Monday.
void draw_axis_weeks(CTimeAxisDrawingCtrl& axis) {
    CShapeManager* manager = axis.GetShapeManager();
    if (manager == nullptr)
        return;
    const auto x_of = [&axis](vq_date date) {
        long x = 0, y = 0;
        TimeLoc2Draw(axis.GetDrawArea(), date, 0.0, x, y);
        return static_cast<LONG>(x);
    };
    for (int week = 0; week * 7 < 31; ++week) {
        const vq_date monday = demo_start + week * 7 * vq_date::minutes_per_day;
        const RECT r{x_of(monday), 0, x_of(monday + 7 * vq_date::minutes_per_day), 40};
        add_box(*manager, r, week % 2 == 0 ? RGB(0xF4, 0xF4, 0xE8) : RGB(0xE4, 0xEA, 0xF4),
                monday.GetFormattedDate("MMM dd").c_str());
    }
    manager->UpdateAllAreas(0, 0, nullptr);
}

void draw_chart_tasks(CVorelDrawingCtrl& chart) {
    CShapeManager* manager = chart.GetShapeManager();
    if (manager == nullptr)
        return;
    const auto x_of = [&chart](vq_date date) {
        long x = 0, y = 0;
        TimeLoc2Draw(chart.GetDrawArea(), date, 0.0, x, y);
        return static_cast<LONG>(x);
    };
    for (const Demo_task& t : demo_tasks) {
        const RECT r{x_of(demo_start + t.first_day * vq_date::minutes_per_day), 10 + t.row * 44,
                     x_of(demo_start + t.last_day * vq_date::minutes_per_day), 40 + t.row * 44};
        add_box(*manager, r, t.colour, t.name);
    }
    manager->UpdateAllAreas(0, 0, nullptr);
}

std::string demo_screen_point(CWnd& control, POINT p) {
    ::ClientToScreen(control.GetSafeHwnd(), &p);
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

void tell_time_location_title(HWND host) {
    const Demo_page& d = g_demo_page;
    // The date the page's view shows: a scroll moves it without writing the data.
    const vq_date view = d.chart->ViewDate();
    demo::tell_title(host, "view " + std::string(view.GetFormattedDate("yyyy-MM-dd").c_str()) + " left " +
                               std::to_string(d.axis->GetDrawArea()->GetLogTopLeft().x) + " " +
                               std::to_string(d.chart->GetDrawArea()->GetLogTopLeft().x) + " | axis " +
                               demo_screen_point(*d.axis, POINT{208, 20}) + " | chart " +
                               demo_screen_point(*d.chart, POINT{360, 120}));
}

LRESULT CALLBACK demo_host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_TIMER:
        // The idle pass: the sensors' changes reach the controls.
        while (CTimerManager::instance().OnIdle()) {
        }
        if (g_demo_page.axis != nullptr && g_demo_page.chart != nullptr)
            tell_time_location_title(hwnd);
        return 0;
    default:
        return demo::host_default(hwnd, msg, wp, lp);
    }
}

} // namespace

int main() {
    Demo_kernel kernel;
    qItem* page = make_page(kernel);
    CVQSuperDoc document;
    CFitServer server;
    server.SetServerItem(page);

    HWND host = demo::create_host(demo_host_proc, "TimeLocationDemo", "time location demo",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 760, 420,
                                  demo::system_color_brush(COLOR_BTNFACE));
    if (host == nullptr)
        return 1;

    CTimeAxisDrawingCtrl axis;
    axis.link(&server, 0, 0);
    axis.SetDocument(&document);
    axis.SensorSetExpression(CTimeAxisDrawingCtrl::EDC_DATA_OBJECT, "self.Project");
    axis.SensorSetExpression(CTimeAxisDrawingCtrl::TL_VIEW_DATE, "self.ViewDate");
    axis.SensorSetExpression(CTimeAxisDrawingCtrl::TAC_CLICK_ACTION, "self.ViewDate = g_dtDate1");
    // The right arrow pages forward: the date at the visible right edge becomes the view date.
    axis.SensorSetExpression(CTimeAxisDrawingCtrl::EDC_KEY_ACTION,
                             "if _nKey = 39 then\n  self.ViewDate = g_dtDate3\nend if\n_nKey = 39");
    if (!axis.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 732, 71}, CWnd::FromHandle(host), 60) ||
        !axis.CreateDrawArea())
        return 1;

    CVorelDrawingCtrl chart;
    chart.link(&server, 0, 0);
    chart.SetDocument(&document);
    chart.SensorSetExpression(CVorelDrawingCtrl::EDC_DATA_OBJECT, "self.Project");
    chart.SensorSetExpression(CVorelDrawingCtrl::EGS_LOG_START_X_1, "0");
    chart.SensorSetExpression(CVorelDrawingCtrl::EGS_LOG_START_Y_1, "0");
    // The plan's 31 days (2 March to the end of its last day, 1 April) over 31 cm: the axis's own scale,
    // so the two drawings line up.
    chart.SensorSetExpression(CVorelDrawingCtrl::EGS_LOG_SIZE_X_1, "31000");
    chart.SensorSetExpression(CVorelDrawingCtrl::EGS_LOG_SIZE_Y_1, "6350");
    chart.SensorSetExpression(CVorelDrawingCtrl::TL_VIEW_DATE, "self.ViewDate");
    if (!chart.Create(WS_CHILD | WS_VISIBLE, RECT{10, 80, 732, 360}, CWnd::FromHandle(host), 51) ||
        !chart.CreateDrawArea())
        return 1;
    draw_axis_weeks(axis);
    draw_chart_tasks(chart);

    g_demo_page = Demo_page{page, kernel.page_view, &axis, &chart};
    ::SetTimer(host, time_location_title_timer, 50, nullptr);
    demo::run_message_loop();
    g_demo_page = Demo_page{};
    server.SetServerItem(nullptr);
    return 0;
}
