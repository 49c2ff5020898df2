// Run-time lookups, locale answers, GUIDs, computer and user names.
#include "win32/system_locale.h"
#include "win32/win32_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

using namespace win32::detail;

namespace {

BOOL WINAPI fake_physical_to_logical(HWND, POINT*) {
    return TRUE;
}

TEST(RuntimeLookups, AnswerOnlyFromTheKnownTable) {
    struct Case {
        const char* module;
        bool known;
    };
    const Case modules[] = {{"user32.dll", true},     {"USER32", true},    {"kernel32.dll", true},
                            {"Shell32.DLL", true},    {"evil.dll", false}, {"C:\\x\\user32.dll", false},
                            {"../user32.dll", false}, {"", false}};
    for (const Case& c : modules) {
        SetLastError(0);
        HMODULE h = LoadLibraryA(c.module);
        EXPECT_EQ(h != nullptr, c.known) << c.module;
        if (!c.known) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << c.module;
        }
    }
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    HMODULE user = LoadLibraryA("user32.dll");
    HMODULE shell = LoadLibraryA("shell32.dll");
    EXPECT_EQ(GetProcAddress(kernel, "GetProcessUserModeExceptionPolicy"), nullptr);
    EXPECT_EQ(GetProcAddress(kernel, "SetProcessUserModeExceptionPolicy"), nullptr);
    EXPECT_EQ(GetProcAddress(user, "SHGetSpecialFolderPathA"), nullptr) << "known name, wrong module";
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(0x12345678), "MonitorFromPoint"), nullptr);
    EXPECT_EQ(GetProcAddress(user, MAKEINTRESOURCE(1)), nullptr);

    auto folder = reinterpret_cast<BOOL (*)(HWND, LPSTR, int, BOOL)>(
        reinterpret_cast<void (*)()>(GetProcAddress(shell, "SHGetSpecialFolderPathA")));
    ASSERT_NE(folder, nullptr);
    ::setenv("XDG_CONFIG_HOME", "/tmp", 1);
    char path[MAX_PATH];
    ASSERT_TRUE(folder(nullptr, path, CSIDL_APPDATA, FALSE));
    EXPECT_STREQ(path, "/tmp");
    ::unsetenv("XDG_CONFIG_HOME");

    // A function appears once its layer supplies it; names outside the table cannot be added.
    EXPECT_FALSE(register_runtime_proc("user32.dll", "SomethingElse", as_farproc(&fake_physical_to_logical)));
    ASSERT_TRUE(
        register_runtime_proc("user32.dll", "PhysicalToLogicalPoint", as_farproc(&fake_physical_to_logical)));
    EXPECT_EQ(GetProcAddress(user, "PhysicalToLogicalPoint"), as_farproc(&fake_physical_to_logical));
    ASSERT_TRUE(register_runtime_proc("user32.dll", "PhysicalToLogicalPoint", nullptr));
    EXPECT_EQ(GetProcAddress(user, "PhysicalToLogicalPoint"), nullptr);
}

TEST(LocaleFormats, ConvertTheLinuxNotation) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case pictures[] = {
        {"%d/%m/%Y", "dd/MM/yyyy"},
        {"%d.%m.%Y", "dd.MM.yyyy"},
        {"%m/%d/%y", "MM/dd/yy"},
        {"%F", "yyyy-MM-dd"},
        {"%e %B %Y", "d MMMM yyyy"},
        {"%I:%M:%S %p", "hh:mm:ss tt"},
        {"%H.%M", "HH.mm"},
        {"%T", "HH:mm:ss"},
        {"%d de %B", "dd 'de' MMMM"},
        {"%Y\xE5\xB9\xB4%m", "yyyy\xE5\xB9\xB4MM"},
        {"o'clock %H", "'o''clock' HH"},
        {"%Ey", "yy"},
    };
    for (const Case& c : pictures)
        EXPECT_EQ(windows_date_pattern(c.in), c.out) << c.in;
    const Case groupings[] = {
        {"\3\3", "3;0"}, {"\3", "3;0"}, {"\3\2", "3;2;0"}, {"\3\x7F", "3"}, {"", "0"}, {"\2\3\3", "2;3;0"},
    };
    for (const Case& c : groupings)
        EXPECT_EQ(windows_grouping(c.in), c.out) << c.out;
}

TEST(LocaleFormats, AnswersFromTheEnvironmentLocale) {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    struct Case {
        LCTYPE type;
        const char* want;
    };
    const Case cases[] = {
        {LOCALE_SSHORTDATE, "MM/dd/yy"},
        {LOCALE_SENGLANGUAGE, "English"},
        {LOCALE_SDAYNAME1, "Monday"},
        {LOCALE_SDAYNAME7, "Sunday"},
        {LOCALE_SABBREVDAYNAME7, "Sun"},
        {LOCALE_SMONTHNAME1, "January"},
        {LOCALE_SMONTHNAME12, "December"},
        {LOCALE_SABBREVMONTHNAME12, "Dec"},
        {LOCALE_SDECIMAL, "."},
        {LOCALE_STIMEFORMAT, "HH:mm:ss"},
        {LOCALE_S1159, "AM"},
        {LOCALE_S2359, "PM"},
        {LOCALE_IDATE, "0"},
        {LOCALE_ICURRDIGITS, "2"},
        {LOCALE_SDATE, "/"},
    };
    for (const Case& c : cases) {
        char buf[40] = {};
        int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, c.type, buf, sizeof buf);
        EXPECT_STREQ(buf, c.want) << std::hex << c.type;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.want)) + 1) << std::hex << c.type;
    }
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME3, nullptr, 0), 10); // "Wednesday"
    char small[4];
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME3, small, sizeof small), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    DWORD digits = 0;
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ICURRDIGITS | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPSTR>(&digits), sizeof digits),
              4);
    EXPECT_EQ(digits, 2u);
    char buf[40];
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, 0x7777, buf, sizeof buf), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    EXPECT_EQ(GetLocaleInfoA(0x0409, LOCALE_SDECIMAL, buf, sizeof buf), 0);
    ::unsetenv("LC_ALL");
}

TEST(SystemIdentity, GuidsAreRandomVersionFour) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        GUID g{};
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        seen.insert(std::string(reinterpret_cast<const char*>(&g), sizeof g));
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_EQ(CoCreateGuid(nullptr), E_POINTER);
}

TEST(SystemIdentity, VersionNamesTheKernelWithoutClaimingAWindowsRelease) {
    static_assert(sizeof(OSVERSIONINFOA) == 148 && sizeof(OSVERSIONINFOEXA) == 156);
    OSVERSIONINFOEXA ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    ex.wServicePackMajor = 9;
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
    EXPECT_EQ(ex.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(ex.dwMajorVersion, 10u);
    EXPECT_EQ(std::string(ex.szCSDVersion).rfind("Linux ", 0), 0u) << ex.szCSDVersion;
    EXPECT_EQ(ex.wServicePackMajor, 0);
    OSVERSIONINFOA wrong{};
    wrong.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionExA(&wrong));
}

TEST(SystemIdentity, NamesFollowTheirSizeRules) {
    char name[256];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetUserNameA(name, &size));
    EXPECT_EQ(size, std::strlen(name) + 1) << "the user name's size counts its terminator";
    DWORD tiny = 1;
    EXPECT_FALSE(GetUserNameA(name, &tiny));
    EXPECT_EQ(tiny, size);

    size = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_EQ(size, std::strlen(name)) << "the computer name's does not";
    EXPECT_EQ(std::strchr(name, '.'), nullptr);
    tiny = 1;
    EXPECT_FALSE(GetComputerNameA(name, &tiny));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(tiny, size + 1);
}

} // namespace
