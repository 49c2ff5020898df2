// The presenter's life over a contract of the default repository's activities: the factory and its
// projector, closing, unbinding and the presentation archive's list of presenters called on save.
#include "presenter_over_activities.h"

#include "presentation/Data_window.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/Spreadsheet_manipulator_knob.h"

#include "vqkernel/archive_storage.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/presentation/presentation_archive.h"
#include "vqkernel/presentation/presentation_storage.h"
#include "vqkernel/sensors.h"

#include <string>

namespace {

using P = Data_set_spreadsheet_presenter_with_sensors;

class Presenter_lifecycle : public Presenter_over_activities {
public:
    void SetUp() override {
        Presentation_fixture::SetUp();
        Qarta_server::instance().set_system_main_thread(thread);
        ASSERT_NO_FATAL_FAILURE(resolve_presenter());
        ASSERT_NE(presenter, nullptr);
        presenter->set_layout(9000, 8 * 450);
    }
    void TearDown() override {
        release_presenter();
        Qarta_server::instance().set_system_main_thread(nullptr);
        Presentation_fixture::TearDown();
    }
    static Spreadsheet_presenters_to_call_on_save_handler& on_save() {
        return presentation_archive.get_presenters_to_call_on_save_handler();
    }
    std::string top_code() const {
        qItem* item = presenter->row_count() > 0 ? presenter->item_at(0) : nullptr;
        return item ? item->getQString("Code").str() : "-";
    }
};

// Counts the entries the presenter lets go of for good.
class Releasing_knob : public Spreadsheet_manipulator_knob {
public:
    std::int32_t release_entry(const tIndex_position&, std::int32_t flag) override {
        released += flag == 1 ? 1 : 100;
        return 0;
    }
    int released = 0;
};

TEST_F(Presenter_lifecycle, TheFactoryGivesTheSheetsPresenterNewRowsThroughTheProjector) {
    iData_set_spreadsheet* sheet = resolver->get_data_sheet();
    EXPECT_EQ(presenter->projector(), &Data_set_spreadsheet_projector_with_sensors_management::instance());
    EXPECT_EQ(Data_set_spreadsheet_projector_with_sensors_management::instance().config, 3);
    presenter->refresh();
    ASSERT_EQ(presenter->row_count(), 8);

    ipointer<Sensors_matrix> old_matrix(presenter->sensors());
    ipointer<tIndex_data_window> old_window(presenter->window());
    EXPECT_EQ(create_data_set_spreadsheet_presenter(thread, sheet, contract.get()), presenter);
    EXPECT_NE(presenter->sensors(), old_matrix.get());
    EXPECT_NE(presenter->window(), old_window.get());
    EXPECT_EQ(sheet->get_slot(iData_set_spreadsheet::slot_sensors_matrix), presenter->sensors());
    EXPECT_EQ(sheet->get_slot(iData_set_spreadsheet::slot_data_window), presenter->window());
    EXPECT_EQ(old_window->count(), 0) << "the window given up holds no positions into the index";
    EXPECT_EQ(old_matrix->count(), 0);
    EXPECT_EQ(presenter->row_count(), 0);
    presenter->refresh();
    EXPECT_EQ(presenter->row_count(), 8) << "the new window fills";

    // The factory alone gives the contract; the view that takes the presenter binds it.
    ipointer<iData_set_spreadsheet> other(new iData_set_spreadsheet());
    auto* fresh = static_cast<P*>(create_data_set_spreadsheet_presenter(thread, other.get(), contract.get()));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, presenter);
    EXPECT_EQ(other->get_presenter(), fresh);
    EXPECT_EQ(fresh->contract(), contract.get());
    EXPECT_EQ(fresh->column_preset(), nullptr);
    EXPECT_TRUE(fresh->is_bound());
}

TEST_F(Presenter_lifecycle, CloseDropsRowsOnlyForItsLowBitsAndRemembersThePathFirst) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        bool rows_kept;
        bool path_kept;
        int released; // entries released in the knob
    };
    const Case cases[] = {
        {"0x2002: the path, then the rows go", 0x2002, false, true, 0},
        {"0x2000: the path, the rows stay", 0x2000, true, true, 0},
        {"0x10: only the selected entry goes", 0x10, true, false, 0},
        {"0x1: the rows go and every entry is released", 0x1, false, false, 20},
        {"0x2: the path (a bit of 0x2002), then the rows go", 0x2, false, true, 0},
    };
    ipointer<Releasing_knob> knob(new Releasing_knob());
    resolver->get_data_sheet()->set_slot(iData_set_spreadsheet::slot_knob, knob.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        contract->request_refresh(request_refresh_tree_path);
        resolver->remove_tree_path();
        presenter->refresh();
        presenter->scroll_rows(0, 5 * 450);
        ASSERT_EQ(top_code(), "C05");
        resolver->remove_tree_path(); // the scroll kept it
        ASSERT_TRUE(on_save().contains(presenter));
        knob->released = 0;

        presenter->close(c.flags);
        EXPECT_EQ(presenter->row_count() > 0, c.rows_kept);
        EXPECT_TRUE(presenter->sheet()->get_selected_index_entry().is_empty());
        EXPECT_EQ(resolver->get_saved_tree_path() != nullptr, c.path_kept);
        EXPECT_EQ(knob->released, c.released);
        EXPECT_FALSE(on_save().contains(presenter));
        EXPECT_TRUE(presenter->is_bound()) << "a closed presenter stays bound";
        if (!c.rows_kept) {
            EXPECT_EQ(presenter->scroll_origin(), 0);
        }
    }
    resolver->get_data_sheet()->set_slot(iData_set_spreadsheet::slot_knob, nullptr);
}

TEST_F(Presenter_lifecycle, OnlyTheMainKernelThreadTouchesTheSaveList) {
    qThread* other = Qarta_server::instance().allocate_qthread("other", 2);
    Qarta_server::set_current_calling_thread(other);
    presenter->refresh();
    EXPECT_FALSE(on_save().contains(presenter));
    Qarta_server::set_current_calling_thread(thread);
    presenter->refresh();
    EXPECT_TRUE(on_save().contains(presenter));
    Qarta_server::set_current_calling_thread(other);
    presenter->close(0x10);
    EXPECT_TRUE(on_save().contains(presenter)) << "closed on another thread, it stays listed";
    Qarta_server::set_current_calling_thread(thread);
    Qarta_server::instance().free_qthread(other);
    presenter->close(0x10);
    EXPECT_FALSE(on_save().contains(presenter));
}

TEST_F(Presenter_lifecycle, SavingThePresentationsKeepsWhereTheViewStood) {
    contract->request_refresh(request_refresh_tree_path);
    presenter->refresh();
    presenter->scroll_rows(0, 3 * 450 + 50);
    ASSERT_EQ(top_code(), "C03");
    resolver->remove_tree_path(); // the scroll kept it
    ASSERT_EQ(resolver->get_saved_tree_path(), nullptr);
    kernel::storage::Archive_image image;
    kernel::presentation_storage::export_presentations(0, image);
    Tree_path_component* path = resolver->get_saved_tree_path();
    ASSERT_NE(path, nullptr) << "the save asked the listed presenter for its path";
    EXPECT_EQ(path->remembered[0], 50);

    // While path memory is off nothing is kept.
    resolver->remove_tree_path();
    presenter->set_path_memory_on(false);
    EXPECT_EQ(on_save().call_all(), on_save().count());
    EXPECT_EQ(resolver->get_saved_tree_path(), nullptr);
}

TEST_F(Presenter_lifecycle, DestroyUnbindsTheSheetAndEmptiesTheDataSet) {
    iData_set_spreadsheet* sheet = resolver->get_data_sheet();
    ipointer<Releasing_knob> knob(new Releasing_knob());
    sheet->set_slot(iData_set_spreadsheet::slot_knob, knob.get());
    presenter->refresh();
    presenter->search_from_cursor("C0", 0);
    ipointer<P> held(presenter);
    CCollectionSensorManager manager;
    ASSERT_TRUE(presenter->register_collection_sensor(&manager, activities, thread));
    EXPECT_EQ(presenter->collection_sensor().unregistered, 0);
    ASSERT_EQ(manager.get_entries_count(), 1);
    iData_set* set = resolver->get_data_set();
    ASSERT_GT(set->get_active_set()->size(), 0);

    presenter->destroy();
    EXPECT_FALSE(presenter->is_bound());
    EXPECT_EQ(presenter->sheet(), nullptr);
    EXPECT_EQ(presenter->sensors(), nullptr);
    EXPECT_EQ(presenter->window(), nullptr);
    EXPECT_EQ(presenter->column_preset(), nullptr);
    EXPECT_EQ(sheet->get_presenter(), nullptr);
    EXPECT_EQ(sheet->get_slot(iData_set_spreadsheet::slot_sensors_matrix), nullptr);
    EXPECT_EQ(sheet->get_slot(iData_set_spreadsheet::slot_data_window), nullptr);
    EXPECT_EQ(sheet->get_slot(iData_set_spreadsheet::slot_column_preset), nullptr);
    EXPECT_TRUE(sheet->get_selected_index_entry().is_empty());
    EXPECT_TRUE(sheet->get_last_search_entry().is_empty());
    EXPECT_EQ(manager.get_entries_count(), 0);
    EXPECT_EQ(presenter->collection_sensor().unregistered, 1);
    EXPECT_EQ(presenter->collection_sensor().registration, nullptr);
    EXPECT_EQ(knob->released, 20);
    EXPECT_EQ(presenter->data_set(), set) << "the data set stays held";
    EXPECT_EQ(set->get_active_set()->size(), 0) << "but empty";
    EXPECT_FALSE(on_save().contains(presenter));
    sheet->set_slot(iData_set_spreadsheet::slot_knob, nullptr);
}

// Before a frame replaces the presenter's contract by its clone: the presenter unbinds as a destroy does,
// but the data set keeps its rows for the clone, and the presenter going later leaves them alone.
TEST_F(Presenter_lifecycle, DetachForARenewalUnbindsAndLeavesTheDataSetsRows) {
    iData_set_spreadsheet* sheet = resolver->get_data_sheet();
    ipointer<Releasing_knob> knob(new Releasing_knob());
    sheet->set_slot(iData_set_spreadsheet::slot_knob, knob.get());
    presenter->refresh();
    ipointer<P> held(presenter);
    iData_set* set = resolver->get_data_set();
    const int rows = set->get_active_set()->size();
    ASSERT_GT(rows, 0);

    presenter->detach(0x2);
    EXPECT_FALSE(presenter->is_bound());
    EXPECT_EQ(presenter->sheet(), nullptr);
    EXPECT_EQ(sheet->get_presenter(), nullptr);
    EXPECT_EQ(resolver->peek_presenter(), nullptr) << "the contract lets go of it: a clone makes its own";
    EXPECT_EQ(presenter->data_set(), nullptr) << "not the presenter's to empty";
    EXPECT_EQ(set->get_active_set()->size(), rows);
    presenter->destroy();
    EXPECT_EQ(set->get_active_set()->size(), rows) << "its end leaves the rows for the renewed sheet";
    sheet->set_slot(iData_set_spreadsheet::slot_knob, nullptr);
}

TEST(Presenter_unbound, StartsAsStatedAndDetachesWithoutTheKernel) {
    ipointer<P> presenter(new P());
    EXPECT_FALSE(presenter->is_bound());
    EXPECT_EQ(presenter->interaction_level(), 0);
    EXPECT_TRUE(presenter->path_memory_on());
    EXPECT_EQ(presenter->iteration_flag(), 1);
    EXPECT_EQ(presenter->iteration_level(), 0);
    EXPECT_EQ(presenter->remembered_entry_count(), 0);
    EXPECT_EQ(presenter->collection_sensor().unregistered, 1);
    EXPECT_EQ(presenter->preset_signature_by_id().kind, 1);
    EXPECT_EQ(presenter->preset_signature_by_name().kind, 2);
    EXPECT_EQ(presenter->preset_signature(), nullptr);
    EXPECT_EQ(presenter->paste_counter(), 0);
    EXPECT_EQ(presenter->reconciled_paste_count(), 0);
    presenter->detach();
    presenter->close(0xF);
    EXPECT_FALSE(presenter->is_bound());
    EXPECT_EQ(presenter->sheet(), nullptr);
    EXPECT_EQ(presenter->data_set(), nullptr);
    EXPECT_EQ(presenter->collection_sensor().registration, nullptr);
}

TEST(Presentations_save_list, KeepsOrderAndSkipsThoseThatLeaveDuringTheRound) {
    struct Listed : Spreadsheet_presenter_to_call_on_save {
        void call_on_save() override {
            order.push_back(name);
            if (drop)
                list->remove(drop);
        }
        char name = 0;
        Listed* drop = nullptr;
        Spreadsheet_presenters_to_call_on_save_handler* list = nullptr;
        std::string& order;
        Listed(char n, std::string& o) : name(n), order(o) {}
    };
    std::string order;
    Spreadsheet_presenters_to_call_on_save_handler list;
    Listed a('a', order), b('b', order), c('c', order);
    list.add(&a);
    list.add(&b);
    list.add(&a);
    list.add(&c);
    EXPECT_EQ(list.count(), 3u) << "listed once";
    a.list = &list;
    a.drop = &b;
    EXPECT_EQ(list.call_all(), 2u);
    EXPECT_EQ(order, "ac");
    list.remove(&c);
    list.remove(&c);
    EXPECT_FALSE(list.contains(&c));
    EXPECT_EQ(list.count(), 1u);
}

} // namespace
