#include "figura/CZadIvoruDoc.h"
#include "figura/draw_areas.h"
#include "figura/icon_manager.h"
#include "figura/menu_manager.h"
#include "vqkernel/operations/User_operation_info.h"
#include "win32/tests/offscreen.h"
#include "win32/tests/pictures.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<Menu_entry> sample_entries() {
    std::vector<Menu_entry> e(7);
    e[0] = {Menu_entry::popup, 0, "&File", "", 0, "", 0, false};
    e[1] = {Menu_entry::command, 1, "&Open", "Opens a project", 0, "", 12, false};
    e[2] = {Menu_entry::separator, 1, "", "", 0, "", 0, false};
    e[3] = {Menu_entry::command, 1, "&Close", "Closes it", 0, "", 0, false};
    e[4] = {Menu_entry::popup, 0, "&Window", "", 0, "", 0, true};
    e[5] = {Menu_entry::command, 1, "Cascade", "", 0, "", -1, false};
    e[6] = {Menu_entry::command, 3, "Orphan", "", 0, "", 0, false};
    return e;
}

TEST(MenuManager, BuildsTheBarAndNumbersCommands) {
    CVQMenuManager manager;
    manager.SetMenuEntries(sample_entries());
    EXPECT_EQ(manager.create_menus(), 3) << "an entry nested under no popup is left out";
    HMENU bar = manager.GetDefaultMenu();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(manager.isMainMenu(bar));
    EXPECT_FALSE(manager.isMainMenu(nullptr));
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuItemID(file, 0), 1u);
    EXPECT_EQ(GetMenuItemID(file, 2), 2u);
    EXPECT_EQ(manager.GetWindowMenuPopup(nullptr), GetSubMenu(bar, 1));
    EXPECT_EQ(manager.GetWindowMenuPopup(bar), GetSubMenu(bar, 1));

    struct Case {
        unsigned id;
        bool known;
        const char* hint;
        long topic;
    } cases[] = {{1, true, "Opens a project", 12},
                 {2, true, "Closes it", 0},
                 {3, true, "", 0},
                 {0, false, "", 0},
                 {4, false, "", 0},
                 {255, false, "", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(manager.ExecuteAction(c.id, 2), c.known) << c.id;
        EXPECT_EQ(manager.GetHintString(c.id), c.hint) << c.id;
        EXPECT_EQ(manager.GetMenuCommandHelpTopicId(c.id), c.topic) << c.id;
    }
}

// A command of the program's operation menus is the manager's only while a window gave it a record:
// the action leaves the operation there for the window; a command the lookup does not know leaves none.
TEST(MenuManager, AnOperationCommandLeavesItsOperationInTheWindowsRecord) {
    CVQMenuManager manager;
    manager.SetMenuEntries(sample_entries());
    ASSERT_EQ(manager.create_menus(), 3);
    CVQMenuManager::SetOperationCommandLookup([](unsigned id, User_operation_info& out) {
        if (id != 0xD001)
            return false;
        out.Id = 77;
        out.Caption = "Segna come completata";
        return true;
    });
    EXPECT_FALSE(manager.ExecuteAction(0xD001, 1)) << "no window asks";
    User_operation_info record;
    manager.SetUserOperationRecord(&record);
    EXPECT_TRUE(manager.ExecuteAction(1, 1));
    EXPECT_FALSE(manager.HasUserOperation()) << "a command of the menus runs its own action";
    EXPECT_FALSE(manager.ExecuteAction(0xD002, 1));
    EXPECT_FALSE(manager.HasUserOperation());
    EXPECT_TRUE(manager.ExecuteAction(0xD001, 1));
    EXPECT_TRUE(manager.HasUserOperation());
    EXPECT_EQ(record.Id, 77);
    EXPECT_EQ(record.Caption, "Segna come completata");
    manager.SetUserOperationRecord(nullptr);
    EXPECT_FALSE(manager.HasUserOperation());
    CVQMenuManager::SetOperationCommandLookup(nullptr);
}

// The tray icon's menu takes the commands of the popup its definition names, under the bar's ids.
TEST(MenuManager, TheTrayMenuTakesTheNamedPopupsCommands) {
    CVQMenuManager manager;
    manager.SetMenuEntries(sample_entries());
    ASSERT_EQ(manager.create_menus(), 3);
    const struct {
        const char* definition;
        int added;
        std::vector<UINT> ids; // as the popup shows them; a separator reads 0
    } cases[] = {
        {"File", 2, {1, 0, 2}}, {"Window", 1, {3}}, {"", 0, {}}, {"Open", 0, {}}, {"Nessuno", 0, {}}};
    for (const auto& c : cases) {
        HMENU popup = CreatePopupMenu();
        EXPECT_EQ(manager.prepareTrayMenu(popup, c.definition), c.added) << c.definition;
        std::vector<UINT> ids;
        ids.reserve(static_cast<std::size_t>(std::max(0, GetMenuItemCount(popup))));
        for (int i = 0; i < GetMenuItemCount(popup); ++i)
            ids.push_back(GetMenuItemID(popup, i));
        EXPECT_EQ(ids, c.ids) << c.definition;
        DestroyMenu(popup);
    }
    EXPECT_EQ(manager.prepareTrayMenu(nullptr, "File"), 0);
}

// A definition that names no popup lists the tray menu's own entries; they take the highest ids the
// menus leave free, and a choice of one is the manager's command until the next tray menu or rebuild.
TEST(MenuManager, TheTrayMenuListsADefinitionsOwnEntries) {
    CVQMenuManager manager;
    manager.SetMenuEntries(sample_entries());
    ASSERT_EQ(manager.create_menus(), 3);
    const struct {
        const char* definition;
        std::vector<UINT> ids; // a separator reads 0
        std::vector<std::string> captions;
    } cases[] = {
        {"Cancella=system.ClearTrayMessages()\n-\nVai=system.GotoItem(self)",
         {254, 0, 253},
         {"Cancella", "", "Vai"}},
        {"Uno=a(\"x;y\"); Due=b()", {254, 253}, {"Uno", "Due"}},
        {"-;=nessuna didascalia;senza uguale; Solo=c()", {254}, {"Solo"}},
    };
    for (const auto& c : cases) {
        HMENU popup = CreatePopupMenu();
        EXPECT_EQ(
            manager.prepareTrayMenu(popup, c.definition),
            static_cast<int>(std::count_if(c.ids.begin(), c.ids.end(), [](UINT id) { return id != 0; })))
            << c.definition;
        std::vector<UINT> ids;
        std::vector<std::string> captions;
        for (int i = 0; i < GetMenuItemCount(popup); ++i) {
            ids.push_back(GetMenuItemID(popup, i));
            char text[64] = {};
            GetMenuStringA(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            captions.emplace_back(text);
        }
        EXPECT_EQ(ids, c.ids) << c.definition;
        EXPECT_EQ(captions, c.captions) << c.definition;
        DestroyMenu(popup);
    }
    EXPECT_TRUE(manager.ExecuteAction(254, 2)) << "the tray menu's command is the manager's";
    EXPECT_FALSE(manager.ExecuteAction(253, 2)) << "an id of an earlier tray menu is gone";
    manager.create_menus();
    EXPECT_FALSE(manager.ExecuteAction(254, 2)) << "a rebuild of the menus drops the tray commands";
}

TEST(MenuManager, CommandsStopAtTheRouteRange) {
    CVQMenuManager manager;
    std::vector<Menu_entry> entries(1, Menu_entry{Menu_entry::popup, 0, "Many", "", 0, "", 0, false});
    for (int i = 0; i < 300; ++i)
        entries.push_back({Menu_entry::command, 1, "Item " + std::to_string(i), "", 0, "", 0, false});
    manager.SetMenuEntries(entries);
    EXPECT_EQ(manager.create_menus(), 254);
    EXPECT_TRUE(manager.ExecuteAction(254, 2));
    EXPECT_FALSE(manager.ExecuteAction(255, 2));
}

TEST(MenuManager, WindowMenuListsAtMost64AndMore) {
    CVQMenuManager manager;
    manager.SetMenuEntries(sample_entries());
    manager.create_menus();
    HMENU window = manager.GetWindowMenuPopup();
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 70; ++i)
            manager.addWindow2WindowMenu(("Window " + std::to_string(i)).c_str(), i, nullptr, nullptr);
        manager.addMoreeWindowsPos();
        manager.addMoreeWindowsPos();
        EXPECT_EQ(manager.GetWindowEntryCount(), 64);
        // Cascade, 64 windows and the entry for more.
        ASSERT_EQ(GetMenuItemCount(window), 66) << "round " << round;
        EXPECT_EQ(GetMenuItemID(window, 1), 0xFF00u);
        EXPECT_EQ(GetMenuItemID(window, 64), 0xFF3Fu);
        EXPECT_EQ(GetMenuItemID(window, 65), CVQMenuManager::more_windows_id);
    }
}

TEST(MenuManager, MnemonicsAndMenuLoop) {
    CVQMenuManager manager;
    manager.SetMenuEntries(sample_entries());
    manager.create_menus();
    HMENU file = GetSubMenu(manager.GetDefaultMenu(), 0);
    unsigned item = 99;
    EXPECT_EQ(manager.OnMenuChar('c', 0, file, 1, item), MNC_EXECUTE);
    EXPECT_EQ(item, 2u);
    EXPECT_EQ(manager.OnMenuChar('O', 0, file, 1, item), MNC_EXECUTE);
    EXPECT_EQ(item, 0u);
    EXPECT_EQ(manager.OnMenuChar('x', 0, file, 1, item), MNC_IGNORE);
    EXPECT_EQ(manager.OnMenuChar('x', 0, nullptr, 1, item), MNC_IGNORE);

    manager.OnEnterMenuLoop(true);
    EXPECT_TRUE(manager.IsInMenuLoop());
    manager.onInitMenuAssocjatedWith(2, file, 0);
    EXPECT_EQ(manager.GetSelectedId(), 2u);
    manager.OnExitMenuLoop(true);
    EXPECT_FALSE(manager.IsInMenuLoop());
    EXPECT_FALSE(manager.whantMessageKey('A', 0));
    MEASUREITEMSTRUCT mis{};
    EXPECT_FALSE(manager.MeasureItem(&mis));
}

TEST(IconManager, SizeRules) {
    CIconManager icons;
    for (int side : {48, 16, 32})
        ASSERT_TRUE(icons.AddIconImage(50011, wtest::solid_icon(RGB(side, 0, 0), side)));
    HICON refused = wtest::solid_icon(0, 16);
    EXPECT_FALSE(icons.AddIconImage(0, refused));
    DestroyIcon(refused);
    EXPECT_EQ(icons.GetIconNumbers(50011), 3);

    struct Case {
        int asked;
        unsigned flags;
        int got;
    } cases[] = {
        {16, CIconManager::fit_largest, 16},   {20, CIconManager::fit_largest, 16},
        {40, CIconManager::fit_largest, 32},   {8, CIconManager::fit_largest, 16},
        {20, CIconManager::scale_to_size, 20}, {32, CIconManager::scale_to_size, 32},
        {64, CIconManager::scale_to_size, 64},
    };
    for (const Case& c : cases) {
        SIZE size{};
        HICON icon = icons.GetIconHandleById(50011, c.asked, c.asked, c.flags, &size, 0);
        ASSERT_NE(icon, nullptr) << c.asked;
        EXPECT_EQ(size.cx, c.got) << c.asked << " flags " << c.flags;
        EXPECT_EQ(size.cy, c.got);
        EXPECT_EQ(icons.GetIconHandleById(50011, c.asked, c.asked, c.flags, nullptr, 0), icon)
            << "kept per size";
    }
    SIZE size{1, 1};
    EXPECT_EQ(icons.GetIconHandleById(0, 16, 16, 8, &size, 0), nullptr);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(icons.GetIconHandleById(61001, 16, 16, 8, nullptr, 0), nullptr);
    EXPECT_EQ(icons.GetIconHandleById(50011, 0, 16, 8, nullptr, 0), nullptr);
}

// The system's icons by their numbers: an id among them that no image was added for answers the
// system's icon, at 16, 32 and 48 pixels; an image added for such an id comes first; other ids stay
// unknown.
TEST(IconManager, TheSystemsIconNumbersAnswerTheSystemsIcons) {
    CIconManager icons;
    SIZE size{};
    HICON warning = icons.GetIconHandleById(32515, 24, 24, CIconManager::scale_to_size, &size, 0);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(size.cx, 24);
    EXPECT_EQ(icons.GetIconNumbers(32515), 3);
    ASSERT_NE(icons.GetIconHandleById(32515, 16, 16, CIconManager::fit_largest, &size, 0), nullptr);
    EXPECT_EQ(size.cx, 16) << "a small image for a small place";
    EXPECT_EQ(icons.GetIconHandleById(32518, 24, 24, CIconManager::scale_to_size, nullptr, 0), nullptr);
    EXPECT_EQ(icons.GetIconHandleById(32511, 24, 24, CIconManager::scale_to_size, nullptr, 0), nullptr);
    ASSERT_TRUE(icons.AddIconImage(32516, wtest::solid_icon(RGB(0, 0, 255), 16)));
    ASSERT_NE(icons.GetIconHandleById(32516, 16, 16, CIconManager::fit_largest, &size, 0), nullptr);
    EXPECT_EQ(icons.GetIconNumbers(32516), 1) << "the added image, not the system's";
    EXPECT_EQ(size.cx, 16);
}

// An icon's images by index (ascending width): measured, removed one by one, or all that do not fit
// a square, keeping the smallest; handles asked for afterwards follow what is left.
TEST(IconManager, ImagesAreMeasuredAndRemovedByIndexOrByFit) {
    CIconManager icons;
    for (int side : {48, 16, 32, 24})
        ASSERT_TRUE(icons.AddIconImage(9, wtest::solid_icon(RGB(side, 0, 0), side)));
    SIZE size{};
    ASSERT_TRUE(icons.GetImageSize(9, 3, size));
    EXPECT_EQ(size.cx, 48);
    EXPECT_FALSE(icons.GetImageSize(9, 4, size));
    EXPECT_EQ(size.cx, 0);
    EXPECT_FALSE(icons.GetImageSize(10, 0, size));

    SIZE got{};
    ASSERT_NE(icons.GetIconHandleById(9, 40, 40, CIconManager::fit_largest, &got), nullptr);
    EXPECT_EQ(got.cx, 32);
    EXPECT_EQ(icons.RemoveNotFitIconImages(9, 24), 2) << "32 and 48 go";
    EXPECT_EQ(icons.GetIconNumbers(9), 2);
    ASSERT_NE(icons.GetIconHandleById(9, 40, 40, CIconManager::fit_largest, &got), nullptr);
    EXPECT_EQ(got.cx, 24) << "the handle follows the images left";
    EXPECT_EQ(icons.RemoveNotFitIconImages(9, 8), 1) << "the smallest stays";
    EXPECT_EQ(icons.RemoveNotFitIconImages(9, 0), 0);
    EXPECT_FALSE(icons.RemoveIconImage(9, 1));
    EXPECT_FALSE(icons.RemoveIconImage(9, -1));
    EXPECT_TRUE(icons.RemoveIconImage(9, 0));
    EXPECT_EQ(icons.GetIconNumbers(9), 0);
    EXPECT_EQ(icons.GetIconHandleById(9, 16, 16, CIconManager::fit_largest, nullptr), nullptr);
}

// An icon saved at a size is an icon file of one 32-bit image of that size in the icon's colour, which
// reads back as icon data; files that are no icons, or whose directory points past their end, read as
// nothing, and a refused save leaves the earlier file as it was.
TEST(IconManager, IconsSaveAsIconFilesThatReadBack) {
    CIconManager icons;
    ASSERT_TRUE(icons.AddIconImage(12, wtest::solid_icon(RGB(10, 20, 30), 32)));
    const std::string file = ::testing::TempDir() + "figura_saved_icon.ico";
    ASSERT_TRUE(icons.SaveIcon(file, 12, 0, SIZE{16, 16}, 0));
    const std::vector<unsigned char> data = CIconManager::CreateIconDataFromFile(file);
    ASSERT_EQ(data.size(), 6u + 16u + 40u + 16u * 16u * 4u + 16u * 4u);
    const auto at = [&](std::size_t i, int bytes) {
        std::uint32_t v = 0;
        for (int k = 0; k < bytes; ++k)
            v |= static_cast<std::uint32_t>(data[i + static_cast<std::size_t>(k)]) << (8 * k);
        return v;
    };
    EXPECT_EQ(at(2, 2), 1u) << "an icon";
    EXPECT_EQ(at(4, 2), 1u) << "of one image";
    EXPECT_EQ(data[6], 16);
    EXPECT_EQ(at(12, 2), 32u) << "bits a pixel";
    EXPECT_EQ(at(22 + 8, 4), 32u) << "the colour and the mask rows";
    EXPECT_EQ(at(22 + 40, 4), 0xFF0A141Eu) << "the first pixel: opaque, blue 30, green 20, red 10";
    EXPECT_EQ(at(data.size() - 4, 4), 0u) << "nothing left out by the mask";

    EXPECT_FALSE(icons.SaveIcon(file, 13, 0, SIZE{16, 16}, 0)) << "an unknown icon";
    EXPECT_FALSE(icons.SaveIcon(file, 12, 0, SIZE{300, 300}, 0));
    EXPECT_EQ(CIconManager::CreateIconDataFromFile(file), data) << "a refused save leaves the file";

    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } refused[] = {
        {"a bitmap", {'B', 'M', 0, 0, 0, 0, 0, 0}},
        {"a cursor", {0, 0, 2, 0, 1, 0}},
        {"a directory past the end", std::vector<unsigned char>(data.begin(), data.begin() + 40)},
        {"no images", {0, 0, 1, 0, 0, 0}},
    };
    for (const auto& r : refused) {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(r.bytes.data()),
                   static_cast<std::streamsize>(r.bytes.size()));
        EXPECT_TRUE(CIconManager::CreateIconDataFromFile(file).empty()) << r.what;
    }
    EXPECT_TRUE(CIconManager::CreateIconDataFromFile(file + ".missing").empty());
    std::remove(file.c_str());
}

TEST(IconManager, ScaledImageShowsTheSource) {
    CIconManager icons;
    icons.AddIconImage(7, wtest::solid_icon(RGB(0, 200, 0), 32));
    HICON icon = icons.GetIconHandleById(7, 20, 20, CIconManager::scale_to_size, nullptr, 0);
    ASSERT_NE(icon, nullptr);
    const win32_test::Offscreen surface{20, 20};
    HDC dc = surface.dc();
    DrawIconEx(dc, 0, 0, icon, 20, 20, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 200, 0));
    icons.CompileIcons();
    EXPECT_NE(icons.GetIconHandleById(7, 20, 20, CIconManager::scale_to_size, nullptr, 0), nullptr);
}

TEST(ZadIvoruDoc, BitmapsByIdAndSuperLines) {
    CZadIvoruDoc doc;
    EXPECT_TRUE(doc.IsKindOf(RUNTIME_CLASS(CVQSuperDoc)));
    vq_memory out(reinterpret_cast<const void*>("old"), 3);
    EXPECT_FALSE(doc.GetBitmapById(5, out));
    EXPECT_TRUE(out.IsEmpty());

    const unsigned char dib[] = {40, 0, 0, 0, 1, 2, 3};
    doc.SetBitmap(5, vq_memory(dib, sizeof(dib)));
    ASSERT_TRUE(doc.GetBitmapById(5, out));
    EXPECT_EQ(out.GetSize(), sizeof(dib));
    EXPECT_EQ(out.GetType(), vq_memory::type_bitmap);
    out.GetData()[0] = 0;
    vq_memory again;
    doc.GetBitmapById(5, again);
    EXPECT_EQ(again.GetData()[0], 40) << "callers get copies";
    doc.SetBitmap(5, vq_memory());
    EXPECT_EQ(doc.GetBitmapCount(), 0);
    doc.SetBitmap(6, vq_memory(dib, sizeof(dib)));
    doc.ReloadBitmaps();
    EXPECT_EQ(doc.GetBitmapCount(), 0);

    ASSERT_NE(doc.get_superline_manager(), nullptr);
    EXPECT_EQ(doc.GetSuperLinePartById(1), nullptr);
    // The first part of an id is the one the document keeps.
    doc.get_superline_manager()->SetSuperLineParts(
        {FigPartDef(1, 900, 1100, 0, "a"), FigPartDef(1, 5, 5, 0, "b")});
    doc.get_superline_manager()->LoadAllSuperLineParts();
    EXPECT_TRUE(doc.get_superline_manager()->IsLoaded());
    ASSERT_NE(doc.GetSuperLinePartById(1), nullptr);
    EXPECT_EQ(doc.GetSuperLinePartById(1)->GetName(), "a");
    EXPECT_EQ(doc.GetSuperLinePartById(1)->GetScale2(), 1100);
    EXPECT_EQ(doc.get_superline_manager()->GetSuperLinePartCount(), 1U);
    doc.get_superline_manager()->SetSuperLineParts({});
    EXPECT_EQ(doc.GetSuperLinePartById(1), nullptr);
}

TEST(MenuManager, DocumentActivation) {
    CVQMenuManager manager;
    CZadIvoruDoc a;
    CZadIvoruDoc b;
    manager.OnDocumentActivated(&a, true);
    EXPECT_EQ(manager.GetActiveDocument(), &a);
    manager.OnDocumentActivated(&b, false);
    EXPECT_EQ(manager.GetActiveDocument(), &a) << "another document going leaves the active one";
    manager.OnDocumentActivated(&a, false);
    EXPECT_EQ(manager.GetActiveDocument(), nullptr);
}

std::vector<CDrawArea*> visited;

TEST(DrawAreas, IdleTurnSkipsAreasThatWent) {
    EXPECT_EQ(DispatchOnIdle2DrawAreas(), 0);
    auto* a = reinterpret_cast<CDrawArea*>(&visited);
    auto* b = reinterpret_cast<CDrawArea*>(&visited + 1);
    RegisterDrawArea(a);
    RegisterDrawArea(a);
    RegisterDrawArea(b);
    EXPECT_EQ(GetDrawAreaCount(), 2);
    // The first area's idle work removes the second.
    SetDrawAreaIdleHook([](CDrawArea* area) {
        visited.push_back(area);
        UnregisterDrawArea(reinterpret_cast<CDrawArea*>(&visited + 1));
    });
    EXPECT_EQ(DispatchOnIdle2DrawAreas(), 1);
    EXPECT_EQ(visited, std::vector<CDrawArea*>{a});
    UnregisterDrawArea(a);
    SetDrawAreaIdleHook(nullptr);
    EXPECT_EQ(GetDrawAreaCount(), 0);
}

} // namespace

namespace {

TEST(MenuManager, ActionsRunOnTheActiveDocument) {
    CVQMenuManager manager;
    std::vector<Menu_entry> entries(1, Menu_entry{Menu_entry::popup, 0, "Tools", "", 0, "", 0, false});
    entries.push_back({Menu_entry::command, 1, "Sum", "", 0, "1 + 2", 0, false});
    entries.push_back({Menu_entry::command, 1, "Broken", "", 0, "1 +", 0, false});
    manager.SetMenuEntries(entries);
    manager.create_menus();
    EXPECT_TRUE(manager.ExecuteAction(2, 1)) << "without a document the command is still the manager's";

    CZadIvoruDoc doc;
    manager.OnDocumentActivated(&doc, true);
    EXPECT_TRUE(manager.ExecuteAction(1, 2));
    EXPECT_EQ(doc.GetLastErrorText(), "");
    EXPECT_TRUE(manager.ExecuteAction(2, 2));
    EXPECT_NE(doc.GetLastErrorText(), "") << "a failing action is reported through the document";
    manager.OnDocumentActivated(&doc, false);
}

} // namespace

TEST(MenuManager, ToolbarMenuListsTheCommandsWithIconsAndGoesWithTheMenus) {
    CVQMenuManager manager;
    std::vector<Menu_entry> entries = sample_entries();
    EXPECT_EQ(manager.getToolbarMenu(), nullptr) << "no menus built yet";
    entries[3].icon_id = 40; // "&Close", command 2
    entries[5].icon_id = 41; // "Cascade", command 3
    manager.SetMenuEntries(entries);
    CZadIvoruDoc doc;
    EXPECT_EQ(manager.ReloadMenus(&doc), 3);
    EXPECT_EQ(manager.GetActiveDocument(), &doc) << "the reloaded document runs the actions";
    HMENU toolbar = manager.getToolbarMenu();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(GetMenuItemCount(toolbar), 2);
    EXPECT_EQ(GetMenuItemID(toolbar, 0), 2u);
    EXPECT_EQ(GetMenuItemID(toolbar, 1), 3u);
    EXPECT_EQ(manager.getToolbarMenu(), toolbar) << "kept until the menus are built again";

    entries[3].icon_id = 0;
    entries[5].icon_id = 0;
    manager.SetMenuEntries(entries);
    manager.forceBuildBinData();
    EXPECT_EQ(manager.getToolbarMenu(), nullptr) << "built again, no command has an icon";
}
