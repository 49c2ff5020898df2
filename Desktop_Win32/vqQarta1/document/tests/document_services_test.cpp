// Go to item, check-out, view ports and member pages of the project document.
#include "document/check_out.h"
#include "document/goto_item.h"
#include "document/goto_queue.h"
#include "document/member_pages.h"

#include "document_test_support.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"

namespace {

using namespace vqdoc;
using kernel::script::Value;

class Document_services : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        auto& engine = qEngine_resources::instance();
        m_pPlain = engine.create_type(0x40400230, "Plain");
        m_pPlain->add_property("Name", variant::vt_string);
        m_pHooked = engine.create_type(0x40400231, "Hooked");
        // The hook answers no item: it vetoes every navigation to its items.
        m_pHooked->add_operation("sys_OnGotoItem", "null");
        m_pDoc = new_document();
    }
    qItem* make(qType* type) { return qEngine_resources::instance().create_item(m_pThread, type); }

    qType* m_pPlain = nullptr;
    qType* m_pHooked = nullptr;
    CRureVevDoc* m_pDoc = nullptr;
};

TEST_F(Document_services, GotoItemQueuesUnlessTheHookVetoes) {
    Goto_queue queue;
    qItem* plain = make(m_pPlain);
    qItem* hooked = make(m_pHooked);
    int pages = 0, windows = 0;
    Goto_item_options options;
    options.activate_page = true;
    options.activate_explorer_page = [&] { ++pages; };
    options.open_new_window = [&] { ++windows; };

    // No hook: navigates at once.
    EXPECT_TRUE(goto_item(*m_pDoc, queue, nullptr, plain, options));
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(windows, 0);

    // The hook answers no item of its type: the navigation is cancelled and the queue untouched.
    ASSERT_TRUE(has_goto_hook(hooked));
    options.append = true;
    EXPECT_TRUE(goto_item(*m_pDoc, queue, nullptr, hooked, options));
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(pages, 1);

    // Skipping the hook never runs it; an item of another type than the hook's is not asked either.
    options.skip_hook = true;
    options.new_window = true;
    EXPECT_TRUE(goto_item(*m_pDoc, queue, nullptr, hooked, options));
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(windows, 1);
    options.skip_hook = false;
    options.hook_type = m_pPlain;
    EXPECT_TRUE(goto_item(*m_pDoc, queue, nullptr, hooked, options));
    EXPECT_EQ(queue.size(), 3u);
}

// A repository dialog run modally keeps what it changed unless it ends with Cancel (2) or fails; an
// error of code 252 reaches the caller with the changes left open.
TEST_F(Document_services, ModalUserDialogKeepsItsChangesUnlessCancelled) {
    qItem* item = make(m_pPlain);
    struct Case {
        const char* what;
        int answer;
        int thrown; // 0: none
        int result;
        bool kept;
    };
    const Case cases[] = {
        {"OK", 1, 0, 1, true},
        {"a closing code", 7, 0, 7, true},
        {"Cancel", 2, 0, 2, false},
        {"an error", 1, 81, 2, false},
    };
    for (const Case& c : cases) {
        item->SetProperty(m_pThread, "Name", variant(vq_string("prima")));
        m_pThread->commit_transaction();
        bool no_item = true;
        CRureVevDoc::SetModalUserDialogRunner([&](CRureVevDoc& doc, const std::string& name,
                                                  const std::string&, qItem* context, bool, bool, long,
                                                  bool none) -> int {
            EXPECT_EQ(&doc, m_pDoc);
            EXPECT_EQ(name, "Scheda");
            no_item = none;
            context->SetProperty(m_pThread, "Name", variant(vq_string("cambiato")));
            if (c.thrown != 0)
                throw_basic_exeption(c.thrown, "errore");
            return c.answer;
        });
        EXPECT_EQ(m_pDoc->RunModalUserDialog(vq_string("Scheda"), vq_string(""), item, false, false, -1),
                  c.result)
            << c.what;
        EXPECT_EQ(item->getQString("Name").str(), c.kept ? "cambiato" : "prima") << c.what;
        EXPECT_FALSE(m_pThread->has_open_transaction()) << c.what;
        EXPECT_FALSE(no_item) << c.what << ": a context item clears the mode flag";
    }

    CRureVevDoc::SetModalUserDialogRunner(
        [&](CRureVevDoc&, const std::string&, const std::string&, qItem*, bool, bool, long, bool) -> int {
            item->SetProperty(m_pThread, "Name", variant(vq_string("aperto")));
            throw_basic_exeption(252, "interrotto");
        });
    EXPECT_THROW(m_pDoc->RunModalUserDialog(vq_string("Scheda"), vq_string(""), item, false, false, -1),
                 vq_exception);
    EXPECT_TRUE(m_pThread->has_open_transaction()) << "252 leaves the dialog's changes open";
    m_pThread->rollback_transaction();

    bool no_item = false;
    CRureVevDoc::SetModalUserDialogRunner(
        [&](CRureVevDoc&, const std::string&, const std::string&, qItem*, bool, bool, long, bool none) {
            no_item = none;
            return 1;
        });
    EXPECT_EQ(m_pDoc->RunModalUserDialog(vq_string("Impostazioni"), vq_string(""), nullptr, false, false, -1),
              1);
    EXPECT_TRUE(no_item) << "no context item sets the mode flag";
    CRureVevDoc::SetModalUserDialogRunner(nullptr);
    EXPECT_EQ(m_pDoc->RunModalUserDialog(vq_string("Impostazioni"), vq_string(""), nullptr, false, false, -1),
              2)
        << "no dialog can be shown";
}

TEST_F(Document_services, HookRunsWithTheItemBoundAndPutsSelfBack) {
    m_pHooked->add_property("Name", variant::vt_string);
    qItem* item = make(m_pHooked);
    // A name that would break out of any script text it were pasted into.
    item->SetProperty(m_pThread, "Name", variant(vq_string("x\") : system.Quit() : (\"")));
    qItem* other = make(m_pPlain);
    Qvm_interpreter* vm = m_pDoc->GetBasicInterpreter();
    vm->SetSelfRef(Value::from_object(kernel::binding::item_object(other)));
    Goto_queue queue;
    EXPECT_TRUE(goto_item(*m_pDoc, queue, nullptr, item, {}));
    EXPECT_EQ(kernel::binding::object_item(vm->GetSelfRef().object()), other) << "self is put back";
    EXPECT_TRUE(queue.empty());
    vm->SetSelfRef(Value());
}

TEST_F(Document_services, CheckOutRemembersTheAnswerForAll) {
    qItem* item = make(m_pPlain);
    int asked = 0;
    struct Step {
        int pressed;
        bool keep_checked;
        bool answer;
        int asked_after;
    };
    // Closed with the box checked, then every later question answers the remembered flag.
    m_pDoc->SetFlag(check_out_apply_to_all | check_out_answer_yes, false);
    for (const Step& s : {Step{7, false, false, 1}, Step{7, false, false, 2}, Step{6, true, true, 3},
                          Step{7, false, true, 3}}) {
        const bool answer = ask_check_out(*m_pDoc, *item, [&](const std::string& q, bool& all) {
            ++asked;
            EXPECT_NE(q.find("is read only. \nDo you want to check the item out?"), std::string::npos);
            EXPECT_TRUE(all) << "the box opens checked";
            all = s.keep_checked;
            return s.pressed;
        });
        EXPECT_EQ(answer, s.answer);
        EXPECT_EQ(asked, s.asked_after);
    }
    m_pDoc->SetFlag(check_out_apply_to_all | check_out_answer_yes, false);
    EXPECT_FALSE(ask_check_out(*m_pDoc, *item, [](const std::string&, bool&) { return 2; }))
        << "closed without a button";
    EXPECT_TRUE(m_pDoc->IsFlagSet(check_out_apply_to_all));
    EXPECT_FALSE(m_pDoc->IsFlagSet(check_out_answer_yes));
    EXPECT_EQ(check_out_question(*item).rfind("Plain ", 0), 0u);
    m_pDoc->SetFlag(check_out_apply_to_all | check_out_answer_yes, false);
}

TEST_F(Document_services, MemberPages) {
    qType* target = qEngine_resources::instance().create_type(0x40400232, "Target");
    m_pPlain->add_property("Ref", 0x102);
    m_pPlain->add_property("Count", variant::vt_long);
    m_pPlain->add_collection("Parts", 0x40400230);
    m_pPlain->add_operation("Run", "1");
    const Referenced_type ref = [&](const qMember&) { return target; };
    struct Case {
        const char* member;
        bool old_pages;
        std::vector<int> pages;
        qType* type_of_pages;
    };
    const Case cases[] = {
        {"Ref", false, {-7, -8, -12, -22, -26}, target},
        {"Ref", true, {-2, -4, -6, -11, -3, -7, -8, -12, -22, -26}, target},
        {"Count", false, {}, m_pPlain},
        {"Count", true, {-2, -4, -6, -11}, m_pPlain},
        {"Parts", true, {-3, -7, -8, -12, -22, -26}, m_pPlain},
        {"Run", true, {-27}, m_pPlain},
        {"Nothing", false, {-7, -8, -12, -22, -26, -27}, m_pPlain},
        {"Nothing", true, {-3, -7, -8, -12, -22, -26, -27}, m_pPlain},
    };
    for (const Case& c : cases) {
        const Member_pages pages = collect_member_pages(*m_pPlain, c.member, c.old_pages, ref);
        EXPECT_EQ(pages.builtin, c.pages) << c.member << c.old_pages;
        EXPECT_EQ(pages.type_item, c.type_of_pages->GetTypeQItem()) << c.member;
    }
    EXPECT_EQ(collect_member_pages(*m_pPlain, "Ref", false, nullptr).type_item, m_pPlain->GetTypeQItem())
        << "no referenced type: the member's own";
    EXPECT_FALSE(wants_page_identifier(1));
    EXPECT_TRUE(wants_page_identifier(2));
}

} // namespace
