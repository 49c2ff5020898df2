#include "document/CItemSetDocPort.h"

#include "document_test_support.h"

#include "vqkernel/ports/Doc_item.h"

namespace {

// Activities of a project: three on one start date, then one later.
class Item_set_doc_port : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        new_planning_project({"Abc", "ABx", "A", "Later"});
        m_set = project_item()->get_collection("Activities");
        ASSERT_NE(m_set, nullptr);
        for (int i = 0; i < m_set->GetElementsNo(); ++i) {
            qItem* it = m_set->GetAt(i);
            const bool later = it->getQString("Name").str() == "Later";
            ASSERT_TRUE(it->SetProperty(nullptr, "Start", variant(vq_date(2025, 3, later ? 5 : 3))));
        }
    }
    void TearDown() override {
        release_item_set_doc_ports();
        CVQDocItem::ReleaseItemCommunicators();
        Document_fixture::TearDown();
    }
    static std::string name_of(Doc_item* d) {
        return d != nullptr && d->GetQItem() != nullptr ? d->GetQItem()->getQString("Name").str() : "-";
    }

    qCollection* m_set = nullptr;
};

TEST_F(Item_set_doc_port, DistinctOrderShowsOneRowPerValue) {
    CItemSetDocPort* port = get_item_set_doc_port(m_set, "self.Start", true);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(get_item_set_doc_port(m_set, "self.Start", true), port) << "one port per set";
    Doc_item* first = port->ReadFirst();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(name_of(first), "Later");
    EXPECT_EQ(name_of(port->ReadNext(first)), "Later") << "the other items of the same date are skipped";
    EXPECT_EQ(name_of(port->ReadNext(port->ReadLast())), "-");
    EXPECT_NE(name_of(port->ReadPrev(port->ReadLast())), "-");
    EXPECT_EQ(name_of(port->ReadPrev(first)), "-");

    port->SetSet(m_set, "self.Start", false);
    int rows = 0;
    for (Doc_item* d = port->ReadFirst(); d != nullptr; d = port->ReadNext(d))
        ++rows;
    EXPECT_EQ(rows, 4) << "without distinct values every item is a row";
}

TEST_F(Item_set_doc_port, SearchMatchesTheStartOfTheOrderValue) {
    CItemSetDocPort* port = get_item_set_doc_port(m_set, "self.Name", false);
    port->SetName("activities");
    EXPECT_EQ(port->GetName(), "activities");
    port->OnOpenSearch();
    Doc_item* hit = port->SearchNext(
        port->ReadFirst(), CVQDocPort::search_from_current | CVQDocPort::search_wrap, vq_string("ab"));
    ASSERT_NE(hit, nullptr);
    std::map<std::string, bool> fits;
    for (Doc_item* d = port->ReadFirst(); d != nullptr; d = port->ReadNext(d))
        fits[name_of(d)] = port->IsFitSearch(d);
    EXPECT_EQ(fits,
              (std::map<std::string, bool>{{"A", false}, {"ABx", true}, {"Abc", true}, {"Later", false}}));
}

TEST_F(Item_set_doc_port, PortWithoutASetReadsNothing) {
    CItemSetDocPort port;
    long first = 0, last = 0;
    EXPECT_EQ(port.ReadFirst(), nullptr);
    EXPECT_FALSE(port.ExistsAnyItem());
    EXPECT_FALSE(port.GetItemsRange(first, last));
    EXPECT_EQ(port.GetItemPosition(nullptr), -1);
    EXPECT_EQ(get_item_set_doc_port(nullptr, "", false), nullptr);
}

} // namespace
