#include "document/CItemSetDocPort.h"

#include "document_test_support.h"

#include "figura/CEntityDocItem.h"

#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qSet.h"

#include <map>
#include <memory>
#include <string>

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
        m_sets.clear();
        CEntityDocItem::RemoveAllItemCommunicators();
        CVQDocItem::ReleaseItemCommunicators();
        Document_fixture::TearDown();
    }
    static std::string name_of(Doc_item* d) {
        return d != nullptr && d->GetQItem() != nullptr ? d->GetQItem()->getQString("Name").str() : "-";
    }

    qSet* set_of(const char* order, bool distinct) {
        m_sets.push_back(std::make_unique<qSet>(m_set, order, distinct));
        return m_sets.back().get();
    }

    qCollection* m_set = nullptr;
    std::vector<std::unique_ptr<qSet>> m_sets;
};

TEST_F(Item_set_doc_port, DistinctOrderShowsOneRowPerValue) {
    qSet* set = set_of("self.Start", true);
    CItemSetDocPort* port = get_item_set_doc_port(set);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(get_item_set_doc_port(set), port) << "one port per set";
    EXPECT_EQ(set->GetDocPortCommunicator(), port) << "the set keeps it";
    Doc_item* first = port->ReadFirst();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(name_of(first), "Later");
    EXPECT_EQ(name_of(port->ReadNext(first)), "Later") << "the other items of the same date are skipped";
    EXPECT_EQ(name_of(port->ReadNext(port->ReadLast())), "-");
    EXPECT_NE(name_of(port->ReadPrev(port->ReadLast())), "-");
    EXPECT_EQ(name_of(port->ReadPrev(first)), "-");

    set->SetDistinctOrder(false);
    int rows = 0;
    for (Doc_item* d = port->ReadFirst(); d != nullptr; d = port->ReadNext(d))
        ++rows;
    EXPECT_EQ(rows, 4) << "without distinct values every item is a row";
    long from = 0, to = 0;
    ASSERT_TRUE(port->GetItemsRange(from, to));
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 3);
    Doc_item* later = port->ReadLast();
    EXPECT_EQ(name_of(later), "Later") << "the latest start comes last";
    EXPECT_EQ(port->GetItemPosition(later), 3);
    EXPECT_EQ(port->GetItemAtPosition(3), later);
    EXPECT_TRUE(port->IsValidItem(later));
    EXPECT_TRUE(port->ExistsAnyItem());
}

TEST_F(Item_set_doc_port, SearchMatchesTheStartOfTheOrderValue) {
    CItemSetDocPort* port = get_item_set_doc_port(set_of("self.Name", false));
    port->SetName(vq_string("activities"));
    EXPECT_EQ(port->GetName().str(), "activities");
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
    EXPECT_EQ(port.ReadNext(nullptr), nullptr);
    EXPECT_FALSE(port.IsFitSearch(nullptr));
    EXPECT_EQ(port.GetItemAtPosition(0), nullptr);
    EXPECT_EQ(get_item_set_doc_port(nullptr), nullptr);
}

} // namespace
