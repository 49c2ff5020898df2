#include "shell/CAppIniSettings.h"

#include "shell_test_support.h"

namespace {

std::vector<std::string> list(const string_array& a) {
    std::vector<std::string> out;
    for (const vq_string& s : a)
        out.push_back(s.str());
    return out;
}

class IniSettings : public Shell_temp_dir {};

TEST_F(IniSettings, ReadsSectionsSetsAndEntriesByPosition) {
    CAppIniSettings ini;
    ASSERT_TRUE(ini.Load(test_data("qarta_config.xml").c_str()));
    EXPECT_TRUE(ini.IsLoaded());
    struct Case {
        const char* section;
        const char* key;
        bool found;
        const char* value;
    };
    const Case cases[] = {
        {"", "Repositories", true, ".\\Repositories"},
        {"Default", "Templates", true, "..\\Shared\\Templates"},
        {"", "Dup", true, "second"},                // the later record wins whatever its set
        {"", "swapped-key", true, "swapped-value"}, // attributes count by position
        {"", "lonely", false, ""},                  // an entry without a value is dropped
        {"", "x", false, ""},                       // unknown elements are ignored
        {"", "outside", false, ""},                 // an entry outside a section is dropped
        {"Test", "Repositories", true, "/data/test-repositories"},
        {"", "repositories", false, ""}, // keys are exact
    };
    for (const Case& c : cases) {
        vq_string value("untouched");
        EXPECT_EQ(ini.GetString(c.section, c.key, value), c.found) << c.key;
        EXPECT_STREQ(value, c.found ? c.value : "untouched") << c.key;
    }
    string_array keys, values;
    ini.GetSetEntries("", "Paths", keys, values);
    EXPECT_EQ(list(keys), (std::vector<std::string>{"Repositories", "Templates"}));
    ini.GetSetEntries("", "Flags", keys, values);
    EXPECT_EQ(list(keys), (std::vector<std::string>{"Dup", "MakeBackup", "Charset", "swapped-key"}));
    EXPECT_EQ(list(values), (std::vector<std::string>{"second", "1", "238", "swapped-value"}));
    ini.GetSetEntries("Missing", "Paths", keys, values);
    EXPECT_TRUE(keys.IsEmpty());

    int n = 0;
    EXPECT_TRUE(ini.GetInt("", "Charset", n));
    EXPECT_EQ(n, 238);
    EXPECT_TRUE(ini.HasSet("Flags"));
    EXPECT_FALSE(ini.HasSet(""));

    ini.SetDefaultSection("Test");
    vq_string value;
    EXPECT_TRUE(ini.GetString("", "Repositories", value));
    EXPECT_STREQ(value, "/data/test-repositories");
    EXPECT_FALSE(ini.HasSet("Flags"));
}

TEST_F(IniSettings, InitFallsBackToTheOldFileNameAndStaysEmptyWithoutEither) {
    const std::string exe = path("bin/vqQARTA1");
    {
        CAppIniSettings ini;
        ini.Init(exe.c_str());
        EXPECT_FALSE(ini.IsLoaded());
        vq_string value;
        EXPECT_FALSE(ini.GetString("", "Repositories", value));
        EXPECT_EQ(ini.GetConfigDirectory().str(), path("bin/"));
    }
    write(path("bin/vqQarta.cfg"),
          "<VQQartaEnvironment><section name=\"Default\"><set name=\"s\">"
          "<entry key=\"k\" value=\"from cfg\"/></set></section></VQQartaEnvironment>");
    CAppIniSettings ini;
    ini.Init(exe.c_str());
    EXPECT_TRUE(ini.IsLoaded());
    EXPECT_EQ(ini.GetFilePath().str(), path("bin/vqQarta.cfg"));
    vq_string value;
    EXPECT_TRUE(ini.GetString("", "k", value));
    EXPECT_STREQ(value, "from cfg");
}

TEST_F(IniSettings, MalformedFileKeepsWhatCameBeforeTheFault) {
    write(path("bad.xml"), "<VQQartaEnvironment><section name=\"Default\"><set name=\"s\">"
                           "<entry key=\"a\" value=\"1\"/><entry key=\"b\" value=\"2\"</set>");
    CAppIniSettings ini;
    EXPECT_TRUE(ini.Load(path("bad.xml").c_str()));
    vq_string value;
    EXPECT_TRUE(ini.GetString("", "a", value));
    EXPECT_FALSE(ini.GetString("", "b", value));
}

TEST_F(IniSettings, SaveWritesTheExactFormatAndReadsBack) {
    CAppIniSettings ini;
    EXPECT_FALSE(ini.Load(path("env.xml").c_str())); // remembers the path for Save
    ini.SetString("", "Paths", "Repositories", ".\\Repositories");
    ini.SetInt("Default", "Flags", "MakeBackup", 1);
    ini.SetString("", "Paths", "Projects", "D:\\Projects");
    ini.SetString("Other", "Misc", "Text", "a&b <c> \"q\"");
    ini.SetString("", "", "Setless", "never written");
    ASSERT_TRUE(ini.Save());
    const std::string expected =
        "<VQQartaEnvironment>\n"
        "\t<section name =\"Default\">\n"
        "\t\t<set name=\"Paths\">\n"
        "\t\t\t<entry key =\"Repositories\" value =\".\\Repositories\"></entry>\n"
        "\t\t\t<entry key =\"Projects\" value =\"D:\\Projects\"></entry>\n"
        "\t\t</set>\n"
        "\t\t<set name=\"Flags\">\n"
        "\t\t\t<entry key =\"MakeBackup\" value =\"1\"></entry>\n"
        "\t\t</set>\n"
        "\t</section>\n"
        "\t<section name =\"Other\">\n"
        "\t\t<set name=\"Misc\">\n"
        "\t\t\t<entry key =\"Text\" value =\"a&amp;b &lt;c> &quot;q&quot;\"></entry>\n"
        "\t\t</set>\n"
        "\t</section>\n"
        "</VQQartaEnvironment>";
    EXPECT_EQ(read(path("env.xml")), expected);

    CAppIniSettings again;
    ASSERT_TRUE(again.Load(path("env.xml").c_str()));
    vq_string value;
    EXPECT_TRUE(again.GetString("Other", "Text", value));
    EXPECT_STREQ(value, "a&b <c> \"q\"");
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(read(path("env.xml")), expected);
}

TEST_F(IniSettings, SaveIntoAMissingFolderFailsAndLeavesNothing) {
    CAppIniSettings ini;
    ini.Load(path("no/such/folder/env.xml").c_str());
    ini.SetString("", "s", "k", "v");
    EXPECT_FALSE(ini.Save());
    EXPECT_FALSE(std::filesystem::exists(path("no")));
}

TEST(IniSettingsResolvePath, WholeDotComponentsOnly) {
    struct Case {
        const char* config_dir;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\App\\Bin\\", "", ""},
        {"C:\\App\\Bin\\", "..\\Data", "C:\\App\\Data\\"},
        {"C:\\App\\Bin\\", "C:\\x\\y\\..\\z", "C:\\x\\z\\"},
        {"C:\\App\\Bin\\", "D:\\Data", "D:\\Data\\"},
        {"C:\\App\\", ".\\Repositories", "C:\\App\\Repositories\\"},
        {"C:\\App\\Bin\\", "..\\..\\..\\x", "C:\\x\\"},       // never above the root
        {"C:\\App\\Bin\\", "C:\\dir.\\x\\", "C:\\dir.\\x\\"}, // "dir." is a name
        {"C:\\App\\Bin\\", "C:\\a..b\\.hidden\\", "C:\\a..b\\.hidden\\"},
        {"C:\\App\\Bin\\", "C:\\a\\.\\b\\.\\", "C:\\a\\b\\"},
        {"/opt/vq/bin/", "./Repositories", "/opt/vq/bin/Repositories/"},
        {"/opt/vq/bin/", ".\\Repositories", "/opt/vq/bin/Repositories/"},
        {"/opt/vq/bin/", "../share/vq/../templates", "/opt/vq/share/templates/"},
        {"/opt/vq/bin/", "/srv/data", "/srv/data/"},
        {"/opt/vq/bin/", "rel/../x", "x/"},
        {"/opt/vq/bin/", "Repositories", "Repositories/"}, // a bare name takes the program folder's separator
        {"C:\\App\\", "Repositories", "Repositories\\"},
    };
    for (const Case& c : cases) {
        {
            CAppIniSettings ini;
            ini.Init(vq_string(c.config_dir) + "vqQARTA1"); // no file there: only the folder counts
            EXPECT_STREQ(ini.ResolvePath(c.path), c.expected) << c.config_dir << " + " << c.path;
        }
    }
}

TEST(IniSettingsResolvePath, ParentDirectory) {
    EXPECT_STREQ(shell::detail::parent_directory("C:\\a\\b\\"), "C:\\a\\");
    EXPECT_STREQ(shell::detail::parent_directory("C:\\"), "C:\\");
    EXPECT_STREQ(shell::detail::parent_directory("/opt/vq//"), "/opt/");
    EXPECT_STREQ(shell::detail::parent_directory("name"), "name");
}

} // namespace
