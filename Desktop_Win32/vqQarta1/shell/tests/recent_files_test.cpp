// The recent-file list: its menu (flat or cascading), its place in the settings, and opening an entry.
#include "services_test_support.h"
#include "shell/recent_files.h"
#include "shell_test_support.h"

#include "mfc/afx_menu.h"
#include "vqkernel/qarta_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

class RecentFiles : public Shell_temp_dir {
protected:
    void SetUp() override {
        Shell_temp_dir::SetUp();
        ASSERT_TRUE(register_services_resources());
        m_config.emplace("XDG_CONFIG_HOME", path("config"));
        m_app = std::make_unique<CWinApp>("Vorel 11.1 MR2");
        ASSERT_EQ(AfxGetApp(), m_app.get());
        m_app->SetRegistryKey("Mirelon");
    }
    void TearDown() override {
        m_app.reset();
        m_config.reset();
        Shell_temp_dir::TearDown();
    }
    static std::string text_at(HMENU menu, int pos) {
        char buf[256] = {};
        ::GetMenuStringA(menu, static_cast<UINT>(pos), buf, sizeof buf, MF_BYPOSITION);
        return buf;
    }

    std::unique_ptr<CWinApp> m_app;
    std::optional<Scoped_env> m_config;
};

TEST_F(RecentFiles, TheMenuShowsTenEntriesWithMnemonicsAndDoubledAmpersands) {
    struct Case {
        const char* name;
        bool cascading;
    };
    for (const Case c : {Case{"in the File menu", false}, Case{"in its own submenu", true}}) {
        SCOPED_TRACE(c.name);
        Vq_recent_file_list list(10);
        for (int i = 0; i < 10; ++i)
            list.m_arrNames[i] = ("/p/R&D " + std::to_string(i + 1) + ".qvp").c_str();

        CMenu file;
        ASSERT_TRUE(file.CreatePopupMenu());
        file.AppendMenu(MF_STRING, 0xE100, "&New");
        CMenu recent;
        if (c.cascading) {
            ASSERT_TRUE(recent.CreatePopupMenu());
            recent.AppendMenu(MF_STRING, ID_FILE_MRU_FILE1, "Recent files");
            file.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(recent.Detach()), "Recent &files");
        } else {
            file.AppendMenu(MF_STRING | MF_GRAYED, ID_FILE_MRU_FILE1, "Recent files");
        }
        file.AppendMenu(MF_STRING, 0xE141, "E&xit");

        CMenuCmdUI ui;
        ui.m_pMenu = &file;
        ui.m_nIndex = 1;
        ui.m_nID = ID_FILE_MRU_FILE1;
        list.UpdateMenu(&ui);
        EXPECT_TRUE(ui.m_bEnableChanged);

        HMENU target = c.cascading ? ::GetSubMenu(file.m_hMenu, 1) : file.m_hMenu;
        const int first = c.cascading ? 0 : 1;
        ASSERT_EQ(::GetMenuItemCount(target), c.cascading ? 10 : 12);
        for (int i = 0; i < 10; ++i) {
            const std::string expected =
                "&" + std::to_string((i + 1) % 10) + " /p/R&&D " + std::to_string(i + 1) + ".qvp";
            EXPECT_EQ(text_at(target, first + i), expected);
            EXPECT_EQ(::GetMenuItemID(target, first + i), ID_FILE_MRU_FILE1 + static_cast<UINT>(i));
            EXPECT_EQ(::GetMenuState(target, static_cast<UINT>(first + i), MF_BYPOSITION) & MF_GRAYED, 0u);
        }
        EXPECT_EQ(text_at(target, first + 9).substr(0, 3), "&0 ") << "the tenth entry carries 0";
        if (!c.cascading) {
            EXPECT_EQ(text_at(file.m_hMenu, 11), "E&xit");
        }

        // Updated again with a shorter list: the old entries go, nothing is doubled.
        for (int i = 3; i < 10; ++i)
            list.m_arrNames[i].Empty();
        ui.m_nIndex = 1;
        list.UpdateMenu(&ui);
        EXPECT_EQ(::GetMenuItemCount(target), c.cascading ? 3 : 5);
    }
}

TEST_F(RecentFiles, AnEmptyListShowsThePlaceholderDisabled) {
    Vq_recent_file_list list(10);
    CMenu file;
    ASSERT_TRUE(file.CreatePopupMenu());
    file.AppendMenu(MF_STRING, ID_FILE_MRU_FILE1, "Recent File");
    CMenuCmdUI ui;
    ui.m_pMenu = &file;
    ui.m_nIndex = 0;
    ui.m_nID = ID_FILE_MRU_FILE1;
    list.UpdateMenu(&ui);
    EXPECT_EQ(text_at(file.m_hMenu, 0), "Recent File");
    EXPECT_NE(::GetMenuState(file.m_hMenu, 0, MF_BYPOSITION) & MF_GRAYED, 0u);

    // Entries come and go: the remembered text returns with the empty list.
    list.m_arrNames[0] = "/p/a.qvp";
    list.UpdateMenu(&ui);
    EXPECT_EQ(text_at(file.m_hMenu, 0), "&1 /p/a.qvp");
    list.m_arrNames[0].Empty();
    ui.m_nIndex = 0;
    list.UpdateMenu(&ui);
    EXPECT_EQ(text_at(file.m_hMenu, 0), "Recent File");
    EXPECT_NE(::GetMenuState(file.m_hMenu, 0, MF_BYPOSITION) & MF_GRAYED, 0u);
}

TEST_F(RecentFiles, TheListLivesInTheSettingsAndOpensOnlyFilesThatExist) {
    shell::load_recent_file_list(*m_app, 10);
    ASSERT_NE(dynamic_cast<Vq_recent_file_list*>(m_app->m_pRecentFileList), nullptr);
    const std::string kept = path("kept.qvp");
    const std::string gone = path("gone.qvp");
    write(kept, "x");
    m_app->m_pRecentFileList->Add(kept.c_str());
    m_app->m_pRecentFileList->Add(gone.c_str());
    m_app->m_pRecentFileList->WriteList();
    EXPECT_EQ(std::string(m_app->GetProfileString("Recent File List", "File1", "")), gone);
    EXPECT_EQ(std::string(m_app->GetProfileString("Recent File List", "File2", "")), kept);

    // Read back by a new list, as the next start does.
    shell::load_recent_file_list(*m_app, 10);
    ASSERT_EQ(std::string(m_app->m_pRecentFileList->m_arrNames[0]), gone);

    Recording_informer boxes;
    qarta_archive& archive = qarta_archive::instance();
    const std::uint32_t startup = archive.m_nStartupFlags, state = archive.m_nDocumentState;
    qarta_archive::instance().m_nStartupFlags |= qarta_archive::startup_kernel_started;
    EXPECT_FALSE(shell::open_recent_file(*m_app, ID_FILE_MRU_FILE1));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0], "Il file non puo' essere aperto \"" + gone + "\"") << "the file named, quoted";
    EXPECT_EQ(std::string(m_app->m_pRecentFileList->m_arrNames[0]), gone) << "the list stays as it was";
    EXPECT_EQ(std::string(m_app->m_pRecentFileList->m_arrNames[1]), kept);

    // A file that is there but did not open this time (no document type takes it here; in the program,
    // one another process holds or another instance shows) stays on the list.
    EXPECT_TRUE(shell::open_recent_file(*m_app, ID_FILE_MRU_FILE1 + 1));
    ASSERT_GE(m_app->m_pRecentFileList->GetSize(), 2);
    EXPECT_EQ(std::string(m_app->m_pRecentFileList->m_arrNames[1]), kept) << "an existing file left the list";

    // Before the kernel runs, a document opened already makes the command do nothing.
    qarta_archive::instance().m_nStartupFlags &=
        ~static_cast<std::uint32_t>(qarta_archive::startup_kernel_started);
    qarta_archive::instance().m_nDocumentState |= qarta_archive::doc_opened_by_application;
    EXPECT_TRUE(shell::open_recent_file(*m_app, ID_FILE_MRU_FILE1));
    EXPECT_EQ(boxes.boxes.size(), 1u);
    qarta_archive::instance().m_nDocumentState &=
        ~static_cast<std::uint32_t>(qarta_archive::doc_opened_by_application);
    EXPECT_FALSE(shell::open_recent_file(*m_app, ID_FILE_MRU_FILE1 + 12)) << "outside the list";
    archive.m_nStartupFlags = startup;
    archive.m_nDocumentState = state;
}

} // namespace
