#include "shell/app_startup.h"

#include "shell/CRureVevApp.h"

#include "mfc/afx_doc.h"
#include "qvm_os/profiler.h"
#include "vqcore/activity_register.h"
#include "vqcore/bug_info.h"
#include "vqkernel/data_consistency.h"
#include "win32/win32_system.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

int system_warning_level = 1;

namespace {
int crash_log_fd = -1;

void on_fatal_signal(int sig, siginfo_t* info, void*) {
    const std::string line = shell::detail::unhandled_exception_line(sig, info ? info->si_code : 0,
                                                                     info ? info->si_addr : nullptr);
    // Only async-signal-safe calls from here on.
    const std::string record = line + "\n";
    if (crash_log_fd >= 0)
        (void)!::write(crash_log_fd, record.data(), record.size());
    (void)!::write(2, record.data(), record.size());
    _exit(128 + sig);
}
} // namespace

namespace shell::detail {

bool running_headless() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && std::strcmp(platform, "offscreen") == 0)
        return true;
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

std::string picture_path(const char* file_name) {
    const char* dir = std::getenv("VQ_SHOT_DIR");
    if (dir == nullptr || *dir == '\0')
        return std::string();
    std::error_code ec;
    const std::filesystem::path folder(dir);
    std::filesystem::create_directories(folder, ec);
    return (folder / file_name).string();
}

vq_string running_program_path() {
    char buffer[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return vq_string();
    return vq_string(buffer);
}

std::string native_path_of(const vq_string& path) {
    return win32::detail::native_path(path.c_str());
}

void set_system_warning_level(int level) {
    system_warning_level = level;
    CBugInfo::m_nSystemWarningLevel = level;
}

std::uint32_t apply_info_mask(std::uint32_t flags, const char* text) {
    unsigned int mask = 0;
    if (!text || std::sscanf(text, "%x", &mask) != 1)
        mask = 0;
    return (flags & ~0xFF00u) | (mask & 0xFF00u);
}

void start_profiling_from_environment() {
    CAbstractIniSettings* ini = GetIniSettings();
    vq_string profile;
    if (!ini || !ini->GetString(vq_string(), "Profile", profile) || profile.IsEmpty())
        return;
    vq_string mask_text;
    std::uint32_t mask = 0;
    if (ini->GetString(vq_string(), "ProfileMask", mask_text))
        mask = static_cast<std::uint32_t>(std::strtoul(mask_text.c_str(), nullptr, 16));
    qvm_start_profiling(profile.c_str(), mask);
}

void apply_info_mask_from_environment() {
    CAbstractIniSettings* ini = GetIniSettings();
    vq_string text;
    if (ini && ini->GetString(vq_string(), "InfoMask", text))
        qarta_data_consistency_info.flags = apply_info_mask(qarta_data_consistency_info.flags, text.c_str());
}

bool has_batch_work(const CVQCommandLineInfo& cmd) {
    return (cmd.m_bEval && !cmd.m_strCode.IsEmpty()) || (cmd.m_bEvalFile && !cmd.m_strEvalFile.IsEmpty()) ||
           cmd.m_bSave || cmd.m_bSaveAs || cmd.m_bBuild || cmd.m_bBuildUI ||
           (cmd.m_bPre && !cmd.m_strPreCode.IsEmpty()) || cmd.m_bPrecompile || cmd.m_bRelease ||
           cmd.m_bReleaseDate || cmd.m_bScan || cmd.m_bDebug;
}

CDocument* create_new_project(CRureVevApp& app) {
    POSITION pos = app.GetFirstDocTemplatePosition();
    CDocTemplate* projects = pos ? app.GetNextDocTemplate(pos) : nullptr;
    return projects ? projects->OpenDocumentFile(nullptr) : nullptr;
}

void copy_folders_to_frame_app(CRureVevApp& app) {
    const CAppStartupSettings& settings = app;
    vq_string repositories = settings.GetDefaultRepositoryPath();
    // Without a configured folder the repositories are the ones shipped beside the program.
    if (repositories.IsEmpty())
        repositories = settings.GetProgramFolder();
    app.SetDefaultRepositoryPath(repositories);
    app.SetBasicModulesPath(settings.GetBasicModulesPath());
    // Without a configured folder the templates are those shipped beside the program.
    vq_string templates = settings.GetDefaultTemplatePath();
    if (templates.IsEmpty() && !settings.GetProgramFolder().IsEmpty()) {
        templates = settings.GetProgramFolder();
        if (templates[templates.GetLength() - 1] != '/')
            templates += "/";
        templates += "templates/";
    }
    app.SetDefaultTemplatePath(templates);
    app.SetDefaultProjectPath(settings.GetDefaultProjectPath());
    app.SetUpgradeRepositoryPath(settings.GetUpgradeRepositoryPath());
    app.SetUpdateExePath(settings.GetUpdateExePath());
}

std::string unhandled_exception_line(long code, long flags, const void* address) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "Unhandled exception filter, ex_code: %ld, ex_flags: %ld, ex_address: %ld", code, flags,
                  static_cast<long>(static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(address))));
    return line;
}

void install_unhandled_exception_filter() {
    const std::string file = Activity_register::get_registry_file_name(8);
    if (!file.empty() && crash_log_fd < 0)
        crash_log_fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    struct sigaction action {};
    action.sa_sigaction = &on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        sigaction(sig, &action, nullptr);
}

} // namespace shell::detail
