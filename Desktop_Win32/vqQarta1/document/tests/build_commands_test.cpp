// The build, interface-rebuild and settings commands of the document.
#include "document_test_support.h"

#include "document/build_commands.h"

#include <stdexcept>

namespace {

using Build_commands = Document_fixture;

TEST(Interface_rebuild_mark, PutsBackWhatItFoundAlsoWhenLeftByAnException) {
    ASSERT_EQ(vqdoc::interface_rebuild_flags(), 0u);
    {
        vqdoc::Interface_rebuild_mark presets(vqdoc::rebuild_applying_presets);
        try {
            vqdoc::Interface_rebuild_mark rebuild(vqdoc::rebuild_interface);
            EXPECT_EQ(vqdoc::interface_rebuild_flags(), 0x3u);
            throw std::runtime_error("compile failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(vqdoc::interface_rebuild_flags(), 0x1u) << "the presets' bit stays";
    }
    EXPECT_EQ(vqdoc::interface_rebuild_flags(), 0u);
}

TEST_F(Build_commands, RebuildEndsReadyAndKeepsThePresetsBit) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    vqdoc::Interface_rebuild_mark presets(vqdoc::rebuild_applying_presets);
    vqdoc::RebuildUserInterface(*doc);
    EXPECT_EQ(doc->GetStatusText(), "Pronto");
    EXPECT_EQ(vqdoc::interface_rebuild_flags(), std::uint32_t(vqdoc::rebuild_applying_presets));
    EXPECT_FALSE(vqdoc::ExecuteMenuAction(254)) << "an id the menus do not carry";
}

TEST_F(Build_commands, TheBuildIsRefusedInTheRealTypesState) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    doc->SetDeveloperState(2);
    m_app->boxes.clear();
    EXPECT_FALSE(vqdoc::BuildProjectCommand(*doc));
    ASSERT_EQ(m_app->boxes.size(), 1u) << m_app->boxes.back();
    EXPECT_EQ(m_app->boxes[0], "Build impossible in RealTypes mode!");
    // A start-up request leaves that state first, so it reaches the kernel.
    m_app->boxes.clear();
    vqdoc::RequestBuild(*doc, "target");
    EXPECT_EQ(doc->GetDeveloperState(), 1);
    EXPECT_TRUE(m_app->boxes.empty());
}

TEST(Check_document_message, Code100NamesTheDetailOthersAreTheKernels) {
    struct Case {
        int code;
        const char* detail;
        const char* expected_end;
    } cases[] = {
        {100, "", "aggiornare il vostro sistema.  ()"},
        {100, "4.2 (b)", "aggiornare il vostro sistema.  (4.2 (b))"},
        {7, "x", "kernel text"},
    };
    for (const auto& c : cases) {
        const std::string m = vqdoc::GetCheckDocumentFailedMessage(c.code, c.detail, "kernel text");
        const std::string end = c.expected_end;
        ASSERT_GE(m.size(), end.size());
        EXPECT_EQ(m.substr(m.size() - end.size()), end) << c.code;
        if (c.code == 100) {
            EXPECT_EQ(m.rfind("I vostri file di sistema", 0), 0u);
        }
    }
}

TEST_F(Build_commands, TheDocumentTypeIsTakenAndLosesItsDatabaseFlag) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    qType* activity = qEngine_resources::instance().get_qtype("Activity");
    qType* project = qEngine_resources::instance().get_qtype("tl_Project");
    ASSERT_NE(activity, nullptr);
    ASSERT_NE(project, nullptr);
    const long activity_id = static_cast<long>(activity->get_type_code());
    const long project_id = static_cast<long>(project->get_type_code());
    const bool was_flagged = activity->IsTypeFlagSet(qType::flag_database_type);
    activity->SetTypeFlag(qType::flag_database_type, true);
    struct Case {
        const char* what;
        int answer;
        long chosen;
        bool changed;
        long after;
        const char* message; // empty for none
    } cases[] = {
        {"cancelled", 2, project_id, false, 0, ""},
        {"the project type", 1, project_id, true, project_id, ""},
        {"the same type again", 1, project_id, false, project_id, ""},
        {"a database type", 1, activity_id, true, activity_id,
         "Document type cannot be a database type.\n'Database Type' flag is set off."},
        {"none", 1, 0, true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_app->boxes.clear();
        const bool changed = vqdoc::EditApplicationSettings(*doc, [&](long& id) {
            id = c.chosen;
            return c.answer;
        });
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(doc->GetDocumentTypeId(), c.after);
        EXPECT_EQ(m_app->boxes.empty() ? std::string() : m_app->boxes[0], c.message);
    }
    EXPECT_FALSE(activity->IsTypeFlagSet(qType::flag_database_type));
    activity->SetTypeFlag(qType::flag_database_type, was_flagged);

    // The command asks for a reopen only after a change.
    m_app->boxes.clear();
    vqdoc::OnApplicationSettings(*doc, [](long& id) {
        id = 0;
        return 1;
    });
    EXPECT_TRUE(m_app->boxes.empty());
    vqdoc::OnApplicationSettings(*doc, [&](long& id) {
        id = project_id;
        return 1;
    });
    ASSERT_EQ(m_app->boxes.size(), 1u);
    EXPECT_EQ(m_app->boxes[0], "To apply changes save project, close and open it again");
}

} // namespace

namespace {

TEST_F(Build_commands, BrokenTextPropertiesAreListedAndRepairedWhole) {
    new_planning_project({"Dig", "Pour"});
    qType* activity = qEngine_resources::instance().get_qtype("Activity");
    qItem* pour = activity->GetQAllItemCollection()->GetAt(1);
    int name = -1;
    for (int no = 0; no < pour->property_slots(); ++no)
        if (pour->get_property(no).GetType() == variant::vt_string &&
            pour->get_property(no).GetString().str() == "Pour")
            name = no;
    ASSERT_GE(name, 0);
    struct Case {
        const char* text;
        const char* mended; // null: sound, nothing listed
    } cases[] = {
        {"Gie\xC3\x9F"
         "en",
         nullptr},
        {"Pour \xFF", "Pour \xEF\xBF\xBD"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"over \xC0\xAF", "over \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        pour->raw_set(name, variant(vq_string(c.text)));
        EXPECT_EQ(vqdoc::ScanBrokenStringProperties(false).empty(), c.mended == nullptr);
        EXPECT_EQ(pour->get_property(name).GetString().str(), c.text) << "a scan alone changes nothing";
        const std::string report = vqdoc::ScanBrokenStringProperties(true);
        EXPECT_EQ(pour->get_property(name).GetString().str(), c.mended ? c.mended : c.text);
        if (c.mended) {
            EXPECT_NE(report.find("Activity"), std::string::npos) << report;
        }
        EXPECT_TRUE(vqdoc::ScanBrokenStringProperties(false).empty());
    }
}

} // namespace
