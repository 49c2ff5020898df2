// Path mapping, file operations, file searches and system message texts.
#include "win32/win32_system.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using win32::detail::native_path;

namespace {

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/vq_sysfiles_XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("chmod -R u+w '" + path_ + "' && rm -rf '" + path_ + "'").c_str()); }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // The same file as the program would name it.
    std::string win(const std::string& name) const { return "C:" + path_ + "\\" + name; }

private:
    std::string path_;
};

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

TEST(SystemPaths, MapsWindowsPathsToLinuxPaths) {
    struct Case {
        const char* name;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"drive and trailing separator", "C:\\NoSuch\\Vorel111MR2\\", "/NoSuch/Vorel111MR2/"},
        {"lower-case drive", "d:\\NoSuch\\a.qvp", "/NoSuch/a.qvp"},
        {"drive-relative", "C:a.qvp", "a.qvp"},
        {"drive alone", "C:", "."},
        {"relative", "NoSuch\\sub\\file.txt", "NoSuch/sub/file.txt"},
        {"mixed separators doubled", "C:\\NoSuchLogs\\/___vqz_errors___.txt",
         "/NoSuchLogs/___vqz_errors___.txt"},
        {"network share", "\\\\server\\share\\a.qvp", "/server/share/a.qvp"},
        {"already native", "/nosuch/linux/path", "/nosuch/linux/path"},
        {"dots are left to the caller", "NoSuch\\.\\b\\..\\c", "NoSuch/./b/../c"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(native_path(c.in), c.out) << c.name;
    EXPECT_EQ(native_path(static_cast<const char*>(nullptr)), "");
}

TEST(SystemPaths, FindsExistingComponentsWhateverTheirCase) {
    TempDir t;
    ::mkdir((t / "Repos").c_str(), 0700);
    write(t / "Repos/Vorel20.QVR", "x");
    EXPECT_EQ(native_path(t.win("repos\\VOREL20.qvr")), t / "Repos/Vorel20.QVR");
    // A new file keeps the case it is written in, inside the existing folder.
    EXPECT_EQ(native_path(t.win("REPOS\\New.qvr")), t / "Repos/New.qvr");
    EXPECT_EQ(native_path(t.win("missing\\Sub\\x")), t / "missing/Sub/x");
}

TEST(SystemFiles, MoveAndCopyNeverLoseTheTarget) {
    TempDir t;
    write(t / "a.txt", "new");
    write(t / "b.txt", "old");

    // Without permission to replace, both files stay as they are.
    EXPECT_FALSE(MoveFileExA(t.win("a.txt").c_str(), t.win("b.txt").c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CopyFileA(t.win("a.txt").c_str(), t.win("b.txt").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(read(t / "a.txt"), "new");
    EXPECT_EQ(read(t / "b.txt"), "old");

    // A failed copy (missing source) leaves the existing target untouched.
    EXPECT_FALSE(CopyFileA(t.win("none.txt").c_str(), t.win("b.txt").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(read(t / "b.txt"), "old");

    EXPECT_TRUE(CopyFileA(t.win("a.txt").c_str(), t.win("c.txt").c_str(), TRUE));
    EXPECT_TRUE(MoveFileExA(t.win("c.txt").c_str(), t.win("b.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(read(t / "b.txt"), "new");
    EXPECT_FALSE(exists(t / "c.txt"));
    EXPECT_TRUE(MoveFileA(t.win("a.txt").c_str(), t.win("d.txt").c_str()));
    EXPECT_FALSE(exists(t / "a.txt"));

    // Only files in the folder remain: no temporary copies are left behind.
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(t.win("*").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do
        names.push_back(fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "b.txt", "d.txt"}));
}

TEST(SystemFiles, ReportsTheFailureOfEachOperation) {
    TempDir t;
    write(t / "ro.txt", "keep");
    ASSERT_TRUE(SetFileAttributesA(t.win("ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    write(t / "src.txt", "src");
    ::mkdir((t / "dir").c_str(), 0700);

    struct Case {
        const char* name;
        BOOL (*op)(const TempDir&);
        DWORD error;
    };
    const Case cases[] = {
        {"delete a missing file", [](const TempDir& d) { return DeleteFileA(d.win("none").c_str()); },
         ERROR_FILE_NOT_FOUND},
        {"delete in a missing folder",
         [](const TempDir& d) { return DeleteFileA(d.win("no\\none").c_str()); }, ERROR_PATH_NOT_FOUND},
        {"delete a read-only file", [](const TempDir& d) { return DeleteFileA(d.win("ro.txt").c_str()); },
         ERROR_ACCESS_DENIED},
        {"delete a folder", [](const TempDir& d) { return DeleteFileA(d.win("dir").c_str()); },
         ERROR_ACCESS_DENIED},
        {"replace a read-only file",
         [](const TempDir& d) {
             return MoveFileExA(d.win("src.txt").c_str(), d.win("ro.txt").c_str(), MOVEFILE_REPLACE_EXISTING);
         },
         ERROR_ACCESS_DENIED},
        {"create an existing folder",
         [](const TempDir& d) { return CreateDirectoryA(d.win("dir").c_str(), nullptr); },
         ERROR_ALREADY_EXISTS},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(c.op(t)) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_EQ(read(t / "ro.txt"), "keep");
    EXPECT_EQ(read(t / "src.txt"), "src");

    DWORD attrs = GetFileAttributesA(t.win("RO.TXT").c_str());
    EXPECT_TRUE(attrs & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(attrs & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(GetFileAttributesA(t.win("dir").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA(t.win("none").c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(SetFileAttributesA(t.win("ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA(t.win("ro.txt").c_str()));
}

std::vector<std::string> find_all(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(fd.cFileName);
    while (FindNextFileA(h, &fd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    EXPECT_FALSE(FindClose(h)) << "a closed search handle is refused";
    return names;
}

TEST(SystemFiles, SearchesMatchWildcardsWithoutRegardToCase) {
    TempDir t;
    for (const char* name : {"b.dll", "A.DLL", "c.txt", "noext", "x.dllx"})
        write(t / name, "12345");
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"*.dll", {"A.DLL", "b.dll"}}, {"?.TXT", {"c.txt"}},
        {"noext.*", {"noext"}},        {"*.*", {".", "..", "A.DLL", "b.dll", "c.txt", "noext", "x.dllx"}},
        {"b.dll", {"b.dll"}},          {"*.exe", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_all(t.win(c.pattern)), c.names) << c.pattern;

    WIN32_FIND_DATAA fd;
    EXPECT_EQ(FindFirstFileA(t.win("nofolder\\*").c_str(), &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    _finddata_t info;
    intptr_t h = _findfirst(t.win("*.txt").c_str(), &info);
    ASSERT_NE(h, -1);
    EXPECT_STREQ(info.name, "c.txt");
    EXPECT_EQ(info.size, 5u);
    EXPECT_EQ(_findnext(h, &info), -1);
    EXPECT_EQ(_findclose(h), 0);
    EXPECT_EQ(_findclose(h), -1);
    EXPECT_EQ(_findfirst(t.win("*.none").c_str(), &info), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(SystemFiles, ModuleAndFolderQueriesFollowTheBufferRules) {
    char exe[PATH_MAX] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    char buf[PATH_MAX];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n), exe);
    char small[4];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 4u);
    EXPECT_EQ(std::strlen(small), 3u);
    EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA("user32.dll"), buf, sizeof buf), 0u);

    DWORD needed = GetCurrentDirectoryA(0, nullptr);
    std::vector<char> cwd(needed);
    EXPECT_EQ(GetCurrentDirectoryA(needed, cwd.data()), needed - 1);
    char tmp[MAX_PATH];
    DWORD len = GetTempPathA(sizeof tmp, tmp);
    ASSERT_GT(len, 0u);
    EXPECT_EQ(tmp[len - 1], '/');
}

TEST(SystemFiles, TemporaryNamesAreUniqueAndCreatedOnlyWhenAsked) {
    TempDir t;
    const std::string dir = t.win("");
    char first[MAX_PATH], second[MAX_PATH], fixed[MAX_PATH];
    UINT a = GetTempFileNameA(dir.c_str(), "vqzlong", 0, first);
    UINT b = GetTempFileNameA(dir.c_str(), "vqzlong", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(exists(native_path(first)));
    EXPECT_TRUE(exists(native_path(second)));
    EXPECT_EQ(GetTempFileNameA(dir.c_str(), "vqz", 0x1234, fixed), 0x1234u);
    EXPECT_EQ(std::string(fixed), dir + "vqz1234.tmp");
    EXPECT_FALSE(exists(native_path(fixed)));
    EXPECT_EQ(GetTempFileNameA(t.win("missing\\").c_str(), "vqz", 0, fixed), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(SystemFiles, FormatsSystemMessages) {
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, ERROR_FILE_NOT_FOUND, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             reinterpret_cast<LPSTR>(&text), 0, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, n), "The system cannot find the file specified.\r\n");
    LocalFree(text);

    char small[8];
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, small, sizeof small,
                             nullptr),
              0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    char buf[128];
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xDEADu, 0, buf, sizeof buf, nullptr), 0u);
}

} // namespace
