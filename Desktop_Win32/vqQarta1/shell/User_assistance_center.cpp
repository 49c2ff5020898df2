#include "shell/User_assistance_center.h"

#include "qvm_os/qvm_tss.h"
#include "vqcore/update_request.h"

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

bool User_assistance_center::start_thread(std::thread& thread, const char* name) {
    if (thread.joinable())
        return true;
    if (fail_next_start.exchange(false))
        return false;
    std::promise<void> started;
    std::future<void> running = started.get_future();
    try {
        thread = std::thread([this, &started, name] {
            (void)name;
            started.set_value();
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_bStop; });
        });
    } catch (const std::exception&) {
        return false;
    }
    // The caller goes on only once the thread has announced itself.
    running.wait();
    return true;
}

bool User_assistance_center::ensure_assistant_thread() {
    return start_thread(m_assistant, "assistant");
}

bool User_assistance_center::ensure_animator_thread() {
    return start_thread(m_animator, "animator");
}

void User_assistance_center::stop_threads() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bStop = true;
    }
    m_wake.notify_all();
    if (m_assistant.joinable())
        m_assistant.join();
    if (m_animator.joinable())
        m_animator.join();
    std::lock_guard<std::mutex> lock(m_lock);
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
    if (work) {
        work();
        return true;
    }
    Update_request_list* list = thread_update_requests();
    if (!list)
        return false;
    std::unique_ptr<Update_content_commands> due = list->take_due(GetTickCount());
    if (!due)
        return false;
    try {
        if (User_assistance_interface* target = due->target())
            target->update_content(0, due.get());
    } catch (...) {
        // A target that fails its refresh must not end idle processing.
    }
    return true;
}

void User_assistance_center::wake_ui_thread(int kind) {
    if (kind == wake_idle && m_hMainWnd)
        PostMessageA(m_hMainWnd, kick_idle, 0, 0);
}

} // namespace User_assistance
