#include "script_types/File_dialogs.h"

#include "controls/Open_file_dialog.h"
#include "controls/Save_file_dialog.h"
#include "document/CRureVevDoc.h"

#include "vqkernel/iSystem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include "vqcore/activity_register.h"
#include "vqcore/folder_path.h"
#include "vqcore/ini_settings.h"
#include "vqframe/CVQApp.h"
#include "vqutil/xfile.h"

#include "mfc/afx_app.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_system.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace script_types {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

namespace {

std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

std::string home_folder() {
    return environment("HOME");
}

// A user folder of the desktop: its user-dirs entry, else the fallback under the home folder.
std::string user_folder(const char* key, const char* fallback) {
    const std::string home = home_folder();
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty())
        config = home + "/.config";
    if (!config.empty()) {
        std::ifstream in(config + "/user-dirs.dirs");
        std::stringstream text;
        text << in.rdbuf();
        if (std::string found = user_dir_from(text.str(), key, home); !found.empty())
            return with_separator(found);
    }
    return home.empty() ? std::string() : with_separator(home + "/" + fallback);
}

CVQApp* application() {
    return dynamic_cast<CVQApp*>(AfxGetApp());
}

HWND dialog_owner() {
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

std::string text_argument(Args a, std::size_t i) {
    return i < a.size() ? kernel::script::to_text(a[i]) : std::string();
}

// A run without a display and without a user has nobody to choose: the operation is a script error
// rather than a dialog that waits for ever.
void refuse_without_user(const char* operation, const char* what) {
    if (nobody_to_ask)
        throw_basic_exeption(kernel::script::err_generic, std::string(operation) + ": nobody can choose " +
                                                              what + " in a run without a display");
}

constexpr int dialog_error_register = 8;

// A file dialog that failed (not cancelled by the user) goes to the activity register with its code
// and what it was opened with.
void log_file_dialog_error(DWORD code, const std::string& file_name, const std::string& folder) {
    const char* reason = code == FNERR_SUBCLASSFAILURE   ? "subclass failure"
                         : code == FNERR_INVALIDFILENAME ? "invalid file name"
                         : code == FNERR_BUFFERTOOSMALL  ? "buffer too small"
                                                         : "unknown error";
    Activity_register(dialog_error_register, 5)
        << "Dialog error occurred: " << reason << " (" << static_cast<long>(code) << ")\n"
        << "Default file name: " << file_name.c_str() << ", initial directory: " << folder.c_str();
}

// Runs the dialog; a dialog that failed (not cancelled by the user) is written to the register and
// run again once from a clean state, without the initial folder and name. Empty when the user
// cancelled.
std::string run_with_retry(File_dialog& dialog, const std::string& file_name, const std::string& folder) {
    if (dialog.run() == File_dialog::confirmed)
        return dialog.get_file_name().str();
    const DWORD code = ::CommDlgExtendedError();
    if (code == 0)
        return {};
    log_file_dialog_error(code, file_name, folder);
    dialog.reset();
    return dialog.run() == File_dialog::confirmed ? dialog.get_file_name().str() : std::string();
}

Value open_file_dialog(Script_machine& m, Args a) {
    refuse_without_user("OpenFileDialog", "a file");
    std::string folder = text_argument(a, 4);
    if (!folder.empty()) {
        // The caller's variable holds the absolute folder afterwards, whatever the dialog answers.
        folder = std::filesystem::absolute(folder).lexically_normal().string();
        m.set_caller_argument(4, Value::from_text(folder));
    }
    const bool relative = a.size() > 5 && kernel::script::to_long(a[5]) != 0;
    Open_file_dialog dialog(text_argument(a, 0).c_str(), text_argument(a, 1).c_str(),
                            text_argument(a, 2).c_str(), folder.c_str(), dialog_owner(), OFN_HIDEREADONLY);
    const std::string chosen = run_with_retry(dialog, text_argument(a, 2), folder);
    if (chosen.empty())
        return Value();
    return Value::from_text(relative ? relative_to(chosen, system_folder(0)) : chosen);
}

Value save_file_dialog(Script_machine&, Args a) {
    refuse_without_user("SaveFileDialog", "a file");
    Save_file_dialog dialog(text_argument(a, 0).c_str(), text_argument(a, 1).c_str(),
                            text_argument(a, 2).c_str(), text_argument(a, 3).c_str(), dialog_owner(),
                            OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    const std::string chosen = run_with_retry(dialog, text_argument(a, 2), text_argument(a, 3));
    return chosen.empty() ? Value() : Value::from_text(chosen);
}

// The folder browser's callback: it opens on the initial folder and shows the path of each folder
// the user moves to.
int CALLBACK browse_for_folder_callback(HWND dialog, UINT message, LPARAM selection, LPARAM initial) {
    if (message == BFFM_INITIALIZED && initial != 0 && *reinterpret_cast<const char*>(initial) != '\0')
        ::SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, initial);
    if (message == BFFM_SELCHANGED && selection != 0) {
        char path[MAX_PATH] = {};
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the folder's list
        if (::SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(selection), path))
            ::SendMessageA(dialog, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}

// BrowseForFolder(caption, folder, relative): the chosen folder with its closing separator, empty when
// the user cancelled; under the program's folder written from "./" when asked.
Value browse_for_folder_operation(Script_machine& m, Args a) {
    refuse_without_user("BrowseForFolder", "a folder");
    std::string initial = text_argument(a, 1);
    if (!initial.empty()) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(initial, ec);
        if (!ec) {
            initial = absolute.lexically_normal().string();
            // The caller's variable holds the folder as the dialog opened on it.
            m.set_caller_argument(1, Value::from_text(initial));
        }
    }
    std::string chosen;
    if (!browse_for_folder(dialog_owner(), initial, text_argument(a, 0), chosen))
        return Value::from_text(std::string());
    const bool relative = a.size() > 2 && kernel::script::to_long(a[2]) != 0;
    return Value::from_text(relative ? relative_to(chosen, system_folder(0)) : chosen);
}

} // namespace

bool browse_for_folder(HWND owner, const std::string& initial, const std::string& title,
                       std::string& chosen) {
    chosen.clear();
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    info.lpfn = browse_for_folder_callback;
    info.lParam = reinterpret_cast<LPARAM>(initial.c_str());
    LPITEMIDLIST item = ::SHBrowseForFolderA(&info);
    if (item == nullptr)
        return false;
    char path[MAX_PATH] = {};
    const bool converted = ::SHGetPathFromIDListA(item, path) != FALSE;
    ::ILFree(item);
    if (!converted)
        return false;
    chosen = path;
    std::error_code ec;
    if (std::filesystem::is_directory(chosen, ec))
        chosen = with_separator(chosen);
    return true;
}

std::string parent_folder_of(std::string_view path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string_view::npos ? std::string(path) : std::string(path.substr(0, at + 1));
}

std::string relative_to(std::string_view path, std::string_view base) {
    if (base.empty() || path.size() < base.size() || path.substr(0, base.size()).compare(base) != 0)
        return std::string(path);
    std::string rest(path.substr(base.size()));
    if (base.back() != '/' && base.back() != '\\') {
        if (!rest.empty() && rest.front() != '/' && rest.front() != '\\')
            return std::string(path); // "/srv/app" is not the folder of "/srv/application"
        if (!rest.empty())
            rest.erase(0, 1);
    }
    return "./" + rest;
}

std::string user_dir_from(std::string_view user_dirs, std::string_view name, std::string_view home) {
    std::size_t start = 0;
    while (start < user_dirs.size()) {
        std::size_t end = user_dirs.find('\n', start);
        if (end == std::string_view::npos)
            end = user_dirs.size();
        std::string_view line = user_dirs.substr(start, end - start);
        start = end + 1;
        if (line.size() <= name.size() + 1 || line.substr(0, name.size()).compare(name) != 0 ||
            line[name.size()] != '=')
            continue;
        std::string_view value = line.substr(name.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        std::string out;
        if (value.substr(0, 5).compare("$HOME") == 0) {
            out = std::string(home) + std::string(value.substr(5));
        } else if (!value.empty() && value.front() == '/') {
            out = std::string(value);
        } else {
            continue; // only absolute paths and paths under $HOME are valid entries
        }
        return out;
    }
    return {};
}

std::string system_folder(int kind) {
    CVQApp* app = application();
    switch (kind) {
    case 0:
        return with_separator(xfile::GetExeDirectory().str());
    case 1: {
        if (!app)
            return {};
        std::string repositories = app->GetDefaultRepositoryPath().str();
        if (!repositories.empty())
            repositories.pop_back();
        return parent_folder_of(repositories) + "Help/";
    }
    case 2:
        return app ? app->GetDefaultRepositoryPath().str() : std::string();
    case 3:
        return app ? app->GetDefaultTemplatePath().str() : std::string();
    case 4:
        return app ? app->GetDefaultProjectPath().str() : std::string();
    case 5: {
        const qThread* thread = Qarta_server::get_current_calling_thread();
        auto* document = thread != nullptr ? dynamic_cast<CRureVevDoc*>(thread->m_pDocument) : nullptr;
        const std::string path = document != nullptr ? std::string(document->GetPathName()) : std::string();
        return path.empty() ? std::string() : with_separator(parent_folder_of(path));
    }
    case 6:
        return user_folder("XDG_DESKTOP_DIR", "Desktop");
    case 7: {
        char temp[MAX_PATH] = {};
        const DWORD length = ::GetTempPathA(MAX_PATH, temp);
        return length > 0 && length < MAX_PATH ? std::string(temp, length) : std::string();
    }
    case 9: {
        std::string config = environment("XDG_CONFIG_HOME");
        if (config.empty() && !home_folder().empty())
            config = home_folder() + "/.config";
        return config.empty() ? std::string() : with_separator(config);
    }
    case 101:
        return xfile::m_sFormatingFile.str();
    default:
        return {};
    }
}

std::string user_environment_folder() {
    CAbstractIniSettings* ini = GetIniSettings();
    if (!IsIniFileParsed() || ini == nullptr)
        return {};
    vq_string value;
    if (!ini->GetString(vq_string(), "UserEnvironment", value) || value.IsEmpty())
        return {};
    std::string name;
    for (const char c : value.view())
        if (c != '%')
            name += c;
    const std::string folder = name.empty() ? std::string() : environment(name.c_str());
    return folder.empty() ? std::string() : with_separator(folder);
}

std::string user_configuration_folder() {
    std::string folder = user_environment_folder();
    if (folder.empty())
        folder = system_folder(9);
    // Without a home there is no user folder to name: a bare name would land wherever the program
    // was started.
    return folder.empty() ? std::string() : folder + iSystem::product_folder;
}

void install_file_dialogs(kernel::script::Name_table& system) {
    // The start-up asks the system object where the user's configuration files are.
    v_system.set_user_config_folder_source([] { return vq_string(user_configuration_folder()); });
    system.set_function("OpenFileDialog", open_file_dialog, 0, 6);
    system.set_function("SaveFileDialog", save_file_dialog, 0, 4);
    system.set_function(
        "GetSystemFolder",
        [](Script_machine&, Args a) {
            return Value::from_text(system_folder(static_cast<int>(kernel::script::to_long(a[0]))));
        },
        1, 1);
    system.set_function("BrowseForFolder", browse_for_folder_operation, 0, 3);
    system.set_function(
        "GetUserConfigurationFolder",
        [](Script_machine&, Args) { return Value::from_text(user_configuration_folder()); }, 0, 0);
}

} // namespace script_types
