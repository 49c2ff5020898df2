// A window whose click opens the modal sheet of a project's first activity, as system.PopupItem does,
// above a date cell and a palette cell whose clicks drop their calendar and palette down, and a list
// cell whose click drops its choices down in a grid tool. The window's title tells what the activity is
// called, how the last sheet ended, what the cells hold, which page definition the project's explorer
// was last asked to show and, while a sheet runs, where its name box, close button and tab are on the
// screen.
#include "entity_grids/CFitDlgControl.h"
#include "forms/CDateCmbDlg.h"
#include "forms/CDynPropertyPage.h"
#include "forms/CEntityModalSheet.h"
#include "forms/CGridToolForGridItem.h"
#include "forms/CPaletteCmbDlg.h"

#include "entity_grids/entity_cells.h"
#include "figura/CEntityDocItem.h"
#include "main/tests/x11/demo_repository.h"
#include "mfc/afx_app.h"
#include "mfc/afx_doc.h"
#include "mfc/afx_gdi.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/repository_source.h"
#include "vqkernel/ui_storage.h"
#include "win32/win32_user.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

qItem* g_activity = nullptr;
std::string g_state = "ready";
CDateGridItem* g_date = nullptr;
CPaletteGridItem* g_palette = nullptr;

// A palette cell of a sheet offers the colours of the sheet's document.
class Sheet_palette_cell : public CPaletteGridItem {
public:
    using CPaletteGridItem::CPaletteGridItem;
    CDocument* GetDocument() const override { return &m_document; }

private:
    mutable CDocument m_document;
};

// A list cell choosing a crew.
class Crew_cell : public CListGridItem {
public:
    Crew_cell(CWnd* grid, const RECT& rect) : CListGridItem(grid, rect, "Crew B") { SetEditable(true); }

protected:
    std::vector<Cell_drop_down::Entry> GetChoiceEntries(int& current) override {
        current = -1;
        for (std::size_t i = 0; i < std::size(crews); ++i)
            if (GetText() == crews[i])
                current = static_cast<int>(i);
        return {{crews[0]}, {crews[1]}, {crews[2]}, {crews[3]}};
    }
    void OnChoice(int index) override { SetText(crews[index]); }

private:
    static constexpr const char* crews[] = {"Crew A", "Crew B", "Crew C", "Crew D"};
};
Crew_cell* g_list = nullptr;

// The project's document: what it would show in its property explorer goes into the title.
class Demo_document : public CVQSuperDoc {
public:
    int ShowItemInExplorer(qItem* item) override {
        shown = item != nullptr ? item->getQString("Name").str() : std::string("none");
        return 0;
    }
    std::string shown = "none";
};
Demo_document* g_document = nullptr;
// Clicks above this line open the sheet; the cells are below it.
constexpr int sheet_area_bottom = 40;
constexpr UINT_PTR title_timer = 1;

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
    char colour[16];
    std::snprintf(colour, sizeof colour, "%06lx", static_cast<unsigned long>(g_palette->GetColorValue()));
    std::string title =
        g_state + " | " + name_of(g_activity) + " | date " + g_date->GetText() + " | colour " + colour;
    const auto middle = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    title += " | list " + g_list->GetText() + " | definition " + g_document->shown;
    title += " | datecell " + at(host, middle(g_date->GetRect())) + " | palettecell " +
             at(host, middle(g_palette->GetRect())) + " | listcell " + at(host, middle(g_list->GetRect()));
    if (CEntityModalSheet* sheet = CEntityModalSheet::GetRunning()) {
        auto* tab = dynamic_cast<CEntitySheetPage*>(sheet->GetTabCtrl()->GetActivePage());
        CDynPropertyPage* page = tab != nullptr ? tab->GetRunTimePage() : nullptr;
        CFitDlgControl* box = page != nullptr ? page->GetControl("EdtName") : nullptr;
        HWND close = ::GetDlgItem(sheet->GetSafeHwnd(), IDOK);
        const HWND name = box != nullptr ? box->GetControlHwnd() : nullptr;
        if (name != nullptr && close != nullptr && ::IsWindowVisible(sheet->GetSafeHwnd())) {
            const CRect tab = sheet->GetTabCtrl()->GetTabRect(0);
            title += " | name " + at(name, POINT{60, 10}) + " | close " + at(close, POINT{30, 10}) +
                     " | tab " + at(sheet->GetTabCtrl()->GetSafeHwnd(), tab.CenterPoint());
        }
    }
    demo::tell_title(host, title);
}

LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_TIMER:
        update_title(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        g_date->Draw(CDC::FromHandle(dc));
        g_palette->Draw(CDC::FromHandle(dc));
        g_list->Draw(CDC::FromHandle(dc));
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (static_cast<short>(HIWORD(lp)) >= sheet_area_bottom) {
            const POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            if (::PtInRect(&g_date->GetRect(), p))
                g_date->DropDown();
            else if (::PtInRect(&g_palette->GetRect(), p))
                g_palette->DropDown();
            else if (::PtInRect(&g_list->GetRect(), p))
                g_list->OpenDropDown();
            ::InvalidateRect(hwnd, nullptr, TRUE);
            update_title(hwnd);
            return 0;
        }
        if (CEntityModalSheet::GetRunning() == nullptr) {
            g_state = "open";
            const int result = show_entity_modal_sheet(CEntityDocItem::CreateItemCommunicator(g_activity),
                                                       "Activity", "", "", false, 0, -1, false, 0);
            g_state = "closed " + std::to_string(result);
            update_title(hwnd);
        }
        return 0;
    default:
        return demo::host_default(hwnd, msg, wp, lp);
    }
}

} // namespace

int main() {
    CWinApp app; // the sheet's modal loop lets its windows see their keys first
    qThread* thread = demo::start_planning(VQ_SOURCE_ROOT, {"50_forms.qvrs"});
    if (thread == nullptr)
        return 1;
    auto& engine = qEngine_resources::instance();
    qItem* project = engine.create_item(thread, engine.get_qtype("tl_Project"));
    g_activity = project->get_collection("Activities")->CreateNewElement(thread);
    g_activity->SetProperty(thread, "Name", variant("Dig"));
    // The project keeps a page template of the activity's front page: the tab's menu shows it.
    qType* dialogs = engine.get_qtype(kernel::ui_source::dialog_type_name);
    qType* templates = engine.get_qtype(kernel::ui_source::template_type_name);
    qItem* details = dialogs != nullptr ? dialogs->GetQAllItemCollection()->find_item([](qItem* item) {
        return item->getQString("Name").str() == "ActivityDetails";
    })
                                        : nullptr;
    if (details == nullptr || templates == nullptr)
        return 1;
    qItem* kept = templates->GetQAllItemCollection()->CreateNewElement(thread);
    kept->SetProperty(thread, "Id", variant(static_cast<long>(details->get_id_lo())));
    kept->SetProperty(thread, "Name", variant("ActivityDetails"));
    thread->commit_transaction();
    Demo_document document;
    g_document = &document;
    thread->m_pDocument = &document;

    HWND host = demo::create_host(host_proc, "SheetDemo", "sheet demo", WS_OVERLAPPEDWINDOW, 40, 40, 360, 160,
                                  demo::system_color_brush(COLOR_BTNFACE));
    if (host == nullptr)
        return 1;
    CDateCmbDlg::InstallCellOpener();
    CPaletteCmbDlg::InstallCellOpener();
    CGridToolForGridItem::InstallListCellOpener();
    CWnd grid;
    grid.Attach(host);
    CDateGridItem date(&grid, RECT{10, 50, 160, 72}, "03/02/2025");
    Sheet_palette_cell palette(&grid, RECT{10, 90, 160, 112}, RGB(10, 20, 30));
    Crew_cell list(&grid, RECT{190, 50, 340, 72});
    g_list = &list;
    for (CVQColorGridItem* cell :
         {static_cast<CVQColorGridItem*>(&date), static_cast<CVQColorGridItem*>(&palette)})
        cell->SetEditable(true);
    g_date = &date;
    g_palette = &palette;
    ::ShowWindow(host, SW_SHOW);
    ::SetTimer(host, title_timer, 50, nullptr);
    demo::run_message_loop();
    grid.Detach();
    thread->m_pDocument = nullptr;
    CEntityDocItem::RemoveAllItemCommunicators();
    return 0;
}
