// The data-set worker: asynchronous collection equals synchronous collection, results reach a data set
// only in the idle pass and only while it still wants them, row-number and index checks, and closing
// during a job.
#include "kernel_fixture.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/Qarta_services.h"
#include "vqkernel/dataset/data_set_worker.h"
#include "vqkernel/qEngine_resources.h"

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

namespace {

using Dir = Collector_sort_direction;

class Counting_listener : public Data_set_job_listener {
public:
    void on_data_set_job_done(Data_set_worker_job* job) override {
        ++calls;
        last = job;
    }
    int calls = 0;
    Data_set_worker_job* last = nullptr;
};

// A job that runs until the test lets it go (or it is cancelled).
class Gate_job : public Data_set_worker_job {
public:
    void run(qThread*) override {
        started.set_value();
        while (!is_cancelled())
            if (release.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready)
                break;
        ran_to_end = !is_cancelled();
    }
    std::promise<void> started;
    std::shared_future<void> release;
    bool ran_to_end = false;
};

bool same_rows(const Data_set_index& a, const Data_set_index& b) {
    if (a.size() != b.size())
        return false;
    for (int r = 0; r < a.size(); ++r) {
        const Tree_data_item& x = *a.at_row(r);
        const Tree_data_item& y = *b.at_row(r);
        if (x.flags != y.flags || x.level != y.level || x.row_kind != y.row_kind || x.item != y.item ||
            data_set_row_text(a, x) != data_set_row_text(b, y))
            return false;
    }
    return true;
}

class Worker_test : public Kernel_fixture {
public:
    void SetUp() override {
        Kernel_fixture::SetUp();
        for (int i = 0; i < 300; ++i)
            new_activity(("T" + std::to_string(i % 17)).c_str(), i % 5);
        collector = new Auto_data_collector();
        Auto_collector_instructions code(source_kind_unowned_collection);
        code.group_levels() = {{"self.Duration", Dir::descending, ""}};
        code.sort_keys() = {{"self.Name", Dir::ascending}};
        collector->set_auto_code(code);
        collector->set_auto_expand_level(1);
        collector->set_source_collection(activity->GetQAllItemCollection());
        listener = new Counting_listener();
    }

    void TearDown() override {
        data_set_worker.stop();
        data_set_worker.process_main_thread_idle_actions();
        Kernel_fixture::TearDown();
    }

    // Queues an asynchronous collection of the activities into the set; the job.
    ipointer<Data_set_worker_job> start_async(iData_set* set, const void* owner = nullptr) {
        ipointer<Data_set_worker_job> job(new Data_set_worker_job());
        job->set_owner(owner);
        job->set_job_listener(listener.get());
        collector->attach_to_set(set);
        EXPECT_TRUE(collector->prepare_collect_data_asynch_job(nullptr, nullptr, 50, nullptr, job.get()));
        EXPECT_TRUE(collector->collect_data_asynch(job.get()));
        return job;
    }

    ipointer<Auto_data_collector> collector;
    ipointer<Counting_listener> listener;
};

TEST_F(Worker_test, SynchronousAndAsynchronousCollectionGiveEqualIndexes) {
    ipointer<iData_set> sync_set(new iData_set());
    collector->attach_to_set(sync_set.get());
    ASSERT_TRUE(data_set_worker.collect_data_using_collector(thread, Collector_context(), collector.get()));

    ipointer<iData_set> async_set(new iData_set());
    auto job = start_async(async_set.get());
    job->wait_completed();
    EXPECT_EQ(async_set->get_active_set()->size(), 0) << "nothing arrives before the idle pass";
    EXPECT_EQ(data_set_worker.process_main_thread_idle_actions(), 1);
    EXPECT_EQ(listener->calls, 1);
    EXPECT_EQ(listener->last, job.get());
    EXPECT_EQ(collector->get_running_job(), nullptr);
    ASSERT_EQ(sync_set->get_active_set()->size(), 300 + 5);
    EXPECT_TRUE(same_rows(*sync_set->get_active_index(), *async_set->get_active_index()));
    EXPECT_EQ(async_set->get_active_index()->check_invariants(), "");
    EXPECT_EQ(data_set_worker.process_main_thread_idle_actions(), 0);
    EXPECT_EQ(listener->calls, 1);
}

// A running collection hands out its rows only when asked, as whole indexes of the rows placed so far:
// each the start of the finished rows, groups included, at counts that double.
TEST_F(Worker_test, ARunningCollectionHandsOutItsRowsSoFarOnlyWhenAskedInDoublingSteps) {
    const Collection_snapshot snapshot = collector->make_snapshot(nullptr);
    std::atomic<bool> wanted{false};
    std::vector<std::shared_ptr<Data_set_index>> handed;
    Collection_publisher publisher;
    publisher.first_rows = 16;
    publisher.wanted = &wanted;
    publisher.publish = [&](std::shared_ptr<Data_set_index> rows) { handed.push_back(std::move(rows)); };
    ASSERT_NE(run_collection(snapshot, nullptr, nullptr, &publisher), nullptr);
    EXPECT_TRUE(handed.empty()) << "nobody asked";

    wanted = true;
    const std::shared_ptr<Data_set_index> all = run_collection(snapshot, nullptr, nullptr, &publisher);
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->size(), 300 + 5);
    ASSERT_EQ(handed.size(), 5u);
    int expected = 16;
    for (const auto& rows : handed) {
        ASSERT_EQ(rows->size(), expected);
        EXPECT_EQ(rows->check_invariants(), "");
        for (int r = 0; r < rows->size(); ++r) {
            const Tree_data_item& x = *rows->at_row(r);
            const Tree_data_item& y = *all->at_row(r);
            ASSERT_TRUE(x.item == y.item && x.level == y.level && x.row_kind == y.row_kind &&
                        data_set_row_text(*rows, x) == data_set_row_text(*all, y))
                << "row " << r << " of " << expected;
        }
        expected *= 2;
    }
    EXPECT_EQ(handed.front()->at_row(0)->row_kind, row_kind_group) << "the first group row and its text";
}

// The worker reads what the UI thread saw when it queued the job: items changed while the job waits or
// runs neither race with it nor show up in its rows.
TEST_F(Worker_test, AsynchronousCollectionReadsNoItemAfterItWasQueued) {
    ipointer<iData_set> sync_set(new iData_set());
    collector->attach_to_set(sync_set.get());
    ASSERT_TRUE(data_set_worker.collect_data_using_collector(thread, Collector_context(), collector.get()));

    ipointer<iData_set> async_set(new iData_set());
    auto job = start_async(async_set.get());
    qCollection* all = activity->GetQAllItemCollection();
    for (int i = 0; i < all->GetElementsNo(); ++i) {
        qItem* item = all->GetAt(i);
        item->set_property(thread, name, variant(("Z" + std::to_string(i)).c_str()));
        item->set_property(thread, duration, variant(7L));
    }
    job->wait_completed();
    data_set_worker.process_main_thread_idle_actions();
    EXPECT_TRUE(same_rows(*sync_set->get_active_index(), *async_set->get_active_index()));
    const Data_set_index& rows = *async_set->get_active_index();
    EXPECT_EQ(data_set_row_text(rows, *rows.at_row(0)), "4") << "groups as they were queued";
}

TEST_F(Worker_test, AStepBeforeCompletionIsLeftForALaterStep) {
    ipointer<Gate_job> job(new Gate_job());
    std::promise<void> release;
    job->release = release.get_future().share();
    job->set_job_listener(listener.get());
    auto started = job->started.get_future();
    data_set_worker.add_job(job.get());
    started.wait();
    struct Step {
        const char* when;
        bool release_first;
        int delivered;
        int calls;
    };
    for (const Step& s : {Step{"running", false, 0, 0}, Step{"again while running", false, 0, 0},
                          Step{"after completion", true, 1, 1}, Step{"once only", false, 0, 1}}) {
        SCOPED_TRACE(s.when);
        if (s.release_first) {
            release.set_value();
            job->wait_completed();
        } else if (!job->is_completed()) {
            job->hand_over(); // an early hand-over is a no-op
        }
        EXPECT_EQ(data_set_worker.process_main_thread_idle_actions(), s.delivered);
        EXPECT_EQ(listener->calls, s.calls);
    }
    EXPECT_TRUE(job->ran_to_end);
}

TEST_F(Worker_test, AJobFinishedAfterItsSetWasEmptiedOrClosedChangesNothing) {
    struct Case {
        const char* name;
        void (*after_start)(iData_set*);
    };
    const Case cases[] = {
        {"window emptied", [](iData_set* s) { s->remove_all(); }},
        {"sheet closed", [](iData_set* s) { s->close(); }},
        {"a newer collection started", [](iData_set* s) { s->begin_collection(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listener->calls = 0;
        ipointer<iData_set> set(new iData_set());
        auto job = start_async(set.get());
        c.after_start(set.get());
        job->wait_completed();
        data_set_worker.process_main_thread_idle_actions();
        EXPECT_EQ(set->get_active_set()->size(), 0);
        EXPECT_EQ(listener->calls, 0);
        EXPECT_EQ(collector->get_running_job(), nullptr);
    }
}

TEST_F(Worker_test, ADroppedDataSetIsKeptAliveByItsJob) {
    ipointer<iData_set> set(new iData_set());
    auto job = start_async(set.get());
    set->close();
    set.reset(); // the job holds the last reference
    job->wait_completed();
    data_set_worker.process_main_thread_idle_actions();
    EXPECT_EQ(listener->calls, 0);
}

TEST_F(Worker_test, ClosingADocumentDuringAJobJoinsCleanly) {
    int document = 0, other_document = 0;
    ipointer<Gate_job> running(new Gate_job());
    std::promise<void> never;
    running->release = never.get_future().share();
    running->set_owner(&document);
    running->set_job_listener(listener.get());
    auto started = running->started.get_future();
    data_set_worker.add_job(running.get());
    ipointer<iData_set> set(new iData_set());
    auto queued = start_async(set.get(), &document);
    ipointer<iData_set> other_set(new iData_set());
    auto other = start_async(other_set.get(), &other_document);
    started.wait();

    data_set_worker.cancel_jobs(&document);
    EXPECT_TRUE(running->is_completed()) << "the running job left the worker";
    EXPECT_FALSE(running->ran_to_end);
    EXPECT_TRUE(queued->is_cancelled());
    other->wait_completed();
    data_set_worker.process_main_thread_idle_actions();
    EXPECT_EQ(set->get_active_set()->size(), 0);
    EXPECT_EQ(other_set->get_active_set()->size(), 305) << "other documents' jobs go on";
    EXPECT_EQ(listener->calls, 1);

    // Stopping joins the thread; a new job starts it again.
    data_set_worker.stop();
    EXPECT_FALSE(data_set_worker.is_thread_running());
    auto again = start_async(set.get());
    again->wait_completed();
    data_set_worker.process_main_thread_idle_actions();
    EXPECT_EQ(set->get_active_set()->size(), 305);
}

TEST_F(Worker_test, AFinishedJobWaitingForTheIdlePassIsDroppedWhenItsDocumentCloses) {
    int document = 0;
    ipointer<iData_set> set(new iData_set());
    auto job = start_async(set.get(), &document);
    job->wait_completed();
    data_set_worker.cancel_jobs(&document);
    data_set_worker.process_main_thread_idle_actions();
    EXPECT_EQ(set->get_active_set()->size(), 0);
    EXPECT_EQ(listener->calls, 0);
}

TEST_F(Worker_test, WaitingForTheCollectorInstallsTheResultAtOnce) {
    ipointer<iData_set> set(new iData_set());
    start_async(set.get());
    collector->wait_for_collect_data_asynch_lock_release();
    EXPECT_EQ(set->get_active_set()->size(), 305);
    EXPECT_EQ(listener->calls, 1);
    EXPECT_EQ(data_set_worker.process_main_thread_idle_actions(), 1) << "the message is still taken";
    EXPECT_EQ(listener->calls, 1);
    collector->wait_for_collect_data_asynch_lock_release(); // nothing under way
}

TEST_F(Worker_test, RowNumbersCountTheRowsAnIterationShows) {
    ipointer<iData_set> set(new iData_set());
    collector->set_auto_expand_level(2);
    collector->attach_to_set(set.get());
    ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
    Data_set_index* index = set->get_active_index();
    // Groups 4, 3, 2, 1, 0 of 60 items each; collapse the first group.
    index->at_row(0)->flags |= Tree_data_item::flag_collapsed;
    struct Case {
        const char* name;
        int row;
        std::uint8_t flags;
        bool found;
        int number;
    };
    const Case cases[] = {
        {"every row counts", 70, 0, true, 70},
        {"rows under a collapsed group are passed over", 70, 1, true, 70 - 60},
        {"a row under a collapsed group is not shown", 5, 1, false, -1},
        {"the collapsed group itself", 0, 1, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tIndex_entry entry;
        ASSERT_EQ(index->attach_position_at_row(c.row, entry), c.row % tIndex_leaf_capacity);
        ipointer<Data_set_worker_job> now(new Data_set_worker_job());
        now->setup_row_number_verification(thread, set.get(), index, entry, c.row, c.flags, 0);
        EXPECT_EQ(data_set_worker.verify_row_number(now.get()), c.found);
        EXPECT_EQ(now->get_row_number(), c.number);
        EXPECT_EQ(now->get_row_count(), 305);

        ipointer<Data_set_worker_job> later(new Data_set_worker_job());
        later->setup_row_number_verification(thread, set.get(), index, entry, c.row, c.flags, 0);
        data_set_worker.add_job(later.get());
        later->wait_completed();
        EXPECT_EQ((later->get_result_flags() & Data_set_worker_job::result_found) != 0, c.found);
        EXPECT_EQ(later->get_row_number(), c.number);
    }
    // An index that is not the data set's is refused.
    Data_set_index stranger;
    Tree_data_item row;
    stranger.insert_row(0, row);
    tIndex_entry entry;
    stranger.attach_position_at_row(0, entry);
    ipointer<Data_set_worker_job> job(new Data_set_worker_job());
    job->setup_row_number_verification(thread, set.get(), &stranger, entry, 0, 0, 0);
    EXPECT_FALSE(data_set_worker.verify_row_number(job.get()));
    EXPECT_TRUE(job->get_status() & Data_set_worker_job::status_failed);
    data_set_worker.process_main_thread_idle_actions();
}

TEST_F(Worker_test, IndexVerificationChecksTheActiveSetOnTheWorker) {
    ipointer<iData_set> set(new iData_set());
    collector->attach_to_set(set.get());
    ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
    ipointer<Data_set_worker_job> job(data_set_worker.verify_index(set.get()));
    job->wait_completed();
    EXPECT_TRUE(job->get_result_flags() & Data_set_worker_job::result_found) << job->get_error();
    EXPECT_EQ(job->get_row_count(), 305);
    data_set_worker.process_main_thread_idle_actions();
}

TEST_F(Worker_test, SubDataOfAnEntryArrivesAfterItWhenItStillWaits) {
    qType* node = qEngine_resources::instance().create_type(0x40400232, "Folder");
    const int n_name = node->add_property("Name", variant::vt_string);
    const int kids = node->add_collection("Kids", 0x40400232);
    qItem* root = qEngine_resources::instance().create_item(thread, node);
    qItem* a = root->get_collection(kids)->CreateNewElement(thread);
    a->set_property(thread, n_name, variant("a"));
    for (const char* t : {"a1", "a2"})
        a->get_collection(kids)->CreateNewElement(thread)->set_property(thread, n_name, variant(t));

    ipointer<Auto_data_collector> tree(new Auto_data_collector());
    ipointer<iData_set> set(new iData_set());
    tree->set_auto_code(Auto_collector_instructions(source_kind_recursive_tree));
    tree->set_source_tree(root, kids, true);
    tree->attach_to_set(set.get());
    ASSERT_TRUE(tree->collect_data(thread, Collector_context()));
    ASSERT_EQ(set->get_active_set()->size(), 1);
    tIndex_entry entry;
    set->get_active_set()->attach_position_at_row(0, entry);

    struct Case {
        const char* name;
        bool recollect_first;
        int rows;
    };
    for (const Case& c : {Case{"outdated by a new collection", true, 1}, Case{"still waiting", false, 3}}) {
        SCOPED_TRACE(c.name);
        if (c.recollect_first) {
            // Sub-data prepared, then the set is collected again: the entry it was for is gone.
            ipointer<Data_set_worker_job> job(new Data_set_worker_job());
            ASSERT_TRUE(tree->prepare_collect_subdata_asynch_job(thread, entry, 50, nullptr, job.get()));
            ASSERT_TRUE(tree->collect_data(thread, Collector_context()));
            ASSERT_TRUE(tree->collect_subdata_asynch(job.get()));
            job->wait_completed();
            data_set_worker.process_main_thread_idle_actions();
            set->get_active_set()->attach_position_at_row(0, entry);
        } else {
            ipointer<Data_set_worker_job> job(new Data_set_worker_job());
            ASSERT_TRUE(tree->prepare_collect_subdata_asynch_job(thread, entry, 50, nullptr, job.get()));
            ASSERT_TRUE(tree->collect_subdata_asynch(job.get()));
            job->wait_completed();
            data_set_worker.process_main_thread_idle_actions();
        }
        EXPECT_EQ(set->get_active_set()->size(), c.rows);
        EXPECT_EQ(set->get_active_index()->check_invariants(), "");
    }
    const Tree_data_item* top = set->get_active_index()->at_row(0);
    EXPECT_TRUE(top->flags & Tree_data_item::flag_children_collected);
    EXPECT_FALSE(top->flags & Tree_data_item::flag_pending_mark);
    EXPECT_EQ(set->get_active_index()->at_row(2)->level, 2);
}

TEST_F(Worker_test, TheWorkerIsABackgroundServiceThatEndsOnACloseRequest) {
    EXPECT_FALSE(qarta_services.is_registered(Data_set_worker::service_name)) << "no thread, no service";
    ipointer<Gate_job> running(new Gate_job());
    std::promise<void> never;
    const std::shared_future<void> held = never.get_future().share();
    running->release = held;
    auto started = running->started.get_future();
    data_set_worker.add_job(running.get());
    ipointer<iData_set> set(new iData_set());
    auto queued = start_async(set.get());
    started.wait();
    EXPECT_TRUE(qarta_services.is_registered(Data_set_worker::service_name));

    // A reset drops the work and keeps the thread.
    qarta_services.request_services_reset();
    running->wait_completed();
    queued->wait_completed();
    EXPECT_FALSE(running->ran_to_end);
    EXPECT_TRUE(queued->is_cancelled());
    EXPECT_TRUE(qarta_services.is_registered(Data_set_worker::service_name));
    auto after_reset = start_async(set.get());
    after_reset->wait_completed();
    EXPECT_FALSE(after_reset->is_cancelled());

    // A close ends the thread and leaves the registry; the shutdown wait sees it go.
    ipointer<Gate_job> second(new Gate_job());
    second->release = held;
    auto second_started = second->started.get_future();
    data_set_worker.add_job(second.get());
    second_started.wait();
    qarta_services.request_services_close();
    EXPECT_TRUE(qarta_services.wait_for_services_shutdown(std::chrono::seconds(5)));
    EXPECT_TRUE(second->is_completed());
    EXPECT_FALSE(second->ran_to_end);

    // Until the thread is collected, a job comes back cancelled instead of waiting for ever.
    auto refused = start_async(set.get());
    EXPECT_TRUE(refused->is_completed());
    EXPECT_TRUE(refused->is_cancelled());
    EXPECT_FALSE(qarta_services.is_registered(Data_set_worker::service_name));

    data_set_worker.stop();
    data_set_worker.process_main_thread_idle_actions();
    auto again = start_async(set.get());
    again->wait_completed();
    EXPECT_FALSE(again->is_cancelled());
    EXPECT_TRUE(qarta_services.is_registered(Data_set_worker::service_name));
    data_set_worker.stop();
    EXPECT_FALSE(qarta_services.is_registered(Data_set_worker::service_name));
}

} // namespace
