#include "document/context_operations.h"
#include "document/focus_items.h"

#include "document/uiFocus_activator.h"

#include "document_test_support.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/operations/UOKernel.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"

namespace {

using Ids = std::vector<long>;

// Dig's context menu after its one progress command: its own groups, then the project's commands.
const char* const after_progress_entry =
    "|-|Colore[Rosso|Verde]|-|Copia il nome|Ricordamelo|Confronta le note con "
    "quelle salvate|Dettagli...|Apri|Aggiungi un passo|Passi...|-|"
    "Aggiungi attività|Esporta le attività...|Mostrami: aggiungi un'attività|Mostra il foglio di "
    "controllo|Mostra il foglio delle proprietà|Fogli come pannelli|Calcola programma|Colonne del "
    "programma|-|Raggruppa per luogo di inizio|Sottogruppi "
    "per luogo di fine|Nessun "
    "raggruppamento|Comprimi tutto|Comprimi il primo livello|Espandi fino al livello 2|Salva le "
    "colonne come 'Planning'|Ripristina le colonne|Modifica le colonne|Traccia degli script";

// A planning project with the default repository's operations: an activity offers the group
// "Progress" (1000) with "Mark as complete" (1001, while Progress < 100) and "Reset progress" (1002,
// while Progress > 0), the group "Look" (1010) with the submenu "Colour" (1011: Red 1012, Green
// 1013); the project offers "Add activity" (2001).
class Context_operations : public Dig_and_pour_fixture {
protected:
    void SetUp() override {
        Dig_and_pour_fixture::SetUp();
        m_project = project_item();
    }
    // A user operation of the owner type, with the order, id and caption given and the expression "1".
    qItem* add_user_operation(const char* owner_type, long order, long id, const char* caption) {
        auto& engine = qEngine_resources::instance();
        qItem* op = engine.create_item(m_doc->GetCallingThread(), engine.get_qtype("UserOperation"));
        op->setQString("OwnerType", vq_string(owner_type));
        op->setQLong("OrderNo", order);
        op->setQLong("Id", id);
        op->setQLong("KindKey", 1);
        op->setQString("Caption", vq_string(caption));
        op->setQString("Expression", vq_string("1"));
        return op;
    }
    Ids collect(qItem* item, qItem* context, unsigned flags = 0) {
        m_ops.set_size(0);
        build_context_operations(m_doc, m_ops, m_ids, flags, item, context);
        Ids ids;
        for (const auto* op : m_ops)
            ids.push_back(op->Id);
        return ids;
    }
    // The popup's entries as text: captions, "-" for separators, submenus in brackets.
    static std::string menu_text(HMENU menu) {
        std::string s;
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            if (!s.empty())
                s += "|";
            if (::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) {
                s += "-";
                continue;
            }
            char text[128] = {};
            ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            s += text;
            if (HMENU sub = ::GetSubMenu(menu, i))
                s += "[" + menu_text(sub) + "]";
        }
        return s;
    }

    qItem* m_project = nullptr;
    dynamic_array<User_operation_info*> m_ops;
    Operation_id_to_item m_ids;
};

TEST_F(Context_operations, ItemThenContextOperationsFromTheModel) {
    EXPECT_EQ(collect(m_dig, m_project),
              (Ids{1000, 1001, 1010, 1011, 1012, 1013, 1030, 1031, 1032, 1033, 1034,
                   1220, 9274, 9275, 2001, 2003, 2002, 9162, 9173, 9174, 9400, 9401,
                   1020, 1025, 9165, 1026, 1021, 9164, 1022, 1023, 1024, 2004, 2005}));
    EXPECT_EQ(m_ops[m_ops.get_count() - 1]->origin, User_operation_info::origin_context);
    EXPECT_EQ(collect(m_pour, m_project),
              (Ids{1000, 1002, 1010, 1011, 1012, 1013, 1030, 1031, 1032, 1033, 1034,
                   1220, 9274, 9275, 2001, 2003, 2002, 9162, 9173, 9174, 9400, 9401,
                   1020, 1025, 9165, 1026, 1021, 9164, 1022, 1023, 1024, 2004, 2005}));
    // The sheet's operations are the project's: a group row, which focuses no activity, offers them.
    const Ids project_own{2001, 2003, 2002, 9162, 9173, 9174, 9400, 9401, 1020, 1025,
                          9165, 1026, 1021, 9164, 1022, 1023, 1024, 2004, 2005};
    EXPECT_EQ(collect(m_project, m_project), project_own) << "the item is the context item";
    EXPECT_EQ(collect(nullptr, nullptr), project_own) << "nothing focused: the project's own";
    focus_activator.set_focus(m_dig, nullptr, 0);
    EXPECT_EQ(collect(nullptr, nullptr, context_ops_focused_item).front(), 1000) << "the focused item";

    // Once the focused item is activated its page stands for it: the project's own operations stay out
    // until the focus changes again.
    add_user_operation("tl_Project", 40, 9200, "Renumber");
    UOKernel::instance().InvalidateMenus();
    EXPECT_EQ(collect(m_dig, m_project).back(), 9200) << "not activated: every context operation";
    // A focus request with the marker flag (0x10) sets the activated flag; one without it clears it.
    focus_activator.set_focus(m_dig, nullptr, uiFocus_activator::focus_keep_selection);
    ASSERT_TRUE(focus_activator.is_activated());
    focus_activator.set_focus(m_dig, nullptr, 0);
    EXPECT_FALSE(focus_activator.is_activated());
    EXPECT_EQ(collect(m_dig, m_project).back(), 9200);
    focus_activator.set_focus(m_dig, nullptr, uiFocus_activator::focus_keep_selection);
    EXPECT_EQ(collect(m_dig, m_project),
              (Ids{1000, 1001, 1010, 1011, 1012, 1013, 1030, 1031, 1032, 1033, 1034, 1220, 9274, 9275}))
        << "the item's own operations, none of the project's";
    EXPECT_EQ(collect(nullptr, m_project), Ids{});
    EXPECT_EQ(collect(m_project, m_project), Ids{}) << "the context pass alone, and it stays out";
    focus_data_object_item(nullptr);
    EXPECT_FALSE(focus_activator.is_activated()) << "a focus change clears the mark";
    EXPECT_EQ(collect(nullptr, m_project).back(), 9200);
}

TEST_F(Context_operations, WithoutAContextItemTheFocusActivatorsContextDocumentItemIsTaken) {
    EXPECT_EQ(focus_activator.context_doc_item(), m_project) << "a new project is its items' context";
    const Ids project_own = collect(m_project, m_project);
    EXPECT_EQ(collect(m_dig, nullptr), collect(m_dig, m_project));
    // A go-to makes its target the context: the target's own operations are then offered as the
    // context's, in the one pass with the context's own subject.
    m_doc->ExploreItem(m_dig);
    EXPECT_EQ(focus_activator.context_doc_item(), m_dig);
    const Ids dig_as_context = collect(m_dig, m_dig);
    ASSERT_FALSE(dig_as_context.empty());
    EXPECT_EQ(collect(m_dig, nullptr), dig_as_context);
    for (const User_operation_info* op : m_ops)
        EXPECT_EQ(op->origin, User_operation_info::origin_context) << op->Id;
    EXPECT_EQ(collect(nullptr, nullptr), dig_as_context) << "nothing focused: the context's own";
    // A project that closes takes its context along.
    focus_activator.reset();
    EXPECT_EQ(collect(nullptr, nullptr), Ids{});
    EXPECT_EQ(collect(m_project, nullptr), project_own) << "the project's own, as an item";
}

TEST_F(Context_operations, SelectionKeepsOnlyWhatEveryItemOffers) {
    // Dig is selected with Pour focused: "Mark as complete" and "Reset progress" each suit only one.
    focus_activator.set_focus(m_dig, nullptr, 0);
    focus_activator.set_focus(m_pour, nullptr, uiFocus_activator::focus_move_previous);
    EXPECT_EQ(collect(nullptr, m_project, context_ops_focused_item),
              (Ids{1000, 1010, 1011, 1012, 1013, 1030, 1031, 1032, 1033, 1034, 1220,
                   9274, 9275, 2001, 2003, 2002, 9162, 9173, 9174, 9400, 9401, 1020,
                   1025, 9165, 1026, 1021, 9164, 1022, 1023, 1024, 2004, 2005}));
    const Multicontext_evaluator* red = m_ids.look_up(1012);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->get_items(), (std::vector<qItem*>{m_pour, m_dig})) << "bound to both";

    // A mixed selection (an activity and the project) has no item operations in common.
    focus_activator.reset();
    iSelection_set::instance().clear();
    focus_activator.set_focus(m_project, nullptr, 0);
    focus_activator.set_focus(m_dig, nullptr, uiFocus_activator::focus_move_previous);
    qItem* calendar = qEngine_resources::instance().get_qtype("Calendar")->GetQAllItemCollection()->GetAt(0);
    EXPECT_EQ(collect(nullptr, calendar, context_ops_focused_item), Ids{});
}

TEST_F(Context_operations, MenuShowsGroupsAndSubmenusAndRunsTheChosenOperation) {
    HMENU popup = ::CreatePopupMenu();
    Operation_menu menu;
    EXPECT_EQ(menu.Fill(popup, m_doc, m_dig, m_project), 28);
    EXPECT_EQ(menu_text(popup), std::string("Segna come completata") + after_progress_entry);

    qThread* thread = m_doc->GetCallingThread();
    const std::size_t steps = thread->undo_steps();
    const UINT complete = Operation_menu::first_command;
    ASSERT_EQ(menu.GetOperation(complete)->Id, 1001);
    EXPECT_TRUE(menu.Run(complete));
    EXPECT_EQ(m_dig->getQLong("Progress"), 100);
    EXPECT_EQ(menu.GetLastResult(), nullptr) << "a command that makes nothing answers no item";
    EXPECT_EQ(thread->undo_steps(), steps + 1) << "one undo step";
    SOperationStat stat;
    ASSERT_TRUE(m_doc->GetOperationStatistics().GetOperationStat(1001, stat));
    EXPECT_EQ(stat.uses, 1) << "the execution is counted";
    EXPECT_FALSE(menu.Run(complete)) << "no longer offered for a complete activity";

    // Filled again, the menu offers what the item offers now; the project's command works on it.
    EXPECT_EQ(menu.Fill(popup, m_doc, m_dig, m_project), 28);
    EXPECT_EQ(menu_text(popup), std::string("Azzera l'avanzamento") + after_progress_entry);
    const std::size_t before = activity_names().size();
    EXPECT_TRUE(menu.Run(Operation_menu::first_command + 10));
    EXPECT_EQ(activity_names().size(), before + 1);
    // The command answers the activity it made.
    qCollection* all = qEngine_resources::instance().get_qtype("Activity")->GetQAllItemCollection();
    ASSERT_NE(menu.GetLastResult(), nullptr);
    EXPECT_EQ(menu.GetLastResult(), all->GetAt(all->GetElementsNo() - 1));
    EXPECT_EQ(menu.GetLastResult()->getQString("Name").str(), "Nuova attività");
    EXPECT_FALSE(menu.Run(Operation_menu::first_command + 23)) << "not an entry";

    EXPECT_EQ(menu.Fill(popup, m_doc, m_project, m_project), 18);
    EXPECT_EQ(menu_text(popup),
              "Aggiungi attività|Esporta le attività...|Mostrami: aggiungi un'attività|Mostra il foglio di "
              "controllo|Mostra il foglio delle proprietà|Fogli come pannelli|Calcola programma|Colonne del "
              "programma|-|Raggruppa per luogo di inizio|Sottogruppi "
              "per luogo di fine|Nessun "
              "raggruppamento|Comprimi tutto|Comprimi il primo livello|Espandi fino al livello 2|Salva le "
              "colonne come 'Planning'|Ripristina le colonne|Modifica le colonne|Traccia degli script");
    ::DestroyMenu(popup);
}

TEST_F(Context_operations, OperationsPopupIsAddedToAMenuBarOnce) {
    HMENU bar = ::CreateMenu();
    ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(::CreatePopupMenu()), "&File");
    EXPECT_EQ(find_operations_popup(bar), nullptr);
    HMENU popup = add_operations_popup(bar);
    EXPECT_NE(popup, nullptr);
    EXPECT_EQ(add_operations_popup(bar), popup);
    EXPECT_EQ(::GetMenuItemCount(bar), 2);
    ::DestroyMenu(bar);
}

TEST_F(Context_operations, StatusItemsAndTheirModesWrittenBack) {
    qType* status_type = qEngine_resources::instance().get_qtype("UserOperationStatus");
    ASSERT_NE(status_type, nullptr);
    // The user works on Dig through a context menu.
    Qvm_interpreter* vm = m_doc->GetBasicInterpreter();
    vm->SetValue(kernel::script::Value::from_object(kernel::binding::item_object(m_dig)),
                 "g_ContextMenuContextItem");
    EXPECT_EQ(get_context_menu_context_item(m_doc), m_dig);
    qItem* quoted = add_user_operation("Activity", 30, 9100, "Say \"hi\"");
    quoted->setQString("IconExpr", vq_string("self.Progress + 40"));
    quoted->setQLong("IconKey", 7);
    UOKernel::instance().InvalidateMenus();
    EXPECT_EQ(build_operation_status_items(m_doc), 12)
        << "1001, 1011, 1012, 1013, 1031, 1032, 1033, 1034, "
           "1220, 9274, 9275, 9100; headers get none, and the sheet's "
           "are the project's";
    qCollection* all = status_type->GetQAllItemCollection();
    ASSERT_EQ(all->GetElementsNo(), 12);
    std::map<long, qItem*> by_id;
    for (int i = 0; i < all->GetElementsNo(); ++i)
        by_id[all->GetAt(i)->getQLong("OperationId")] = all->GetAt(i);
    ASSERT_TRUE(by_id.count(1012));
    EXPECT_EQ(by_id[1012]->getQString("Caption").str(), "Rosso");
    EXPECT_EQ(by_id[1012]->getQLong("StatusKey"), 4);
    EXPECT_EQ(by_id[1012]->getQLong("UpperOperationId"), 1011);
    EXPECT_EQ(by_id[9100]->getQString("Caption").str(), "Say \"hi\"") << "stored as the user reads it";
    EXPECT_EQ(by_id[9100]->getQLong("IconKey"), 40) << "the icon expression, run on Dig";

    // Modes chosen by the user: 1 and 2 are taken, a value with other bits is refused.
    COperationStatistics& stats = m_doc->GetOperationStatistics();
    stats.PutOperationStat(1013, {4 | 0x10, 7, 0});
    by_id[1012]->setQLong("StatusKey", 1);
    by_id[1013]->setQLong("StatusKey", 2);
    by_id[1001]->setQLong("StatusKey", 0x31);
    EXPECT_EQ(apply_operation_status_items(m_doc), 11) << "all but the forged one";
    SOperationStat s;
    stats.GetOperationStat(1012, s);
    EXPECT_EQ(s.state, 1);
    stats.GetOperationStat(1013, s);
    EXPECT_EQ(s, (SOperationStat{2 | 0x10, 7, 0})) << "only the mode changes";
    stats.GetOperationStat(1001, s);
    EXPECT_EQ(s.state, 4) << "a forged status key changes nothing";

    vm->SetValue(
        kernel::script::Value::from_long(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(m_dig))),
        "g_ContextMenuContextItem");
    EXPECT_EQ(get_context_menu_context_item(m_doc), nullptr) << "a number is never an item";
}

} // namespace
