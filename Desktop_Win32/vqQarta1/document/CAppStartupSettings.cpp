#include "document/CAppStartupSettings.h"

#include "vqcore/activity_register.h"
#include "vqcore/folder_path.h"
#include "vqcore/informer.h"
#include "vqcore/qvm_plugin.h"
#include "vqkernel/iSystem.h"
#include "vqkernel/qarta_archive.h"
#include "vqutil/charset.h"
#include "vqutil/xfile.h"
#include "win32/save_files.h"
#include "win32/win32_system.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

constexpr int error_register = 8;
constexpr const char* error_log_name = "___vqz_errors___.txt";
constexpr const char* user_config_ini = "VORELUserConfig.ini";
constexpr const char* settings_failure_text =
    "Failed to write Program Settings. Please contact Your Administrator and Vorel Support. You are using "
    "Default Program Settings now.";
constexpr const char* settings_destination_text = "Destination Program Settings file path";
constexpr const char* settings_source_text = "Source Program Settings file path";

std::string native(const vq_string& path) {
    return win32::detail::native_path(path.c_str());
}

bool file_exists(const vq_string& path) {
    // A regular file only: opening a pipe would wait for a writer.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(native(path), ec))
        return false;
    std::FILE* f = std::fopen(native(path).c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// True when `destination` is an empty file while `source` has bytes.
bool empty_copy_of(const vq_string& destination, const vq_string& source) {
    std::error_code ec;
    const std::string made = native(destination), from = native(source);
    if (!std::filesystem::is_regular_file(made, ec) || std::filesystem::file_size(made, ec) != 0 || ec)
        return false;
    if (!std::filesystem::is_regular_file(from, ec))
        return false;
    const std::uintmax_t size = std::filesystem::file_size(from, ec);
    return !ec && size > 0;
}

void log_record(const char* text, const vq_string& detail) {
    Activity_register(error_register, 5) << text << detail;
}

void report_settings_copy_failure(const vq_string& destination, const vq_string& source) {
    string_builder text;
    text << settings_failure_text << "\n\n"
         << settings_destination_text << ": " << destination << "\n"
         << settings_source_text << ": " << source << "\n";
    informer->MessageBoxA(text.str().c_str(), 0);
}

// Reads a path key of the default section, resolved against the configuration folder; a missing key
// gives the empty text.
vq_string read_path(CAbstractIniSettings& ini, const char* key) {
    vq_string text;
    ini.GetString(vq_string(), key, text);
    return ini.ResolvePath(text);
}

} // namespace

namespace shell::detail {

vq_string folder_of(const vq_string& path) {
    std::string_view p = path.view();
    std::size_t cut = p.find_last_of("\\/");
    return cut == std::string_view::npos ? vq_string() : vq_string(p.substr(0, cut + 1));
}

vq_string running_program_folder() {
    char buffer[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return vq_string();
    return data_folder_of(vq_string(buffer));
}

vq_string data_folder_of(const vq_string& executable_path) {
    vq_string folder = folder_of(executable_path);
    if (folder.IsEmpty())
        return folder;
    return vq_string(Qvm_service::data_folder_of(folder.str(), executable_path.str()).c_str());
}

vq_string default_user_data_folder() {
    // Named whether or not it is there yet (a fresh home has no ~/.local): what is kept there makes it.
    char buffer[MAX_PATH + 1] = {};
    if (SHGetSpecialFolderPathA(nullptr, buffer, CSIDL_LOCAL_APPDATA, FALSE))
        return with_separator(vq_string(buffer)) + "vqqarta1/";
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && *data == '/')
        return with_separator(vq_string(data)) + "vqqarta1/";
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/')
        return with_separator(vq_string(home)) + ".local/share/vqqarta1/";
    return vq_string();
}

bool write_file_replacing(const std::string& native_target, const std::string& bytes) {
    return !native_target.empty() && win32::save_files::write_replacing(native_target, bytes) == 0;
}

} // namespace shell::detail

// ---------------------------------------------------------------------------------------------------------

CAppStartupSettings::CAppStartupSettings() : m_strProgramFolder(shell::detail::running_program_folder()) {
    SetIniSettings(&m_iniSettings);
}

CAppStartupSettings::~CAppStartupSettings() = default;

void CAppStartupSettings::SetProgramFolder(const vq_string& folder) {
    m_strProgramFolder = with_separator(folder);
}

void CAppStartupSettings::SetUserConfigFolder(const vq_string& folder) {
    m_strUserConfigFolder = with_separator(folder);
}

vq_string CAppStartupSettings::GetUserConfigFolder() const {
    if (!m_strUserConfigFolder.IsEmpty())
        return m_strUserConfigFolder;
    return v_system.GetUserConfigFolder();
}

void CAppStartupSettings::InitEnvironment(const vq_string& executable_path) {
    m_strExePath = executable_path;
    // The repositories, templates, help and default settings stand in the program's data folder: beside
    // the program in a build, under <prefix>/share once installed.
    vq_string folder = shell::detail::data_folder_of(executable_path);
    if (!folder.IsEmpty())
        m_strProgramFolder = folder;
    const std::string_view exe = executable_path.view();
    const std::size_t cut = exe.find_last_of("\\/");
    m_iniSettings.Init(folder.IsEmpty()
                           ? executable_path
                           : folder + vq_string(exe.substr(cut == std::string_view::npos ? 0 : cut + 1)));
}

bool CAppStartupSettings::ApplyCommandLine(const CVQCommandLineInfo& cmd) {
    m_bChangeDatabase = cmd.m_bChangeDB;
    shell::detail::set_archive_startup_flag(qarta_archive::startup_change_database, m_bChangeDatabase);
    shell::detail::set_archive_startup_flag(qarta_archive::startup_allow_upgrade, cmd.m_bAllowDBUpgrade);
    if (!cmd.m_strChangeRepOld.IsEmpty() && !(cmd.m_strChangeRepOld == vq_string("system.qvr")) &&
        !cmd.m_strChangeRepNew.IsEmpty()) {
        m_strChangeRepOld = cmd.m_strChangeRepOld;
        m_strChangeRepNew = cmd.m_strChangeRepNew;
        m_bChangeRepository = true;
    }
    m_bUpgradeRequest = cmd.m_bUpgrade;
    // Without the switch the configured default section stays; an empty one would hide every key.
    if (cmd.m_bCfg && !cmd.m_strCfg.IsEmpty())
        m_iniSettings.SetDefaultSection(cmd.m_strCfg);
    m_bReviveRequest = cmd.m_bRevive;
    return true;
}

bool CAppStartupSettings::TakeChangeDatabaseFlag() noexcept {
    bool flag = m_bChangeDatabase;
    m_bChangeDatabase = false;
    return flag;
}

bool CAppStartupSettings::TakeChangeRepositoryFlag() noexcept {
    bool flag = m_bChangeRepository;
    m_bChangeRepository = false;
    return flag;
}

void CAppStartupSettings::GetChangeRepositoryNames(vq_string& old_name, vq_string& new_name) const {
    old_name = m_strChangeRepOld;
    new_name = m_strChangeRepNew;
}

// ---------------------------------------------------------------------------------------------------------

void CAppStartupSettings::InitErrorLog() {
    CAbstractIniSettings* ini = GetIniSettings();
    int enabled = 0;
    if (!ini || !ini->GetInt(vq_string(), "EnableErrorLogging", enabled) || enabled == 0)
        return;
    vq_string folder;
    ini->GetString(vq_string(), "ErrorLogDirPath", folder);
    vq_string path = folder.IsEmpty() ? m_strProgramFolder + error_log_name : folder + "/" + error_log_name;
    Activity_register::set_registry_file_name(error_register, native(path).c_str());
    Activity_register(error_register, 5) << "Started...";
}

void CAppStartupSettings::ReportSettingsCopyFailure(const vq_string& destination, const vq_string& source) {
    report_settings_copy_failure(destination, source);
}

int copy_default_config_file(vq_string key, const vq_string& source_folder,
                             const vq_string& destination_folder, vq_string default_name) {
    vq_string name;
    CAbstractIniSettings* ini = GetIniSettings();
    if (!ini || !ini->GetString(vq_string(), key, name) || name.IsEmpty()) {
        log_record("No entry in qarta_config file for: ", key);
        name = default_name;
    }
    const vq_string destination = destination_folder + name;
    const vq_string source = source_folder + name;
    // The copies are written without a sync of their own: after a power cut a new file can stand under
    // its name with none of its bytes. Such an empty copy of a default that is not empty is made again,
    // replacing it; a file with anything in it is the user's.
    const bool again = empty_copy_of(destination, source);
    if (!again && file_exists(destination))
        return 0;
    auto fail = [&](const char* record, const vq_string& path) {
        log_record(record, path);
        report_settings_copy_failure(destination, source);
        return 1;
    };

    v_system.create_directory(destination_folder);
    // The copy is made beside the destination and renamed over it once whole, so that a failed copy
    // leaves no file that later starts would take for the user's own.
    std::string temp;
    const int out = win32::save_files::create_beside(native(destination), "copy", temp);
    if (out < 0)
        return fail("Can not create user config file: ", destination);
    auto drop = [&] {
        ::close(out);
        ::unlink(temp.c_str());
        win32::save_files::forget_beside(temp);
    };
    // A regular file only: opening a pipe would wait for a writer.
    std::error_code ec;
    std::FILE* in = std::filesystem::is_regular_file(native(source), ec)
                        ? std::fopen(native(source).c_str(), "rb")
                        : nullptr;
    if (in == nullptr) {
        drop();
        return fail("Can not open default config file: ", source);
    }
    const long size = std::fseek(in, 0, SEEK_END) == 0 ? std::ftell(in) : -1;
    if (size < 0 || std::fseek(in, 0, SEEK_SET) != 0) {
        std::fclose(in);
        drop();
        return fail("Can not get size of default config file: ", source);
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const bool read_whole = std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
    std::fclose(in);
    bool written = read_whole;
    for (std::size_t at = 0; written && at < bytes.size();) {
        const ssize_t n = ::write(out, bytes.data() + at, bytes.size() - at);
        written = n > 0;
        at += written ? static_cast<std::size_t>(n) : 0;
    }
    if (written)
        win32::save_files::set_final_mode(temp, native(destination));
    // Linked rather than renamed: a file the user made meanwhile is never replaced. Only an empty copy
    // left by a power cut is renamed over.
    const auto put_in_place = [&] {
        return again ? ::rename(temp.c_str(), native(destination).c_str()) == 0
                     : ::link(temp.c_str(), native(destination).c_str()) == 0;
    };
    if (!written || !put_in_place()) {
        drop();
        return fail(read_whole ? "Can not create user config file: "
                               : "Can not get size of default config file: ",
                    read_whole ? destination : source);
    }
    drop();
    return 2;
}

bool CAppStartupSettings::PrepareUserConfiguration() {
    if (!IsIniFileParsed())
        return false;
    const vq_string user_folder = GetUserConfigFolder();
    // Without a user folder there is nowhere to copy to: the program folder's files serve.
    if (user_folder.IsEmpty())
        return false;
    const bool created =
        copy_default_config_file("VorelUserConfig", m_strProgramFolder, user_folder, user_config_ini) == 2;
    copy_default_config_file("VorelProfile", m_strProgramFolder, user_folder, "Vorel.qvs");
    copy_default_config_file("ExcelProfile", m_strProgramFolder, user_folder, "excelprofile.qvs");
    return created;
}

// ---------------------------------------------------------------------------------------------------------

std::string ini_damage(const std::string& text) {
    std::size_t line = 1;
    for (std::size_t at = 0; at < text.size(); ++line) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string_view l(text.data() + at, end - at);
        at = end + 1;
        if (l.find('\0') != std::string_view::npos)
            return "line " + std::to_string(line) + ": a zero byte";
        for (std::size_t i = 0; i < l.size();) {
            const unsigned char c = static_cast<unsigned char>(l[i]);
            const std::size_t n = c < 0x80         ? 1
                                  : (c >> 5) == 6  ? 2
                                  : (c >> 4) == 14 ? 3
                                  : (c >> 3) == 30 ? 4
                                                   : 0;
            bool ok = n != 0 && i + n <= l.size() && !(c < 0x20 && c != '\t' && c != '\r');
            for (std::size_t k = 1; ok && k < n; ++k)
                ok = (static_cast<unsigned char>(l[i + k]) & 0xC0) == 0x80;
            if (!ok)
                return "line " + std::to_string(line) + ": bytes that are no text";
            i += n;
        }
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t'))
            l.remove_prefix(1);
        while (!l.empty() && (l.back() == ' ' || l.back() == '\t' || l.back() == '\r'))
            l.remove_suffix(1);
        if (l.empty() || l.front() == ';' || l.front() == '#' || l.find('=') != std::string_view::npos ||
            (l.front() == '[' && l.back() == ']'))
            continue;
        return "line " + std::to_string(line) + ": neither a [section] nor a key=value line";
    }
    return std::string();
}

namespace {

// Projects and templates folders from the user configuration ini (the user folder's copy, else the
// program folder's), read key by key: a key that is missing or empty leaves its path and flag alone.
// False when no such ini exists.
struct User_config_paths {
    vq_string projects;
    vq_string templates;
    bool has_projects = false;
    bool has_templates = false;
};

// A damaged user ini is moved aside (with a message) and the program folder's copy read instead.
bool read_user_config_paths(const vq_string& user_folder, const vq_string& program_folder,
                            const vq_string& ini_name, User_config_paths& paths) {
    vq_string candidate = user_folder.IsEmpty() ? vq_string() : user_folder + ini_name;
    // The user's own file when damaged is set aside, as the settings store does, and the user told;
    // the program's copy serves meanwhile and becomes the user's again at the next start.
    if (!candidate.IsEmpty() && file_exists(candidate)) {
        std::ifstream in(native(candidate), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (const std::string why = ini_damage(bytes.str()); in && !why.empty()) {
            const std::string report = win32::save_files::set_aside_damaged(
                native(candidate), "damaged user settings (" + why + ")");
            if (informer)
                informer->MessageBoxA(
                    (report + "\nThe program goes on with the default user settings.").c_str(), 0x30);
        }
    }
    if (candidate.IsEmpty() || !file_exists(candidate)) {
        candidate = program_folder + ini_name;
        if (!file_exists(candidate))
            return false;
    }
    auto read = [&](const char* key, vq_string& out, bool& found) {
        char buffer[MAX_PATH] = {};
        GetPrivateProfileStringA("Settings", key, "", buffer, MAX_PATH, native(candidate).c_str());
        if (buffer[0] == '\0')
            return;
        out = xfile::MakeAbsolutePath(buffer, 1);
        found = true;
    };
    read("Projects", paths.projects, paths.has_projects);
    read("Templates", paths.templates, paths.has_templates);
    return true;
}

} // namespace

void CAppStartupSettings::ReadPathSettings() {
    CAbstractIniSettings* ini = GetIniSettings();
    if (!IsIniFileParsed() || !ini)
        return;
    m_strRepositoriesPath = read_path(*ini, "Repositories");
    qarta_config.repositories_path = m_strRepositoriesPath;
    m_strBasicModulesPath = read_path(*ini, "BasicModules");

    // The user's ini wins key by key, under the name the environment gives it.
    vq_string ini_name;
    if (!ini->GetString(vq_string(), "VorelUserConfig", ini_name) || ini_name.IsEmpty())
        ini_name = user_config_ini;
    User_config_paths user;
    read_user_config_paths(GetUserConfigFolder(), m_strProgramFolder, ini_name, user);
    m_strTemplatesPath = user.has_templates ? user.templates : read_path(*ini, "Templates");
    m_strProjectsPath = user.has_projects ? user.projects : read_path(*ini, "Projects");

    m_strUpgradeRepositoriesPath = read_path(*ini, "UpgradeRepositories");
    m_strUpdateExePath = read_path(*ini, "UpdateExe");
    int backup = 0;
    ini->GetInt(vq_string(), "MakeBackup", backup);
    m_bMakeBackup = backup != 0;
}

void CAppStartupSettings::ReadWindowsMode() {
    int value = 0;
    if (IsIniFileParsed() && GetIniSettings()->GetInt(vq_string(), "WindowsMode", value))
        m_bWindowsMode = value != 0;
}

void CAppStartupSettings::ReadCharset() {
    int value = 0;
    if (IsIniFileParsed() && GetIniSettings()->GetInt(vq_string(), "Charset", value) && value >= 0)
        vqSetDefaultCharSet(value);
}

void CAppStartupSettings::ReadShowTopicId() {
    int value = 0;
    if (IsIniFileParsed() && GetIniSettings()->GetInt(vq_string(), "ShowTopicId", value))
        m_bShowTopicId = value != 0;
}
