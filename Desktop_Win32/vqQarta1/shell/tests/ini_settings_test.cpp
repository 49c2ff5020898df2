#include "document/CAppIniSettings.h"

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

TEST_F(IniSettings, AFileThatIsNotWellFormedIsRefusedAndChangesNothing) {
    const std::string good = "<VQQartaEnvironment><section name=\"Default\"><set name=\"s\">"
                             "<entry key=\"kept\" value=\"before\"/></set></section></VQQartaEnvironment>";
    struct Case {
        const char* name;
        std::string text;
        const char* where; // the parser's position of the fault
    } cases[] = {
        {"not XML", "[Default]\nRepositories=C:\\Repos\n", "line 1, column 0"},
        {"empty", "", "line 1, column 0"},
        {"broken tag",
         "<VQQartaEnvironment><section name=\"Default\"><set name=\"s\">\n"
         "<entry key=\"a\" value=\"1\"/><entry key=\"b\" value=\"2\"</set>",
         "line 2, column "},
        {"not closed", "<VQQartaEnvironment><section name=\"Default\"><entry key=\"a\" value=\"1\"/>",
         "line 1"},
        {"zero byte",
         std::string("<VQQartaEnvironment><section name=\"Default\"><entry key=\"a\" value=\"1\"/>") + '\0' +
             "<entry key=\"b\" value=\"2\"/></section></VQQartaEnvironment>",
         "line 1, column 70"},
    };
    for (const Case& c : cases) {
        write(path("good.xml"), good);
        write(path("bad.xml"), c.text);
        CAppIniSettings ini;
        ASSERT_TRUE(ini.Load(path("good.xml").c_str()));
        EXPECT_FALSE(ini.Load(path("bad.xml").c_str())) << c.name;
        EXPECT_FALSE(ini.IsLoaded()) << c.name;
        const std::string error = ini.GetErrorText().str();
        EXPECT_EQ(error.rfind(path("bad.xml") + ": " + c.where, 0), 0u) << c.name << ": " << error;
        vq_string value;
        EXPECT_FALSE(ini.GetString("", "a", value)) << c.name << ": nothing of the refused file";
        EXPECT_TRUE(ini.GetString("", "kept", value)) << c.name;
        EXPECT_STREQ(value, "before") << c.name;
        // The refused file is never replaced by what could be read of it.
        EXPECT_FALSE(ini.Save()) << c.name;
        EXPECT_EQ(read(path("bad.xml")), c.text) << c.name;
    }
}

TEST_F(IniSettings, InitPassesOverARefusedFileAsOverAMissingOne) {
    const std::string damaged = "<VQQartaEnvironment><section name=\"Default\">";
    write(path("bin/qarta_config.xml"), damaged);
    {
        Recording_informer boxes;
        CAppIniSettings ini;
        ini.Init(path("bin/vqQARTA1").c_str());
        EXPECT_FALSE(ini.IsLoaded());
        EXPECT_NE(ini.GetErrorText().str().find("qarta_config.xml: line 1"), std::string::npos)
            << ini.GetErrorText().str();
        // Set aside with what it held, and the user told where.
        EXPECT_FALSE(std::filesystem::exists(path("bin/qarta_config.xml")));
        EXPECT_EQ(read(path("bin/qarta_config.xml.damaged")), damaged);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_NE(boxes.boxes[0].find("moved to " + path("bin/qarta_config.xml.damaged")), std::string::npos)
            << boxes.boxes[0];
    }
    write(path("bin/vqQarta.cfg"),
          "<VQQartaEnvironment><section name=\"Default\"><set name=\"s\">"
          "<entry key=\"k\" value=\"from cfg\"/></set></section></VQQartaEnvironment>");
    CAppIniSettings ini;
    ini.Init(path("bin/vqQARTA1").c_str());
    EXPECT_TRUE(ini.IsLoaded());
    EXPECT_EQ(ini.GetFilePath().str(), path("bin/vqQarta.cfg"));
    vq_string value;
    EXPECT_TRUE(ini.GetString("", "k", value));
}

TEST_F(IniSettings, WhatIsReadIsWrittenBackUnchanged) {
    struct Case {
        const char* section;
        const char* set;
        const char* key;
        const char* value;
    } cases[] = {
        {"Default", "Paths", "line breaks", "first\nsecond\r\nthird\r"},
        {"Default", "Paths", "tabs", "\ta\tb\t"},
        {"Default", "Paths", "markup", "<a href=\"x\">&amp; 'y' ]]></a>"},
        {"Default", "Paths", "blanks", "  two  spaces  "},
        {"Default", "", "outside any set", "kept"},
        {"Default", "Paths", "empty", ""},
        {"Città", "Übersicht", "clé & <key>\t", "naïve – 日本語 😀"},
        {"Città", "", "Città", "ü"},
    };
    CAppIniSettings ini;
    ini.Load(path("env.xml").c_str());
    for (const Case& c : cases)
        ini.SetString(c.section, c.set, c.key, c.value);
    ASSERT_TRUE(ini.Save()) << ini.GetErrorText().str();
    const std::string written = read(path("env.xml"));

    CAppIniSettings again;
    ASSERT_TRUE(again.Load(path("env.xml").c_str())) << again.GetErrorText().str();
    for (const Case& c : cases) {
        vq_string value;
        EXPECT_TRUE(again.GetString(c.section, c.key, value)) << c.key;
        EXPECT_EQ(value.str(), c.value) << c.key;
        string_array keys, values;
        again.GetSetEntries(c.section, c.set, keys, values);
        EXPECT_NE(keys.Find(c.key), -1) << c.key << " in set '" << c.set << "'";
    }
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(read(path("env.xml")), written);
}

TEST_F(IniSettings, TextThatXmlCannotCarryIsNotSaved) {
    write(path("env.xml"), "<VQQartaEnvironment></VQQartaEnvironment>");
    for (const char* value :
         {"bell \x07", "\xFF\xFE", "cut \xC3", "surrogate \xED\xA0\x80", "\xEF\xBF\xBF"}) {
        CAppIniSettings ini;
        ASSERT_TRUE(ini.Load(path("env.xml").c_str()));
        ini.SetString("", "s", "k", value);
        EXPECT_FALSE(ini.Save()) << value;
        EXPECT_NE(ini.GetErrorText().str().find("cannot keep"), std::string::npos) << value;
        EXPECT_EQ(read(path("env.xml")), "<VQQartaEnvironment></VQQartaEnvironment>") << value;
    }
}

TEST_F(IniSettings, SaveWritesTheExactFormatAndReadsBack) {
    CAppIniSettings ini;
    EXPECT_FALSE(ini.Load(path("env.xml").c_str())); // remembers the path for Save
    ini.SetString("", "Paths", "Repositories", ".\\Repositories");
    ini.SetInt("Default", "Flags", "MakeBackup", 1);
    ini.SetString("", "Paths", "Projects", "D:\\Projects");
    ini.SetString("Other", "Misc", "Text", "a&b <c> \"q\"");
    ini.SetString("", "", "Setless", "in the section");
    ASSERT_TRUE(ini.Save());
    const std::string expected =
        "<VQQartaEnvironment>\n"
        "\t<section name =\"Default\">\n"
        "\t\t<entry key =\"Setless\" value =\"in the section\"></entry>\n"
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
