#include "document/focus_items.h"

#include "document/uiFocus_activator.h"

#include "document_test_support.h"

#include "figura/CEntityDocItem.h"
#include "shell/kernel_bridges.h"
#include "vqgrid/cursor_focus.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Doc_item.h"

#include <vector>

namespace {

std::uint32_t fake_tick = 0;
std::uint32_t read_fake_tick() {
    return fake_tick;
}

class Focus_items : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        install_kernel_bridges();
        m_doc = new_planning_project({"Dig", "Pour"});
        qCollection* all = qEngine_resources::instance().get_qtype("Activity")->GetQAllItemCollection();
        m_dig = all->GetAt(0);
        m_pour = all->GetAt(1);
        focus_activator.set_tick_source(read_fake_tick);
    }
    void TearDown() override {
        focus_activator.reset();
        focus_activator.set_tick_source(nullptr);
        iSelection_set::instance().clear();
        Document_fixture::TearDown();
    }
    CRureVevDoc* m_doc = nullptr;
    qItem* m_dig = nullptr;
    qItem* m_pour = nullptr;
};

TEST_F(Focus_items, BoundObjectFocusesItsItemAfterTheDelayAlsoAcrossTheTickWrap) {
    fake_tick = 0xFFFFFF00u; // 256 ms before the tick count wraps
    CVQDocItem server(m_dig);
    CFitClient bound;
    bound.link(&server, 0, 0);
    focus_data_object_item(&bound);
    EXPECT_EQ(focus_activator.focused_object(), m_dig);
    EXPECT_EQ(focus_activator.activation_due(), fake_tick + 500u);
    fake_tick += 499;
    EXPECT_FALSE(focus_activator.activate_pending(0)) << "not before 500 ms";
    fake_tick += 2;
    EXPECT_TRUE(focus_activator.activate_pending(0)) << "due past the wrap";

    CFitClient unbound;
    focus_data_object_item(&unbound);
    EXPECT_EQ(focus_activator.focused_object(), m_dig) << "an object without an item changes nothing";
    // A client whose server stands for several items (no item of its own) changes nothing either.
    CFitServer several;
    CFitClient multi;
    multi.link(&several, 0, 0);
    focus_data_object_item(&multi);
    EXPECT_EQ(focus_activator.focused_object(), m_dig);
    multi.link(nullptr, 0, 0);
    focus_data_object_item(nullptr);
    EXPECT_EQ(focus_activator.focus_record().object.get(), nullptr);
    bound.link(nullptr, 0, 0);
}

// The document's cursor focus names an entity item, or an object that reports the one it stands for;
// anything else holds no item.
TEST_F(Focus_items, TheCursorFocusItemOfADocument) {
    CEntityDocItem* dig = CEntityDocItem::CreateItemCommunicator(m_dig);
    ASSERT_NE(dig, nullptr);
    struct Stand_in : CFitServer {
        explicit Stand_in(CFitFace* target) : m_target(target) {}
        int GetLongData(long& out, long id) override {
            if (id != CVQDocItem::data_doc_item || m_target == nullptr)
                return 0;
            out = static_cast<long>(m_target->get_fit_handle());
            return 1;
        }
        CFitFace* m_target;
    } standing_for_dig(dig), standing_for_nothing(nullptr);
    struct Case {
        const char* what;
        h_target* object;
        qItem* expected;
    } const cases[] = {
        {"an entity item", dig, m_dig},
        {"an object standing for one", &standing_for_dig, m_dig},
        {"an object standing for none", &standing_for_nothing, nullptr},
        {"nothing", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        set_cursor_focus_info(m_doc, nullptr, c.object);
        EXPECT_EQ(get_cursor_focus_item(m_doc), c.expected) << c.what;
    }
    forget_cursor_focus_info(m_doc);
    EXPECT_EQ(get_cursor_focus_item(m_doc), nullptr);

    // A tree node stands for its item's entity item; a plain document item is none.
    CSuperDocItem node(m_pour, 0, nullptr);
    ASSERT_NE(CEntityDocItem::CreateItemCommunicator(m_pour), nullptr);
    EXPECT_EQ(entity_item_of_doc_item(&node), CEntityDocItem::FindItemCommunicator(m_pour));
    EXPECT_EQ(entity_item_of_doc_item(dig), dig);
    CVQDocItem plain(m_dig);
    EXPECT_EQ(entity_item_of_doc_item(&plain), nullptr);
    EXPECT_EQ(entity_item_of_doc_item(nullptr), nullptr);
}

// Every copy of a focus record registers its item in a live-item record of the selection set; the
// records come in chunks that stay chained when the selection is cleared.
TEST_F(Focus_items, CopiedFocusRecordsTakeLiveItemRecordsOfTheSelectionSet) {
    iSelection_set& set = iSelection_set::instance();
    set.clear();
    const auto& records = set.live_records();
    EXPECT_EQ(records.size(), 0u);

    focus_activator.set_focus(m_dig, nullptr, 0);
    ASSERT_EQ(records.size(), 1u) << "the focus activator keeps a copy of the record it is given";
    EXPECT_EQ(records.at(0)->kind, 1u);
    EXPECT_EQ(records.at(0)->registered, 1u);
    EXPECT_EQ(records.at(0)->sequence, 0u);

    Focus_record gone;
    gone.kind = 1;
    gone.extra = 7;
    {
        h_target passing;
        gone.object = &passing;
    }
    const Focus_record copy = gone;
    EXPECT_EQ(copy.object.get(), nullptr);
    ASSERT_EQ(records.size(), 2u);
    const Live_item_record& second = *records.at(1);
    EXPECT_EQ(second.registered, 0u) << "the copied record's item had gone";
    EXPECT_EQ(second.extra, 7u);
    EXPECT_EQ(second.sequence, 1u);
    EXPECT_EQ(second.reserved, 0u);

    // Past a chunk's last record the next chunk is chained; the records keep their places.
    const Live_item_record* first = records.at(0);
    std::vector<Focus_record> copies(3 * iSelection_set::live_records_per_chunk, gone);
    EXPECT_EQ(records.size(), 2 + copies.size());
    EXPECT_GE(records.chunk_count(), 3u);
    EXPECT_EQ(records.at(0), first);
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records.at(i)->sequence, i);

    const std::size_t chunks = records.chunk_count();
    set.clear();
    EXPECT_EQ(records.size(), 0u);
    EXPECT_EQ(records.chunk_count(), chunks) << "emptied, its chunks kept";
    const Focus_record again = gone;
    EXPECT_EQ(records.at(0), first) << "the first chunk serves again";
}

TEST_F(Focus_items, RememberedWindowOnlyWhileItExists) {
    HWND outer =
        ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND inner = ::CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, outer, nullptr, nullptr, nullptr);
    HWND other =
        ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    remember_focus_window(inner);
    EXPECT_EQ(get_remembered_focus_window(), inner);
    EXPECT_FALSE(is_outside_window(outer, inner));
    EXPECT_TRUE(is_outside_window(outer, other));
    EXPECT_FALSE(is_outside_window(nullptr, other));
    ::DestroyWindow(outer);
    EXPECT_EQ(get_remembered_focus_window(), nullptr) << "a destroyed window is not handed out";
    remember_focus_window(nullptr);
    ::DestroyWindow(other);
}

} // namespace
