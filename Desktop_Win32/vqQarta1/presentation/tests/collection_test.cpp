// Collection through a contract: the same rows at once and on the data-set worker, the "<none>" row,
// the collection mode, and the worker never reading the contract.
#include "presentation_fixture.h"

#include "presentation/Data_accumulator_command_parser.h"
#include "presentation/Presentation_resolver.h"

#include "vqkernel/dataset/accumulator.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_container.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_worker.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Component_array.h"
#include "vqkernel/script_machine.h"

#include <map>
#include <string>
#include <vector>

namespace {

using S = General_spreadsheet_presentation_settings;

std::vector<std::string> rows_of(const Tree_data_index_set* set) {
    std::vector<std::string> out;
    const auto* index = static_cast<const Data_set_index*>(set);
    for (int r = 0; r < index->size(); ++r) {
        const Tree_data_item& row = *index->at_row(r);
        if (qItem* item = qItem::from_handle(row.item))
            out.push_back(item->getQString("Code").str());
        else
            out.push_back("G:" + data_set_row_text(*index, row).str());
    }
    return out;
}

class Collection_test : public Collecting_presentation_fixture {
public:
    ipointer<Presentation_contract> contract() { return contract_over_activities(); }
};

TEST_F(Collection_test, AtOnceAndOnTheWorkerGiveTheSameRows) {
    const char* codes[] = {"C3", "A1", "B2", "E5", "D4"};
    for (const char* code : codes)
        add_activity(code, "Task");

    auto sync = contract();
    sync->set_force_synchronous(true);
    Presentation_resolver rs(sync.get());
    EXPECT_EQ(rs.get_collection_mode(), 0);
    Tree_data_index_set* sync_rows = rs.get_active_set();
    ASSERT_NE(sync_rows, nullptr);
    EXPECT_EQ(rs.get_last_collection_job(), nullptr);
    EXPECT_EQ(rows_of(sync_rows), (std::vector<std::string>{"A1", "B2", "C3", "D4", "E5"}))
        << "sorted by the order field (Code) of the instructions built for the type";

    auto async = contract();
    Presentation_resolver ra(async.get());
    ra.get_general_settings()->add_expression_def_long(1, 0, 2);
    EXPECT_EQ(ra.get_collection_mode(), 1) << "a collector thread other than -1 and 0";
    ASSERT_TRUE(ra.start_collection());
    Data_set_worker_job* job = ra.get_last_collection_job();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(async->get_collection_job(), job);
    // The worker reads the snapshot taken when the job was queued, not the items as they are now.
    qItem* late = add_activity("A0", "Late");
    Tree_data_index_set* async_rows = ra.get_active_set();
    ASSERT_NE(async_rows, nullptr);
    EXPECT_TRUE(job->is_completed());
    EXPECT_EQ(rows_of(async_rows), rows_of(sync_rows));
    (void)late;
    EXPECT_EQ(Presentation_resolver(async.get()).get_active_set(), async_rows) << "cached once";
}

TEST_F(Collection_test, TheNoneRowComesFirstAndAloneInAnEmptyResult) {
    auto c = contract();
    c->set_force_synchronous(true);
    c->set_none_row(true);
    Presentation_resolver r(c.get());
    ASSERT_NE(r.get_column_preset(), nullptr);
    Tree_data_index_set* rows = r.get_active_set();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows_of(rows), (std::vector<std::string>{"G:<none>"}));

    add_activity("B", "Task");
    add_activity("A", "Task");
    auto d = contract();
    d->set_force_synchronous(true);
    d->set_none_row(true);
    Presentation_resolver rd(d.get());
    EXPECT_EQ(rows_of(rd.get_active_set()), (std::vector<std::string>{"G:<none>", "A", "B"}));
    EXPECT_EQ(static_cast<Data_set_index*>(rd.get_active_set())->check_invariants(), "");
}

TEST_F(Collection_test, CombosAndForcedContractsCollectAtOnce) {
    struct Case {
        const char* name;
        bool fixed, forced;
        std::int32_t thread_setting;
        bool has_setting;
        int mode;
    } cases[] = {
        {"no setting", false, false, 0, false, 0}, {"-1", false, false, -1, true, 0},
        {"0", false, false, 0, true, 0},           {"1", false, false, 1, true, 1},
        {"open combo", true, false, 1, true, 0},   {"forced", false, true, 1, true, 0},
    };
    for (const auto& cs : cases) {
        auto c = contract();
        c->set_combo_list(cs.fixed);
        c->set_force_synchronous(cs.forced);
        Presentation_resolver r(c.get());
        S* s = r.get_general_settings();
        ASSERT_NE(s, nullptr);
        s->remove_expression_def(0, 2);
        if (cs.has_setting)
            s->add_expression_def_long(cs.thread_setting, 0, 2);
        EXPECT_EQ(r.get_collection_mode(), cs.mode) << cs.name;
    }
}

} // namespace

namespace {

TEST_F(Collection_test, ACloneTakesOverTheRunningJobAndMask0x1000CollectsAgain) {
    add_activity("B", "Task");
    add_activity("A", "Task");
    auto c = contract();
    Presentation_resolver r(c.get());
    r.get_general_settings()->add_expression_def_long(1, 0, 2);
    ASSERT_TRUE(r.start_collection());
    Data_set_worker_job* job = c->get_collection_job();
    ASSERT_NE(job, nullptr);

    ipointer<Presentation_contract> clone(r.clone(0));
    EXPECT_EQ(c->get_collection_job(), nullptr) << "the old contract lets the job go";
    EXPECT_EQ(clone->get_collection_job(), job);
    EXPECT_EQ(job->m_nTakenOver, 1);
    Presentation_resolver cr(clone.get());
    ASSERT_NE(cr.get_active_set(), nullptr);
    EXPECT_EQ(rows_of(cr.get_active_set()), (std::vector<std::string>{"A", "B"}));

    // 0x1000 collects again from the same source: the new activity shows.
    add_activity("C", "Task");
    ipointer<Presentation_contract> again(cr.clone(0x1000));
    Presentation_resolver ar(again.get());
    EXPECT_TRUE(again->request_flags().test(request_named_instructions));
    EXPECT_EQ(ar.get_source_kind(), source_kind_owned_collection);
    EXPECT_EQ(rows_of(ar.get_active_set()), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(rows_of(cr.get_active_set()), (std::vector<std::string>{"A", "B"}))
        << "the clone's own set is kept";
}

TEST_F(Collection_test, TheOptionsItemIsAnItemOfTheNamedTypeOnly) {
    qItem* site = qEngine_resources::instance().create_item(
        thread, qEngine_resources::instance().get_qtype("Location"));
    site->SetProperty(thread, "Name", variant("Depot"));
    *kernel::script::Script_machine::current().global_slot("TheDepot") =
        kernel::binding::to_value(variant(site));
    auto c = contract();
    Presentation_resolver r(c.get());
    S* s = r.get_general_settings();
    const std::string id = std::to_string(site->get_id_lo());
    struct Case {
        const char* name;
        std::string text;
        qItem* item;
    } cases[] = {
        {"the depot", "o as Location = TheDepot", site},
        {"a location asked as an activity", "o as Activity = TheDepot", nullptr},
        {"a number is no item", "o as Location = " + id, nullptr},
        {"a script error", "o as Location = nothing.Name", nullptr},
    };
    for (const auto& cs : cases) {
        s->add_expression_def(vq_string(cs.text.c_str()), 0, 11);
        c->state_flags().set(state_options_source_cached, false);
        EXPECT_EQ(r.get_options_item(), cs.item) << cs.name;
    }
    *kernel::script::Script_machine::current().global_slot("TheDepot") = kernel::script::Value();
}

TEST_F(Collection_test, ColumnsWithAnAccumulatorExpressionSumUpTheirGroups) {
    add_activity("A1", "Task");
    add_activity("A2", "Task");
    add_activity("B1", "Other");
    {
        auto plain = contract();
        plain->set_force_synchronous(true);
        Presentation_resolver r(plain.get());
        Column_preset_definition* preset = r.get_column_preset();
        ASSERT_NE(preset, nullptr);
        int asking = 0;
        for (int i = 0; i < preset->get_columns_count(); ++i)
            asking += preset->get_column(i)->remove_expression_def(
                0, Data_accumulator_command_parser::expression_accumulator);
        EXPECT_GE(asking, 1) << "the default repository's sheet of activities sums its durations";
        ASSERT_NE(r.get_active_set(), nullptr);
        EXPECT_FALSE(r.has_accumulators()) << "no column asks for one";
    }
    auto c = contract();
    c->set_force_synchronous(true);
    Presentation_resolver r(c.get());
    Auto_collector_instructions* code = r.get_collector_instructions();
    ASSERT_NE(code, nullptr);
    code->group_levels().push_back({"self.Name", Collector_sort_direction::ascending, ""});
    Column_preset_definition* preset = r.get_column_preset();
    ASSERT_NE(preset, nullptr);
    ASSERT_GE(preset->get_columns_count(), 1);
    Column_definition* column = preset->get_column(0);
    column->add_expression_set(vq_string("1"), 0, Data_accumulator_command_parser::expression_accumulator);

    const auto* index = static_cast<const Data_set_index*>(r.get_active_set());
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(r.has_accumulators());
    ASSERT_NE(index->accumulated, nullptr);
    std::map<std::string, long> totals;
    for (int row = 0; row < index->size(); ++row) {
        const Tree_data_item& entry = *index->at_row(row);
        if (entry.row_kind == Tree_data_item::row_kind_group && entry.accumulator_key)
            totals[data_set_row_text(*index, entry).str()] =
                index->accumulated->get_accumulated_value(column->get_column_id(), entry.accumulator_key)
                    .ToLong();
    }
    EXPECT_EQ(totals, (std::map<std::string, long>{{"Other", 1}, {"Task", 2}}));
}

TEST_F(Collection_test, TheAccumulatorProviderAsksForTheTreePathOnlyWhenNothingElseIsPending) {
    add_activity("A", "Task");
    struct Case {
        const char* name;
        bool provider;
        std::uint32_t pending, after;
    } cases[] = {
        {"nothing pending", true, 0, request_refresh_tree_path},
        {"the tree path already", true, request_refresh_tree_path, request_refresh_tree_path},
        {"select by text", true, request_refresh_select_text, request_refresh_select_text},
        {"select nothing", true, request_refresh_select_nothing, request_refresh_select_nothing},
        {"no provider", false, 0, 1},
    };
    for (const auto& cs : cases) {
        Tree_data_container provider;
        auto c = contract();
        c->set_force_synchronous(true);
        if (cs.provider)
            c->set_accumulator_provider(&provider);
        c->request_refresh(cs.pending);
        Presentation_resolver r(c.get());
        ASSERT_TRUE(r.start_collection()) << cs.name;
        EXPECT_EQ(c->get_refresh_request(), cs.after) << cs.name;
        EXPECT_EQ((r.get_iterator_instructions()->options &
                   Iteration_instructions::option_registered_with_provider) != 0,
                  cs.provider)
            << cs.name;
        EXPECT_EQ(provider.get_auto_collector_container() != nullptr, cs.provider) << cs.name;
    }
}

TEST_F(Collection_test, AnOpenComboListKeepsWhatItsFilterPassesInItsOrder) {
    add_activity("A", "Zeta");
    add_activity("B", "Alpha");
    add_activity("C", "Mid");
    {
        auto plain = contract();
        plain->set_force_synchronous(true);
        EXPECT_EQ(rows_of(Presentation_resolver(plain.get()).get_active_set()),
                  (std::vector<std::string>{"A", "B", "C"}));
    }
    auto c = contract();
    c->set_combo_list(true);
    c->set_combo_source_type(activity);
    c->set_combo_column_texts(
        {vq_string(""), vq_string("self.Code <> \"C\""), vq_string(""), vq_string("self.Name")});
    Presentation_resolver r(c.get());
    EXPECT_EQ(rows_of(r.get_active_set()), (std::vector<std::string>{"B", "A"}));
    ASSERT_NE(r.get_collector_instructions(), nullptr);
    EXPECT_EQ(r.get_collector_instructions()->get_sort_keys().front().expression, "self.Name");

    // Its columns are the ones its texts name, and its "<none>" row comes first.
    auto n = contract();
    n->set_combo_list(true);
    n->set_combo_source_type(activity);
    n->set_none_row(true);
    n->set_combo_column_texts({vq_string("Name;Code"), vq_string(""), vq_string(""), vq_string("")});
    Presentation_resolver rn(n.get());
    Column_preset_definition* preset = rn.get_column_preset();
    ASSERT_NE(preset, nullptr);
    ASSERT_EQ(preset->get_columns_count(), 2);
    EXPECT_STREQ(preset->get_column(1)->get_expression_def(0, 1).c_str(), "self.Code");
    EXPECT_EQ(rows_of(rn.get_active_set()).front(), "G:<none>");
}

TEST_F(Collection_test, TheAutomaticDefaultIsTheNamedPresentationsDefaultBeforeItsActiveOnes) {
    add_activity("A", "Zeta");
    add_activity("B", "Alpha");
    Presentation_header* named =
        presentation_library.create_presentation(Presentation_signature_string("Named"));
    ASSERT_NE(named, nullptr);
    auto c = contract();
    c->set_knob_parameter_text(vq_string("Fresh"));
    c->set_force_synchronous(true);
    c->set_presentation_name(vq_string("Named"));
    Presentation_resolver r(c.get());
    const std::uint16_t kind = r.get_source_kind();
    ASSERT_NE(r.get_source_descriptor(), nullptr);
    const Source_descriptor key = *r.get_source_descriptor();
    auto by = [&](const char* expression) {
        auto code = build_auto_collector_instructions(activity, kind, key);
        code->sort_keys() = {{expression, Collector_sort_direction::ascending}};
        return code;
    };
    named->save_as_default(*by("self.Name"), vq_string("Saved"));
    ASSERT_GE(
        Component_array<Auto_collector_instructions>(named->get_base_content_array()).find_default(kind, key),
        0);
    named->fill_current_content_array_if_needed();
    named->put_component(by("self.Code").release());

    ASSERT_NE(r.get_collector_instructions(), nullptr);
    EXPECT_EQ(r.get_collector_instructions()->get_sort_keys().front().expression, "self.Name");
    EXPECT_EQ(rows_of(r.get_active_set()), (std::vector<std::string>{"B", "A"}));
}

} // namespace
