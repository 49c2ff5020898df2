#include "shell/User_assistance_center.h"

#include "vqkernel/Qarta_services.h"
#include "vqkernel/dataset/item_move_message.h"
#include "vqkernel/qThread.h"

#include "qvm_os/qvm_tss.h"
#include "vqcore/update_request.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <future>

namespace User_assistance {

namespace {
std::atomic<User_assistance_center*> the_center{nullptr};
std::atomic<bool> fail_next_start{false};
} // namespace

void fail_next_thread_start_for_test(bool fail) noexcept {
    fail_next_start = fail;
}

User_assistance_center::User_assistance_center() {
    User_assistance_center* expected = nullptr;
    the_center.compare_exchange_strong(expected, this);
}

User_assistance_center::~User_assistance_center() {
    stop_threads();
    User_assistance_center* self = this;
    the_center.compare_exchange_strong(self, nullptr);
}

User_assistance_center* User_assistance_center::instance() noexcept {
    return the_center.load();
}

bool User_assistance_center::start_thread(std::thread& thread, void (User_assistance_center::*body)(),
                                          const char* service) {
    {
        // A centre told to close has no thread to offer until its threads are collected.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_bStop)
            return false;
    }
    if (thread.joinable())
        return true;
    if (fail_next_start.exchange(false))
        return false;
    std::promise<void> started;
    std::future<void> running = started.get_future();
    try {
        thread = std::thread([this, &started, body, service] {
            // Registered before the starter goes on, so a close request that follows reaches the thread.
            const bool registered =
                qarta_services.register_service(service, [this](Qarta_services::Request request) {
                    if (request == Qarta_services::Request::close)
                        signal_stop();
                });
            started.set_value();
            (this->*body)();
            if (registered)
                qarta_services.unregister_service(service);
        });
    } catch (const std::exception&) {
        return false;
    }
    // The caller goes on only once the thread has announced itself.
    running.wait();
    return true;
}

void User_assistance_center::wait_for_stop() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_wake.wait(lock, [this] { return m_bStop; });
}

void User_assistance_center::run_animator() {
    using clock = std::chrono::steady_clock;
    std::vector<std::pair<std::shared_ptr<Animation_job>, clock::time_point>> running;
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        for (auto& job : m_jobs)
            running.emplace_back(std::move(job), clock::now());
        m_jobs.clear();
        if (m_bStop)
            break;
        clock::time_point next = clock::time_point::max();
        for (const auto& entry : running)
            next = std::min(next, entry.second);
        if (running.empty())
            m_wake.wait(lock, [this] { return m_bStop || !m_jobs.empty(); });
        else if (next > clock::now())
            m_wake.wait_until(lock, next, [this] { return m_bStop || !m_jobs.empty(); });
        if (m_bStop)
            break;
        // The looks run without the lock: a job may take its time over a file.
        lock.unlock();
        const clock::time_point now = clock::now();
        for (auto& entry : running) {
            if (entry.second > now)
                continue;
            bool more = false;
            try {
                more = entry.first->step();
            } catch (...) {
                more = false;
            }
            if (more)
                entry.second = now + std::chrono::milliseconds(entry.first->interval_ms());
            else if (!entry.first->is_done())
                entry.first->finish(0);
        }
        std::erase_if(running, [](const auto& entry) { return entry.first->is_done(); });
        lock.lock();
    }
    // Nobody waits forever for a job the ending animator leaves.
    for (auto& entry : running)
        if (!entry.first->is_done())
            entry.first->finish(0);
}

bool User_assistance_center::ensure_assistant_thread() {
    return start_thread(m_assistant, &User_assistance_center::wait_for_stop, "Assistant_thread::Run");
}

bool User_assistance_center::ensure_animator_thread() {
    return start_thread(m_animator, &User_assistance_center::run_animator, "Animator_thread::Run");
}

bool User_assistance_center::post_animation_job(std::shared_ptr<Animation_job> job) {
    if (!job)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_animator.joinable() || m_bStop)
            return false;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_all();
    return true;
}

void User_assistance_center::signal_stop() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bStop = true;
    }
    m_wake.notify_all();
}

void User_assistance_center::stop_threads() {
    signal_stop();
    if (m_assistant.joinable())
        m_assistant.join();
    if (m_animator.joinable())
        m_animator.join();
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& job : m_jobs)
        if (!job->is_done())
            job->finish(0);
    m_jobs.clear();
    m_bStop = false;
}

int User_assistance_center::filter_playback_message(MSG* msg) {
    if (!msg || !is_playing())
        return 0;
    // A pending lesson button press is carried out by the lesson; the user's own input is held back
    // so that it cannot disturb the lesson.
    switch (msg->message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        return 1;
    default:
        return 0;
    }
}

int User_assistance_center::filter_recording_message(MSG* msg) {
    if (!msg || !m_bRecording)
        return 0;
    if (msg->message == WM_LBUTTONUP)
        ++m_nRecordedSteps;
    return 0; // recording only watches
}

void User_assistance_center::post_ui_message(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_uiMessages.push_back(std::move(work));
    }
    wake_ui_thread(wake_idle);
}

std::size_t User_assistance_center::pending_ui_messages() const {
    std::lock_guard<std::mutex> lock(const_cast<std::mutex&>(m_lock));
    return m_uiMessages.size();
}

bool User_assistance_center::idle_step() {
    Qarta_data_record* record = qarta_data.get();
    if (!record || !record->kernel_thread)
        return false;
    std::function<void()> work;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_uiMessages.empty()) {
            work = std::move(m_uiMessages.front());
            m_uiMessages.pop_front();
        }
    }
    bool did = false;
    if (work) {
        work();
        did = true;
    } else if (Update_request_list* list = thread_update_requests()) {
        if (std::unique_ptr<Update_content_commands> due = list->take_due(GetTickCount())) {
            try {
                if (User_assistance_interface* target = due->target())
                    target->update_content(0, due.get());
            } catch (...) {
                // A target that fails its refresh must not end idle processing.
            }
            did = true;
        }
    }
    // The kernel's item moves reach the sheets and charts that show the items: whatever page, script
    // or undo made them, the views follow in this pass.
    if (qThread* thread = Qarta_server::get_current_calling_thread()) {
        try {
            if (Item_move_messages::deliver(thread->get_thread_number()) > 0)
                did = true;
        } catch (...) {
            // A view that fails to follow a change must not end idle processing.
        }
    }
    // What the last user action changed becomes one undo step: the next idle pass commits it, so one
    // Ctrl+Z takes back one rename or one added row, not everything since the last undo.
    if (auto* thread = static_cast<qThread*>(record->kernel_thread);
        thread && thread->has_open_transaction() && thread->m_nDeferredCommit == 0)
        thread->m_nDeferredCommit = 1;
    return did;
}

void User_assistance_center::wake_ui_thread(int kind) {
    if (kind == wake_idle && m_hMainWnd)
        PostMessageA(m_hMainWnd, kick_idle, 0, 0);
}

} // namespace User_assistance
