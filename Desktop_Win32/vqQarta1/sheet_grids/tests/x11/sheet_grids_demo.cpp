// A window with a spreadsheet grid over a small free-form sheet and, under it, a combo field whose
// open-combo popup lists the activities of a project: the on-display test drives both with a real
// mouse and keyboard. The title tells what happened and where to point: "<state> | b2 X,Y | combo X,Y",
// the state being "sheet grids demo", "B2=<text>" after an edit of cell B2, "chosen <code>" or
// "cancelled" after the popup; while the popup runs, "popup | row X,Y" gives its second row. Points are
// on the screen. The repository comes from the program's folder.
#include "main/tests/x11/demo_repository.h"
#include "sheet_grids/CSpreadsheetGrid.h"
#include "sheet_grids/Open_combo_frame.h"

#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"

#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr RECT field{20, 320, 300, 344};
CSpreadsheetGrid* g_grid = nullptr;
Open_combo_frame* g_popup = nullptr;
qCollection* g_activities = nullptr;
std::string g_choice = "(none)";
std::string g_b2;

std::string screen_point(HWND window, int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(window, &p);
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

void say(HWND hwnd, const std::string& state) {
    const RECT b2 = g_grid->GetCellRect(2, 2);
    const std::string title = state + " | b2 " +
                              screen_point(g_grid->GetSafeHwnd(), (b2.left + b2.right) / 2, (b2.top + b2.bottom) / 2) +
                              " | combo " + screen_point(hwnd, field.left + 40, (field.top + field.bottom) / 2);
    ::SetWindowTextA(hwnd, title.c_str());
    std::printf("%s\n", title.c_str());
    std::fflush(stdout);
}

void drop_down(HWND hwnd) {
    Open_combo_request request;
    request.knob_parameter_text = vq_string("Activities");
    request.source_collection = g_activities;
    request.anchor_width = field.right - field.left;
    if (!g_popup->create_popup(hwnd, request.anchor_width, 200))
        return;
    g_popup->refresh_content(request);
    RECT anchor = field;
    ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&anchor), 2);
    const RECT at{anchor.left, anchor.bottom, anchor.left + request.popup_width, anchor.bottom + 200};
    // The popup's frame is one pixel wide; the table lies inside it.
    const Sheet_rect row = g_popup->table().cell_rect(0, 1);
    const std::string where = std::to_string(at.left + 1 + (row.left + row.right) / 2) + "," +
                              std::to_string(at.top + 1 + (row.top + row.bottom) / 2);
    ::SetWindowTextA(hwnd, ("popup | row " + where).c_str());
    if (g_popup->run_popup(hwnd, at, request) == 1 && request.current_item != nullptr) {
        variant code;
        request.current_item->GetProperty(Qarta_server::get_current_calling_thread(), "Code", code);
        g_choice = std::string(code.ToString().c_str());
        say(hwnd, "chosen " + g_choice);
    } else {
        say(hwnd, "cancelled");
    }
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_LBUTTONUP: {
        const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (p.y >= field.top - 10)
            drop_down(hwnd);
        return 0;
    }
    case WM_TIMER:
        // The title follows cell B2 once an edit changed it.
        if (g_grid != nullptr && g_grid->GetSpreadsheet() != nullptr) {
            const std::string b2 = g_grid->GetDisplayText(2, 2);
            if (b2 != g_b2) {
                g_b2 = b2;
                say(hwnd, "B2=" + b2);
            }
        }
        return 0;
    case WM_PAINT:
        demo::paint_field(hwnd, field, g_choice);
        return 0;
    default:
        return demo::host_default(hwnd, msg, wp, lp);
    }
}

kernel::script::Ref<iSpreadsheet> make_sheet() {
    kernel::script::Ref<iSpreadsheet> sheet(new iSpreadsheet(4, 12));
    sheet->SetActiveRange(1, 1, 4, 12);
    const char* names[] = {"Scavo", "Fondazioni", "Pilastri", "Solaio", "Tamponature", "Impianti",
                           "Intonaci", "Pavimenti", "Serramenti", "Tinteggiature", "Collaudo", "Consegna"};
    for (int r = 0; r < 12; ++r) {
        sheet->SetCellValue(0, r, variant(names[r]));
        sheet->SetCellValue(1, r, variant(static_cast<long>(10 * (r + 1))));
        sheet->SetCellValue(2, r, variant(r % 3 == 0));
        sheet->AccessCellAttribs(2, r, true)->SetCellKind(iSpreadsheet_attr_data::kind_check);
        sheet->SetCellValue(3, r, variant(r % 2 ? "Squadra A" : "Squadra B"));
        sheet->AccessCellAttribs(3, r, true)->SetCellKind(iSpreadsheet_attr_data::kind_icon);
        if (r % 4 == 3)
            sheet->AccessCellAttribs(0, r, true)->SetBackColor(RGB(255, 244, 204));
    }
    sheet->SetColumnWidth(1, 140);
    sheet->SetColumnWidth(3, 60);
    sheet->SetColumnWidth(4, 120);
    return sheet;
}

} // namespace

int main(int, char** argv) {
    // The default repository and a project with a few activities.
    const std::string folder = std::filesystem::absolute(argv[0]).parent_path().string();
    auto& archive = qarta_archive::instance();
    qThread* thread = demo::start_kernel_thread();
    if (archive.open_repository(thread, "Vorel20.qvr", folder, qarta_archive::repository_default) !=
        qarta_archive::result_loaded) {
        std::fprintf(stderr, "no repository: %s\n", archive.last_error().c_str());
        return 1;
    }
    auto& engine = qEngine_resources::instance();
    qItem* project = engine.create_item(thread, engine.get_qtype("tl_Project"));
    g_activities = project->get_collection("Activities");
    const char* tasks[] = {"Scavo", "Fondazioni", "Struttura", "Copertura", "Finiture"};
    for (int i = 0; i < 5; ++i) {
        qItem* item = g_activities->CreateNewElement(thread);
        item->SetProperty(thread, "Code", variant(("A" + std::to_string(i + 1)).c_str()));
        item->SetProperty(thread, "Name", variant(tasks[i]));
    }
    thread->commit_transaction();

    HWND host = demo::create_host(host_proc, "SheetGridsDemo", "sheet grids demo",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 80, 80, 520, 400);
    if (host == nullptr)
        return 1;
    CSpreadsheetGrid grid(nullptr, nullptr);
    if (!grid.Create(nullptr, "grid", WS_VISIBLE | WS_VSCROLL, RECT{10, 10, 500, 300}, CWnd::FromHandle(host), 1))
        return 1;
    const auto sheet = make_sheet();
    grid.SetSpreadsheet(sheet.get());
    g_grid = &grid;
    g_b2 = grid.GetDisplayText(2, 2);
    say(host, "sheet grids demo");
    Open_combo_frame popup;
    g_popup = &popup;
    ::SetTimer(host, 1, 100, nullptr);
    demo::run_message_loop();
    g_grid = nullptr;
    g_popup = nullptr;
    return 0;
}
