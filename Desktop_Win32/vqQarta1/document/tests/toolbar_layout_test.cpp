#include "document/Bar_layout_record.h"
#include "shell/User_toolbar_presets.h"
#include "vqkernel/presentation/Presentation_library.h"

#include "document_test_support.h"

#include "vqcore/vq_memory.h"
#include "vqkernel/operations/SToolbarStatistics.h"
#include "vqkernel/ui_storage.h"

#include <algorithm>
#include <map>
#include <string>

using Toolbars_preset = User_toolbar_presets::Toolbars_preset;

namespace {

// A project of the default repository, whose model has user toolbars; the toolbars the repository brings
// are taken out first, so that each case starts from none (one case reads them before).
class Toolbar_layout : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        m_doc = new_planning_project({});
        m_toolbars = qEngine_resources::instance().get_qtype("s_Toolbar")->GetQAllItemCollection();
        m_doc->LoadToolbarLayout();
        m_repository_records = m_doc->GetBarLayoutRecords();
        // The names of the pages they list, before their items go.
        if (qType* type = qEngine_resources::instance().get_qtype("s_PageInstance"))
            for (int i = 0; i < type->GetQAllItemCollection()->GetElementsNo(); ++i)
                if (qItem* page = type->GetQAllItemCollection()->GetAt(i))
                    m_repository_page_names[page->GetId()] = page->getQString("Name").c_str();
        while (m_toolbars->GetElementsNo() > 0)
            m_toolbars->DeleteElement(m_pThread, m_toolbars->GetAt(0));
        m_doc->GetBarLayoutRecords().clear();
    }
    qItem* add_toolbar(const char* title, long key, std::vector<long> z_orders) {
        qItem* toolbar = m_toolbars->CreateNewElement(m_pThread);
        toolbar->setQString("Title", vq_string(title));
        toolbar->setQLong("Key", key);
        for (long z : z_orders)
            add_page(toolbar, z);
        return toolbar;
    }
    qItem* add_page(qItem* toolbar, long z) {
        qItem* page = toolbar->get_collection("s_PageInstance")->CreateNewElement(m_pThread);
        page->setQLong("tbZOrder", z);
        return page;
    }
    static qItem* page(qItem* toolbar, int i) { return toolbar->get_collection("s_PageInstance")->GetAt(i); }
    // The record's pages as indexes into the toolbar's collection.
    static std::vector<int> order(const Bar_layout_record& r, qItem* toolbar) {
        std::vector<int> got;
        for (const auto& p : r.pages)
            for (int i = 0; i < toolbar->get_collection("s_PageInstance")->GetElementsNo(); ++i)
                if (page(toolbar, i)->GetId() == p.page_id)
                    got.push_back(i);
        return got;
    }
    const Bar_layout_record* record_of(qItem* toolbar) {
        for (const auto& r : m_doc->GetBarLayoutRecords())
            if (r.id == toolbar->GetId())
                return &r;
        return nullptr;
    }

    CRureVevDoc* m_doc = nullptr;
    qCollection* m_toolbars = nullptr;
    Bar_layout_records m_repository_records;
    std::map<std::uint64_t, std::string> m_repository_page_names;
};

// The repository's sheets come up hidden, as their toolbars say, under their keys and with their pages;
// each page they list is a page the repository defines, so that the sheet shows it.
TEST_F(Toolbar_layout, ARepositoryToolbarMarkedNotVisibleComesUpHidden) {
    struct Case {
        long key;
        const char* title;
        std::size_t pages;
    } const cases[] = {{9160, "Watch", 1u}, {100, "Proprietà", 2u}};
    const std::vector<CPageTemplate> templates = CUIStorage::instance().GetPageTemplates();
    for (const Case& c : cases) {
        const auto sheet = std::find_if(m_repository_records.begin(), m_repository_records.end(),
                                        [&](const Bar_layout_record& r) { return r.key == c.key; });
        ASSERT_NE(sheet, m_repository_records.end()) << c.key;
        EXPECT_EQ(sheet->visible, 0) << c.key;
        EXPECT_EQ(sheet->title.str(), c.title);
        ASSERT_EQ(sheet->pages.size(), c.pages) << c.key;
        for (const Layout_pair& pair : sheet->pages) {
            const auto named = m_repository_page_names.find(pair.page_id);
            ASSERT_NE(named, m_repository_page_names.end()) << c.key;
            EXPECT_TRUE(std::any_of(templates.begin(), templates.end(),
                                    [&](const CPageTemplate& t) { return t.name == named->second; }))
                << c.key << ": no page \"" << named->second << "\"";
        }
    }
    // A toolbar that says nothing of it comes up shown.
    qItem* plain = add_toolbar("Plain", 7, {});
    m_doc->LoadToolbarLayout();
    ASSERT_NE(record_of(plain), nullptr);
    EXPECT_EQ(record_of(plain)->visible, 1);
}

TEST_F(Toolbar_layout, NoToolbarsGiveTheDefaultRecord) {
    m_doc->LoadToolbarLayout();
    ASSERT_EQ(m_doc->GetBarLayoutRecords().size(), 1u);
    const Bar_layout_record& r = m_doc->GetBarLayoutRecords()[0];
    EXPECT_EQ(r.id, 0u);
    EXPECT_EQ(r.title.str(), "Auto");
    EXPECT_EQ(r.key, 1);
    EXPECT_EQ(r.visible, 1);
    EXPECT_TRUE(r.pages.empty());
}

TEST_F(Toolbar_layout, PagesFollowTheirZOrderAndEqualOnesTheirArrival) {
    qItem* bar = add_toolbar("Edit", 7, {5, 3, 5, 0, 3});
    m_doc->LoadToolbarLayout();
    ASSERT_EQ(m_doc->GetBarLayoutRecords().size(), 1u) << "the default record only stands in for none";
    const Bar_layout_record* r = record_of(bar);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->title.str(), "Edit");
    EXPECT_EQ(r->key, 7);
    EXPECT_EQ(order(*r, bar), (std::vector<int>{3, 1, 4, 0, 2}));

    // The sheet records where it docked; loading again keeps that and moves only the changed page.
    Bar_layout_record docked = *r;
    docked.docking_state = 0xF000;
    docked.docked_sizes[0] = 240;
    m_doc->UpdateBarLayoutRecord(docked);
    page(bar, 0)->setQLong("tbZOrder", -1);
    bar->setQString("Title", vq_string("Edit 2"));
    m_doc->LoadToolbarLayout();
    r = record_of(bar);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(order(*r, bar), (std::vector<int>{0, 3, 1, 4, 2}));
    EXPECT_EQ(r->title.str(), "Edit 2");
    EXPECT_EQ(r->docking_state, 0xF000u);
    EXPECT_EQ(r->docked_sizes[0], 240);

    // A new page joins by its z-order; a deleted one leaves.
    add_page(bar, 4);
    bar->get_collection("s_PageInstance")->DeleteElement(m_pThread, page(bar, 1));
    m_doc->LoadToolbarLayout();
    EXPECT_EQ(order(*record_of(bar), bar), (std::vector<int>{0, 2, 3, 4, 1}));
}

// A copy of a record is whole and its own: every field, and the pages in a block of its own, in the
// pair list's growth class, whether it is made, assigned over a record with pages, or held in the
// layout's array as that grows.
TEST(Bar_layout_record_copy, EveryFieldAndThePagesInABlockOfItsOwn) {
    Bar_layout_record source = Bar_layout_record::made_here();
    source.id = 0x1234'0000'5678u;
    source.title = vq_string("Edit");
    source.key = 7;
    for (int i = 0; i < 5; ++i)
        source.insert_page(100 + static_cast<std::uint64_t>(i), 5 - i);
    source.first_flag = 1;
    source.sheet_server_type = 2;
    source.tab_options = 3;
    source.docking_state = 0xF000;
    source.docking_style = 4;
    source.activation_key = 'K';
    source.activation_modifiers = 5;
    source.docked_sizes[3] = 6;
    source.floating_position[1] = 7;
    source.floating_size[1] = 8;
    source.docked_max_size[1] = 9;
    source.dock_placement[7] = 10;
    ASSERT_EQ(source.pages.get_count(), 5);
    EXPECT_EQ(source.pages[0].page_id, 104u) << "ascending by z-order";
    EXPECT_EQ(source.pages.growth_class(), Bar_layout_record::pair_growth);

    Bar_layout_record assigned;
    assigned.insert_page(1, 0);
    assigned.insert_page(2, 0);
    assigned = source;
    const Bar_layout_record made(source);
    Bar_layout_records held;
    for (int i = 0; i < 20; ++i) // the array moves to larger blocks meanwhile
        held.insert_at(source, -1);
    for (const Bar_layout_record* copy :
         std::initializer_list<const Bar_layout_record*>{&assigned, &made, &held[0], &held[19]}) {
        EXPECT_EQ(*copy, source);
        EXPECT_NE(copy->pages.get_data(), source.pages.get_data()) << "a block of its own";
        EXPECT_EQ(copy->pages.growth_class(), Bar_layout_record::pair_growth);
    }
    assigned.pages[0].z_order = 99;
    assigned.pages.remove_at(1);
    EXPECT_EQ(source.pages[0].z_order, 1) << "changing the copy's pairs leaves the source alone";
    EXPECT_EQ(source.pages.get_count(), 5);
    held.remove_at(0, 19);
    ASSERT_EQ(held.get_count(), 1);
    EXPECT_EQ(held[0], source);
}

TEST_F(Toolbar_layout, ToolbarsComeAndGoWithTheirItems) {
    qItem* edit = add_toolbar("Edit", 7, {1});
    qItem* view = add_toolbar("View", 8, {});
    m_doc->LoadToolbarLayout();
    ASSERT_EQ(m_doc->GetBarLayoutRecords().size(), 2u);
    Bar_layout_record moved = *record_of(view);
    moved.floating_position[0] = 120;
    m_doc->UpdateBarLayoutRecord(moved);
    const Bar_layout_records before = m_doc->GetBarLayoutRecords();
    m_doc->LoadToolbarLayout();
    EXPECT_EQ(m_doc->GetBarLayoutRecords(), before) << "a second load with no changes changes nothing";

    Bar_layout_record stranger = moved;
    stranger.id = 999999;
    m_doc->UpdateBarLayoutRecord(stranger);
    m_doc->RemoveBarLayoutRecord(999999);
    EXPECT_EQ(m_doc->GetBarLayoutRecords(), before) << "records are matched by id only";

    m_toolbars->DeleteElement(m_pThread, edit);
    m_doc->LoadToolbarLayout();
    ASSERT_EQ(m_doc->GetBarLayoutRecords().size(), 1u);
    EXPECT_EQ(record_of(view)->floating_position[0], 120);

    qItem* made = m_doc->CreateNewToolbar();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(record_of(made), nullptr);
    EXPECT_EQ(record_of(made)->visible, 1);
    m_doc->RemoveBarLayoutRecord(made->GetId());
    EXPECT_EQ(record_of(made), nullptr);
}

// ---------------------------------------------------------------------------------------------------

std::vector<std::uint8_t> bytes(const vq_memory& m) {
    return {m.GetData(), m.GetData() + m.GetSize()};
}

void put(std::vector<std::uint8_t>& b, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

// The automatic rule: a page shown by use is offered while nothing is counted; while counting, it stops
// being offered once it was reachable `hide_after` times without use, and a use offers it again. The
// user's own choices and pages without a record are left alone.
TEST(Toolbar_statistics_rules, AnUnusedPageStopsBeingOfferedAndAUseOffersItAgain) {
    constexpr std::int32_t page = 40, shown = 41, unknown = 42;
    SToolbarStatistics s;
    s.hide_after = 2;
    s.SetPageInfo(page, 0, SPageStat{SPageStat::AUTO});
    s.SetPageInfo(shown, 0, SPageStat{SPageStat::SHOWN});
    const auto flags = [&](std::int32_t id) {
        SPageStat stat;
        return s.GetPageInfo(id, 0, stat) ? stat.flags : -1;
    };
    EXPECT_EQ(flags(page), SPageStat::AUTO | SPageStat::AUTO_OFFERED) << "nothing is counted";
    s.autodetect = 1;
    struct Step {
        const char* what;
        void (SToolbarStatistics::*call)(std::int32_t);
        bool offered;
    };
    const Step steps[] = {
        {"reachable once", &SToolbarStatistics::AddPageAccessible, true},
        {"reachable twice without use", &SToolbarStatistics::AddPageAccessible, false},
        {"used", &SToolbarStatistics::AddPageActive, true},
        {"reachable once after the use", &SToolbarStatistics::AddPageAccessible, true},
    };
    for (const Step& step : steps) {
        for (std::int32_t id : {page, shown, unknown})
            (s.*step.call)(id);
        EXPECT_EQ((flags(page) & SPageStat::AUTO_OFFERED) != 0, step.offered) << step.what;
        EXPECT_EQ(flags(shown), SPageStat::SHOWN) << step.what;
        EXPECT_EQ(flags(unknown), -1) << step.what << ": the rules make no records";
    }
    s.AddPageAccessible(page);
    ASSERT_EQ(flags(page), SPageStat::AUTO);
    s.autodetect = 0;
    s.ApplyAutomaticRules();
    EXPECT_EQ(flags(page), SPageStat::AUTO | SPageStat::AUTO_OFFERED) << "counting switched off";
}

TEST_F(Toolbar_layout, StatisticsRoundTripAndResetKnownKeys) {
    EXPECT_EQ(m_doc->GetToolbarStatistics(5, false), nullptr);
    vq_memory empty;
    m_doc->SaveToolbarStatistics(empty);
    EXPECT_EQ(bytes(empty), (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m_doc->GetToolbarStatistics(5, false), nullptr) << "asking without create adds nothing";

    SToolbarStatistics* s = m_doc->GetToolbarStatistics(5, true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->key, 5);
    s->autodetect = 1;
    s->RecordPageUse(40);
    s->RecordPageUse(40);
    s->RecordPageUse(41);
    s->page_states[41] = 2;
    m_doc->GetToolbarStatistics(9, true)->personalize = 1;
    const SToolbarStatistics saved5 = *s;
    vq_memory blob;
    m_doc->SaveToolbarStatistics(blob);

    // A page-state count beyond the record's bytes refuses the blob whole.
    std::vector<std::uint8_t> damaged = bytes(blob);
    damaged.resize(damaged.size() - 4);
    EXPECT_FALSE(m_doc->LoadToolbarStatistics(vq_memory(damaged.data(), damaged.size())));

    // Loading over a changed record resets it first: nothing of the change survives.
    s->RecordPageUse(77);
    s->hide_after = 1;
    ASSERT_TRUE(m_doc->LoadToolbarStatistics(blob));
    EXPECT_EQ(m_doc->GetToolbarStatistics(5, false), s) << "no second record for a known key";
    EXPECT_EQ(*s, saved5);
    EXPECT_EQ(m_doc->GetToolbarStatistics(9, false)->personalize, 1);
    EXPECT_TRUE(m_doc->LoadToolbarStatistics(vq_memory())) << "an empty blob loads nothing";
}

// The statistics are kept in the project file: a project opened again knows how its pages were used.
TEST_F(Toolbar_layout, StatisticsTravelWithTheProjectFile) {
    SToolbarStatistics* s = m_doc->GetToolbarStatistics(5, true);
    s->autodetect = 1;
    s->RecordPageUse(40);
    const SToolbarStatistics saved = *s;
    const std::string file = path("statistics.qvp");
    ASSERT_TRUE(m_doc->DoSave(file.c_str()));
    m_doc->GetToolbarStatistics(5, false)->RecordPageUse(41);
    m_doc->OnCloseDocument();
    ASSERT_TRUE(m_doc->OnOpenDocument(file.c_str())) << m_doc->GetLastErrorText();
    SToolbarStatistics* again = m_doc->GetToolbarStatistics(5, false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(*again, saved);
}

// The entries keep the order of the hash table the statistics always lived in: by bucket
// ((key >> 4) modulo 17), the latest made first within a bucket.
TEST_F(Toolbar_layout, StatisticsEntriesFollowTheHashTableOrder) {
    for (long key : {16L, 5L, 272L})
        m_doc->GetToolbarStatistics(key, true);
    vq_memory blob;
    m_doc->SaveToolbarStatistics(blob);
    const std::vector<std::uint8_t> b = bytes(blob);
    constexpr std::size_t entry = 4 + 6 * 4; // key, four settings, page and state counts
    ASSERT_EQ(b.size(), 8 + 3 * entry);
    std::vector<std::int32_t> keys;
    for (std::size_t at = 8; at < b.size(); at += entry)
        keys.push_back(static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24));
    EXPECT_EQ(keys, (std::vector<std::int32_t>{272, 5, 16}));
}

TEST_F(Toolbar_layout, DamagedStatisticsAreRefusedWhole) {
    SToolbarStatistics* held = m_doc->GetToolbarStatistics(5, true);
    held->RecordPageUse(40);
    const SToolbarStatistics before = *held;
    // Two whole entries: key 5 with a page 40 used 9 times, key 6 with none; neither has page states.
    std::vector<std::uint8_t> good;
    put(good, 2);
    put(good, 2);
    for (std::int32_t w : {5, 1, 20, 3, 0, 1, 40, 9, 0, 6, 0, 20, 3, 0, 0, 0})
        put(good, w);
    auto with = [&](std::size_t at, std::int32_t v) {
        std::vector<std::uint8_t> b = good;
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
        return b;
    };
    std::vector<std::uint8_t> trailing = good;
    trailing.push_back(0);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> blob;
    };
    const Case cases[] = {
        {"cut inside the second entry", {good.begin(), good.end() - 4}},
        {"cut inside the header", {good.begin(), good.begin() + 6}},
        {"unknown version", with(0, 4)},
        {"an old version", with(0, 1)},
        {"more entries than bytes", with(4, 3)},
        {"a negative entry count", with(4, -1)},
        {"a page count beyond the entry", with(28, 1000000)},
        {"a negative page count", with(28, -2)},
        {"bytes after the last entry", trailing},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(m_doc->LoadToolbarStatistics(vq_memory(c.blob.data(), c.blob.size()), &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(*m_doc->GetToolbarStatistics(5, false), before) << c.what;
        EXPECT_EQ(m_doc->GetToolbarStatistics(6, false), nullptr) << c.what;
    }
    const std::vector<std::uint8_t> third = with(0, 3);
    ASSERT_TRUE(m_doc->LoadToolbarStatistics(vq_memory(third.data(), third.size())))
        << "version 3 has the same layout";
    ASSERT_TRUE(m_doc->LoadToolbarStatistics(vq_memory(good.data(), good.size())));
    EXPECT_EQ(m_doc->GetToolbarStatistics(5, false)->page_uses.at(40), 9);
    EXPECT_NE(m_doc->GetToolbarStatistics(6, false), nullptr);
}

} // namespace

namespace {

// The layout records are the project's toolbars preset: saved with the project and exported as its
// default only after the user agreed.
class Toolbar_preset_in_project : public Document_fixture {};

TEST_F(Toolbar_preset_in_project, RecordsTravelWithTheSavedProjectAndExportAsksFirst) {
    CRureVevDoc* doc = new_planning_project({});
    // The record stands for a toolbar of the project: an opened project keeps only the records of
    // toolbars it has.
    qItem* toolbar =
        qEngine_resources::instance().get_qtype("s_Toolbar")->GetQAllItemCollection()->CreateNewElement(m_pThread);
    ASSERT_NE(toolbar, nullptr);
    toolbar->setQString("Title", vq_string("Cantiere"));
    toolbar->setQLong("Key", 5);
    Bar_layout_record docked = Bar_layout_record::made_here();
    docked.id = toolbar->GetId();
    docked.key = 5;
    docked.title = vq_string("Cantiere");
    docked.docking_state = CBRS_ALIGN_RIGHT;
    docked.docked_sizes[2] = 240;
    doc->GetBarLayoutRecords() = {docked};

    const auto defaults = [doc] {
        Toolbars_preset* found = nullptr;
        User_toolbar_presets::find_default_index(doc->FetchUserToolbars()->get_base_content_array(), &found);
        return found;
    };
    m_app->answers = {IDNO};
    doc->OnCmdMsg(ID_EXPORT_TOOLBARS, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(defaults(), nullptr) << "no export without the user's yes";
    m_app->answers = {IDYES};
    doc->OnCmdMsg(ID_EXPORT_TOOLBARS, CN_COMMAND, nullptr, nullptr);
    ASSERT_NE(defaults(), nullptr);
    EXPECT_EQ(defaults()->records(), Bar_layout_records{docked});

    const std::string file = path("projects/bars.qvp");
    ASSERT_TRUE(doc->DoSave(file.c_str())) << doc->GetLastErrorText();
    doc->OnCloseDocument();
    EXPECT_TRUE(doc->GetBarLayoutRecords().empty()) << "closed: the project's toolbars went with it";
    ASSERT_TRUE(doc->OnOpenDocument(file.c_str())) << doc->GetLastErrorText();
    // The saved record comes first, as it was; the repository's toolbars (the watch sheet and the main
    // property sheet) follow.
    ASSERT_EQ(doc->GetBarLayoutRecords().size(), 3u);
    EXPECT_EQ(doc->GetBarLayoutRecords()[0], docked);
    EXPECT_EQ(doc->GetBarLayoutRecords()[1].key, 9160);
    EXPECT_EQ(doc->GetBarLayoutRecords()[2].key, 100);
}

} // namespace
