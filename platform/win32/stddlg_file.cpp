#include "win32/ctl_common.h"
#include "win32/file_dialog_folder.h"
#include "win32/stddlg_common.h"
#include "win32/win32_system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace win32::detail {
namespace {

thread_local DWORD g_last_error = 0;

std::mutex g_used_lock;
fs::path g_last_used_folder; // of the last file opened or saved in this run

constexpr int id_folder = 100, id_list = 101, id_name = 102, id_types = 103, id_up = 104;

struct Filter {
    std::string label;
    std::vector<std::string> patterns;
};

std::vector<Filter> parse_filters(LPCSTR pairs) {
    std::vector<Filter> out;
    if (!pairs)
        return out;
    const char* p = pairs;
    while (*p) {
        Filter f;
        f.label = p;
        p += std::strlen(p) + 1;
        if (!*p)
            break;
        std::string pats = p;
        p += std::strlen(p) + 1;
        std::size_t start = 0;
        while (start <= pats.size()) {
            const auto semi = pats.find(';', start);
            std::string one =
                pats.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
            while (!one.empty() && one.front() == ' ')
                one.erase(one.begin());
            if (!one.empty())
                f.patterns.push_back(one);
            if (semi == std::string::npos)
                break;
            start = semi + 1;
        }
        out.push_back(f);
    }
    return out;
}

char lower_c(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Wildcard match, case-insensitive: * any run, ? one character.
bool wild_match(const char* pat, const char* s) {
    if (!*pat)
        return !*s;
    if (*pat == '*')
        return wild_match(pat + 1, s) || (*s && wild_match(pat, s + 1));
    if (!*s)
        return false;
    if (*pat == '?' || lower_c(*pat) == lower_c(*s))
        return wild_match(pat + 1, s + 1);
    return false;
}

bool matches(const std::vector<std::string>& pats, const std::string& name) {
    if (pats.empty())
        return true;
    for (const auto& p : pats) {
        // "*.*" stands for every file, also those without a dot.
        if (p == "*.*" || wild_match(p.c_str(), name.c_str()))
            return true;
    }
    return false;
}

struct FileDialog {
    OPENFILENAMEA* ofn = nullptr;
    bool save = false;
    fs::path dir;
    std::vector<Filter> filters;
    std::vector<std::string> custom; // patterns typed into the name box
    int filter = 0;
    std::vector<std::pair<std::string, bool>> entries; // name, is folder
};

std::vector<std::string> active_patterns(const FileDialog& f) {
    if (!f.custom.empty())
        return f.custom;
    if (f.filter >= 0 && f.filter < static_cast<int>(f.filters.size()))
        return f.filters[static_cast<std::size_t>(f.filter)].patterns;
    return {};
}

void fill_list(HWND dlg, FileDialog& f) {
    HWND list = GetDlgItem(dlg, id_list);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    f.entries.clear();
    std::error_code ec;
    std::vector<std::string> dirs, files;
    const auto pats = active_patterns(f);
    const bool hidden = (f.ofn->Flags & OFN_FORCESHOWHIDDEN) != 0;
    for (fs::directory_iterator it(f.dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!hidden && !name.empty() && name[0] == '.')
            continue;
        std::error_code e2;
        if (it->is_directory(e2))
            dirs.push_back(name);
        else if (matches(pats, name))
            files.push_back(name);
    }
    auto by_name = [](const std::string& a, const std::string& b) {
        std::string x = a, y = b;
        std::transform(x.begin(), x.end(), x.begin(), lower_c);
        std::transform(y.begin(), y.end(), y.begin(), lower_c);
        return x < y;
    };
    std::sort(dirs.begin(), dirs.end(), by_name);
    std::sort(files.begin(), files.end(), by_name);
    for (const auto& d : dirs) {
        f.entries.emplace_back(d, true);
        const std::string shown = "[" + d + "]";
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    for (const auto& n : files) {
        f.entries.emplace_back(n, false);
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    SetDlgItemTextA(dlg, id_folder, f.dir.string().c_str());
}

bool has_wildcard(const std::string& s) {
    return s.find_first_of("*?") != std::string::npos;
}

// Writes the chosen path back into the caller's structure; false when it does not fit.
bool store_result(FileDialog& f, const fs::path& chosen) {
    OPENFILENAMEA& o = *f.ofn;
    const std::string full = chosen.string();
    if (!o.lpstrFile || full.size() + 1 > o.nMaxFile) {
        g_last_error = FNERR_BUFFERTOOSMALL;
        if (o.lpstrFile && o.nMaxFile >= 2) {
            const auto need = static_cast<WORD>(std::min<std::size_t>(full.size() + 1, 0xFFFF));
            std::memcpy(o.lpstrFile, &need, 2);
        }
        return false;
    }
    std::memcpy(o.lpstrFile, full.c_str(), full.size() + 1);
    if ((o.Flags & OFN_ALLOWMULTISELECT) && full.size() + 2 <= o.nMaxFile)
        o.lpstrFile[full.size() + 1] = 0;
    const std::string name = chosen.filename().string();
    o.nFileOffset = static_cast<WORD>(full.size() - name.size());
    const auto dot = name.rfind('.');
    o.nFileExtension = dot == std::string::npos ? static_cast<WORD>(full.size())
                                                : static_cast<WORD>(o.nFileOffset + dot + 1);
    if (o.lpstrFileTitle && o.nMaxFileTitle > 0) {
        const std::size_t n = std::min<std::size_t>(name.size(), o.nMaxFileTitle - 1);
        std::memcpy(o.lpstrFileTitle, name.data(), n);
        o.lpstrFileTitle[n] = 0;
    }
    o.nFilterIndex = static_cast<DWORD>(f.filter + 1);
    return true;
}

// Several names typed in quotes ("a.qvp" "b.qvp"), when the caller allows several: the folder, then
// each name, each ended by a NUL and the list by another.
bool accept_several(HWND dlg, FileDialog& f, const std::string& typed) {
    std::vector<std::string> names;
    for (std::size_t at = typed.find('"'); at != std::string::npos; at = typed.find('"', at)) {
        const std::size_t end = typed.find('"', at + 1);
        if (end == std::string::npos)
            break;
        if (end > at + 1)
            names.push_back(typed.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    OPENFILENAMEA& o = *f.ofn;
    std::error_code ec;
    for (const std::string& n : names)
        if ((o.Flags & OFN_FILEMUSTEXIST) && !fs::exists(f.dir / n, ec)) {
            MessageBoxA(
                dlg,
                ((f.dir / n).string() + "\nFile non trovato.\nControlla il nome del file e riprova.").c_str(),
                o.lpstrTitle ? o.lpstrTitle : "Apri", MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    std::string out = f.dir.string();
    out.push_back('\0');
    for (const std::string& n : names) {
        out += n;
        out.push_back('\0');
    }
    out.push_back('\0');
    if (!o.lpstrFile || out.size() > o.nMaxFile) {
        g_last_error = FNERR_BUFFERTOOSMALL;
        return false;
    }
    std::memcpy(o.lpstrFile, out.data(), out.size());
    o.nFileOffset = static_cast<WORD>(f.dir.string().size() + 1);
    o.nFileExtension = 0;
    o.nFilterIndex = static_cast<DWORD>(f.filter + 1);
    return true;
}

// OK pressed: navigate, filter or accept; true when the dialog may close with IDOK.
bool accept(HWND dlg, FileDialog& f) {
    std::string typed = window_text(GetDlgItem(dlg, id_name));
    while (!typed.empty() && typed.back() == ' ')
        typed.pop_back();
    if (!f.save && (f.ofn->Flags & OFN_ALLOWMULTISELECT) && !typed.empty() && typed.front() == '"' &&
        std::count(typed.begin(), typed.end(), '"') >= 4)
        return accept_several(dlg, f, typed);
    if (typed.empty()) {
        HWND list = GetDlgItem(dlg, id_list);
        const auto sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (sel >= 0 && static_cast<std::size_t>(sel) < f.entries.size() &&
            f.entries[static_cast<std::size_t>(sel)].second) {
            f.dir /= f.entries[static_cast<std::size_t>(sel)].first;
            fill_list(dlg, f);
        }
        return false;
    }
    if (has_wildcard(typed)) {
        f.custom = {typed};
        fill_list(dlg, f);
        SetDlgItemTextA(dlg, id_name, "");
        return false;
    }
    fs::path p(typed);
    if (p.is_relative())
        p = f.dir / p;
    p = p.lexically_normal();
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
        f.dir = p;
        f.custom.clear();
        SetDlgItemTextA(dlg, id_name, "");
        fill_list(dlg, f);
        return false;
    }
    const OPENFILENAMEA& o = *f.ofn;
    if (!p.has_extension() && o.lpstrDefExt && *o.lpstrDefExt) {
        fs::path with = p;
        with += std::string(".") + o.lpstrDefExt;
        if (f.save || fs::exists(with, ec) || !fs::exists(p, ec))
            p = with;
    }
    const bool exists = fs::exists(p, ec);
    const std::string shown = p.string();
    const char* title = o.lpstrTitle ? o.lpstrTitle : (f.save ? "Salva con nome" : "Apri");
    if ((o.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !fs::is_directory(p.parent_path(), ec)) {
        MessageBoxA(dlg, (shown + "\nIl percorso non esiste.\nControlla il percorso e riprova.").c_str(),
                    title, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!f.save && (o.Flags & OFN_FILEMUSTEXIST) && !exists) {
        MessageBoxA(dlg, (shown + "\nFile non trovato.\nControlla il nome del file e riprova.").c_str(),
                    title, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!f.save && (o.Flags & OFN_CREATEPROMPT) && !exists) {
        if (MessageBoxA(dlg, (shown + "\nIl file non esiste.\nVuoi crearlo?").c_str(), title,
                        MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    if (f.save && (o.Flags & OFN_OVERWRITEPROMPT) && exists) {
        if (MessageBoxA(dlg, (shown + " esiste già.\nVuoi sostituirlo?").c_str(), title,
                        MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
            return false;
    }
    return store_result(f, p);
}

BOOL run_file_dialog(OPENFILENAMEA* ofn, bool save) {
    g_last_error = 0;
    if (!ofn || ofn->lStructSize < offsetof(OPENFILENAMEA, pvReserved)) {
        g_last_error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    FileDialog f;
    f.ofn = ofn;
    f.save = save;
    f.filters = parse_filters(ofn->lpstrFilter);
    f.filter = ofn->nFilterIndex > 0 ? static_cast<int>(ofn->nFilterIndex) - 1 : 0;
    if (f.filter >= static_cast<int>(f.filters.size()))
        f.filter = 0;
    std::error_code ec;
    std::string initial_name;
    if (ofn->lpstrFile && ofn->nMaxFile > 0 && ofn->lpstrFile[0]) {
        const std::string given(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
        fs::path gp(given);
        if (gp.has_parent_path() && fs::is_directory(gp.parent_path(), ec)) {
            f.dir = gp.parent_path();
            initial_name = gp.filename().string();
        } else {
            initial_name = given;
        }
    }
    if (f.dir.empty() && ofn->lpstrInitialDir && fs::is_directory(ofn->lpstrInitialDir, ec))
        f.dir = ofn->lpstrInitialDir;
    if (f.dir.empty())
        f.dir = win32::file_dialog_start_folder();
    f.dir = fs::absolute(f.dir, ec).lexically_normal();

    StdDialog d;
    d.kind = save ? "save" : "open";
    d.title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Salva con nome" : "Apri");
    d.init = [&](HWND dlg) -> SIZE {
        add_control(dlg, WC_STATIC, save ? "Salva &in:" : "Cerca &in:", -1, SS_LEFT, 10, 12, 60, 16);
        add_control(dlg, WC_EDIT, "", id_folder, ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP, 72, 10, 300, 20,
                    WS_EX_CLIENTEDGE);
        add_control(dlg, WC_BUTTON, "Su", id_up, BS_PUSHBUTTON | WS_TABSTOP, 378, 9, 40, 22);
        add_control(dlg, WC_LISTBOX, "", id_list, LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT,
                    10, 38, 408, 180, WS_EX_CLIENTEDGE);
        add_control(dlg, WC_STATIC, "&Nome file:", -1, SS_LEFT, 10, 230, 80, 16);
        add_control(dlg, WC_EDIT, initial_name.c_str(), id_name, ES_AUTOHSCROLL | WS_TABSTOP, 96, 227, 230,
                    21, WS_EX_CLIENTEDGE);
        add_control(dlg, WC_BUTTON, save ? "&Salva" : "&Apri", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 338, 226,
                    80, 23);
        add_control(dlg, WC_STATIC, "&Tipo file:", -1, SS_LEFT, 10, 260, 84, 16);
        HWND types = add_control(dlg, WC_COMBOBOX, "", id_types, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                                 96, 257, 230, 160);
        add_control(dlg, WC_BUTTON, "Annulla", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 338, 256, 80, 23);
        for (const auto& flt : f.filters)
            SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(flt.label.c_str()));
        SendMessageA(types, CB_SETCURSEL, static_cast<WPARAM>(f.filter), 0);
        fill_list(dlg, f);
        SetFocus(GetDlgItem(dlg, id_name));
        SendMessageA(GetDlgItem(dlg, id_name), EM_SETSEL, 0, -1);
        return SIZE{428, 290};
    };
    d.command = [&](HWND dlg, WORD id, WORD code, HWND) {
        switch (id) {
        case IDOK:
            if (accept(dlg, f))
                EndDialog(dlg, IDOK);
            else if (g_last_error == FNERR_BUFFERTOOSMALL)
                EndDialog(dlg, IDCANCEL); // the caller learns the size it needs
            return true;
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return true;
        case id_up:
            if (f.dir.has_parent_path() && f.dir.parent_path() != f.dir) {
                f.dir = f.dir.parent_path();
                fill_list(dlg, f);
            }
            return true;
        case id_types:
            if (code == CBN_SELCHANGE) {
                f.filter = static_cast<int>(SendMessageA(GetDlgItem(dlg, id_types), CB_GETCURSEL, 0, 0));
                f.custom.clear();
                fill_list(dlg, f);
            }
            return true;
        case id_list: {
            const auto sel = SendMessageA(GetDlgItem(dlg, id_list), LB_GETCURSEL, 0, 0);
            if (sel < 0 || static_cast<std::size_t>(sel) >= f.entries.size())
                return true;
            const auto& e = f.entries[static_cast<std::size_t>(sel)];
            if (code == LBN_SELCHANGE && !e.second)
                SetDlgItemTextA(dlg, id_name, e.first.c_str());
            else if (code == LBN_DBLCLK) {
                if (e.second) {
                    f.dir /= e.first;
                    fill_list(dlg, f);
                } else if (accept(dlg, f)) {
                    EndDialog(dlg, IDOK);
                }
            }
            return true;
        }
        default:
            return false;
        }
    };
    const INT_PTR r = run_std_dialog(ofn->hwndOwner, d);
    if (r == -1 && g_last_error == 0)
        g_last_error = CDERR_DIALOGFAILURE;
    if (r == IDOK)
        win32::note_file_used(ofn->lpstrFile);
    return r == IDOK ? TRUE : FALSE;
}

} // namespace
} // namespace win32::detail

void win32::note_file_used(const std::string& path) {
    if (path.empty())
        return;
    std::error_code ec;
    const fs::path folder = fs::absolute(fs::path(path), ec).lexically_normal().parent_path();
    if (ec || folder.empty())
        return;
    std::lock_guard lock(detail::g_used_lock);
    detail::g_last_used_folder = folder;
}

std::string win32::last_file_folder() {
    std::lock_guard lock(detail::g_used_lock);
    return detail::g_last_used_folder.string();
}

void win32::set_last_file_folder(const std::string& folder) {
    std::lock_guard lock(detail::g_used_lock);
    detail::g_last_used_folder = folder;
}

std::string win32::file_dialog_start_folder() {
    std::error_code ec;
    {
        std::lock_guard lock(detail::g_used_lock);
        if (!detail::g_last_used_folder.empty() && fs::is_directory(detail::g_last_used_folder, ec))
            return detail::g_last_used_folder.string();
    }
    char documents[MAX_PATH] = "";
    if (SHGetSpecialFolderPathA(nullptr, documents, CSIDL_PERSONAL, FALSE) && fs::is_directory(documents, ec))
        return documents;
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/' && fs::is_directory(home, ec))
        return home;
    return fs::current_path(ec).string();
}

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) {
    return win32::detail::run_file_dialog(ofn, false);
}

BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) {
    return win32::detail::run_file_dialog(ofn, true);
}

DWORD CommDlgExtendedError() {
    return win32::detail::g_last_error;
}
