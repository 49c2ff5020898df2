// The part of the application object that reads the configuration and the command line at start-up and
// keeps what they decide: it needs no window, so the application derives from it.
#pragma once

#include "document/CAppIniSettings.h"
#include "document/CVQCommandLineInfo.h"

class CAppStartupSettings {
public:
    // Makes its environment settings the process-wide ones.
    CAppStartupSettings();
    virtual ~CAppStartupSettings();
    CAppStartupSettings(const CAppStartupSettings&) = delete;
    CAppStartupSettings& operator=(const CAppStartupSettings&) = delete;

    // The program's full path; its data folder (data_folder_of) becomes the program folder. Then the
    // environment file of that folder is loaded.
    void InitEnvironment(const vq_string& executable_path);

    // The switches that act before the settings are read. Answers true.
    bool ApplyCommandLine(const CVQCommandLineInfo& cmd);

    // Directs error register 8 to the log file when the environment asks for one.
    void InitErrorLog();
    // Copies the user's three configuration files from the program folder on first start; true when
    // the user configuration ini was copied just now.
    bool PrepareUserConfiguration();
    void ReportSettingsCopyFailure(const vq_string& destination, const vq_string& source);
    void ReadPathSettings();
    void ReadWindowsMode();
    void ReadCharset();
    void ReadShowTopicId();

    bool TakeChangeDatabaseFlag() noexcept;
    bool TakeChangeRepositoryFlag() noexcept;
    void GetChangeRepositoryNames(vq_string& old_name, vq_string& new_name) const;
    bool IsSplashEnabled() const noexcept { return m_bShowSplash; }
    bool GetMakeBackup() const noexcept { return m_bMakeBackup; }
    bool GetUpgradeRequest() const noexcept { return m_bUpgradeRequest; }
    void ClearUpgradeRequest() noexcept { m_bUpgradeRequest = false; }
    bool GetReviveRequest() const noexcept { return m_bReviveRequest; }
    bool GetWindowsMode() const noexcept { return m_bWindowsMode; }
    bool GetShowTopicId() const noexcept { return m_bShowTopicId; }
    vq_string GetExecutablePath() const { return m_strExePath; }

    const vq_string& GetDefaultRepositoryPath() const noexcept { return m_strRepositoriesPath; }
    const vq_string& GetBasicModulesPath() const noexcept { return m_strBasicModulesPath; }
    const vq_string& GetDefaultTemplatePath() const noexcept { return m_strTemplatesPath; }
    const vq_string& GetDefaultProjectPath() const noexcept { return m_strProjectsPath; }
    const vq_string& GetUpgradeRepositoryPath() const noexcept { return m_strUpgradeRepositoriesPath; }
    const vq_string& GetUpdateExePath() const noexcept { return m_strUpdateExePath; }

    // The program folder and the user configuration folder, both ending with a separator. The program
    // folder follows the running program unless set; the user configuration folder is the one the
    // system object reports (v_system), unless set (empty when no user folder is known).
    const vq_string& GetProgramFolder() const noexcept { return m_strProgramFolder; }
    void SetProgramFolder(const vq_string& folder);
    vq_string GetUserConfigFolder() const;
    void SetUserConfigFolder(const vq_string& folder);

    CAppIniSettings& GetEnvironmentSettings() noexcept { return m_iniSettings; }
    // A copy of the parsed command line, kept for the rest of the run.
    CVQCommandLineInfo m_cmdLine;

protected:
    CAppIniSettings m_iniSettings;
    vq_string m_strExePath;
    vq_string m_strProgramFolder;
    vq_string m_strUserConfigFolder;
    bool m_bReviveRequest = false;
    bool m_bWindowsMode = true;
    bool m_bChangeDatabase = false;
    bool m_bChangeRepository = false;
    vq_string m_strChangeRepOld;
    vq_string m_strChangeRepNew;
    bool m_bShowSplash = true;
    bool m_bMakeBackup = false;
    bool m_bUpgradeRequest = false;
    bool m_bShowTopicId = false;
    vq_string m_strRepositoriesPath;
    vq_string m_strBasicModulesPath;
    vq_string m_strTemplatesPath;
    vq_string m_strProjectsPath;
    vq_string m_strUpgradeRepositoriesPath;
    vq_string m_strUpdateExePath;
};

// Copies one user configuration file (named by the environment key, else by default_name) from the
// source folder to the destination folder: 0 when it is there already (never overwritten), 1 when the
// copy failed (nothing is left behind: the copy is written beside and renamed once whole), 2 when it
// was copied now.
int copy_default_config_file(vq_string key, const vq_string& source_folder,
                             const vq_string& destination_folder, vq_string default_name);

// Why an ini text is damaged (zero bytes, bytes that are no UTF-8 text, lines that are neither
// sections, keys nor comments); empty when it is sound.
std::string ini_damage(const std::string& text);

namespace shell::detail {
// The folder of a file path, ending with a separator; empty for a bare name.
vq_string folder_of(const vq_string& path);
// The data folder of the running program (see data_folder_of).
vq_string running_program_folder();
// The folder of the program's data for the program at `executable_path`: its own folder in a build,
// <prefix>/share/<name>/ once installed; ends with a separator, empty for a bare name.
vq_string data_folder_of(const vq_string& executable_path);
// The program's folder under the user's data home (XDG_DATA_HOME, else ~/.local/share), ending with a
// separator: what the user changes in the installed repositories is kept there.
vq_string default_user_data_folder();
// Writes the bytes to a file beside `path` and renames it over `path` once complete.
bool write_file_replacing(const std::string& native_target, const std::string& bytes);
} // namespace shell::detail
