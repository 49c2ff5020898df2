// The column editors a chart opens over its presentations, and the chart taking over another
// presentation's collection instructions: the editors the program installs are recorded here, and what
// an editor answers decides whether the chart collects again.
#include "charts/Chart_column_editing.h"
#include "charts/XY_chart_collection_tool.h"

#include "presentation/Presentation_resolver.h"

#include "figura/CDrawArea.h"
#include "figura/CTimeLocShapeManager.h"
#include "vqcore/update_request.h"
#include "vqkernel/presentation/Component_array.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"

#include "vqkernel/tests/default_repository_fixture.h"

#include "Activities_chart_binding.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Instructions = Auto_collector_instructions;

Presentation_header* named(const char* name) {
    return presentation_library.get_presentation(Presentation_signature_string(vq_string(name)));
}

// The sort expression of the header's instructions in use for the key; empty for none.
std::string active_sort(Presentation_header& header, std::uint16_t kind, const Source_descriptor& key) {
    header.fill_current_content_array_if_needed();
    Instructions* found = nullptr;
    if (Component_array<Instructions>(*header.get_current_content_array()).find_active(kind, key, &found) <
            0 ||
        found->get_sort_keys().empty())
        return std::string();
    return found->get_sort_keys().front().expression;
}

std::unique_ptr<Instructions> sorted_by(const char* expression, std::uint16_t kind,
                                        const Source_descriptor& key, std::uint16_t flags) {
    auto c = std::make_unique<Instructions>(kind);
    c->set_source_descriptor(key);
    c->sort_keys().push_back(Collector_sort_key{expression, Collector_sort_direction::ascending});
    c->flags = flags;
    return c;
}

class Chart_column_editing_test : public Default_repository_fixture {
protected:
    void SetUp() override {
        set_up_with_project();
        if (HasFatalFailure())
            return;
        manager.SetAxeModes(CTimeLocShapeManager::axis_time, CTimeLocShapeManager::axis_location);
        bind_activities_chart(manager, area, tool, project);
        saved = chart_column_editing();
        Chart_column_editing recording;
        recording.edit_simple = [this](Presentation_header* edited, const Source_descriptor* descriptor,
                                       int kind, Presentation_contract* contract) {
            calls.push_back(Call{"simple", edited, descriptor != nullptr, kind, contract, nullptr,
                                 contract ? contract->get_signature_text().str() : std::string()});
            return answer;
        };
        recording.edit_full = [this](Presentation_header* edited, const Source_descriptor* descriptor,
                                     int kind, Presentation_contract* contract, Presentation_header* view) {
            calls.push_back(Call{"full", edited, descriptor != nullptr, kind, contract, view,
                                 contract ? contract->get_signature_text().str() : std::string()});
            return answer;
        };
        set_chart_column_editing(std::move(recording));
    }
    void TearDown() override {
        set_chart_column_editing(saved);
        thread_update_requests()->take(&tool);
        tool.set_server_item(nullptr);
        tool.set_row_source(nullptr);
        tool.collect_shapes(0);
        Default_repository_fixture::TearDown();
    }

    qItem* add_activity(int start_day, int end_day) {
        qItem* a = project->get_collection("Activities")->CreateNewElement(thread);
        a->SetProperty(thread, "Start", variant(origin + start_day * 1440));
        a->SetProperty(thread, "End", variant(origin + end_day * 1440));
        return a;
    }
    // The update commands queued for the tool, taken out of the thread's list.
    std::vector<std::uint32_t> queued() {
        std::vector<std::uint32_t> codes;
        std::unique_ptr<Update_content_commands> request = thread_update_requests()->take(&tool);
        if (request)
            while (std::unique_ptr<Update_content_command> c = request->take_first())
                codes.push_back(c->code());
        return codes;
    }
    // The chart's rows, by their items.
    std::vector<const qItem*> chart_rows() const {
        std::vector<const qItem*> items;
        Tree_data_index_set* rows = tool.row_source();
        if (!rows)
            return items;
        tIndex_entry position(false);
        if (rows->attach_position_at_row(0, position) >= 0) {
            do {
                if (const Tree_data_item* row = position.get<Tree_data_item>())
                    items.push_back(qItem::from_handle(row->item));
            } while (position.next_into(position));
        }
        return items;
    }

    struct Call {
        std::string editor;
        Presentation_header* edited;
        bool has_descriptor;
        int kind;
        Presentation_contract* contract;
        Presentation_header* view;
        std::string signature;
    };
    std::vector<Call> calls;
    int answer = Chart_column_editing::result_nothing;
    Chart_column_editing saved;
    const vq_date origin = vq_date(2027, 3, 1);
    CTimeLocShapeManager manager;
    CDrawArea area;
    XY_chart_collection_tool<Time_loc_quad_unit_converter> tool;
};

TEST_F(Chart_column_editing_test, OnlyAnEditorThatAppliesItsEditsCollectsTheChartAgain) {
    tool.collect_shapes(0);
    ASSERT_NE(tool.contract(), nullptr);
    Presentation_header* chart = named("TimeLocationChart");
    ASSERT_NE(chart, nullptr);
    struct Case {
        const char* name;
        void (XY_chart_tool_base::*open)();
        const char* editor;
        int answer;
        bool refreshed;
    };
    const Case cases[] = {
        {"small, cancelled", &XY_chart_tool_base::edit_chart_columns, "simple", 0, false},
        {"small, columns changed", &XY_chart_tool_base::edit_chart_columns, "simple", 1, false},
        {"small, applied", &XY_chart_tool_base::edit_chart_columns, "simple", 2, true},
        {"full, cancelled", &XY_chart_tool_base::edit_presentation_columns, "full", 0, false},
        {"full, applied", &XY_chart_tool_base::edit_presentation_columns, "full", 2, true},
        {"successors, applied", &XY_chart_tool_base::edit_successor_columns, "full", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        answer = c.answer;
        (tool.*c.open)();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].editor, c.editor);
        EXPECT_TRUE(calls[0].has_descriptor);
        EXPECT_EQ(calls[0].kind, Presentation_resolver(tool.contract()).get_source_kind());
        EXPECT_EQ(queued(), c.refreshed ? std::vector<std::uint32_t>{chart_update::refresh_columns}
                                        : std::vector<std::uint32_t>{});
    }
    // The full editor shows the chart's own presentation beside the one it edits; the successors' editor
    // edits theirs over a contract of its own for the chart's source.
    calls.clear();
    tool.edit_presentation_columns();
    tool.edit_successor_columns();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].edited, chart);
    EXPECT_EQ(calls[0].view, chart);
    EXPECT_EQ(calls[0].contract, tool.contract());
    EXPECT_EQ(calls[1].edited, named(successors_presentation_name));
    EXPECT_EQ(calls[1].view, nullptr);
    EXPECT_NE(calls[1].contract, tool.contract());
    EXPECT_EQ(calls[1].signature, successors_presentation_name);
    queued();
}

TEST_F(Chart_column_editing_test, TheChartAnswersItsContractAndItsPresentation) {
    Presentation_info_record record;
    EXPECT_EQ(tool.get_presentation_info(&record), 1);
    EXPECT_EQ(record.contract, nullptr) << "no contract before the first build";
    tool.collect_shapes(0);
    EXPECT_EQ(tool.get_presentation_info(&record), 1);
    EXPECT_EQ(record.contract, tool.contract());
    EXPECT_EQ(record.header, named("TimeLocationChart"));
}

TEST_F(Chart_column_editing_test, WithoutAContractOrInstalledEditorsNothingOpens) {
    tool.edit_chart_columns();
    tool.edit_presentation_columns();
    tool.edit_successor_columns();
    tool.apply_successor_collector();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(queued().empty());
    tool.collect_shapes(0);
    set_chart_column_editing(Chart_column_editing{});
    answer = Chart_column_editing::result_applied;
    tool.edit_chart_columns();
    tool.edit_presentation_columns();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(queued().empty());
}

TEST_F(Chart_column_editing_test, TheChartCollectsAsTheSuccessorsDoOnceAsked) {
    // Started in one order, ending in the other.
    qItem* early_start = add_activity(1, 20);
    qItem* late_start = add_activity(5, 8);
    thread->commit_transaction();
    tool.collect_shapes(0);
    EXPECT_EQ(chart_rows(), (std::vector<const qItem*>{early_start, late_start}));
    Presentation_resolver resolver(tool.contract());
    const std::uint16_t kind = resolver.get_source_kind();
    const Source_descriptor key = *resolver.get_source_descriptor();

    tool.apply_successor_collector();
    Presentation_header* chart = named("TimeLocationChart");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(active_sort(*chart, kind, key), "self.End");
    const std::vector<std::uint32_t> codes = queued();
    ASSERT_EQ(codes, std::vector<std::uint32_t>{chart_update::refresh_columns});
    Update_content_commands commands(&tool);
    commands.add_command(codes[0]);
    tool.update_content(0, &commands);
    EXPECT_EQ(chart_rows(), (std::vector<const qItem*>{late_start, early_start}));
}

TEST_F(Chart_column_editing_test, InstructionsAreTakenOverFromTheSourceItsDefaultsOrTheBaseRepositories) {
    const Presentation_signature_string signature(vq_string("chart takeover"));
    Source_descriptor key;
    key.type_id = 0x40480010;
    const std::uint16_t kind = 4;
    constexpr std::uint16_t active = Presentation_component::flag_active;
    constexpr std::uint16_t by_default = Presentation_component::flag_default;
    struct Case {
        const char* name;
        const char* own_active;
        const char* own_default;
        const char* lower_active;
        const char* lower_default;
        const char* lowest_default;
        const char* taken;
    };
    const Case cases[] = {
        {"its own in use", "a", "b", "c", "d", "e", "a"},
        {"its own default", nullptr, "b", "c", "d", nullptr, "b"},
        {"a base repository's default before one's in use", nullptr, nullptr, "c", nullptr, "e", "e"},
        {"a base repository's in use", nullptr, nullptr, "c", nullptr, nullptr, "c"},
        {"none", nullptr, nullptr, nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presentation_library.unload(7);
        presentation_library.unload(8);
        presentation_library.unload(9);
        Presentation_header* lowest = presentation_library.create_presentation(signature, 7);
        Presentation_header* lower = presentation_library.create_presentation(signature, 8);
        Presentation_header* source = presentation_library.create_presentation(signature, 9);
        Presentation_header* chart = presentation_library.create_presentation(
            Presentation_signature_string(vq_string("chart takeover target")), 9);
        ASSERT_TRUE(lowest && lower && source && chart);
        const auto add = [&](Presentation_header* h, const char* expression, std::uint16_t flags) {
            if (expression)
                h->adopt_base_component(sorted_by(expression, kind, key, flags));
        };
        add(source, c.own_active, active);
        add(source, c.own_default, by_default);
        add(lower, c.lower_active, active);
        add(lower, c.lower_default, by_default);
        add(lowest, c.lowest_default, by_default);

        Instructions* taken = take_over_collector_instructions(*source, *chart, kind, key);
        EXPECT_EQ(active_sort(*chart, kind, key), c.taken);
        EXPECT_EQ(taken != nullptr, *c.taken != '\0');
        if (taken) {
            // The source keeps what it gave in use, and the chart a copy of its own.
            EXPECT_EQ(active_sort(*source, kind, key), c.taken);
            Instructions* in_source = nullptr;
            Component_array<Instructions>(*source->get_current_content_array())
                .find_active(kind, key, &in_source);
            EXPECT_NE(in_source, taken);
            EXPECT_TRUE(taken->is_active());
            EXPECT_FALSE(taken->is_default());
        }
        // Another key finds nothing.
        Source_descriptor other = key;
        other.attribute_index = 3;
        EXPECT_EQ(take_over_collector_instructions(*source, *chart, kind, other), nullptr);
    }
    presentation_library.unload(7);
    presentation_library.unload(8);
    presentation_library.unload(9);
}

} // namespace
