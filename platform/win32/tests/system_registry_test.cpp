// The registry over its per-user store file, and ini files.
#include "win32/system_registry.h"
#include "win32/win32_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace win32::detail;

namespace {

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> folder_names(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.')
                out.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Points the per-user configuration folder at a fresh temporary folder.
class ConfigHome : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vq_sysreg_XXXXXX";
        home_ = ::mkdtemp(tmpl);
        const char* old = std::getenv("XDG_CONFIG_HOME");
        had_old_ = old != nullptr;
        if (old)
            old_ = old;
        ::setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        if (had_old_)
            ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::system(("rm -rf '" + home_ + "'").c_str());
    }
    std::string folder() const { return home_ + "/vq-win32"; }

    std::string home_;
    std::string old_;
    bool had_old_ = false;
};

using Registry = ConfigHome;
using IniFiles = ConfigHome;

constexpr const char* kAppKey = "Software\\Mirelon\\Vorel 11.1 MR2";

HKEY create(const char* sub, DWORD* disposition = nullptr) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, sub, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &k, disposition),
              ERROR_SUCCESS);
    return k;
}

TEST_F(Registry, ValuesComeBackAsTheyWereWritten) {
    std::string placement(44, '\0');
    for (int i = 0; i < 44; i += 4)
        placement[static_cast<size_t>(i)] = static_cast<char>(i + 1);
    DWORD one = 1, big = 0xFFFFFFFEu;
    struct Case {
        const char* name;
        DWORD type;
        std::string bytes; // as written
        std::string back;  // as read
    };
    const std::vector<Case> cases = {
        {"Path", REG_SZ, std::string("C:\\Repos\\Vorel20.qvr", 21),
         "C:\\Repos\\Vorel20.qvr" + std::string(1, '\0')},
        {"Awkward text", REG_SZ,
         "a \"q\" %20 [x]\n\ttab \xC3\xBC;=", "a \"q\" %20 [x]\n\ttab \xC3\xBC;=" + std::string(1, '\0')},
        {"Unterminated text", REG_SZ, "abc", std::string("abc", 4)},
        {"Empty text", REG_SZ, std::string(1, '\0'), std::string(1, '\0')},
        {"WarningLevel", REG_DWORD, std::string(reinterpret_cast<char*>(&one), 4),
         std::string(reinterpret_cast<char*>(&one), 4)},
        {"DB cache size", REG_DWORD, std::string(reinterpret_cast<char*>(&big), 4),
         std::string(reinterpret_cast<char*>(&big), 4)},
        {"Application state", REG_BINARY, placement, placement},
        {"Empty block", REG_BINARY, "", ""},
        {"", REG_SZ, std::string("default", 8), std::string("default", 8)},
    };
    HKEY k = create(kAppKey);
    for (const Case& c : cases)
        ASSERT_EQ(RegSetValueExA(k, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.bytes.data()),
                                 static_cast<DWORD>(c.bytes.size())),
                  ERROR_SUCCESS)
            << c.name;
    ASSERT_EQ(RegCloseKey(k), ERROR_SUCCESS);

    // Through a new handle, with the name in another case, and straight from the file once flushed.
    ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\mirelon\\VOREL 11.1 MR2", 0, KEY_READ, &again),
              ERROR_SUCCESS);
    RegistryData stored;
    std::string error;
    ASSERT_TRUE(parse_registry(read(registry_file_path()), stored, error)) << error;
    const RegKey& key = stored.keys.at(std::string("HKEY_CURRENT_USER\\") + kAppKey);
    for (const Case& c : cases) {
        DWORD type = 0, size = 0;
        ASSERT_EQ(RegQueryValueExA(again, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        ASSERT_EQ(size, c.back.size()) << c.name;
        std::string got(size, '?');
        ASSERT_EQ(RegQueryValueExA(again, c.name, nullptr, &type, reinterpret_cast<BYTE*>(got.data()), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(got, c.back) << c.name;
        EXPECT_EQ(key.values.at(c.name).type, c.type) << c.name;
    }
    RegCloseKey(again);
    // Written whole, through a new file renamed over the old: nothing else lies in the folder.
    EXPECT_EQ(folder_names(folder()), (std::vector<std::string>{"registry.txt", "registry.txt.lock"}));
}

TEST_F(Registry, FollowsTheRulesOfKeysSizesAndHandles) {
    DWORD disposition = 0;
    HKEY k = create(kAppKey, &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    HKEY settings = create((std::string(kAppKey) + "\\Settings").c_str(), &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegCloseKey(create(kAppKey, &disposition));
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

    DWORD level = 3;
    ASSERT_EQ(RegSetValueExA(settings, "WarningLevel", 0, REG_DWORD, reinterpret_cast<BYTE*>(&level), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(settings, "Bad", 0, REG_DWORD, reinterpret_cast<BYTE*>(&level), 3),
              ERROR_INVALID_PARAMETER);

    DWORD value = 0, size = 2;
    EXPECT_EQ(
        RegQueryValueExA(settings, "warninglevel", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(
        RegQueryValueExA(settings, "PreviewPages", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
        ERROR_FILE_NOT_FOUND);

    HKEY missing = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\NoSuchVendor", 0, KEY_READ, &missing),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);

    HKEY read_only = nullptr;
    ASSERT_EQ(RegOpenKeyExA(k, "Settings", 0, KEY_READ, &read_only), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(read_only, "X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&level), 4),
              ERROR_ACCESS_DENIED);
    RegCloseKey(read_only);

    char name[64];
    DWORD name_len = sizeof name;
    ASSERT_EQ(RegEnumKeyExA(k, 0, name, &name_len, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Settings");
    name_len = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(k, 1, name, &name_len, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    name_len = sizeof name;
    DWORD type = 0;
    ASSERT_EQ(RegEnumValueA(settings, 0, name, &name_len, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "WarningLevel");
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));

    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kAppKey), ERROR_ACCESS_DENIED) << "it still has a sub-key";
    EXPECT_EQ(RegDeleteValueA(settings, "WarningLevel"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(settings, "WarningLevel"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(k, "Settings"), ERROR_SUCCESS);

    ASSERT_EQ(RegCloseKey(settings), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(settings), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(settings, "WarningLevel", nullptr, nullptr, nullptr, &size),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(reinterpret_cast<HKEY>(0x1234), "x", nullptr, nullptr, nullptr, &size),
              ERROR_INVALID_HANDLE);
    RegCloseKey(k);
}

TEST_F(Registry, SeesChangesMadeByAnotherInstance) {
    HKEY k = create(kAppKey);
    DWORD v = 1;
    ASSERT_EQ(RegSetValueExA(k, "A", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(k), ERROR_SUCCESS);
    // Another process rewrites the store; our next change must keep its value.
    RegistryData other;
    std::string error;
    ASSERT_TRUE(parse_registry(read(registry_file_path()), other, error));
    other.keys[std::string("HKEY_CURRENT_USER\\") + kAppKey].values["B"] = RegValue{REG_SZ, "from elsewhere"};
    write(registry_file_path() + ".new", serialize_registry(other));
    ASSERT_EQ(::rename((registry_file_path() + ".new").c_str(), registry_file_path().c_str()), 0);
    v = 2;
    ASSERT_EQ(RegSetValueExA(k, "A", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
    char text[32];
    DWORD size = sizeof text;
    ASSERT_EQ(RegQueryValueExA(k, "B", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, "from elsewhere");
    RegCloseKey(k);
}

TEST_F(Registry, ABatchOfChangesIsWrittenOnceWhenFlushed) {
    HKEY k = create(kAppKey);
    ASSERT_EQ(RegFlushKey(k), ERROR_SUCCESS);
    struct stat before {};
    ASSERT_EQ(::stat(registry_file_path().c_str(), &before), 0);

    // A run's worth of settings: nothing reaches the file yet, and the program reads its own values.
    for (DWORD i = 0; i < 17; ++i) {
        const std::string name = "Value " + std::to_string(i);
        ASSERT_EQ(RegSetValueExA(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), 4),
                  ERROR_SUCCESS);
    }
    EXPECT_EQ(registry_pending_changes(), 17u);
    struct stat during {};
    ASSERT_EQ(::stat(registry_file_path().c_str(), &during), 0);
    EXPECT_EQ(during.st_ino, before.st_ino) << "the file is not rewritten for each value";
    DWORD got = 0, size = 4;
    ASSERT_EQ(RegQueryValueExA(k, "Value 16", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(got, 16u);

    // Meanwhile another instance writes the store: the flush keeps its value and adds ours.
    RegistryData other;
    std::string error;
    ASSERT_TRUE(parse_registry(read(registry_file_path()), other, error)) << error;
    other.keys[std::string("HKEY_CURRENT_USER\\") + kAppKey].values["Theirs"] = RegValue{REG_SZ, "kept"};
    write(registry_file_path() + ".new", serialize_registry(other));
    ASSERT_EQ(::rename((registry_file_path() + ".new").c_str(), registry_file_path().c_str()), 0);

    ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(registry_pending_changes(), 0u);
    RegistryData stored;
    ASSERT_TRUE(parse_registry(read(registry_file_path()), stored, error)) << error;
    const RegKey& key = stored.keys.at(std::string("HKEY_CURRENT_USER\\") + kAppKey);
    EXPECT_EQ(key.values.size(), 18u);
    EXPECT_EQ(key.values.at("Theirs").data, "kept");

    // Writing a value as it already is changes nothing, and a flush with nothing to write writes nothing.
    struct stat flushed {};
    ASSERT_EQ(::stat(registry_file_path().c_str(), &flushed), 0);
    DWORD same = 3;
    ASSERT_EQ(RegSetValueExA(k, "Value 3", 0, REG_DWORD, reinterpret_cast<BYTE*>(&same), 4), ERROR_SUCCESS);
    EXPECT_EQ(registry_pending_changes(), 0u);
    ASSERT_EQ(RegFlushKey(k), ERROR_SUCCESS);
    struct stat after {};
    ASSERT_EQ(::stat(registry_file_path().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, flushed.st_ino);
    RegCloseKey(k);
}

TEST_F(Registry, ANormalExitWritesWhatWasNotFlushed) {
    EXPECT_EXIT(
        {
            HKEY k = nullptr;
            RegCreateKeyExA(HKEY_CURRENT_USER, kAppKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
            RegSetValueExA(k, "Last", 0, REG_SZ, reinterpret_cast<const BYTE*>("before exit"), 12);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    RegistryData stored;
    std::string error;
    ASSERT_TRUE(parse_registry(read(registry_file_path()), stored, error)) << error;
    EXPECT_EQ(stored.keys.at(std::string("HKEY_CURRENT_USER\\") + kAppKey).values.at("Last").data,
              "before exit");
}

TEST_F(Registry, ADamagedStoreIsKeptAsideAndReported) {
    const std::string good = "vq-registry 1\n[HKEY_CURRENT_USER\\Software\\X]\n";
    struct Case {
        const char* name;
        std::string text;
        const char* where;
    };
    const Case cases[] = {
        {"not a store",
         "\x7F"
         "ELF\x02\x01\x01 binary garbage",
         "line 1"},
        {"value before any key", "vq-registry 1\nsz \"a\" \"b\"\n", "line 2"},
        {"short number", good + "dword \"Level\" 123\n", "line 3"},
        {"bad escape", good + "sz \"a\" \"%G1\"\n", "line 3"},
        {"unterminated text", good + "sz \"a\" \"open\n", "line 3"},
        {"odd hex digits", good + "hex:3 \"blob\" abc\n", "line 3"},
        {"unknown kind", good + "float \"x\" 1.5\n", "line 3"},
        {"empty file", "", "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::mkdir(folder().c_str(), 0700);
        std::system(("rm -f '" + folder() + "'/registry.txt*").c_str());
        write(registry_file_path(), c.text);

        HKEY k = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\X", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
        const std::string report = registry_damage_report();
        EXPECT_NE(report.find(c.where), std::string::npos) << report;
        EXPECT_EQ(read(registry_file_path() + ".damaged"), c.text) << "the damaged file is kept as it was";

        // The store starts afresh and works.
        k = create("Software\\X");
        DWORD v = 7;
        EXPECT_EQ(RegSetValueExA(k, "Level", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
        RegCloseKey(k);
        EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
        RegistryData data;
        std::string error;
        EXPECT_TRUE(parse_registry(read(registry_file_path()), data, error)) << error;
    }
}

const char* kIni = "; user settings\r\n"
                   "[Settings]\r\n"
                   "Projects = C:\\Users\\me\\Projects\\ \r\n"
                   "Quoted=\"  spaced  \"\r\n"
                   "Count=42\r\n"
                   "Negative=-5\r\n"
                   "Hex=0x10\r\n"
                   "Word=abc\r\n"
                   "Padded=  7  \r\n"
                   "\r\n"
                   "[Other]\r\n"
                   "Key=other\r\n";

TEST_F(IniFiles, ReadsValuesListsAndNumbers) {
    const std::string file = home_ + "/user.ini";
    write(file, kIni);
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        DWORD size;
        std::string want;
        DWORD result;
    };
    const Case cases[] = {
        {"settings", "PROJECTS", "", 260, "C:\\Users\\me\\Projects\\", 21},
        {"Settings", "Quoted", "", 260, "  spaced  ", 10},
        {"Settings", "Missing", "dflt  ", 260, "dflt", 4},
        {"NoSection", "Key", nullptr, 260, "", 0},
        {"Settings", "Projects", "", 5, "C:\\U", 4},
        {"Settings", nullptr, "", 260,
         std::string("Projects\0Quoted\0Count\0Negative\0Hex\0Word\0Padded\0", 48), 47},
        {nullptr, nullptr, "", 260, std::string("Settings\0Other\0", 16), 15},
        {nullptr, nullptr, "", 12, std::string("Settings\0O\0\0", 12), 10},
    };
    for (const Case& c : cases) {
        std::string buf(c.size, '#');
        DWORD n = GetPrivateProfileStringA(c.section, c.key, c.def, buf.data(), c.size, file.c_str());
        EXPECT_EQ(n, c.result) << (c.key ? c.key : "(list)");
        EXPECT_EQ(buf.substr(0, c.want.size()), c.want) << (c.key ? c.key : "(list)");
    }
    struct Number {
        const char* key;
        INT def;
        UINT want;
    };
    const Number numbers[] = {{"Count", 1, 42}, {"Negative", 1, static_cast<UINT>(-5)},
                              {"Hex", 1, 16},   {"Word", 1, 0},
                              {"Padded", 1, 7}, {"Missing", 9, 9}};
    for (const Number& n : numbers)
        EXPECT_EQ(GetPrivateProfileIntA("Settings", n.key, n.def, file.c_str()), n.want) << n.key;
    EXPECT_EQ(GetPrivateProfileIntA("Settings", "Count", 3, (home_ + "/none.ini").c_str()), 3u);
}

TEST_F(IniFiles, WritesKeepTheRestOfTheFile) {
    const std::string file = home_ + "/user.ini";
    write(file, kIni);
    const std::string win_name = "C:" + file;
    ASSERT_TRUE(WritePrivateProfileStringA("Settings", "count", "43", win_name.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Settings", "Templates", "C:\\T", win_name.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Settings", "Word", nullptr, win_name.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Other", nullptr, nullptr, win_name.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("New", "A", "1", win_name.c_str()));
    EXPECT_EQ(read(file), "; user settings\r\n"
                          "[Settings]\r\n"
                          "Projects = C:\\Users\\me\\Projects\\ \r\n"
                          "Quoted=\"  spaced  \"\r\n"
                          "count=43\r\n"
                          "Negative=-5\r\n"
                          "Hex=0x10\r\n"
                          "Padded=  7  \r\n"
                          "Templates=C:\\T\r\n"
                          "\r\n"
                          "[New]\r\n"
                          "A=1\r\n");

    // A line break in a value would smuggle in keys or sections: refused, the file untouched.
    const std::string before = read(file);
    EXPECT_FALSE(WritePrivateProfileStringA("Settings", "Count", "1\r\n[Evil]\r\nx=1", win_name.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("Settings", "A=B", "1", win_name.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("Bad]", "A", "1", win_name.c_str()));
    EXPECT_EQ(read(file), before);

    // A bare name lives in the configuration folder.
    ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "V", "bare.ini"));
    EXPECT_EQ(read(folder() + "/bare.ini"), "[S]\nK=V\n");
    char buf[8];
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", buf, sizeof buf, "bare.ini"), 1u);
    EXPECT_STREQ(buf, "V");
}

} // namespace
