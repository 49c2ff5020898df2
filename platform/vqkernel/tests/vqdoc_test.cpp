// The kernel's document base: its place in the class chain, its path rules, new-view notice and which
// item changes make it modified.
#include "vqkernel/CVQDoc.h"
#include "vqkernel/CVQSuperDoc.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class Plain_view : public CView {
public:
    void OnDraw(CDC*) override {}
};

class Vqdoc_test_doc : public CVQDoc {
public:
    Vqdoc_test_doc() { m_bAutoDelete = FALSE; }
    void OnNewView(CView* pView) override { seen.push_back(pView); }
    std::vector<CView*> seen;
};

TEST(VQDoc, SitsBetweenTheContainerDocumentAndTheProjectDocument) {
    EXPECT_TRUE(RUNTIME_CLASS(CVQSuperDoc)->IsDerivedFrom(RUNTIME_CLASS(CVQDoc)));
    EXPECT_TRUE(RUNTIME_CLASS(CVQDoc)->IsDerivedFrom(RUNTIME_CLASS(COleDocument)));
    EXPECT_TRUE(RUNTIME_CLASS(COleDocument)->IsDerivedFrom(RUNTIME_CLASS(CDocument)));
    Vqdoc_test_doc doc;
    EXPECT_TRUE(doc.WantCaseStoring());
}

TEST(VQDoc, PreparePathMakesAbsoluteNormalPaths) {
    Vqdoc_test_doc doc;
    doc.SetDirectlyPathName("/data/projects/site.qvp");
    EXPECT_EQ(doc.GetPathName(), CString("/data/projects/site.qvp"));
    EXPECT_TRUE(doc.GetTitle().IsEmpty()); // the path alone changes
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"Vorel20.qvr", "/data/projects/Vorel20.qvr"},
        {"../shared/./lib.qvr", "/data/shared/lib.qvr"},
        {"/opt/vq/system.qvr", "/opt/vq/system.qvr"},
        {"/opt/vq/dir./x.qvr", "/opt/vq/dir./x.qvr"}, // only whole "." components go
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(doc.PreparePath(c.in), c.out);
    }
    doc.SetDirectlyPathName(nullptr);
    EXPECT_TRUE(doc.GetPathName().IsEmpty());
    const std::string rel = doc.PreparePath("a.qvp");
    EXPECT_EQ(rel, (std::filesystem::current_path() / "a.qvp").lexically_normal().string());
}

// An item that holds nothing worth keeping.
class Blank_item : public COleClientItem {
public:
    using COleClientItem::COleClientItem;
    BOOL IsBlank() const override { return TRUE; }
};

TEST(VQDoc, OnlyItemsWithContentModifyTheDocument) {
    Vqdoc_test_doc doc;
    auto* blank = new Blank_item(&doc);
    auto* item = new COleClientItem(&doc);
    blank->SetExtent(CSize(10, 10)); // a change of a blank item is no change of the document
    item->SetModified(FALSE);
    doc.UpdateModifiedFlag();
    EXPECT_FALSE(doc.IsModified());
    doc.RemoveItem(blank);
    EXPECT_FALSE(doc.IsModified());
    delete blank;

    item->SetExtent(CSize(100, 100));
    doc.UpdateModifiedFlag();
    EXPECT_TRUE(doc.IsModified());

    doc.SetModifiedFlag(FALSE);
    delete item; // leaving takes its content away
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetItemCount(), 0);
}

TEST(VQDoc, EveryNewViewIsAnnouncedOnce) {
    Vqdoc_test_doc doc;
    CView* first = new Plain_view;
    CView* second = new Plain_view;
    doc.AddView(first);
    doc.AddView(second);
    doc.RemoveView(first);
    EXPECT_EQ(doc.seen, (std::vector<CView*>{first, second}));
    doc.AddView(first); // back again: new once more
    EXPECT_EQ(doc.seen, (std::vector<CView*>{first, second, first}));
    doc.RemoveView(first);
    doc.RemoveView(second);
    delete first;
    delete second;
}

} // namespace
