// A link drawn on a Gantt sheet, and its making undone and redone, changes only the rows under its two
// tasks: they are put into the rows the sheet already has, as a whole collection would give them (the
// same rows, kinds, levels, order and flags, the same link index), the tasks opened for the link
// recorded so in the presentation; the index is not replaced, and the loaded rows are the shown ones.
#include "activities_sheet_fixture.h"
#include "knob_drawing.h"
#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "presentation/Data_window.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/tests/presentation_fixture.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/presentation/presentation_components.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

class Gantt_link_rows_in_place : public Activities_sheet_fixture {
public:
    void SetUp() override {
        Presentation_fixture::SetUp();
        install_data_set_spreadsheet_presenter_factory();
        for (int i = 1; i <= 12; ++i) {
            char code[8];
            std::snprintf(code, sizeof code, "A%02d", i);
            a[i] = add_activity(code, code);
        }
        links = project->get_collection("Links");
        ASSERT_NE(links, nullptr);
        // A05 -> A06 drawn earlier, and A05 opened by the planner.
        link(a[5], a[6]);
        resolve_activities(activities);
        resolver->get_ce_lookup()->set_item_expanded(a[5]->get_type_code(), a[5]->get_id_lo(), true);
        ASSERT_NO_FATAL_FAILURE(show_resolved_sheet());
        knob = std::make_unique<Data_spreadsheet_vorel_gantt_knob>(resolver->get_data_sheet(),
                                                                   vq_string("Activities"), vq_string());
        drawing = std::make_unique<Knob_drawing>(*knob);
        ASSERT_EQ(knob->presenter(), presenter);
    }

    // A link made as one step of the planner's.
    qItem* link(qItem* from, qItem* to) {
        qItem* l = links->CreateNewElement(thread);
        l->SetProperty(thread, "Predecessor", variant(from));
        l->SetProperty(thread, "Successor", variant(to));
        thread->commit_transaction(0, 0, 0);
        return l;
    }

    // A row as a collection writes it, told in a line: kind, level, item, the other task, and the
    // flags a collection sets (the sheet's own marks left out).
    static std::string line_of(const Tree_data_item& e) {
        constexpr std::uint16_t collected =
            Tree_data_item::flag_has_children | Tree_data_item::flag_children_collected |
            Tree_data_item::flag_collapsed | Tree_data_item::flag_group_own_value |
            Tree_data_item::flag_pending_mark;
        return std::to_string(e.row_kind) + " level " + std::to_string(e.level) + " item " +
               std::to_string(e.item) + " other " + std::to_string(e.linked_entries[0]) + " flags " +
               std::to_string(e.flags & collected);
    }
    static std::vector<std::string> lines_of(const Data_set_index& rows) {
        std::vector<std::string> out;
        for (int r = 0; r < rows.size(); ++r)
            out.push_back(line_of(*rows.at_row(r)));
        for (const Tree_link_info& i : rows.links.records())
            out.push_back("record " + std::to_string(i.key) + " " + std::to_string(i.row_kind) + " task " +
                          std::to_string(i.task) + " other " + std::to_string(i.other));
        return out;
    }
    // The rows (and link index) of a whole collection now, by a collector made as the sheet's.
    std::vector<std::string> collected_afresh() {
        Auto_data_collector* own = presenter->collector();
        ipointer<Auto_data_collector> fresh(new Auto_data_collector());
        fresh->set_auto_expand_level(own->get_auto_expand_level());
        fresh->set_auto_code(*own->get_auto_collector_code());
        fresh->set_source_type(own->get_source_type());
        fresh->set_row_type(own->get_row_type());
        fresh->set_link_rows(own->get_link_rows());
        fresh->set_description_rows(own->get_description_rows());
        fresh->set_source_collection(activities);
        ipointer<iData_set> set(new iData_set());
        fresh->attach_to_set(set.get());
        Collector_context context;
        context.expansion = resolver->find_ce_lookup();
        EXPECT_TRUE(fresh->collect_data(thread, context));
        std::vector<std::string> lines = lines_of(*set->get_active_index());
        set->close();
        return lines;
    }
    Data_set_index* rows() const { return presenter->collector()->get_data_set()->get_active_index(); }
    // The loaded rows are the shown entries from the first, in order.
    void expect_loaded_rows_shown() {
        std::vector<const void*> shown;
        presenter->for_each_shown_entry([&](const tIndex_position& at) {
            shown.push_back(at.entry());
            return static_cast<std::int32_t>(shown.size()) < presenter->row_count();
        });
        ASSERT_EQ(static_cast<std::int32_t>(shown.size()), presenter->row_count());
        for (std::int32_t r = 0; r < presenter->row_count(); ++r) {
            const Data_window_row* row = presenter->window()->get_row(r);
            EXPECT_EQ(row->position.entry(), shown[static_cast<std::size_t>(r)]) << "row " << r;
            const auto* e = static_cast<const Tree_data_item*>(shown[static_cast<std::size_t>(r)]);
            EXPECT_EQ(line_of(row->item), line_of(*e)) << "row " << r << " as loaded";
        }
    }
    bool opened(qItem* task) {
        for (int r = 0; r < rows()->size(); ++r)
            if (rows()->at_row(r)->item == task->get_handle())
                return (rows()->at_row(r)->flags & Tree_data_item::flag_collapsed) == 0 &&
                       presenter->item_opened(task);
        return false;
    }

    qItem* a[13] = {};
    qCollection* links = nullptr;
};

TEST_F(Gantt_link_rows_in_place, TheRowsALinkOpensAndItsUndoClosesAreThoseOfAWholeCollection) {
    ASSERT_EQ(collected_afresh(), lines_of(*rows())) << "the sheet starts from a whole collection";
    const Data_set_index* index = rows();
    enum Action { draw, make_elsewhere, delete_first, undo, redo, relink, draw_to_new };
    const struct Case {
        const char* name;
        Action action;
        int from, to; // the new link's tasks
        std::vector<int> open, closed;
    } cases[] = {
        {"a link between two closed tasks opens both", draw, 1, 4, {1, 4, 5}, {6}},
        {"a link from an open task to a closed one", draw, 5, 8, {1, 4, 5, 8}, {6}},
        {"a link into a task open with other links", draw, 9, 5, {1, 4, 5, 8, 9}, {6}},
        {"undone, the task opened for it closes again", undo, 0, 0, {1, 4, 5, 8}, {6, 9}},
        {"redone, it opens again", redo, 0, 0, {1, 4, 5, 8, 9}, {6}},
        {"a link made elsewhere shows closed", make_elsewhere, 2, 6, {1, 4, 5, 8, 9}, {2, 6}},
        {"a link between a closed task with links and an unlinked one", draw, 6, 12, {6, 12}, {2}},
        {"its end moved to another task: its row there, none left under the old one",
         relink,
         0,
         11,
         {6, 11},
         {2}},
        {"the first link deleted elsewhere, its tasks keep their other links' rows",
         delete_first,
         0,
         0,
         {1, 4, 5, 6, 8, 9, 11},
         {2}},
        // An activity made since that the rows do not hold yet: the rows are collected again.
        {"a link to an activity without a row", draw_to_new, 3, 0, {3}, {2}},
    };
    qItem* last = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.action == draw || c.action == draw_to_new) {
            qItem* to = c.action == draw ? a[c.to] : add_activity("A13", "A13");
            last = link(a[c.from], to);
            knob->show_new_link(last, a[c.from], to);
        } else if (c.action == relink) {
            last->SetProperty(thread, "Successor", variant(a[c.to]));
            thread->commit_transaction(0, 0, 0);
            knob->show_new_link(last, a[c.to], nullptr);
        } else {
            if (c.action == make_elsewhere) {
                link(a[c.from], a[c.to]);
            } else if (c.action == delete_first) {
                ASSERT_TRUE(links->DeleteElement(thread, links->GetAt(0)));
                thread->commit_transaction(0, 0, 0);
            } else {
                ASSERT_TRUE(c.action == undo ? thread->undo() : thread->redo());
            }
            EXPECT_TRUE(knob->collect_changed_links());
        }
        if (c.action == draw_to_new)
            EXPECT_NE(rows(), index);
        else
            EXPECT_EQ(rows(), index) << "the rows were put in place, not collected again";
        EXPECT_EQ(lines_of(*rows()), collected_afresh());
        EXPECT_FALSE(presenter->collector()->links_changed());
        for (const int t : c.open)
            EXPECT_TRUE(opened(a[t])) << "A" << t;
        for (const int t : c.closed)
            EXPECT_FALSE(opened(a[t])) << "A" << t;
        expect_loaded_rows_shown();
    }
}

} // namespace
