// A window holding the report editor over a layout of a title row, a title column and 2 x 2 cells,
// each cell showing two rectangles. The window's title tells what is selected, cell by cell ("L" the
// left rectangle, "R" the right one, "-" none), which cell is current, and where on the screen the
// rectangles and a few empty places of the cells are, how many rectangles there are and how often the
// context menu's properties entry was chosen.
#include "desktop/CReportEditorCtrl.h"
#include "desktop/CReportGrid.h"

#include "figura/CDrawArea.h"
#include "figura/CShape.h"
#include "main/tests/x11/demo_repository.h"
#include "mfc/afx_app.h"
#include "vqgrid/CVQXYEntityFactory.h"
#include "vqgrid/grid_items.h"
#include "win32/win32_user.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr int title_width = 40;
constexpr int title_height = 30;
constexpr int cell_width = 160;
constexpr int cell_height = 110;
constexpr RECT left_shape{15, 15, 55, 50};
constexpr RECT right_shape{85, 15, 125, 50};
const COLORREF shape_colours[2][2] = {{RGB(230, 120, 90), RGB(90, 160, 220)},
                                      {RGB(120, 200, 110), RGB(230, 200, 80)}};
constexpr UINT_PTR title_timer = 1;

CReportEditorCtrl* g_editor = nullptr;
// How often the menu's properties entry asked for the property sheet.
int g_properties_shown = 0;
CGraphicItem* g_cells[2][2] = {};

CReportGrid* report_grid() {
    return g_editor != nullptr ? dynamic_cast<CReportGrid*>(g_editor->GetPaneGrid(0, 0)) : nullptr;
}

std::string screen_at(HWND w, POINT p) {
    ::ClientToScreen(w, &p);
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

POINT cell_point(int col, int row, POINT logical) {
    return POINT{title_width + (col - 1) * cell_width + logical.x,
                 title_height + (row - 1) * cell_height + logical.y};
}

void update_title(HWND host) {
    CReportGrid* grid = report_grid();
    if (grid == nullptr)
        return;
    std::string title = "report | sel";
    for (int row = 0; row < 2; ++row) {
        title += row == 0 ? " " : " / ";
        for (int col = 0; col < 2; ++col) {
            CDrawArea* area = g_cells[row][col]->GetDrawArea();
            CShapeManager* manager = area->GetShapeManager();
            std::string cell;
            if (manager->get_first() != nullptr && area->IsSelected(manager->get_first()))
                cell += "L";
            if (manager->get_last() != nullptr && manager->get_last() != manager->get_first() &&
                area->IsSelected(manager->get_last()))
                cell += "R";
            title += (col == 0 ? "" : " ") + (cell.empty() ? std::string("-") : cell);
        }
    }
    int col = -1;
    int row = -1;
    if (!grid->ItemToPos(grid->GetCurrentItem(), col, row))
        col = row = -1;
    title += " | current " + std::to_string(col) + "," + std::to_string(row);
    int shapes = 0;
    for (const auto& cells : g_cells)
        for (const CGraphicItem* cell : cells)
            shapes += cell->GetShapeManager()->GetShapeCount();
    title += " | shapes " + std::to_string(shapes) + " | props " + std::to_string(g_properties_shown);
    const HWND w = grid->m_hWnd;
    const auto centre = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c) {
            const std::string cell = std::to_string(c) + std::to_string(r);
            title += " | s" + cell + "L " + screen_at(w, cell_point(c, r, centre(left_shape)));
            title += " | s" + cell + "R " + screen_at(w, cell_point(c, r, centre(right_shape)));
            title += " | empty" + cell + " " + screen_at(w, cell_point(c, r, POINT{70, 90}));
        }
    // A band from the top of the first cell to the middle of the second takes in the right rectangle
    // of the one and the left rectangle of the other.
    title += " | bandfrom " + screen_at(w, cell_point(1, 1, POINT{70, 5}));
    title += " | bandto " + screen_at(w, cell_point(2, 1, POINT{65, 60}));
    title += " | corner11L " + screen_at(w, cell_point(1, 1, POINT{left_shape.left, left_shape.top}));
    demo::tell_title(host, title);
}

void count_properties_shown(CBaseGrid*) {
    ++g_properties_shown;
}

LRESULT CALLBACK report_host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_TIMER:
        update_title(hwnd);
        return 0;
    case WM_SIZE:
        if (g_editor != nullptr && g_editor->m_hWnd != nullptr)
            ::MoveWindow(g_editor->m_hWnd, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
        return 0;
    default:
        return demo::host_default(hwnd, msg, wp, lp);
    }
}

} // namespace

int main() {
    CWinApp app;
    const int width = title_width + 2 * cell_width + 20;
    const int height = title_height + 2 * cell_height + 20;
    HWND host = demo::create_host(report_host_proc, "ReportEditorDemo", "report editor", WS_OVERLAPPEDWINDOW,
                                  40, 40, width, height, demo::system_color_brush(COLOR_BTNFACE));
    if (host == nullptr)
        return 1;
    // The program's shell shows the desktop's property sheet; here the request is counted.
    CBaseGrid::SetPropertiesHandler(&count_properties_shown);
    CReportEditorCtrl editor(nullptr);
    g_editor = &editor;
    if (!editor.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, width, height}, CWnd::FromHandle(host), 100))
        return 1;
    CVQXYEntityFactory* factory = editor.GetXYFactory(0, 0);
    CReportGrid* grid = report_grid();
    if (factory == nullptr || grid == nullptr)
        return 1;
    factory->SetRaster({title_width, cell_width, cell_width}, {title_height, cell_height, cell_height});
    factory->AddItem(std::make_unique<CVQTextGridItem>(nullptr, RECT{}, "Band"), 0, 0);
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 2; ++col) {
            auto item = std::make_unique<CGraphicItem>(nullptr, RECT{});
            auto manager = std::make_unique<CShapeManager>();
            for (int i = 0; i < 2; ++i) {
                auto shape = std::make_unique<CRectShape>(manager.get());
                shape->SetRect(i == 0 ? left_shape : right_shape);
                shape->SetFillColor(shape_colours[row - 1][col - 1]);
                shape->SetText(i == 0 ? "L" : "R");
                shape->SetShapeFlags(shape_flags::unbound, false);
                manager->AddShape(std::move(shape));
            }
            item->SetShapeManager(std::move(manager));
            g_cells[row - 1][col - 1] = item.get();
            factory->AddItem(std::move(item), col, row);
        }
    grid->Init(factory);
    ::ShowWindow(host, SW_SHOW);
    ::SetTimer(host, title_timer, 50, nullptr);
    MSG msg{};
    while (::GetMessageA(&msg, nullptr, 0, 0)) {
        // The grid sees Tab before the dialog manager could take it.
        if (CWnd::WalkPreTranslateTree(host, &msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    grid->Init(nullptr);
    g_editor = nullptr;
    return 0;
}
