#include "print/Page_setup_dialog.h"

#include "print/CMFCPrintingDevice.h"

#include "win32/win32_controls.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <utility>

namespace print {

namespace {

constexpr Page_setup_paper papers[] = {
    {"A4 (210 x 297 mm)", 21000, 29700},    {"A3 (297 x 420 mm)", 29700, 42000},
    {"A5 (148 x 210 mm)", 14800, 21000},    {"Letter (216 x 279 mm)", 21590, 27940},
    {"Legal (216 x 356 mm)", 21590, 35560},
};
constexpr int paper_count = static_cast<int>(sizeof papers / sizeof papers[0]);

std::function<void(HWND)>& hook() {
    static std::function<void(HWND)> h;
    return h;
}

// The device the dialog up on this thread sets (a modal dialog: one at a time on its thread).
thread_local CMFCPrintingDevice* t_device = nullptr;

void enable_fields(HWND dlg) {
    const bool fit = ::IsDlgButtonChecked(dlg, id_page_fit) == BST_CHECKED;
    ::EnableWindow(::GetDlgItem(dlg, id_page_scale), fit ? FALSE : TRUE);
    ::EnableWindow(::GetDlgItem(dlg, id_page_pages_wide), fit ? TRUE : FALSE);
}

INT_PTR CALLBACK page_setup_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        if (t_device == nullptr)
            return FALSE;
        const Page_setup_values v = page_setup_of(*t_device);
        for (const Page_setup_paper& p : papers)
            ::SendDlgItemMessageA(dlg, id_page_paper, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name));
        ::SendDlgItemMessageA(dlg, id_page_paper, CB_SETCURSEL, static_cast<WPARAM>(v.paper), 0);
        ::CheckRadioButton(dlg, id_page_portrait, id_page_landscape,
                           v.landscape ? id_page_landscape : id_page_portrait);
        ::CheckRadioButton(dlg, id_page_at_scale, id_page_fit, v.fit ? id_page_fit : id_page_at_scale);
        ::SetDlgItemInt(dlg, id_page_scale, static_cast<UINT>(v.scale), FALSE);
        ::SetDlgItemInt(dlg, id_page_pages_wide, static_cast<UINT>(v.pages_wide), FALSE);
        enable_fields(dlg);
        if (hook())
            hook()(dlg);
        return TRUE;
    }
    case WM_COMMAND: {
        const WORD id = LOWORD(wp);
        if (id == id_page_at_scale || id == id_page_fit) {
            enable_fields(dlg);
            return TRUE;
        }
        if (id == IDCANCEL) {
            ::EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        if (id != IDOK || t_device == nullptr)
            return FALSE;
        Page_setup_values v;
        v.paper = static_cast<int>(::SendDlgItemMessageA(dlg, id_page_paper, CB_GETCURSEL, 0, 0));
        v.landscape = ::IsDlgButtonChecked(dlg, id_page_landscape) == BST_CHECKED;
        v.fit = ::IsDlgButtonChecked(dlg, id_page_fit) == BST_CHECKED;
        BOOL read = FALSE;
        v.scale = static_cast<int>(::GetDlgItemInt(dlg, id_page_scale, &read, FALSE));
        if (!v.fit && !read)
            v.scale = 0;
        v.pages_wide = static_cast<int>(::GetDlgItemInt(dlg, id_page_pages_wide, &read, FALSE));
        if (v.fit && !read)
            v.pages_wide = 0;
        if (!apply_page_setup(v, *t_device)) {
            ::MessageBoxA(dlg,
                          v.fit ? "Le pagine in larghezza vanno da 1 a 50."
                                : "La scala va dal 10 al 400 per cento.",
                          "Imposta pagina", MB_OK | MB_ICONEXCLAMATION);
            ::SetFocus(::GetDlgItem(dlg, v.fit ? id_page_pages_wide : id_page_scale));
            return TRUE;
        }
        ::EndDialog(dlg, IDOK);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

} // namespace

const Page_setup_paper* page_setup_papers(int& count) {
    count = paper_count;
    return papers;
}

Page_setup_values page_setup_of(const CMFCPrintingDevice& device) {
    Page_setup_values v;
    const CSize page = device.GetPageSize();
    v.landscape = device.IsLandscape();
    const long w = v.landscape ? page.cy : page.cx, h = v.landscape ? page.cx : page.cy;
    for (int i = 0; i < paper_count; ++i)
        if (papers[i].width == w && papers[i].height == h)
            v.paper = i;
    v.fit = device.GetFitPagesWide() > 0;
    v.scale = device.GetScale();
    v.pages_wide = v.fit ? device.GetFitPagesWide() : 1;
    return v;
}

bool apply_page_setup(const Page_setup_values& v, CMFCPrintingDevice& device) {
    if (v.paper < 0 || v.paper >= paper_count || (!v.fit && (v.scale < 10 || v.scale > 400)) ||
        (v.fit && (v.pages_wide < 1 || v.pages_wide > 50)))
        return false;
    device.SetPaperSize(papers[v.paper].width, papers[v.paper].height);
    device.SetLandscape(v.landscape);
    if (v.fit) {
        device.SetFitPagesWide(v.pages_wide);
    } else {
        device.SetScale(v.scale);
        device.SetFitPagesWide(0);
    }
    return true;
}

bool run_page_setup_dialog(HWND owner, CMFCPrintingDevice& device) {
    win32::DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 250,
                                   150, "Imposta pagina");
    t.add(WC_STATIC, "&Carta:", 0xFFFF, SS_LEFT, 7, 9, 40, 10)
        .add(WC_COMBOBOX, "", id_page_paper, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 50, 7, 193, 80)
        .add(WC_BUTTON, "Orientamento", 0xFFFF, BS_GROUPBOX, 7, 26, 236, 40)
        .add(WC_BUTTON, "&Verticale", id_page_portrait, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 15, 38,
             90, 10)
        .add(WC_BUTTON, "&Orizzontale", id_page_landscape, BS_AUTORADIOBUTTON, 15, 51, 90, 10)
        .add(WC_BUTTON, "Scala", 0xFFFF, BS_GROUPBOX, 7, 70, 236, 52)
        .add(WC_BUTTON, "&Riduci o ingrandisci al", id_page_at_scale,
             BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 15, 84, 110, 10)
        .add(WC_EDIT, "", id_page_scale, ES_NUMBER | WS_TABSTOP | WS_BORDER, 128, 82, 30, 13)
        .add(WC_STATIC, "%", 0xFFFF, SS_LEFT, 162, 84, 20, 10)
        .add(WC_BUTTON, "&Adatta a", id_page_fit, BS_AUTORADIOBUTTON, 15, 103, 110, 10)
        .add(WC_EDIT, "", id_page_pages_wide, ES_NUMBER | WS_TABSTOP | WS_BORDER, 128, 101, 30, 13)
        .add(WC_STATIC, "pagine in larghezza", 0xFFFF, SS_LEFT, 162, 103, 78, 10)
        .add(WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 139, 129, 50, 14)
        .add(WC_BUTTON, "Annulla", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 193, 129, 50, 14);
    CMFCPrintingDevice* const outer = t_device;
    t_device = &device;
    const bool confirmed = ::DialogBoxIndirectParamA(nullptr, t.get(), owner, page_setup_proc, 0) == IDOK;
    t_device = outer;
    return confirmed;
}

void set_page_setup_hook(std::function<void(HWND dialog)> hook_fn) {
    hook() = std::move(hook_fn);
}

} // namespace print
