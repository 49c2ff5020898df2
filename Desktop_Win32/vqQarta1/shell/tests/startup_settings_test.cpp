#include "document/CAppStartupSettings.h"

#include "script_types/File_dialogs.h"

#include "vqcore/activity_register.h"
#include "vqkernel/iSystem.h"
#include "vqutil/charset.h"

#include <cstdlib>

#include "shell_test_support.h"

namespace {

// An application start-up over a program folder and a user folder of the test's own.
class StartupSettings : public Shell_temp_dir {
protected:
    void SetUp() override {
        Shell_temp_dir::SetUp();
        app = std::make_unique<CAppStartupSettings>();
        app->SetUserConfigFolder(folder("user"));
    }
    void TearDown() override {
        Activity_register::set_registry_file_name(8, "");
        app.reset();
        Shell_temp_dir::TearDown();
    }
    // Writes the environment file (the entries given as key/value pairs) and starts on it.
    void start(const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string xml = "<VQQartaEnvironment><section name=\"Default\"><set name=\"s\">";
        for (const auto& [k, v] : entries)
            xml += "<entry key=\"" + k + "\" value=\"" + v + "\"/>";
        xml += "</set></section></VQQartaEnvironment>";
        write(path("bin/qarta_config.xml"), xml);
        app->InitEnvironment(vq_string(path("bin/vqQARTA1")));
        ASSERT_TRUE(IsIniFileParsed());
    }

    std::unique_ptr<CAppStartupSettings> app;
};

TEST_F(StartupSettings, ErrorLogGoesToTheConfiguredFolderOrTheProgramFolder) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        const char* log; // relative to the test folder; null: no log
    };
    const Case cases[] = {
        {"off without the key", {}, nullptr},
        {"off with 0", {{"EnableErrorLogging", "0"}}, nullptr},
        {"program folder", {{"EnableErrorLogging", "1"}}, "bin/___vqz_errors___.txt"},
    };
    for (const Case& c : cases) {
        Activity_register::set_registry_file_name(8, "");
        start(c.entries);
        app->InitErrorLog();
        if (!c.log) {
            EXPECT_EQ(Activity_register::get_registry_file_name(8), "") << c.name;
            continue;
        }
        EXPECT_NE(read(path(c.log)).find("Started..."), std::string::npos) << c.name;
    }
    std::filesystem::create_directories(path("logs"));
    start({{"EnableErrorLogging", "1"}, {"ErrorLogDirPath", folder("logs").str()}});
    app->InitErrorLog();
    EXPECT_NE(read(path("logs/___vqz_errors___.txt")).find("Started..."), std::string::npos);
}

TEST_F(StartupSettings, UserConfigurationIsCopiedOnceAndNeverOverwritten) {
    Recording_informer boxes;
    write(path("bin/VORELUserConfig.ini"), "[Settings]\r\nProjects=/p\r\n");
    write(path("bin/Vorel.qvs"), std::string("profile\0bytes", 13));
    write(path("bin/mine.qvs"), "export profile");
    start({{"ExcelProfile", "mine.qvs"}});

    EXPECT_TRUE(app->PrepareUserConfiguration());
    EXPECT_EQ(read(path("user/VORELUserConfig.ini")), "[Settings]\r\nProjects=/p\r\n");
    EXPECT_EQ(read(path("user/Vorel.qvs")), std::string("profile\0bytes", 13));
    EXPECT_EQ(read(path("user/mine.qvs")), "export profile");
    EXPECT_FALSE(std::filesystem::exists(path("user/excelprofile.qvs")));

    write(path("user/VORELUserConfig.ini"), "edited by the user");
    EXPECT_FALSE(app->PrepareUserConfiguration());
    EXPECT_EQ(read(path("user/VORELUserConfig.ini")), "edited by the user");
    EXPECT_TRUE(boxes.boxes.empty());
}

// A copy is written without a sync: an empty file left under its name by a power cut is made again from
// a default that has bytes, while a user's file with anything in it, or an empty copy of an empty
// default, stays as it is.
TEST_F(StartupSettings, AnEmptyCopyOfADefaultWithBytesIsMadeAgain) {
    struct Case {
        const char* name;
        std::string default_bytes, user_bytes, after;
        int answer; // 2 copied, 0 left alone
    };
    const Case cases[] = {
        {"empty copy of a default", "[Settings]\r\nProjects=/p\r\n", "", "[Settings]\r\nProjects=/p\r\n", 2},
        {"the user's own file", "[Settings]\r\n", "mine", "mine", 0},
        {"empty default, empty copy", "", "", "", 0},
    };
    Recording_informer boxes;
    start({});
    for (const Case& c : cases) {
        write(path("bin/VORELUserConfig.ini"), c.default_bytes);
        write(path("user/VORELUserConfig.ini"), c.user_bytes);
        EXPECT_EQ(
            copy_default_config_file("VorelUserConfig", folder("bin"), folder("user"), "VORELUserConfig.ini"),
            c.answer)
            << c.name;
        EXPECT_EQ(read(path("user/VORELUserConfig.ini")), c.after) << c.name;
        for (const auto& entry : std::filesystem::directory_iterator(path("user")))
            EXPECT_EQ(entry.path().filename().string().find(".copy-"), std::string::npos) << c.name;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(StartupSettings, AFailedCopyIsLoggedShownAndLeavesNoFileBehind) {
    Recording_informer boxes;
    write(path("bin/Vorel.qvs"), "profile");
    start({{"EnableErrorLogging", "1"}});
    app->InitErrorLog();
    EXPECT_FALSE(app->PrepareUserConfiguration()); // the ini and the export profile are missing
    EXPECT_FALSE(std::filesystem::exists(path("user/VORELUserConfig.ini")));
    EXPECT_FALSE(std::filesystem::exists(path("user/excelprofile.qvs")));
    EXPECT_TRUE(std::filesystem::exists(path("user/Vorel.qvs")));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].rfind("Failed to write Program Settings.", 0), 0u);
    EXPECT_NE(boxes.boxes[0].find("Destination Program Settings file path: " + folder("user").str() +
                                  "VORELUserConfig.ini\n"),
              std::string::npos);
    const std::string log = read(path("bin/___vqz_errors___.txt"));
    EXPECT_NE(log.find("No entry in qarta_config file for: VorelUserConfig"), std::string::npos);
    EXPECT_NE(log.find("Can not open default config file: " + path("bin/") + "VORELUserConfig.ini"),
              std::string::npos);

    // An unwritable user folder: the copy fails the same way and writes nothing.
    std::filesystem::remove_all(path("user"));
    write(path("user"), "a file where the folder should be");
    boxes.boxes.clear();
    write(path("bin/VORELUserConfig.ini"), "[Settings]\r\n");
    EXPECT_EQ(
        copy_default_config_file("VorelUserConfig", folder("bin"), folder("user"), "VORELUserConfig.ini"), 1);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    // The destination is made before the source is opened: with both missing, the record names the
    // destination.
    EXPECT_EQ(copy_default_config_file("VorelProfile", folder("bin"), folder("user"), "none.qvs"), 1);
    EXPECT_NE(read(path("bin/___vqz_errors___.txt"))
                  .find("Can not create user config file: " + folder("user").str() + "none.qvs"),
              std::string::npos);
    // Nothing of the failed copies is left beside the files.
    for (const auto& entry : std::filesystem::directory_iterator(path("bin")))
        EXPECT_EQ(entry.path().filename().string().find(".copy-"), std::string::npos) << entry.path();
}

// Without a folder of its own the start-up copies to, and reads from, the folder the system object
// reports to scripts: the one "UserEnvironment" names through a variable, else the configuration home's.
TEST_F(StartupSettings, UserFilesGoWhereTheSystemObjectSays) {
    struct Case {
        const char* name;
        const char* user_environment; // null: no key
        const char* user_folder;      // relative to the test folder
    };
    const Case cases[] = {
        {"variable between percent signs", "%VQ_TEST_USER_ENV%", "env/Vorel111MR2/"},
        {"bare variable name", "VQ_TEST_USER_ENV", "env/Vorel111MR2/"},
        {"unset variable: the configuration home", "%VQ_TEST_NO_SUCH_VAR%", "config/Vorel111MR2/"},
        {"no key: the configuration home", nullptr, "config/Vorel111MR2/"},
    };
    const char* old_config = std::getenv("XDG_CONFIG_HOME");
    const std::string saved_config = old_config ? old_config : "";
    ::setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
    ::setenv("VQ_TEST_USER_ENV", path("env").c_str(), 1);
    ::unsetenv("VQ_TEST_NO_SUCH_VAR");
    v_system.set_user_config_folder_source(
        [] { return vq_string(script_types::user_configuration_folder()); });
    app->SetUserConfigFolder(vq_string());
    write(path("bin/VORELUserConfig.ini"), "[Settings]\nProjects=/mine\n");
    for (const Case& c : cases) {
        std::filesystem::remove_all(path("env"));
        std::filesystem::remove_all(path("config"));
        std::vector<std::pair<std::string, std::string>> env;
        if (c.user_environment)
            env.emplace_back("UserEnvironment", c.user_environment);
        start(env);
        EXPECT_EQ(app->GetUserConfigFolder().str(), path(c.user_folder)) << c.name;
        EXPECT_EQ(script_types::user_configuration_folder(), path(c.user_folder)) << c.name;
        EXPECT_TRUE(app->PrepareUserConfiguration()) << c.name;
        EXPECT_TRUE(std::filesystem::exists(path(std::string(c.user_folder) + "VORELUserConfig.ini")))
            << c.name;
        // The reader finds the copy there.
        write(path(std::string(c.user_folder) + "VORELUserConfig.ini"), "[Settings]\nProjects=/copied\n");
        app->ReadPathSettings();
        EXPECT_STREQ(app->GetDefaultProjectPath(), "/copied") << c.name;
    }
    v_system.set_user_config_folder_source(nullptr);
    if (old_config)
        ::setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("VQ_TEST_USER_ENV");
}

// The system object always names a folder, with its closing separator: the installed source's, else the
// configuration home's product folder (made when missing), else the temporary folder's.
TEST_F(StartupSettings, TheSystemObjectAlwaysNamesAConfigurationFolder) {
    const char* old_config = std::getenv("XDG_CONFIG_HOME");
    const std::string saved_config = old_config ? old_config : "";
    write(path("blocked"), "a file where a folder would go");
    static std::string answer;
    struct Case {
        const char* name;
        const char* source; // null: no source installed
        const char* config_home;
        std::string expected;
    };
    const Case cases[] = {
        {"the source's folder, separator added", "/srv/user-config", "config", "/srv/user-config/"},
        {"the source's folder as it stands", "/srv/user-config/", "config", "/srv/user-config/"},
        {"an empty answer: the configuration home", "", "config", path("config") + "/Vorel111MR2/"},
        {"no source: the configuration home", nullptr, "config", path("config") + "/Vorel111MR2/"},
        {"no configuration home to be had: the temporary folder", nullptr, "blocked/sub",
         std::filesystem::temp_directory_path().string() + "/Vorel111MR2/"},
    };
    for (const Case& c : cases) {
        ::setenv("XDG_CONFIG_HOME", path(c.config_home).c_str(), 1);
        answer = c.source != nullptr ? c.source : "";
        v_system.set_user_config_folder_source(c.source != nullptr ? +[] { return vq_string(answer); }
                                                                   : nullptr);
        EXPECT_EQ(v_system.GetUserConfigFolder().str(), c.expected) << c.name;
        app->SetUserConfigFolder(vq_string());
        EXPECT_EQ(app->GetUserConfigFolder().str(), c.expected) << c.name;
    }
    v_system.set_user_config_folder_source(nullptr);
    if (old_config)
        ::setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(StartupSettings, NothingIsCopiedOrReadWithoutTheEnvironmentFile) {
    write(path("bin/VORELUserConfig.ini"), "[Settings]\r\n");
    app->InitEnvironment(vq_string(path("bin/vqQARTA1")));
    EXPECT_FALSE(IsIniFileParsed());
    EXPECT_FALSE(app->PrepareUserConfiguration());
    EXPECT_FALSE(std::filesystem::exists(path("user")));
    app->ReadPathSettings();
    app->ReadWindowsMode();
    app->ReadShowTopicId();
    EXPECT_TRUE(app->GetDefaultRepositoryPath().IsEmpty());
    EXPECT_TRUE(app->GetWindowsMode());
    EXPECT_FALSE(app->GetShowTopicId());
}

TEST_F(StartupSettings, PathsAndFlagsFromTheEnvironment) {
    start({{"Repositories", ".\\Repositories"},
           {"BasicModules", "../modules"},
           {"Templates", "/srv/templates"},
           {"Projects", "./projects"},
           {"UpgradeRepositories", "up"},
           {"UpdateExe", "/opt/update"},
           {"MakeBackup", "1"},
           {"WindowsMode", "0"},
           {"Charset", "238"},
           {"ShowTopicId", "1"}});
    app->ReadPathSettings();
    app->ReadWindowsMode();
    app->ReadCharset();
    app->ReadShowTopicId();
    const std::string bin = path("bin/");
    EXPECT_EQ(app->GetDefaultRepositoryPath().str(), bin + "Repositories/");
    EXPECT_EQ(qarta_config.repositories_path.str(), bin + "Repositories/");
    EXPECT_EQ(app->GetBasicModulesPath().str(), folder().str() + "modules/");
    EXPECT_EQ(app->GetDefaultTemplatePath().str(), "/srv/templates/");
    EXPECT_EQ(app->GetDefaultProjectPath().str(), bin + "projects/");
    EXPECT_EQ(app->GetUpgradeRepositoryPath().str(), "up/");
    EXPECT_EQ(app->GetUpdateExePath().str(), "/opt/update/");
    EXPECT_TRUE(app->GetMakeBackup());
    EXPECT_FALSE(app->GetWindowsMode());
    EXPECT_TRUE(app->GetShowTopicId());
    EXPECT_EQ(vqGetDefaultCharSet(), 238);
}

TEST_F(StartupSettings, MissingKeysEmptyPathsAndKeepFlags) {
    vqSetDefaultCharSet(7);
    start({{"Charset", "-1"}});
    app->ReadPathSettings();
    app->ReadWindowsMode();
    app->ReadCharset();
    EXPECT_TRUE(app->GetDefaultRepositoryPath().IsEmpty());
    EXPECT_TRUE(app->GetDefaultTemplatePath().IsEmpty());
    EXPECT_FALSE(app->GetMakeBackup());
    EXPECT_TRUE(app->GetWindowsMode());
    EXPECT_EQ(vqGetDefaultCharSet(), 7);
}

// A damaged user ini is set aside with a message, and the program folder's is read in its place.
TEST_F(StartupSettings, ADamagedUserIniIsSetAsideAndTold) {
    struct Case {
        const char* name;
        std::string text;
        bool damaged;
    } cases[] = {
        {"sound", "; mine\n[Settings]\nProjects=/u/p\n\n", false},
        {"zero bytes", std::string("[Settings]\nProjects=/u/p\0\0\n", 27), true},
        {"bytes that are no text", "[Settings]\nProjects=/u/\xff\xfe\n", true},
        {"a line of nothing known", "[Settings]\ngarbage line\n", true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(path("user"));
        write(path("user/VORELUserConfig.ini"), c.text);
        write(path("bin/VORELUserConfig.ini"), "[Settings]\nProjects=/b/p\n");
        Recording_informer boxes;
        start({{"Projects", "/env/p"}});
        app->ReadPathSettings();
        EXPECT_STREQ(app->GetDefaultProjectPath(), c.damaged ? "/b/p" : "/u/p") << c.name;
        EXPECT_EQ(boxes.boxes.size(), c.damaged ? 1u : 0u) << c.name;
        EXPECT_EQ(std::filesystem::exists(path("user/VORELUserConfig.ini")), !c.damaged) << c.name;
        if (c.damaged) {
            EXPECT_EQ(read(path("user/VORELUserConfig.ini.damaged")), c.text) << c.name;
        }
    }
}

TEST_F(StartupSettings, UserIniWinsKeyByKeyUnderItsConfiguredName) {
    struct Case {
        const char* name;
        const char* ini_name; // environment key "VorelUserConfig", null when absent
        const char* ini_folder;
        const char* ini_text;
        const char* projects;
        const char* templates;
    };
    const Case cases[] = {
        {"user ini with both", nullptr, "user", "[Settings]\nProjects=/u/p\nTemplates=/u/t\n", "/u/p",
         "/u/t"},
        {"only projects: templates from the environment", nullptr, "user", "[Settings]\nProjects=/u/p\n",
         "/u/p", "/env/t/"},
        {"program folder's ini when the user has none", nullptr, "bin", "[Settings]\nTemplates=/b/t\n",
         "/env/p/", "/b/t"},
        {"the configured name is the one read", "custom.ini", "user", "[Settings]\nProjects=/c/p\n", "/c/p",
         "/env/t/"},
        {"no ini at all", nullptr, nullptr, nullptr, "/env/p/", "/env/t/"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(path("user"));
        std::filesystem::remove(path("bin/VORELUserConfig.ini"));
        std::vector<std::pair<std::string, std::string>> env = {{"Projects", "/env/p"},
                                                                {"Templates", "/env/t"}};
        if (c.ini_name)
            env.emplace_back("VorelUserConfig", c.ini_name);
        if (c.ini_folder)
            write(path(std::string(c.ini_folder) + "/" + (c.ini_name ? c.ini_name : "VORELUserConfig.ini")),
                  c.ini_text);
        start(env);
        app->ReadPathSettings();
        EXPECT_STREQ(app->GetDefaultProjectPath(), c.projects) << c.name;
        EXPECT_STREQ(app->GetDefaultTemplatePath(), c.templates) << c.name;
    }
}

} // namespace
