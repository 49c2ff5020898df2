// The file commands: a project made from a template gets a new identity, loses its path and runs the
// template's start-up text; the identity travels with the archive and a damaged record is refused;
// the start sheet's actions on entries that name no file; the document server this edition refuses.
#include "document/CRureVevDoc.h"
#include "document/transactions.h"
#include "shell/Application_document_host.h"
#include "shell/CRureVevApp.h"
#include "shell/file_commands.h"
#include "shell/start_sheet.h"
#include "shell_test_support.h"
#include "start_sheet_test_support.h"

#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

bool same_guid(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

class Template_document : public ::testing::Test {
protected:
    void SetUp() override { m_state = qarta_archive::instance().m_nDocumentState; }
    void TearDown() override {
        forget_document_identity(&m_doc);
        forget_document_identity(&m_other);
        qarta_archive::instance().m_nDocumentState = m_state;
    }
    CVQSuperDoc m_doc;
    CVQSuperDoc m_other;
    std::uint32_t m_state = 0;
};

TEST_F(Template_document, NewProjectFromATemplateHasNoPathAFreshIdentityAndRanTheStartUpText) {
    Document_identity& identity = document_identity(&m_doc);
    identity.guid = GUID{0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
    const GUID template_guid = identity.guid;
    identity.template_startup_text = "Marker = Marker + 41";
    m_doc.GetBasicInterpreter()->SetValue(kernel::script::Value::from_long(1), "Marker");
    m_doc.SetDirectlyPathName("/modelli/Strade.qvt");
    qarta_archive::instance().m_nDocumentState = 0;

    prepare_document_from_template(&m_doc);

    EXPECT_EQ(m_doc.GetPathName(), "");
    EXPECT_FALSE(same_guid(document_identity(&m_doc).guid, template_guid));
    EXPECT_FALSE(same_guid(document_identity(&m_doc).guid, GUID{}));
    EXPECT_EQ(m_doc.GetBasicInterpreter()->GetValue("Marker").raw_long(), 42);
    EXPECT_EQ(qarta_archive::instance().m_nDocumentState & 0x80u, 0x80u);

    // Two projects from the same template are told apart.
    document_identity(&m_other).guid = template_guid;
    prepare_document_from_template(&m_other);
    EXPECT_FALSE(same_guid(document_identity(&m_other).guid, document_identity(&m_doc).guid));
}

TEST_F(Template_document, WithoutADocumentOnlyTheStateIsSet) {
    qarta_archive::instance().m_nDocumentState = 0;
    prepare_document_from_template(nullptr);
    EXPECT_EQ(qarta_archive::instance().m_nDocumentState, 0x80u);
}

TEST_F(Template_document, IdentityTravelsWithTheArchiveAndADamagedRecordIsRefused) {
    ASSERT_TRUE(register_document_identity_content());
    const Content_descriptor* content = Content_archive::find(11);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->tag, "DIDN");
    document_identity(&m_doc) = {GUID{0xCAFEF00D, 7, 9, {9, 8, 7, 6, 5, 4, 3, 2}}, "Avvio()"};
    const std::vector<std::uint8_t> record = content->write(&m_doc);
    std::string error;
    ASSERT_TRUE(content->read(&m_other, record, error)) << error;
    EXPECT_TRUE(same_guid(document_identity(&m_other).guid, document_identity(&m_doc).guid));
    EXPECT_EQ(document_identity(&m_other).template_startup_text, "Avvio()");

    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
    };
    std::vector<std::uint8_t> longer = record;
    longer[16] = 0xFF; // the text claims more bytes than the record holds
    std::vector<std::uint8_t> shorter(record.begin(), record.begin() + 12);
    for (const Case& c : {Case{"text length past the end", longer}, Case{"cut short", shorter}}) {
        SCOPED_TRACE(c.name);
        error.clear();
        EXPECT_FALSE(content->read(&m_other, c.data, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(document_identity(&m_other).template_startup_text, "Avvio()"); // unchanged
    }
}

class Sheet_actions : public Shell_temp_dir {
protected:
    void SetUp() override {
        Shell_temp_dir::SetUp();
        ASSERT_TRUE(register_start_sheet_resources());
    }
    static void add_entry(File_entries& entries, const std::string& folder, const std::string& name) {
        CVQFileEntryInfo entry;
        entry.folder = vq_string(folder);
        entry.name = vq_string(name);
        entries.insert_at(entry);
    }
    CRureVevApp m_app;
};

TEST_F(Sheet_actions, ARecentProjectThatIsGoneIsReportedAndNothingOpens) {
    Recording_informer boxes;
    OpenRecentProjectPage page;
    add_entry(page.entries, m_dir.string() + "/", "Sparito.qvp");
    page.selection = 0;
    m_app.OpenFromSheetRecent(page);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0], "Il file non puo'  essere aperto ");
    EXPECT_EQ(m_app.GetFirstProjectDocument(), nullptr);
}

TEST_F(Sheet_actions, AnIndexThatNamesNoEntryDoesNothing) {
    Recording_informer boxes;
    OpenRecentProjectPage recent;
    COpenDocPage open("*.qvp", vq_string(), false);
    CNewDocPage fresh("*.qvt", vq_string(), false);
    for (CStartSheetPage* page :
         {static_cast<CStartSheetPage*>(&recent), static_cast<CStartSheetPage*>(&open),
          static_cast<CStartSheetPage*>(&fresh)})
        page->selection = 3;
    m_app.OpenFromSheetRecent(recent);
    m_app.OpenFromSheetProject(open);
    m_app.NewFromSheetTemplate(fresh);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(m_app.GetFirstProjectDocument(), nullptr);
}

TEST_F(Sheet_actions, ATemplateThatDoesNotOpenLeavesNoUntitledMark) {
    const std::uint32_t state = qarta_archive::instance().m_nDocumentState;
    qarta_archive::instance().m_nDocumentState = 0;
    Recording_informer boxes;
    const std::string missing = (m_dir / "Mancante.qvt").string();
    EXPECT_EQ(m_app.NewDocumentFromTemplate(missing), nullptr);
    EXPECT_EQ(qarta_archive::instance().m_nDocumentState & qarta_archive::doc_from_template, 0u);
    EXPECT_FALSE(m_app.GetNewDocumentFlag());
    qarta_archive::instance().m_nDocumentState = state;
}

TEST_F(Sheet_actions, QuietRunsShowNoSheet) {
    m_app.SetQuietMode(true);
    EXPECT_EQ(run_start_sheet(m_app, start_page_new), IDCANCEL);
    m_app.SetQuietMode(false);
}

TEST(File_commands, FileExistsOnlyForReadableFiles) {
    EXPECT_FALSE(file_exists(nullptr));
    EXPECT_FALSE(file_exists(""));
    EXPECT_FALSE(file_exists("/no/such/file.qvp"));
    EXPECT_TRUE(file_exists("/proc/self/status"));
}

TEST(File_commands, ServingADocumentIsRefusedWithTheTwoLineMessage) {
    Sheet_test_app app;
    EXPECT_FALSE(start_serving_document(nullptr));
    ASSERT_EQ(app.m_prompts.size(), 1u);
    EXPECT_EQ(app.m_prompts[0],
              "This is not server version.\nCompile project using 'Win32 Release WEB SERVER' configuration.");
}

TEST(File_commands, TheProjectsServerCommandIsRefusedByTheApplicationAndStaysOff) {
    install_document_host();
    Sheet_test_app app;
    CRureVevDoc doc;
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(doc.OnCmdMsg(vqdoc::ID_SERVER_MODE, CN_COMMAND, nullptr, nullptr));
        EXPECT_FALSE(doc.GetServerMode().is_on()) << round;
    }
    ASSERT_EQ(app.m_prompts.size(), 2u) << "each try says why";
    EXPECT_EQ(app.m_prompts[1],
              "This is not server version.\nCompile project using 'Win32 Release WEB SERVER' configuration.");
}

} // namespace
