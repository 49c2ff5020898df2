#include "document/CHistory.h"

#include "document_test_support.h"

#include "desktop/Desktops.h"
#include "figura/CEntityDocItem.h"

#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"

namespace {

// Four activities A-D of a planning project to visit; desktops off unless a test switches them on.
class History : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        m_doc = new_planning_project({"A", "B", "C", "D"});
        qCollection* all = qEngine_resources::instance().get_qtype("Activity")->GetQAllItemCollection();
        for (int i = 0; i < all->GetElementsNo(); ++i)
            m_items[all->GetAt(i)->getQString("Name").str()] = all->GetAt(i);
        m_history.SetDocument(m_doc);
    }
    void TearDown() override {
        desktops::set_enabled(false);
        Document_fixture::TearDown();
    }
    qItem* item(const std::string& name) { return m_items.at(name); }
    std::string name_of(qItem* it) const { return it != nullptr ? it->getQString("Name").str() : "-"; }
    void visit(const std::string& names) {
        for (char c : names)
            m_history.Visit(item(std::string(1, c)), 0, false);
    }
    // The names in list order.
    std::string list() const {
        std::string s;
        for (int i = 0; i < m_history.GetCount(); ++i)
            s += name_of(m_history.GetKernelItemAt(i));
        return s;
    }
    std::string back() { return name_of(m_history.GoBack(m_page)); }
    // With desktops, Back follows the visit order: the previous visited entry is activated.
    std::string previous_visited() {
        const long id = m_history.FindPreviousVisitedId(static_cast<long>(m_history.GetCurrentEntryId()));
        return id == -1 ? "-" : name_of(m_history.GoToEntry(id, m_page, false));
    }

    CRureVevDoc* m_doc = nullptr;
    std::map<std::string, qItem*> m_items;
    CHistory m_history;
    std::int64_t m_page = 0;
};

TEST_F(History, WithoutDesktopsAVisitDropsTheEntriesAhead) {
    visit("ABC");
    EXPECT_EQ(back(), "B");
    EXPECT_EQ(back(), "A");
    EXPECT_FALSE(m_history.CanGoBack());
    EXPECT_TRUE(m_history.CanGoForward());
    visit("D");
    EXPECT_EQ(list(), "AD");
    EXPECT_FALSE(m_history.CanGoForward());
    // An item already held gets an entry of its own.
    visit("A");
    EXPECT_EQ(list(), "ADA");
    EXPECT_EQ(name_of(m_history.GoForward(m_page)), "-");
}

TEST_F(History, WithDesktopsBackFollowsTheVisitOrder) {
    desktops::set_enabled(true);
    visit("ABC");
    EXPECT_EQ(back(), "B");
    visit("D");
    EXPECT_EQ(list(), "ABCD") << "nothing is dropped";
    // B was re-stamped right before D: the visit order is A, C, B, D.
    EXPECT_EQ(previous_visited(), "B");
    EXPECT_EQ(previous_visited(), "C");
    EXPECT_EQ(previous_visited(), "A");
    EXPECT_FALSE(m_history.CanGoBack());
    EXPECT_TRUE(m_history.CanGoForward());
    // A visit of an item held re-selects its entry and adds none.
    EXPECT_FALSE(m_history.Visit(item("C"), 0, true));
    EXPECT_EQ(list(), "ABCD");
    EXPECT_EQ(name_of(m_history.GetEntryItem(m_history.GetCurrentIndex())), "C");
    EXPECT_EQ(m_history.GetMostRecentId(), static_cast<long>(m_history.GetCurrentEntryId()));
    m_history.ForgetVisit(static_cast<long>(m_history.GetEntryAt(3)->entry_id));
    EXPECT_EQ(m_history.GetLeastRecentId(), static_cast<long>(m_history.GetEntryAt(3)->entry_id))
        << "a forgotten entry is the least recent";
}

// With desktops, visiting an item held shows its entry's window when asked to; an object shown is
// visited as the item it stands for.
TEST_F(History, AVisitWithDesktopsActivatesTheHeldEntry) {
    // A copy: installing the test's notices replaces what the reference would show.
    desktops::Notices saved;
    saved = desktops::installed_notices();
    std::vector<long> activated;
    desktops::Notices notices = saved;
    notices.activate_entry = [&activated](long id) { activated.push_back(id); };
    desktops::install(notices);
    desktops::set_enabled(true);
    visit("AB");
    const long a = static_cast<long>(m_history.GetEntryAt(0)->entry_id);
    EXPECT_FALSE(m_history.Visit(item("A"), 0, false));
    EXPECT_TRUE(activated.empty());
    EXPECT_FALSE(m_history.Visit(item("A"), 0, true));
    EXPECT_EQ(activated, std::vector<long>{a});
    desktops::install(saved);

    desktops::set_enabled(false);
    ASSERT_NE(m_history.GetEntryAt(0)->GetEntityDocItem(), nullptr);
    EXPECT_EQ(m_history.GetEntryAt(0)->GetEntityDocItem()->GetQItem(), item("A"))
        << "the entry's communicator";
    CVQDocItem shown(item("C"));
    CFitClient client;
    client.link(&shown, 0, 0);
    EXPECT_TRUE(m_history.Visit(static_cast<CFitFace*>(&shown), 0, false));
    EXPECT_TRUE(m_history.Visit(static_cast<CFitFace*>(&client), 0, false));
    EXPECT_EQ(list(), "ACC") << "A was current: B after it went";
    CFitClient unbound;
    EXPECT_FALSE(m_history.Visit(static_cast<CFitFace*>(nullptr), 0, false));
    EXPECT_TRUE(m_history.Visit(static_cast<CFitFace*>(&unbound), 7, false)) << "an entry for nothing";
    EXPECT_EQ(list(), "ACC") << "goes again at once";
    EXPECT_EQ(m_history.GetEntryAt(m_history.GetCurrentIndex())->page_id, 7)
        << "the entry left keeps its page";
    client.link(nullptr, 0, 0);
}

TEST_F(History, KeepsTheLatestHundredEntries) {
    for (int i = 0; i < 101; ++i)
        m_history.Visit(item(i % 2 == 0 ? "A" : "B"), i, false);
    EXPECT_EQ(m_history.GetCount(), CHistory::max_entries);
    EXPECT_EQ(m_history.GetCurrentIndex(), CHistory::max_entries - 1);
    EXPECT_EQ(back(), "B");
    EXPECT_EQ(m_page, 100) << "the page left in the entry before is given back";
}

TEST_F(History, DeadEntriesGoAndThePositionFollowsItsEntry) {
    visit("ABCD");
    back(); // at C
    qEngine_resources::instance().delete_item(m_doc->GetCallingThread(), item("B"));
    EXPECT_EQ(back(), "A") << "the deleted item is skipped";
    EXPECT_EQ(list(), "ACD");
    EXPECT_EQ(m_history.GetCurrentIndex(), 0);
    EXPECT_EQ(name_of(m_history.GoForward(m_page)), "C");
}

TEST_F(History, NoCurrentEntryKeepsTheEntriesOnAVisit) {
    visit("ABC");
    EXPECT_EQ(name_of(m_history.GoToEntry(-1, m_page, false)), "-");
    EXPECT_EQ(m_history.GetCurrentIndex(), -1);
    EXPECT_EQ(m_history.GetCurrentEntryId(), 0u);
    visit("D");
    EXPECT_EQ(list(), "ABCD") << "no entry lies ahead of no position: nothing is lost";
    EXPECT_EQ(m_history.GetCurrentIndex(), 3);
    m_history.GoToEntry(-1, m_page, false);
    EXPECT_EQ(back(), "A") << "Back from no entry goes to the first";
}

TEST_F(History, MoveHandlerTakesTheMoveOverAndResetsItsVariable) {
    visit("AB");
    EXPECT_EQ(m_history.RunHistoryMoveHandler(true), 0) << "no handler, no take-over";
    m_doc->SetHistoryMoveHandler("g_bHistoryBack * 3");
    EXPECT_EQ(m_history.RunHistoryMoveHandler(true), 3);
    EXPECT_EQ(m_history.RunHistoryMoveHandler(false), 0);
    m_doc->SetHistoryMoveHandler("if g_HistoryDefaultItem.Name = \"A\" then\n  7\nelse\n  1\nend if");
    EXPECT_EQ(m_history.RunHistoryMoveHandler(true), 7) << "the target of Back is A";
    const kernel::script::Value v = m_doc->GetBasicInterpreter()->GetValue("g_HistoryDefaultItem");
    EXPECT_EQ(kernel::script::to_long(v), 0);
    EXPECT_EQ(m_history.GetCurrentIndex(), 1) << "the handler moves nothing itself";
}

TEST_F(History, EntryIdsAreUniqueAcrossHistories) {
    CHistory other;
    visit("A");
    other.Visit(item("A"), 0, false);
    EXPECT_NE(other.GetEntryAt(0)->entry_id, m_history.GetEntryAt(0)->entry_id);
    EXPECT_NE(other.GetNumber(), m_history.GetNumber());
    EXPECT_EQ(m_history.FindEntryIndexById(static_cast<long>(other.GetEntryAt(0)->entry_id)), -1);
}

} // namespace
