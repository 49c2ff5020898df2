// The project document as a whole: what its data-binding part answers, its report heading, and the
// commands it answers itself or passes on.
#include "document/document_data_part.h"

#include "document_test_support.h"

#include "mfc/afx_cmdtarget.h"

namespace {

class Document_class : public Document_fixture {};

TEST_F(Document_class, DataPartAnswersTheDocumentAndNothingForTheReservedObject) {
    CRureVevDoc* doc = new_document();
    CFitClient* part = doc->GetDataServerPart();
    ASSERT_NE(part, nullptr) << "made with the document, before any load";
    EXPECT_EQ(part->SensorIdToIdx(1), 0) << "bound to the document's one sensor";

    long value = -1;
    ASSERT_EQ(part->GetLongData(value, Document_data_part::data_document), 1);
    EXPECT_EQ(Document_data_part::document_of(value), doc);
    value = -1;
    ASSERT_EQ(part->GetLongData(value, Document_data_part::data_reserved_object), 1);
    EXPECT_EQ(value, 0);
    // Any other id goes on to the linked server, and there is none yet.
    EXPECT_EQ(part->GetLongData(value, 7), 0);
    // A number that is no part's handle stands for no document.
    EXPECT_EQ(Document_data_part::document_of(12345), nullptr);
    EXPECT_EQ(Document_data_part::document_of(0), nullptr);
}

TEST_F(Document_class, ErrorReportHeadingNamesTheSessionStart) {
    // 30 December 2026 was a Wednesday; the pattern keeps two blanks after the comma and the date.
    const vq_string header = error_report_header(vq_date(2026, 12, 30, 6, 5));
    const std::string text = header.str();
    EXPECT_EQ(text.rfind("Error report (session started: ", 0), 0u) << text;
    EXPECT_NE(text.find(",  2026.12.30  06:05)"), std::string::npos) << text;
    EXPECT_EQ(text.back(), ')');
    // Formatting it leaves the program's current date format alone.
    const vq_string before = vq_date::GetCurrentFormat();
    (void)error_report_header(vq_date::Now());
    EXPECT_EQ(vq_date::GetCurrentFormat().str(), before.str());

    CRureVevDoc* doc = new_document();
    EXPECT_EQ(doc->GetErrorReportHeader().str().rfind("Error report (session started: ", 0), 0u);
}

TEST_F(Document_class, AboutGoesOnToTheApplicationAndTheMarkFollowsTheDocumentType) {
    CRureVevDoc* doc = new_document();
    // The document shows the wait cursor and takes it away, and leaves the command to the application.
    EXPECT_FALSE(doc->OnCmdMsg(ID_APP_ABOUT, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(m_app->m_nWaitCursorCount, 0);
    EXPECT_TRUE(doc->OnCmdMsg(ID_LOG_SETTINGS, CN_COMMAND, nullptr, nullptr));

    struct Probe : CCmdUI {
        void Enable(BOOL on) override { enabled = on != FALSE; }
        void SetCheck(int check) override { checked = check; }
        bool enabled = true;
        int checked = -1;
    };
    const std::uint32_t kept = m_archive.m_nDocumentType;
    struct Case {
        std::uint32_t type;
        bool on;
    };
    for (const Case& c :
         {Case{0, false}, Case{0x100000, true}, Case{0x0FFFFF, false}, Case{0x100010, true}}) {
        m_archive.m_nDocumentType = c.type;
        Probe p;
        p.m_nID = ID_DOCUMENT_TYPE_MARK;
        EXPECT_TRUE(doc->OnCmdMsg(ID_DOCUMENT_TYPE_MARK, CN_UPDATE_COMMAND_UI, &p, nullptr));
        EXPECT_EQ(p.enabled, c.on) << std::hex << c.type;
        EXPECT_EQ(p.checked, c.on ? 1 : 0) << std::hex << c.type;
    }
    m_archive.m_nDocumentType = kept;
}

} // namespace
