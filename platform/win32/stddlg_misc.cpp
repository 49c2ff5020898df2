// Folder picker, colour picker and print set-up.
#include "win32/ctl_common.h"
#include "win32/stddlg_common.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

struct ITEMIDLIST {
    std::string path;
};

namespace win32::detail {
namespace {

constexpr int id_path = 100, id_list = 101, id_up = 102, id_title = 103, id_status = 104;

void fill_folders(HWND dlg, const fs::path& dir, std::vector<std::string>& names) {
    HWND list = GetDlgItem(dlg, id_list);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    names.clear();
    std::error_code ec;
    for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        const std::string n = it->path().filename().string();
        if (it->is_directory(e2) && !n.empty() && n[0] != '.')
            names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    for (const auto& n : names)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
    SetDlgItemTextA(dlg, id_path, dir.string().c_str());
}

thread_local PrintSetup g_print;
std::atomic<PrinterQueues> g_printer_queues{nullptr};

constexpr COLORREF basic_colors[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
constexpr int id_swatch = 200, id_red = 300, id_green = 301, id_blue = 302, id_preview = 303;

} // namespace
} // namespace win32::detail

using namespace win32::detail;

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info) {
    if (!info)
        return nullptr;
    std::error_code ec;
    fs::path dir = fs::current_path(ec);
    if (info->pidlRoot && fs::is_directory(info->pidlRoot->path, ec))
        dir = info->pidlRoot->path;
    std::vector<std::string> names;
    std::string chosen;
    StdDialog d;
    d.kind = "folder";
    d.title = "Sfoglia cartelle";
    d.init = [&](HWND dlg) -> SIZE {
        add_control(dlg, WC_STATIC, info->lpszTitle ? info->lpszTitle : "", id_title, SS_LEFT, 10, 8, 320,
                    32);
        add_control(dlg, WC_EDIT, "", id_path, ES_AUTOHSCROLL | WS_TABSTOP, 10, 44, 270, 21,
                    WS_EX_CLIENTEDGE);
        add_control(dlg, WC_BUTTON, "Su", id_up, BS_PUSHBUTTON | WS_TABSTOP, 286, 43, 44, 23);
        add_control(dlg, WC_LISTBOX, "", id_list, LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT,
                    10, 72, 320, 180, WS_EX_CLIENTEDGE);
        // A status line under the list only in the old style that asks for one; the new style has
        // none and takes no status text.
        if ((info->ulFlags & BIF_STATUSTEXT) && !(info->ulFlags & BIF_NEWDIALOGSTYLE))
            add_control(dlg, WC_STATIC, "", id_status, SS_LEFT, 10, 258, 148, 16);
        add_control(dlg, WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 164, 262, 80, 23);
        add_control(dlg, WC_BUTTON, "Annulla", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 250, 262, 80, 23);
        fill_folders(dlg, dir, names);
        if (info->lpfn)
            info->lpfn(dlg, BFFM_INITIALIZED, 0, info->lParam);
        SetFocus(GetDlgItem(dlg, id_list));
        return SIZE{340, 295};
    };
    auto go = [&](HWND dlg, const fs::path& to) {
        std::error_code e;
        if (!fs::is_directory(to, e))
            return false;
        dir = fs::absolute(to, e).lexically_normal();
        fill_folders(dlg, dir, names);
        if (info->lpfn) {
            ITEMIDLIST sel{dir.string()};
            info->lpfn(dlg, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(&sel), info->lParam);
        }
        return true;
    };
    d.command = [&](HWND dlg, WORD id, WORD code, HWND) {
        switch (id) {
        case IDOK: {
            std::string typed = window_text(GetDlgItem(dlg, id_path));
            std::error_code e;
            if (!typed.empty() && typed != dir.string()) {
                fs::path p(typed);
                if (p.is_relative())
                    p = dir / p;
                if (!fs::is_directory(p, e)) {
                    MessageBoxA(dlg, (typed + "\nLa cartella non esiste.").c_str(), "Sfoglia cartelle",
                                MB_OK | MB_ICONEXCLAMATION);
                    return true;
                }
                dir = fs::absolute(p, e).lexically_normal();
            }
            chosen = dir.string();
            EndDialog(dlg, IDOK);
            return true;
        }
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return true;
        case id_up:
            go(dlg, dir.parent_path());
            return true;
        case id_list:
            if (code == LBN_DBLCLK) {
                const auto sel = SendMessageA(GetDlgItem(dlg, id_list), LB_GETCURSEL, 0, 0);
                if (sel >= 0 && static_cast<std::size_t>(sel) < names.size())
                    go(dlg, dir / names[static_cast<std::size_t>(sel)]);
            }
            return true;
        default:
            return false;
        }
    };
    d.other = [&](HWND dlg, UINT msg, WPARAM wp, LPARAM lp) -> INT_PTR {
        if (msg == BFFM_SETSELECTIONA && lp) {
            go(dlg, wp ? fs::path(reinterpret_cast<const char*>(lp))
                       : fs::path(reinterpret_cast<const ITEMIDLIST*>(lp)->path));
            return TRUE;
        }
        if (msg == BFFM_SETSTATUSTEXTA) {
            if (HWND status = GetDlgItem(dlg, id_status))
                // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries its text
                SetWindowTextA(status, lp ? reinterpret_cast<const char*>(lp) : "");
            return TRUE;
        }
        if (msg == BFFM_ENABLEOK) {
            EnableWindow(GetDlgItem(dlg, IDOK), static_cast<BOOL>(lp));
            return TRUE;
        }
        return FALSE;
    };
    if (run_std_dialog(info->hwndOwner, d) != IDOK)
        return nullptr;
    if (info->pszDisplayName) {
        const std::string name = fs::path(chosen).filename().string();
        const std::size_t n = std::min<std::size_t>(name.size(), MAX_PATH - 1);
        std::memcpy(info->pszDisplayName, name.data(), n);
        info->pszDisplayName[n] = 0;
    }
    return new ITEMIDLIST{chosen};
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path) {
    if (!list || !path)
        return FALSE;
    if (list->path.size() >= MAX_PATH) {
        path[0] = 0;
        return FALSE;
    }
    std::memcpy(path, list->path.c_str(), list->path.size() + 1);
    return TRUE;
}

void ILFree(LPITEMIDLIST list) {
    delete list;
}

BOOL ChooseColorA(LPCHOOSECOLORA cc) {
    if (!cc || cc->lStructSize < sizeof(CHOOSECOLORA))
        return FALSE;
    COLORREF color = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : RGB(0, 0, 0);
    bool syncing = false;
    StdDialog d;
    d.kind = "color";
    d.title = "Colore";
    auto show = [&](HWND dlg) {
        syncing = true;
        SetDlgItemInt(dlg, id_red, GetRValue(color), FALSE);
        SetDlgItemInt(dlg, id_green, GetGValue(color), FALSE);
        SetDlgItemInt(dlg, id_blue, GetBValue(color), FALSE);
        syncing = false;
        InvalidateRect(GetDlgItem(dlg, id_preview), nullptr, TRUE);
    };
    d.init = [&](HWND dlg) -> SIZE {
        add_control(dlg, WC_STATIC, "Colori di &base:", -1, SS_LEFT, 10, 8, 200, 16);
        for (int i = 0; i < 16; ++i)
            add_control(dlg, WC_BUTTON, "", id_swatch + i,
                        BS_OWNERDRAW | (i == 0 ? WS_TABSTOP | WS_GROUP : 0u), 10 + (i % 8) * 26,
                        28 + (i / 8) * 24, 22, 20);
        const char* labels[3] = {"&Rosso:", "&Verde:", "Bl&u:"};
        for (int i = 0; i < 3; ++i) {
            add_control(dlg, WC_STATIC, labels[i], -1, SS_LEFT, 10, 84 + i * 28, 50, 16);
            add_control(dlg, WC_EDIT, "", id_red + i, ES_NUMBER | WS_TABSTOP, 64, 81 + i * 28, 50, 21,
                        WS_EX_CLIENTEDGE);
            SendDlgItemMessageA(dlg, id_red + i, EM_LIMITTEXT, 3, 0);
        }
        add_control(dlg, WC_STATIC, "", id_preview, SS_OWNERDRAW | SS_SUNKEN, 130, 81, 88, 77);
        add_control(dlg, WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 54, 170, 80, 23);
        add_control(dlg, WC_BUTTON, "Annulla", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 140, 170, 80, 23);
        show(dlg);
        SetFocus(GetDlgItem(dlg, id_red));
        return SIZE{230, 203};
    };
    d.command = [&](HWND dlg, WORD id, WORD code, HWND) {
        if (id >= id_swatch && id < id_swatch + 16) {
            color = basic_colors[id - id_swatch];
            show(dlg);
            return true;
        }
        if (id >= id_red && id <= id_blue && code == EN_CHANGE && !syncing) {
            BOOL ok[3];
            const UINT r = GetDlgItemInt(dlg, id_red, &ok[0], FALSE),
                       g = GetDlgItemInt(dlg, id_green, &ok[1], FALSE),
                       b = GetDlgItemInt(dlg, id_blue, &ok[2], FALSE);
            color = RGB(static_cast<BYTE>(std::min(r, 255u)), static_cast<BYTE>(std::min(g, 255u)),
                        static_cast<BYTE>(std::min(b, 255u)));
            InvalidateRect(GetDlgItem(dlg, id_preview), nullptr, TRUE);
            return true;
        }
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(dlg, id);
            return true;
        }
        return false;
    };
    d.other = [&](HWND, UINT msg, WPARAM, LPARAM lp) -> INT_PTR {
        if (msg != WM_DRAWITEM)
            return FALSE;
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        COLORREF c = dis->CtlID == id_preview ? color : basic_colors[(dis->CtlID - id_swatch) & 15];
        RECT r = dis->rcItem;
        DrawEdge(dis->hDC, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dis->hDC, &r, b);
        DeleteObject(b);
        if (dis->itemState & ODS_FOCUS)
            DrawFocusRect(dis->hDC, &dis->rcItem);
        return TRUE;
    };
    if (run_std_dialog(cc->hwndOwner, d) != IDOK)
        return FALSE;
    cc->rgbResult = color;
    return TRUE;
}

namespace win32 {
PrintSetup last_print_setup() {
    return g_print;
}

void set_printer_queues(PrinterQueues queues) {
    g_printer_queues.store(queues);
}
} // namespace win32

BOOL PrintDlgA(LPPRINTDLGA pd) {
    if (!pd || pd->lStructSize < sizeof(PRINTDLGA))
        return FALSE;
    constexpr int id_file = 100, id_portrait = 101, id_landscape = 102, id_printer = 103;
    constexpr const char* pdf_file = "File PDF";
    win32::PrintSetup setup = g_print;
    const win32::PrinterQueues list = g_printer_queues.load();
    const std::vector<std::string> queues = list != nullptr ? list() : std::vector<std::string>{};
    if (std::find(queues.begin(), queues.end(), setup.printer) == queues.end())
        setup.printer.clear();
    if (setup.pdf_path.empty()) {
        std::error_code ec;
        setup.pdf_path = (fs::current_path(ec) / "output.pdf").string();
    }
    if (pd->Flags & PD_RETURNDEFAULT) {
        g_print = setup;
        return TRUE;
    }
    StdDialog d;
    d.kind = "print";
    d.title = (pd->Flags & PD_PRINTSETUP) ? "Imposta stampante" : "Stampa";
    d.init = [&](HWND dlg) -> SIZE {
        add_control(dlg, WC_STATIC, "Stamp&ante:", -1, SS_LEFT, 10, 10, 44, 16);
        HWND printers = add_control(dlg, WC_COMBOBOX, "", id_printer,
                                    CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 54, 6, 256, 120);
        SendMessageA(printers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pdf_file));
        int chosen = 0;
        for (std::size_t i = 0; i < queues.size(); ++i) {
            SendMessageA(printers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(queues[i].c_str()));
            if (queues[i] == setup.printer)
                chosen = static_cast<int>(i) + 1;
        }
        SendMessageA(printers, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
        add_control(dlg, WC_STATIC, "&File:", -1, SS_LEFT, 10, 38, 40, 16);
        add_control(dlg, WC_EDIT, setup.pdf_path.c_str(), id_file, ES_AUTOHSCROLL | WS_TABSTOP, 54, 35, 256,
                    21, WS_EX_CLIENTEDGE);
        add_control(dlg, WC_BUTTON, "Orientamento", -1, BS_GROUPBOX, 10, 66, 300, 70);
        add_control(dlg, WC_BUTTON, "&Verticale", id_portrait, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 24,
                    86, 120, 18);
        add_control(dlg, WC_BUTTON, "&Orizzontale", id_landscape, BS_AUTORADIOBUTTON, 24, 108, 120, 18);
        CheckRadioButton(dlg, id_portrait, id_landscape, setup.landscape ? id_landscape : id_portrait);
        add_control(dlg, WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 144, 148, 80, 23);
        add_control(dlg, WC_BUTTON, "Annulla", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 230, 148, 80, 23);
        SetFocus(GetDlgItem(dlg, id_file));
        return SIZE{320, 181};
    };
    d.command = [&](HWND dlg, WORD id, WORD, HWND) {
        if (id == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return true;
        }
        if (id != IDOK)
            return false;
        const LRESULT printer = SendDlgItemMessageA(dlg, id_printer, CB_GETCURSEL, 0, 0);
        if (printer > 0 && static_cast<std::size_t>(printer) <= queues.size()) {
            setup.printer = queues[static_cast<std::size_t>(printer) - 1];
            setup.landscape = IsDlgButtonChecked(dlg, id_landscape) == BST_CHECKED;
            EndDialog(dlg, IDOK);
            return true;
        }
        setup.printer.clear();
        std::string path = window_text(GetDlgItem(dlg, id_file));
        fs::path p(path);
        std::error_code ec;
        if (path.empty() ||
            !fs::is_directory(p.has_parent_path() ? p.parent_path() : fs::current_path(ec), ec)) {
            MessageBoxA(dlg, "La cartella del file PDF non esiste.", d.title.c_str(),
                        MB_OK | MB_ICONEXCLAMATION);
            return true;
        }
        if (!p.has_extension())
            p += ".pdf";
        setup.pdf_path = p.string();
        setup.landscape = IsDlgButtonChecked(dlg, id_landscape) == BST_CHECKED;
        EndDialog(dlg, IDOK);
        return true;
    };
    if (run_std_dialog(pd->hwndOwner, d) != IDOK)
        return FALSE;
    g_print = setup;
    pd->hDC = nullptr;
    if (pd->nCopies == 0)
        pd->nCopies = 1;
    return TRUE;
}
