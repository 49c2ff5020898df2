// Documents through their template: new, open, save, close, the modified-flag prompt and load failures.
#include "testapp_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace testapp {
namespace {

class DocumentTest : public AppTest {
protected:
    static std::string read_all(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(DocumentTest, NewDocumentsGetNumberedTitlesAFrameAndAView) {
    const int before = CPlanDoc::s_live;
    CPlanDoc* one = new_doc();
    CPlanDoc* two = new_doc();
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(CPlanDoc::s_live, before + 2);
    EXPECT_EQ(one->GetTitle().Left(4), CString("Plan"));
    EXPECT_NE(one->GetTitle(), two->GetTitle());
    CPlanView* view = view_of(one);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument(), one);
    EXPECT_EQ(view->m_initialUpdates, 1);
    CFrameWnd* frame = frame_of(one);
    EXPECT_EQ(frame->GetActiveView(), view);
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ(title, one->GetTitle());
    // The view fills the frame's client area.
    CRect client, pane;
    frame->GetClientRect(&client);
    view->GetWindowRect(&pane);
    frame->ScreenToClient(&pane);
    EXPECT_EQ(pane, client);
    EXPECT_FALSE(one->IsModified());

    frame->SendMessage(WM_CLOSE); // unmodified: no question, the document goes with its last frame
    EXPECT_TRUE(app().m_prompts.empty());
    EXPECT_EQ(CPlanDoc::s_live, before + 1);
}

TEST_F(DocumentTest, SavedDocumentReopensWithItsContentsAndJoinsRecentFiles) {
    app().LoadStdProfileSettings(4);
    CPlanDoc* doc = new_doc();
    ASSERT_NE(doc, nullptr);
    doc->m_value = 42;
    doc->m_text = "Fondazioni";
    doc->SetModifiedFlag();
    const std::string file = path("plan.tpl");
    ASSERT_TRUE(doc->DoSave(file.c_str()));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), CString("plan.tpl"));
    EXPECT_EQ((*app().m_pRecentFileList)[0], CString(file.c_str()));

    // Already open: the same document comes back.
    EXPECT_EQ(app().OpenDocumentFile(file.c_str()), doc);
    app().CloseAllDocuments(FALSE);
    ASSERT_EQ(app().GetOpenDocumentCount(), 0);

    auto* again = static_cast<CPlanDoc*>(app().OpenDocumentFile(file.c_str()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_value, 42);
    EXPECT_EQ(again->m_text, CString("Fondazioni"));
    EXPECT_EQ(again->GetPathName(), CString(file.c_str()));
    EXPECT_FALSE(again->IsModified());
    delete app().m_pRecentFileList;
    app().m_pRecentFileList = nullptr;
}

TEST_F(DocumentTest, ClosingAModifiedDocumentAsksFirst) {
    struct Case {
        int answer;
        bool closed;
        bool saved;
    };
    const Case cases[] = {{IDYES, true, true}, {IDNO, true, false}, {IDCANCEL, false, false}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = path("close" + std::to_string(n++) + ".tpl");
        CPlanDoc* doc = new_doc();
        ASSERT_NE(doc, nullptr);
        doc->m_value = 7;
        doc->SetModifiedFlag();
        const CString title = doc->GetTitle();
        app().m_chosenFile = file.c_str(); // the untitled document is saved under this name
        app().m_answers = {c.answer};
        app().m_prompts.clear();
        const int before = CPlanDoc::s_live;
        frame_of(doc)->SendMessage(WM_CLOSE);
        ASSERT_EQ(app().m_prompts.size(), 1u);
        EXPECT_EQ(app().m_prompts[0], "Save changes to " + title.str() + "?");
        EXPECT_EQ(CPlanDoc::s_live, c.closed ? before - 1 : before) << c.answer;
        EXPECT_EQ(std::filesystem::exists(file), c.saved) << c.answer;
        if (!c.closed) {
            EXPECT_TRUE(doc->IsModified());
        }
    }
}

TEST_F(DocumentTest, CancelledFileChooserKeepsTheDocumentOpen) {
    CPlanDoc* doc = new_doc();
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag();
    app().m_answers = {IDYES};
    const int before = CPlanDoc::s_live;
    frame_of(doc)->SendMessage(WM_CLOSE);
    EXPECT_EQ(CPlanDoc::s_live, before);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(DocumentTest, FailedSaveLeavesTheOldFileWhole) {
    CPlanDoc* doc = new_doc();
    ASSERT_NE(doc, nullptr);
    const std::string file = path("keep.tpl");
    doc->m_value = 1;
    doc->m_text = "first";
    ASSERT_TRUE(doc->DoSave(file.c_str()));
    const std::string good = read_all(file);

    doc->m_text = "second";
    doc->SetModifiedFlag();
    doc->m_failSave = true;
    EXPECT_FALSE(doc->DoFileSave());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(read_all(file), good);
    ASSERT_EQ(app().m_prompts.size(), 1u);
    EXPECT_NE(app().m_prompts[0].find("Impossibile salvare il documento."), std::string::npos);
    // Nothing but the document itself is left in its folder.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m_dir))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(DocumentTest, TruncatedFileIsReportedAndOpensNothing) {
    CPlanDoc* doc = new_doc();
    ASSERT_NE(doc, nullptr);
    doc->m_value = 3;
    doc->m_text = "a text long enough to cut";
    const std::string file = path("cut.tpl");
    ASSERT_TRUE(doc->DoSave(file.c_str()));
    app().CloseAllDocuments(FALSE);
    std::filesystem::resize_file(file, 6);

    const int before = CPlanDoc::s_live;
    EXPECT_EQ(app().OpenDocumentFile(file.c_str()), nullptr);
    EXPECT_EQ(CPlanDoc::s_live, before);
    EXPECT_EQ(app().GetOpenDocumentCount(), 0);
    ASSERT_EQ(app().m_prompts.size(), 1u);
    EXPECT_NE(app().m_prompts[0].find("Impossibile aprire il documento."), std::string::npos);
    EXPECT_NE(app().m_prompts[0].find(file), std::string::npos);

    EXPECT_EQ(app().OpenDocumentFile(path("missing.tpl").c_str()), nullptr);
    EXPECT_EQ(CPlanDoc::s_live, before);
}

TEST_F(DocumentTest, TemplateStringsAndFileMatching) {
    CDocTemplate* t = template_();
    struct Field {
        CDocTemplate::DocStringIndex index;
        const char* want;
    };
    const Field fields[] = {{CDocTemplate::windowTitle, ""},
                            {CDocTemplate::docName, "Plan"},
                            {CDocTemplate::filterName, "Plan files (*.tpl)"},
                            {CDocTemplate::filterExt, ".tpl"},
                            {CDocTemplate::regFileTypeName, "Test Plan"}};
    for (const Field& f : fields) {
        CString s;
        EXPECT_TRUE(t->GetDocString(s, f.index));
        EXPECT_EQ(s, CString(f.want)) << f.index;
    }
    CDocument* match = nullptr;
    EXPECT_EQ(t->MatchDocType(path("x.TPL").c_str(), match), CDocTemplate::yesAttemptNative);
    EXPECT_EQ(t->MatchDocType(path("x.txt").c_str(), match), CDocTemplate::yesAttemptForeign);
    EXPECT_EQ(match, nullptr);
}

} // namespace
} // namespace testapp
