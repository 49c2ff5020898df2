// A chart's drawing control over a kernel item, with three shapes, and the mouse zoomer beside it. The
// title tells what the on-display test needs: how many shapes are selected and where the first one lies,
// the drawing's top-left, the zoomer's factor, whether the properties entry was chosen, and where the
// shapes, the drawing and the zoomer are on the screen.
#include "charts/CEntityDrawingCtrl.h"
#include "charts/CMouseZoomer.h"

#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/ui_settings.h"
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

// A rectangle that stands for the demo's item.
class Demo_item_shape : public CRectShape, public IEntity_shape {
public:
    Demo_item_shape(CShapeManager* manager, qItem* item) : CRectShape(manager), m_item(item) {}
    qItem* GetShapeItem() const override { return m_item; }
    std::string GetShapeToolTip(POINT) const override { return "Excavation"; }

private:
    qItem* m_item;
};

CEntityDrawingCtrl* g_chart = nullptr;
CMouseZoomer* g_zoomer = nullptr;
CShape* g_first_shape = nullptr;
int g_properties_shown = 0;
constexpr UINT_PTR charts_title_timer = 1;

std::string charts_screen_point(HWND w, POINT p) {
    ::ClientToScreen(w, &p);
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

void tell_charts_title(HWND host) {
    CDrawingControlArea* area = g_chart->GetDrawArea();
    if (area == nullptr)
        return;
    const RECT r = g_first_shape->GetRect(area);
    const POINT top = area->GetLogTopLeft();
    const RECT medium = area->AreaLP2Medium(r);
    std::string title = "charts | sel " + std::to_string(area->GetSelectionCount());
    title += " | first " + std::to_string(r.left) + "," + std::to_string(r.top);
    title += " | top " + std::to_string(top.x) + "," + std::to_string(top.y);
    title += " | factor " + std::to_string(g_zoomer->GetFactor());
    title += " | props " + std::to_string(g_properties_shown);
    title += " | shape " +
             charts_screen_point(g_chart->GetSafeHwnd(),
                                 POINT{(medium.left + medium.right) / 2, (medium.top + medium.bottom) / 2});
    title += " | paper " + charts_screen_point(g_chart->GetSafeHwnd(), POINT{300, 200});
    title += " | zoomer " + charts_screen_point(g_zoomer->GetSafeHwnd(), POINT{60, 60});
    demo::tell_title(host, title);
}

LRESULT CALLBACK charts_host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_TIMER:
        while (CTimerManager::instance().OnIdle()) {
        }
        if (g_chart != nullptr && g_zoomer != nullptr)
            tell_charts_title(hwnd);
        return 0;
    default:
        return demo::host_default(hwnd, msg, wp, lp);
    }
}

} // namespace

int main() {
    qThread* thread = demo::start_kernel_thread();
    auto& engine = qEngine_resources::instance();
    qType* site = engine.create_type(0x40400230, "Site");
    const int name = site->add_property("Name", variant::vt_string);
    qItem* item = engine.create_item(thread, site);
    item->set_property(thread, name, variant("Excavation"));
    thread->commit_transaction();
    CFitServer server;
    server.SetServerItem(item);
    CVQSuperDoc document;

    // The properties entry: shown by the program's handler, offered with the system entries.
    SetUIMode(GetUIMode() | 4);
    CEntityDrawingCtrl::SetPropertiesHandler([](CEntityDrawingCtrl&) { ++g_properties_shown; });

    HWND host =
        demo::create_host(charts_host_proc, "ChartsDemo", "charts demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60,
                          60, 720, 420, demo::system_color_brush(COLOR_BTNFACE));
    if (host == nullptr)
        return 1;

    auto chart = std::make_unique<CEntityDrawingCtrl>();
    chart->SetDocument(&document);
    chart->link(&server, 0, 0);
    chart->SensorSetExpression(CEntityDrawingCtrl::EDC_DATA_OBJECT, "self");
    chart->SensorSetExpression(CEntityDrawingCtrl::EDC_ENTRY_ITEM, "self");
    if (!chart->Create(0x50010000, RECT{10, 10, 470, 370}, CWnd::FromHandle(host), 50) ||
        !chart->CreateDrawArea())
        return 1;
    chart->GetDrawArea()->SetLogicalRect(RECT{0, 0, 900, 700});
    chart->FitView();
    CShapeManager* manager = chart->GetShapeManager();
    const auto add = [manager](std::unique_ptr<CRectShape> shape, RECT r, COLORREF fill, const char* text) {
        shape->SetRect(r);
        shape->SetFillColor(fill);
        shape->SetText(text);
        return manager->AddShape(std::move(shape));
    };
    g_first_shape = add(std::make_unique<Demo_item_shape>(manager, item), RECT{40, 60, 200, 140},
                        RGB(220, 60, 60), "Excavation");
    add(std::make_unique<CRectShape>(manager), RECT{240, 180, 400, 240}, RGB(60, 120, 220), "Foundations");
    add(std::make_unique<CRectShape>(manager), RECT{120, 300, 360, 360}, RGB(70, 170, 90), "Walls");
    g_chart = chart.get();

    auto zoomer = std::make_unique<CMouseZoomer>();
    if (!zoomer->Create(0x50010000, RECT{490, 10, 700, 220}, CWnd::FromHandle(host), 42))
        return 1;
    zoomer->SetGraphMan(Graph_resources::get_instance()->m_pGraphicsManager);
    g_zoomer = zoomer.get();

    ::SetTimer(host, charts_title_timer, 50, nullptr);
    demo::run_message_loop();
    g_zoomer = nullptr;
    g_chart = nullptr;
    zoomer.reset();
    chart.reset();
    server.SetServerItem(nullptr);
    return 0;
}
