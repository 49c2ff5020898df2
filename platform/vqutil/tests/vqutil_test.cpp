#include "vqutil/CVQMenu.h"
#include "vqutil/charset.h"
#include "vqutil/file_list.h"
#include "vqutil/xfile.h"

#include "win32/tests/offscreen.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(Charset, DefaultThenSetAndRefusedValues) {
    EXPECT_EQ(vqGetDefaultCharSet(), DEFAULT_CHARSET);
    vqSetDefaultCharSet(EASTEUROPE_CHARSET);
    EXPECT_EQ(vqGetDefaultCharSet(), EASTEUROPE_CHARSET);
    vqSetDefaultCharSet(-1);
    vqSetDefaultCharSet(256);
    EXPECT_EQ(vqGetDefaultCharSet(), EASTEUROPE_CHARSET);
    vqSetDefaultCharSet(0);
    EXPECT_EQ(vqGetDefaultCharSet(), ANSI_CHARSET);
    vqSetDefaultCharSet(DEFAULT_CHARSET);
}

TEST(Xfile, ExeDirectoryHoldsThisProgram) {
    std::string dir = xfile::GetExeDirectory().c_str();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(fs::exists(dir + "vqutil_tests"));
}

TEST(Xfile, BackupPaths) {
    struct Case {
        const char* base;
        int copy;
        const char* ext;
        const char* expected;
    } cases[] = {
        {"/p/plan", 1, ".qvb", "/p/plan.qvb"},   {"/p/plan", 0, ".qvb", "/p/plan.qvb"},
        {"/p/plan", 3, ".qvb", "/p/plan_3.qvb"}, {"/p/plan", 1, "qvb", "/p/plan.qvb"},
        {"/p/plan", 1, "", "/p/plan"},           {nullptr, 1, ".qvb", ".qvb"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(xfile::MakeBackupPath(c.base, c.copy, c.ext).c_str(), c.expected) << c.expected;
}

TEST(Xfile, AbsolutePaths) {
    std::string cwd = fs::current_path().string();
    std::string exe = xfile::GetExeDirectory().c_str();
    struct Case {
        const char* in;
        int flags;
        std::string expected;
    } cases[] = {
        {"", 1, ""},
        {nullptr, 1, ""},
        {"/a/b/../c", 1, "/a/c"},
        {"\\a\\b\\.\\c", 0, "/a/b/c"},
        {"proj", 1, cwd + "/proj"},
        {"proj/", 1, cwd + "/proj/"},
        {"proj", 0, exe + "proj"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(xfile::MakeAbsolutePath(c.in, c.flags).c_str()), c.expected)
            << (c.in ? c.in : "null");
}

TEST(Xfile, FormattingFileIsSettable) {
    EXPECT_STREQ(xfile::m_sFormatingFile.c_str(), "");
    xfile::m_sFormatingFile = "/tmp/format.txt";
    EXPECT_STREQ(xfile::m_sFormatingFile.c_str(), "/tmp/format.txt");
    xfile::m_sFormatingFile = "";
}

class FolderListing : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vqutil_list_" + std::to_string(::getpid()));
        fs::create_directories(dir / "sub.qvt");
        for (const char* name : {"b.qvt", "A.QVT", "c.qvp", "noext", "x.qvt.bak"})
            std::ofstream(dir / name) << "12345";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(FolderListing, MaskCaseAndOrder) {
    dynamic_array<CVQFileEntryInfo> entries;
    ASSERT_EQ(VQFilesList("*.qvt", dir.string().c_str(), entries, 0), 2);
    ASSERT_EQ(entries.get_count(), 2);
    EXPECT_STREQ(entries[0].name.c_str(), "A.QVT");
    EXPECT_STREQ(entries[1].name.c_str(), "b.qvt");
    EXPECT_EQ(std::string(entries[0].folder.c_str()), dir.string() + "/");
    EXPECT_EQ(entries[1].size, 5);
    EXPECT_GT(entries[1].modified, 0);
    // Appends to what the array holds.
    EXPECT_EQ(VQFilesList("*.*", dir.string().c_str(), entries, 0), 5);
    EXPECT_EQ(entries.get_count(), 7);
}

TEST_F(FolderListing, MissingFolderAddsNothing) {
    dynamic_array<CVQFileEntryInfo> entries;
    EXPECT_EQ(VQFilesList("*.qvp", (dir / "absent").string().c_str(), entries, 0), 0);
    EXPECT_EQ(entries.get_count(), 0);
}

TEST(FileNames, MaskMatching) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"plan.qvp", "*.qvp", true},  {"PLAN.QVP", "*.qvp", true},  {"plan.qvpzip", "*.qvp", false},
        {"plan.qvp", "pl?n.*", true}, {"pln.qvp", "pl?n.*", false}, {"a", "", true},
        {"a.b.c", "*.c", true},       {"abc", "*b*", true},         {"abc", "*d*", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VQMatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(FileNames, NameAndFolderOfFullNames) {
    struct Case {
        const char* full;
        const char* name;
        const char* folder;
    } cases[] = {
        {"/home/u/plan.qvp", "plan.qvp", "/home/u/"},
        {"C:\\work\\plan.qvp", "plan.qvp", "C:\\work\\"},
        {"plan.qvp", "plan.qvp", ""},
        {"/dir/", "", "/dir/"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(VQNameFromFullName(c.full).c_str(), c.name) << c.full;
        EXPECT_STREQ(VQPatchFromFullName(c.full).c_str(), c.folder) << c.full;
    }
}

// A menu with the entries given: "-" a separator, ">" a popup holding one entry.
HMENU make_menu(std::initializer_list<const char*> entries, UINT firstId = 100) {
    HMENU menu = CreatePopupMenu();
    UINT id = firstId;
    for (const char* e : entries) {
        if (std::string(e) == "-") {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        } else if (e[0] == '>') {
            HMENU sub = CreatePopupMenu();
            if (e[1])
                AppendMenuA(sub, MF_STRING, id++, e + 1);
            AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Sub");
        } else {
            AppendMenuA(menu, MF_STRING, id++, e);
        }
    }
    return menu;
}

std::string layout(HMENU menu) {
    std::string out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (!out.empty())
            out += ',';
        if (HMENU sub = GetSubMenu(menu, i))
            out += "[" + layout(sub) + "]";
        else if (GetMenuItemID(menu, i) == 0)
            out += "-";
        else
            out += std::to_string(GetMenuItemID(menu, i));
    }
    return out;
}

TEST(VQMenu, CheckRemovesStraySeparatorsAndEmptyPopups) {
    struct Case {
        std::initializer_list<const char*> entries;
        const char* expected;
    } cases[] = {
        {{"-", "Open", "-", "-", "Close", "-"}, "100,-,101"},
        {{"Open", ">", "Close"}, "100,101"},
        {{"Open", "-", ">", "-", "Close"}, "100,-,101"},
        {{">Inner", "-"}, "[100]"},
        {{"-"}, ""},
    };
    for (const Case& c : cases) {
        CVQMenu menu;
        menu.Attach(make_menu(c.entries));
        menu.CheckMenu(0);
        EXPECT_EQ(layout(menu.m_hMenu), c.expected);
    }
}

TEST(VQMenu, OwnerDrawnEntriesKeepTheirTexts) {
    CVQMenu menu;
    menu.Attach(make_menu({"&Open\tCtrl+O", "-", "Close"}));
    menu.CheckMenu(1);
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_DATA;
    ASSERT_TRUE(GetMenuItemInfoA(menu.m_hMenu, 0, TRUE, &info));
    EXPECT_TRUE(info.fType & MF_OWNERDRAW);
    EXPECT_EQ(menu.GetItemText(info.dwItemData), "&Open\tCtrl+O");
    EXPECT_EQ(menu.GetItemText(0xDEAD), "");

    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_MENU;
    mis.itemData = info.dwItemData;
    menu.MeasureItem(&mis);
    EXPECT_GT(mis.itemWidth, 40u);
    EXPECT_GE(mis.itemHeight, 18u);
    // Data the menu did not give is left alone.
    MEASUREITEMSTRUCT foreign{};
    foreign.itemData = 0xDEAD;
    menu.MeasureItem(&foreign);
    EXPECT_EQ(foreign.itemWidth, 0u);
}

TEST(VQMenu, CheckedEntryDrawsATick) {
    CVQMenu menu;
    menu.Attach(make_menu({"Grid"}));
    menu.CheckMenuItem(100, MF_CHECKED);
    menu.CheckMenu(1);
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA;
    ASSERT_TRUE(GetMenuItemInfoA(menu.m_hMenu, 0, TRUE, &info));

    const win32_test::Offscreen surface{120, 20};
    HDC dc = surface.dc();
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = 100;
    dis.itemState = ODS_CHECKED;
    dis.hDC = dc;
    dis.rcItem = {0, 0, 120, 20};
    dis.itemData = info.dwItemData;
    menu.DrawItem(&dis);
    const COLORREF back = GetSysColor(COLOR_MENU);
    EXPECT_EQ(GetPixel(dc, 118, 1), back);
    bool tick = false;
    for (int x = 4; x < 16; ++x)
        for (int y = 4; y < 16; ++y)
            tick = tick || GetPixel(dc, x, y) != back;
    EXPECT_TRUE(tick);
}

TEST(VQMenu, AppendOtherMenuCopiesDeeply) {
    CVQMenu menu;
    menu.Attach(make_menu({"Open"}, 10));
    HMENU other = make_menu({"-", "Copy", ">Paste"}, 20);
    CheckMenuItem(other, 20, MF_BYCOMMAND | MF_CHECKED);
    ASSERT_TRUE(menu.AppendOtherMenu(other));
    DestroyMenu(other);
    EXPECT_EQ(layout(menu.m_hMenu), "10,-,20,[21]");
    EXPECT_TRUE(menu.GetMenuState(20, MF_BYCOMMAND) & MF_CHECKED);
    char text[32] = {};
    GetMenuStringA(GetSubMenu(menu.m_hMenu, 3), 0, text, sizeof(text), MF_BYPOSITION);
    EXPECT_STREQ(text, "Paste");
    EXPECT_FALSE(menu.AppendOtherMenu(static_cast<CMenu*>(nullptr)));
    EXPECT_FALSE(menu.AppendOtherMenu(menu.m_hMenu));
}

TEST(VQMenu, SystemItemsFlag) {
    CVQMenu menu(nullptr, 7);
    EXPECT_EQ(menu.GetOption(), 7);
    EXPECT_FALSE(menu.HasSystemCMItem());
    menu.SetSystemCMItem(1, 1);
    EXPECT_TRUE(menu.HasSystemCMItem());
    EXPECT_EQ(menu.GetSystemCMItemOption(), 1);
}

} // namespace
