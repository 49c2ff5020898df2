// The application base: who it is, its folders, and idle work of the open kernel documents.
#include "frame_test_app.h"

#include "mfc/afx_doc.h"
#include "vqkernel/CVQSuperDoc.h"

#include <gtest/gtest.h>

#include <memory>

namespace vqframe_test {
namespace {

// A kernel document that records its idle work and may close another document meanwhile.
class CIdleDoc : public CVQSuperDoc {
public:
    explicit CIdleDoc(std::string name) : m_name(std::move(name)) {}
    void OnIdle() override {
        trace().push_back(m_name);
        if (m_closeOnIdle != nullptr) {
            CDocument* other = m_closeOnIdle;
            m_closeOnIdle = nullptr;
            delete other; // leaves its template
        }
    }
    std::string m_name;
    CDocument* m_closeOnIdle = nullptr;
};

// Not a kernel document: it has no idle work of the frame library's.
class CPlainDoc : public CDocument {
public:
    void OnIdle() override { trace().push_back("plain"); }
};

class AppTest : public FrameTest {
protected:
    static CDocTemplate* idle_template() {
        static CDocTemplate* t = [] {
            auto* made = new CMultiDocTemplate(300, RUNTIME_CLASS(CVQSuperDoc), RUNTIME_CLASS(CMDIChildWnd),
                                               RUNTIME_CLASS(CView));
            app().AddDocTemplate(made);
            return made;
        }();
        return t;
    }
};

TEST_F(AppTest, TheApplicationIsFoundAndKeepsItsFolders) {
    ASSERT_EQ(CVQApp::GetVQApp(), &app());
    app().SetDefaultRepositoryPath("C:\\Vorel\\Archivi\\");
    app().SetDefaultTemplatePath("C:\\Vorel\\Modelli\\");
    app().SetDefaultProjectPath("C:\\Vorel\\Progetti\\");
    app().SetUpgradeRepositoryPath("C:\\Vorel\\Aggiorna\\");
    app().SetUpdateExePath("C:\\Vorel\\update.exe");
    EXPECT_STREQ(app().GetDefaultRepositoryPath(), "C:\\Vorel\\Archivi\\");
    EXPECT_STREQ(app().GetDefaultTemplatePath(), "C:\\Vorel\\Modelli\\");
    EXPECT_STREQ(app().GetDefaultProjectPath(), "C:\\Vorel\\Progetti\\");
    EXPECT_STREQ(app().GetUpgradeRepositoryPath(), "C:\\Vorel\\Aggiorna\\");
    EXPECT_STREQ(app().GetUpdateExePath(), "C:\\Vorel\\update.exe");
    EXPECT_NE(app().GetUIServer(), nullptr);
}

TEST_F(AppTest, IdleWorkReachesEveryOpenKernelDocumentOnly) {
    CDocTemplate* t = idle_template();
    auto first = std::make_unique<CIdleDoc>("first");
    auto* second = new CIdleDoc("second");
    auto plain = std::make_unique<CPlainDoc>();
    auto third = std::make_unique<CIdleDoc>("third");
    t->AddDocument(first.get());
    t->AddDocument(second);
    t->AddDocument(plain.get());
    t->AddDocument(third.get());
    // The first document's idle work closes the second: it is skipped, the rest still run.
    first->m_closeOnIdle = second;
    EXPECT_FALSE(app().ProcessDocumentsOnIdle(0));
    EXPECT_EQ(trace(), (std::vector<std::string>{"first", "third"}));
    trace().clear();
    app().ProcessDocumentsOnIdle(1);
    EXPECT_EQ(trace(), (std::vector<std::string>{"first", "third"}));
}

TEST_F(AppTest, TheInIdleByteIsTheApplicationsToSet) {
    EXPECT_FALSE(app().IsInIdle());
    app().SetInIdle(TRUE);
    EXPECT_TRUE(app().IsInIdle());
    app().SetInIdle(FALSE);
    EXPECT_FALSE(app().IsInIdle());
}

} // namespace
} // namespace vqframe_test
