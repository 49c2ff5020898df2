// A window whose click opens the modal sheet of a project's first activity, as system.PopupItem does.
// The window's title tells what the activity is called, how the last sheet ended and, while a sheet
// runs, where its name box and close button are on the screen.
#include "controls/CFitDlgControl.h"
#include "forms/CDynPropertyPage.h"
#include "forms/CEntityModalSheet.h"

#include "figura/CEntityDocItem.h"
#include "mfc/afx_app.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/repository_source.h"
#include "win32/win32_user.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

qItem* g_activity = nullptr;
std::string g_state = "ready";
constexpr UINT_PTR title_timer = 1;

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string name_of(qItem* item) {
    variant v;
    item->GetProperty(nullptr, "Name", v);
    return v.ToString().str();
}

std::string at(HWND w, POINT p) {
    ::ClientToScreen(w, &p);
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

void update_title(HWND host) {
    std::string title = g_state + " | " + name_of(g_activity);
    if (CEntityModalSheet* sheet = CEntityModalSheet::GetRunning()) {
        auto* tab = dynamic_cast<CEntitySheetPage*>(sheet->GetTabCtrl()->GetActivePage());
        CDynPropertyPage* page = tab != nullptr ? tab->GetRunTimePage() : nullptr;
        CFitDlgControl* box = page != nullptr ? page->GetControl("EdtName") : nullptr;
        HWND close = ::GetDlgItem(sheet->GetSafeHwnd(), IDOK);
        const HWND name = box != nullptr ? box->GetControlHwnd() : nullptr;
        if (name != nullptr && close != nullptr && ::IsWindowVisible(sheet->GetSafeHwnd()))
            title += " | name " + at(name, POINT{60, 10}) + " | close " + at(close, POINT{30, 10});
    }
    char now[512]{};
    ::GetWindowTextA(host, now, sizeof now);
    if (title != now) {
        ::SetWindowTextA(host, title.c_str());
        std::printf("%s\n", title.c_str());
        std::fflush(stdout);
    }
}

LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_TIMER:
        update_title(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
        if (CEntityModalSheet::GetRunning() == nullptr) {
            g_state = "open";
            const int result = show_entity_modal_sheet(CEntityDocItem::CreateItemCommunicator(g_activity),
                                                       "Activity", "", "", false, 0, -1, false, 0);
            g_state = "closed " + std::to_string(result);
            update_title(hwnd);
        }
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcA(hwnd, msg, wp, lp);
    }
}

} // namespace

int main() {
    CWinApp app; // the sheet's modal loop lets its windows see their keys first
    auto& engine = qEngine_resources::instance();
    qThread* thread = Qarta_server::instance().allocate_qthread("", 2);
    Qarta_server::set_current_calling_thread(thread);
    std::vector<kernel::repository::Source> sources;
    for (const char* file : {"10_calendars.qvrs", "20_planning.qvrs", "50_forms.qvrs"})
        sources.push_back({file, read_text(std::string(VQ_SOURCE_ROOT) + "/repository/Vorel20/" + file)});
    std::vector<std::string> errors;
    if (!kernel::repository::compile(sources, 1, errors)) {
        std::fprintf(stderr, "%s\n", errors.empty() ? "repository" : errors.front().c_str());
        return 1;
    }
    qItem* project = engine.create_item(thread, engine.get_qtype("tl_Project"));
    g_activity = project->get_collection("Activities")->CreateNewElement(thread);
    g_activity->SetProperty(thread, "Name", variant("Dig"));
    thread->commit_transaction();

    WNDCLASSA wc{};
    wc.lpfnWndProc = host_proc;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = "SheetDemo";
    ::RegisterClassA(&wc);
    HWND host = ::CreateWindowExA(0, "SheetDemo", "sheet demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300,
                                  120, nullptr, nullptr, nullptr, nullptr);
    if (host == nullptr)
        return 1;
    ::SetTimer(host, title_timer, 50, nullptr);
    MSG msg{};
    while (::GetMessageA(&msg, nullptr, 0, 0)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    CEntityDocItem::RemoveAllItemCommunicators();
    return 0;
}
