// A row-number check on its way: the data-set worker counts the shown rows up to an entry, and once it
// is done the sheet's presenter is called on the user-interface thread with the answer, which becomes
// the absolute number of the first loaded row. The assistance side carries the job to the presenter as
// an animation job (message 0x133); it installs the poster at start-up, since it lives above this
// folder.
#pragma once

#include "presentation/Data_window.h"
#include "presentation/User_assistance_actor_interface.h"

#include "vqkernel/dataset/Index_set.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_worker.h"
#include "vqkernel/dataset/tIndex.h"

#include "vqcore/counted_ptr.h"
#include "vqcore/h_ptr.h"

#include <atomic>
#include <cstdint>

class Row_number_job : public h_target {
public:
    enum : long { state_posted = 1 };
    // The animation settings the assistance side reads: one report, a report interval of 200 ms.
    enum : long { reports = 1, report_interval_ms = 200 };

    Row_number_job() : entry(true) {}
    ~Row_number_job() override { entry.clear(); }

    // Kind 8 on the data-set worker; its results (found flag, row number, row count) are read once it
    // is completed.
    ipointer<Data_set_worker_job> job;
    // The entry counted to: registered, so it follows its row while the worker counts.
    tIndex_entry entry;
    int row_hint = -1;
    // The index set counted in; compared only, and cleared when the presenter lets go of it.
    const Tree_data_index_set* index = nullptr;
    ipointer<iData_set> data_set;
    ipointer<tIndex_data_window> window;
    std::uint8_t iteration_flags = 0;
    std::uint32_t iteration_level = 0;

    std::atomic<long> state{0};
    long animation_settings[2] = {0, 0};
    // Whoever the job reports to, called with the animation job that carries it (the presenter marks
    // it done once its step is over); null once the actor went: the job then ends without a step.
    User_assistance::User_assistance_actor_interface* actor = nullptr;
    // The animation job that carries this one to its actor, which knows the job by it; compared only,
    // and cleared by the carrier as it goes (on whichever thread lets go of it last).
    std::atomic<const User_assistance::Animation_job*> animation{nullptr};

    void mark_done() noexcept { m_done.store(true, std::memory_order_release); }
    bool is_done() const noexcept { return m_done.load(std::memory_order_acquire); }
    // True once the worker is done with the job (or it never went to the worker).
    bool is_counted() const noexcept { return !job || job->is_completed(); }

private:
    std::atomic<bool> m_done{false};
};

// Posts a job's animation message; false when no animation queue runs (the presenter then waits for the
// worker and takes the answer at once).
using Row_number_job_poster = bool (*)(const ipointer<Row_number_job>& job);
void set_row_number_job_poster(Row_number_job_poster poster) noexcept;
Row_number_job_poster row_number_job_poster() noexcept;
