#include "figura/CEntityDocItem.h"
#include "figura/CZadIvoruDoc.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"

#include <gtest/gtest.h>

namespace {

// A kernel with one type and a current kernel thread.
class Communicators : public ::testing::Test {
protected:
    void SetUp() override {
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        type = engine.create_type(0x40400230, "AppType");
        name = type->add_property("Name", variant::vt_string);
    }
    void TearDown() override {
        CEntityDocItem::RemoveAllItemCommunicators();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }
    qItem* new_item(const char* text) {
        qItem* item = qEngine_resources::instance().create_item(thread, type);
        item->set_property(thread, name, variant(text));
        return item;
    }

    qThread* thread = nullptr;
    qType* type = nullptr;
    int name = -1;
};

TEST_F(Communicators, OnePerItemHoldingTheItem) {
    qItem* a = new_item("A");
    qItem* b = new_item("B");
    const long refs = a->get_ref_count();
    CEntityDocItem* ca = CEntityDocItem::CreateItemCommunicator(a);
    ASSERT_NE(ca, nullptr);
    EXPECT_EQ(ca->GetQItem(), a);
    EXPECT_EQ(a->get_ref_count(), refs + 1);
    EXPECT_EQ(CEntityDocItem::CreateItemCommunicator(a), ca);
    EXPECT_NE(CEntityDocItem::CreateItemCommunicator(b), ca);
    EXPECT_EQ(CEntityDocItem::GetItemCommunicatorCount(), 2);
    EXPECT_EQ(CEntityDocItem::CreateItemCommunicator(nullptr), nullptr);

    Doc_item* doc_item = ca;
    EXPECT_EQ(doc_item->GetQItem(), a);

    CZadIvoruDoc doc;
    EXPECT_TRUE(doc.RemoveCommunicatorFromItemCache(a));
    EXPECT_FALSE(doc.RemoveCommunicatorFromItemCache(a));
    EXPECT_EQ(a->get_ref_count(), refs);
    EXPECT_EQ(CEntityDocItem::FindItemCommunicator(a), nullptr);
    EXPECT_NE(CEntityDocItem::FindItemCommunicator(b), nullptr);
}

TEST_F(Communicators, ClientsOfARemovedCommunicatorReadNoServer) {
    qItem* a = new_item("A");
    CEntityDocItem* ca = CEntityDocItem::CreateItemCommunicator(a);
    CFitClient client;
    client.link(ca, 0, 0);
    ASSERT_EQ(ca->get_clients().size(), 1u);
    CEntityDocItem::RemoveAllItemCommunicators();
    EXPECT_EQ(CEntityDocItem::GetItemCommunicatorCount(), 0);
    // A new communicator for the same item is a fresh one with no clients.
    CEntityDocItem* again = CEntityDocItem::CreateItemCommunicator(a);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->get_clients().empty());
}

// Code 8 reaches every client of the item, each once, also when one of them unlinks another while
// it runs; other codes stay with the communicator.
TEST_F(Communicators, RunningTheItemsControlsReachesEachClientOnce) {
    struct Counting : CFitClient {
        int runs = 0;
        CFitClient* unlinks = nullptr;
        int OnRun(long code, long, CFitFace* sender, long) override {
            runs += code == CEntityDocItem::run_item_controls && sender != nullptr ? 1 : 0;
            if (unlinks != nullptr)
                unlinks->link(nullptr, 0, 0);
            return 1;
        }
    };
    CEntityDocItem* ca = CEntityDocItem::CreateItemCommunicator(new_item("A"));
    Counting first, second, third;
    first.link(ca, 0, 0);
    second.link(ca, 0, 0);
    third.link(ca, 0, 0);
    first.unlinks = &second;
    EXPECT_EQ(ca->Run(CEntityDocItem::run_item_controls, 0, nullptr, 0), 1);
    EXPECT_EQ(first.runs, 1);
    EXPECT_EQ(second.runs, 0);
    EXPECT_EQ(third.runs, 1);
    EXPECT_EQ(ca->Run(2, 0, nullptr, 0), 0);
    EXPECT_EQ(third.runs, 1);
}

} // namespace
