// The start sheet: which pages it offers and where it starts, the folder listings with their fixed
// entries and selection codes, the recent page built from the recent-file list, and its picture.
#include "shell/start_sheet.h"
#include "shell_test_support.h"
#include "start_sheet_test_support.h"

#include "mfc/afx_app.h"
#include "mfc/afx_frame.h"
#include "win32/input_injection.h"
#include "win32/win32_controls.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using CRecentProjectListBox = OpenRecentProjectPage::CRecentProjectListBox;

namespace {

struct Item {
    std::string text;
    int data;
    bool operator==(const Item&) const = default;
};

std::vector<Item> items_of(CListBox& list) {
    std::vector<Item> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        CString text;
        list.GetText(i, text);
        out.push_back({text.str(), static_cast<int>(static_cast<INT_PTR>(list.GetItemData(i)))});
    }
    return out;
}

class Start_sheet : public Shell_temp_dir {
protected:
    void SetUp() override {
        Shell_temp_dir::SetUp();
        ASSERT_TRUE(register_start_sheet_resources());
        m_config.emplace("XDG_CONFIG_HOME", path("config"));
        m_app = std::make_unique<Sheet_test_app>();
        m_app->SetDefaultTemplatePath(folder("templates"));
        m_app->SetDefaultProjectPath(folder("projects"));
        m_app->SetDefaultRepositoryPath(folder("archives"));
        m_app->LoadStdProfileSettings(10);
    }
    void TearDown() override {
        if (m_frame != nullptr && m_frame->GetSafeHwnd() != nullptr)
            m_frame->DestroyWindow();
        m_app->m_pMainWnd = nullptr;
        MSG m;
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            if (m.message != WM_QUIT)
                ::DispatchMessageA(&m);
        m_app.reset();
        m_config.reset();
        Shell_temp_dir::TearDown();
    }
    void set_recent(const std::vector<std::string>& names) {
        CRecentFileList* list = m_app->GetRecentFileList();
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->GetSize(); ++i)
            list->m_arrNames[i] = i < static_cast<int>(names.size()) ? names[i].c_str() : "";
    }
    // Runs the sheet; `step` runs once inside its modal loop and must end it.
    INT_PTR run(CStartSheet& sheet, int first, std::function<void()> step) {
        m_app->m_step = std::move(step);
        return sheet.DoModal(first);
    }
    void make_frame() {
        m_frame = new CFrameWnd;
        ASSERT_TRUE(m_frame->Create(nullptr, "Vorel 11.1 MR2", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 560)));
        m_app->m_pMainWnd = m_frame;
        m_frame->ShowWindow(SW_SHOW);
    }

    std::unique_ptr<Sheet_test_app> m_app;
    CFrameWnd* m_frame = nullptr;
    std::optional<Scoped_env> m_config;
};

TEST_F(Start_sheet, OffersThePagesOfItsBitsInTheirOrder) {
    struct Case {
        int bits;
        std::vector<std::string> captions;
    };
    for (const Case& c : {Case{15, {"Progetti Recenti", "Nuovo progetto", "Apri progetto", "Apri archivio"}},
                          Case{11, {"Progetti Recenti", "Nuovo progetto", "Apri progetto"}},
                          Case{6, {"Apri progetto", "Apri archivio"}}}) {
        // The recent page's caption string is empty: its tab shows its dialog's caption.
        SCOPED_TRACE(c.bits);
        CStartSheet sheet(Multi_tab_ctrl_info{}, c.bits, false);
        std::vector<std::string> captions;
        for (int i = 0; i < sheet.GetTabCtrl()->GetTabCount(); ++i)
            captions.push_back(sheet.GetTabCtrl()->GetTabText(i).str());
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(sheet.GetCaption(), "Vorel 11.1 MR2");
    }
}

TEST_F(Start_sheet, StartsOnThePageOfTheBitOrOnTheFirstPage) {
    struct Case {
        int first;
        int shown;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{8, 8}, Case{4, 8}, Case{0, 8}}) {
        SCOPED_TRACE(c.first);
        CStartSheet sheet(Multi_tab_ctrl_info{}, 11, false);
        int shown = -1;
        EXPECT_EQ(run(sheet, c.first,
                      [&] {
                          shown = sheet.GetLastActivatedPage();
                          sheet.EndModal(IDCANCEL);
                      }),
                  IDCANCEL);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(Start_sheet, FolderPagesListTheirFixedEntriesThenTheMatchingFiles) {
    for (const char* name : {"templates/Strade.qvt", "templates/edilizia.QVT", "templates/note.txt",
                             "templates/old/Vecchio.qvt", "projects/Ponte.qvp", "archives/Base.qvr"})
        write(path(name), "x");
    CStartSheet sheet(Multi_tab_ctrl_info{}, 15, true);
    std::vector<Item> fresh, open, archive;
    run(sheet, 1, [&] {
        fresh = items_of(sheet.GetNewPage().GetList());
        sheet.GetTabCtrl()->ActivatePage(&sheet.GetProjectPage());
        open = items_of(sheet.GetProjectPage().GetList());
        sheet.GetTabCtrl()->ActivatePage(&sheet.GetArchivePage());
        archive = items_of(sheet.GetArchivePage().GetList());
        sheet.EndModal(IDCANCEL);
    });
    EXPECT_EQ(fresh, (std::vector<Item>{{"(Modello vuoto)", -2},
                                        {"(Cerca altri modelli...)", -1},
                                        {"edilizia.QVT", 0},
                                        {"Strade.qvt", 1}}));
    EXPECT_EQ(open, (std::vector<Item>{{"(Altri Files...)", -1}, {"Ponte.qvp", 0}}));
    EXPECT_EQ(archive, (std::vector<Item>{{"(Altri Files...)", -1}, {"Base.qvr", 0}}));
    EXPECT_EQ(sheet.GetNewPage().entries[1].folder.str(), folder("templates").str());
}

TEST_F(Start_sheet, MissingFolderLeavesOnlyTheFixedEntries) {
    CStartSheet sheet(Multi_tab_ctrl_info{}, 1, false);
    std::vector<Item> fresh;
    run(sheet, 1, [&] {
        fresh = items_of(sheet.GetNewPage().GetList());
        sheet.EndModal(IDCANCEL);
    });
    EXPECT_EQ(fresh, (std::vector<Item>{{"(Cerca altri modelli...)", -1}}));
    EXPECT_EQ(sheet.GetNewPage().entries.get_count(), 0);
}

TEST_F(Start_sheet, OkTakesTheSelectionCodeOfEachPage) {
    write(path("templates/Strade.qvt"), "x");
    write(path("projects/Ponte.qvp"), "x");
    set_recent({path("projects/Ponte.qvp")});
    struct Case {
        const char* name;
        int page;
        int select; // list index, or -1 for none
        int selection;
    };
    for (const Case c :
         {Case{"new: empty template", 1, 0, -2}, Case{"new: browse", 1, 1, -1},
          Case{"new: a template", 1, 2, 0}, Case{"new: nothing", 1, -1, -2}, Case{"open: browse", 2, 0, -1},
          Case{"open: a project", 2, 1, 0}, Case{"open: nothing", 2, -1, -1},
          Case{"recent: a project", 8, 0, 0}, Case{"recent: nothing", 8, -1, -1}}) {
        SCOPED_TRACE(c.name);
        CStartSheet sheet(Multi_tab_ctrl_info{}, 11, true);
        CStartSheetPage* page = sheet.GetPageOfBit(c.page);
        EXPECT_EQ(run(sheet, c.page,
                      [&] {
                          page->GetList().SetCurSel(c.select);
                          sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                      }),
                  IDOK);
        EXPECT_EQ(sheet.GetLastActivatedPage(), c.page);
        EXPECT_EQ(page->selection, c.selection);
    }
}

TEST_F(Start_sheet, SelectionCodesBeforeOkAreTheInitialOnes) {
    CStartSheet sheet(Multi_tab_ctrl_info{}, 15, true);
    EXPECT_EQ(sheet.GetNewPage().selection, -2);
    EXPECT_EQ(sheet.GetProjectPage().selection, -1);
    EXPECT_EQ(sheet.GetRecentPage().selection, -1);
    EXPECT_EQ(sheet.GetLastActivatedPage(), 0);
}

TEST_F(Start_sheet, DoubleClickEndsTheSheetWithTheItemChosen) {
    write(path("projects/Ponte.qvp"), "x");
    write(path("projects/Viadotto.qvp"), "x");
    CStartSheet sheet(Multi_tab_ctrl_info{}, 11, false);
    COpenDocPage& page = sheet.GetProjectPage();
    EXPECT_EQ(run(sheet, 2,
                  [&] {
                      page.GetList().SetCurSel(2);
                      page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_START_FILE_LIST, LBN_DBLCLK),
                                       reinterpret_cast<LPARAM>(page.GetList().GetSafeHwnd()));
                  }),
              IDOK);
    EXPECT_EQ(page.selection, 1);
    EXPECT_EQ(shell::detail::entry_full_path(page.entries, page.selection), path("projects/Viadotto.qvp"));
}

TEST_F(Start_sheet, RecentPageListsEveryRecentProjectAndTipsTheEntryItShows) {
    const std::string deep =
        "/cantieri/" + std::string(60, 'a') + "/lotto/" + std::string(30, 'b') + "/Ponte.qvp";
    set_recent({"/p/uno/Piano.qvp", "", "/p/due/piano.qvp", deep, "/p/tre/Rete.qvp\nsecond line"});
    CStartSheet sheet(Multi_tab_ctrl_info{}, 11, false);
    OpenRecentProjectPage& page = sheet.GetRecentPage();
    std::vector<Item> items;
    std::vector<std::string> tips;
    run(sheet, 8, [&] {
        items = items_of(page.GetList());
        for (int i = 0; i <= page.GetList().GetCount(); ++i)
            tips.push_back(page.GetRecentList().GetItemTipText(i).str());
        sheet.EndModal(IDCANCEL);
    });
    // Equal names in different folders are both offered, told apart by their folders; the empty slot
    // is skipped.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (Item{"Piano.qvp  (/p/uno/)", 0}));
    EXPECT_EQ(items[1], (Item{"piano.qvp  (/p/due/)", 1}));
    EXPECT_EQ(items[2], (Item{"Ponte.qvp", 2}));
    EXPECT_EQ(page.entries.get_count(), 4);
    ASSERT_EQ(tips.size(), 5u);
    EXPECT_EQ(tips[0], "/p/uno/Piano.qvp");
    EXPECT_EQ(tips[1], "/p/due/piano.qvp");
    EXPECT_LE(tips[2].size(), 79u);
    EXPECT_NE(tips[2].find("Ponte.qvp"), std::string::npos);
    EXPECT_EQ(tips[3].find('\n'), std::string::npos);
    EXPECT_EQ(tips[4], ""); // past the last item
}

std::string shown_tip() {
    return std::string(static_cast<LPCTSTR>(mfc::detail::shown_tooltip_text()));
}

TEST_F(Start_sheet, RecentListShowsTheShortenedPathUnderThePointerUntilDoubleClicked) {
    const std::string deep =
        "/cantieri/" + std::string(60, 'a') + "/lotto/" + std::string(30, 'b') + "/Ponte.qvp";
    set_recent({"/p/uno/Piano.qvp", deep});
    make_frame();
    CStartSheet sheet(Multi_tab_ctrl_info{}, 11, false);
    OpenRecentProjectPage& page = sheet.GetRecentPage();
    CRecentProjectListBox& list = page.GetRecentList();
    auto point_at = [&](int item) {
        RECT r{};
        ::SendMessageA(list.GetSafeHwnd(), LB_GETITEMRECT, static_cast<WPARAM>(item),
                       reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ::ClientToScreen(list.GetSafeHwnd(), &p);
        return p;
    };
    std::vector<std::string> tips;
    bool tracking = false, off_after = false;
    EXPECT_EQ(run(sheet, 8,
                  [&] {
                      for (int item : {1, 0}) {
                          const POINT p = point_at(item);
                          win32::inject_mouse_move(p.x, p.y);
                          win32::pump_messages();
                          tips.push_back(shown_tip());
                      }
                      tracking = mfc::detail::current_tooltip().tracking;
                      list.SetCurSel(1);
                      page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_START_RECENT_LIST, LBN_DBLCLK),
                                       reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
                      // Tips are off once the choice is made, wherever the pointer goes.
                      const POINT p = point_at(1);
                      win32::inject_mouse_move(p.x, p.y);
                      win32::pump_messages();
                      off_after = shown_tip().empty() && !list.EnableToolTips(FALSE);
                  }),
              IDOK);
    ASSERT_EQ(tips.size(), 2u);
    // The deep path is shortened to 79 characters, keeping its root and its last folders.
    EXPECT_EQ(tips[0], "/cantieri/.../lotto/" + std::string(30, 'b') + "/Ponte.qvp");
    EXPECT_EQ(tips[1], "/p/uno/Piano.qvp");
    // The main window asked for tips that follow the pointer.
    EXPECT_TRUE(tracking);
    EXPECT_TRUE(off_after);
    EXPECT_EQ(page.selection, 1);
}

TEST_F(Start_sheet, FirstIdleActionRunsOnceOnTheShownSheetAndTakesTheFirstChoice) {
    write(path("templates/Strade.qvt"), "x");
    make_frame();
    struct Case {
        int bits;
        int expected_page;
    };
    for (const Case& c : {Case{11, start_page_new}, Case{6, start_page_open_project}}) {
        SCOPED_TRACE(c.bits);
        CStartSheet sheet(Multi_tab_ctrl_info{}, c.bits, false);
        int runs = 0;
        bool shown = false;
        int first_shown = -1;
        sheet.SetFirstIdleAction([&](CStartSheet& s) {
            ++runs;
            shown = ::IsWindowVisible(s.GetSafeHwnd()) != FALSE;
            first_shown = s.GetLastActivatedPage();
            s.TakeFirstChoice();
        });
        EXPECT_EQ(sheet.DoModal(0), IDOK);
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(shown);
        // The sheet came up on its first page, whatever is chosen after.
        EXPECT_EQ(first_shown, c.bits == 11 ? start_page_recent : start_page_open_project);
        EXPECT_EQ(sheet.GetLastActivatedPage(), c.expected_page);
        if (c.expected_page == start_page_new) {
            EXPECT_EQ(sheet.GetNewPage().selection, start_sheet_empty_template); // no template
        }
    }
}

TEST_F(Start_sheet, PictureOfTheSheetOverTheMainWindow) {
    for (const char* name : {"templates/Edilizia residenziale.qvt", "templates/Strade e ponti.qvt",
                             "templates/Linea ferroviaria.qvt"})
        write(path(name), "x");
    make_frame();
    CStartSheet sheet(Multi_tab_ctrl_info{}, 11, true);
    bool saved = true;
    RECT sheet_rect{}, frame_rect{};
    run(sheet, 1, [&] {
        sheet.RedrawWindow(nullptr, nullptr,
                           RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        ::GetWindowRect(sheet.GetSafeHwnd(), &sheet_rect);
        ::GetWindowRect(m_frame->GetSafeHwnd(), &frame_rect);
        if (const char* dir = std::getenv("VQ_SHOT_DIR"); dir != nullptr && *dir != '\0')
            saved = save_window_over_frame(m_frame->GetSafeHwnd(), sheet.GetSafeHwnd(),
                                           (std::filesystem::path(dir) / "shell_start_sheet.png").string());
        sheet.EndModal(IDCANCEL);
    });
    EXPECT_TRUE(saved);
    // The sheet stands inside the main window.
    EXPECT_GE(sheet_rect.left, frame_rect.left);
    EXPECT_LE(sheet_rect.right, frame_rect.right);
}

} // namespace
