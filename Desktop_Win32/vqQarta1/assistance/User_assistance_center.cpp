#include "assistance/User_assistance_center.h"

#include "assistance/Ui_script_request.h"

#include "assistance/Assistance_jobs.h"
#include "assistance/Lesson_hint_frame.h"
#include "assistance/Physics_sim.h"
#include "controls/CPushButton.h"
#include "mfc/afx_resource.h"
#include "mfc/afx_wnd.h"
#include "script_ide/Browse_info_window.h"
#include "script_ide/CBasicEditor.h"

#include "vqkernel/Qarta_services.h"
#include "vqkernel/dataset/item_move_message.h"
#include "vqkernel/http_commit.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"

#include "qvm_os/app_state.h"
#include "qvm_os/qvm_tss.h"
#include "vqcore/update_request.h"
#include "vqframe/CFocusState.h"
#include "vqframe/CUIServer.h"
#include "vqframe/CVQApp.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <future>
#include <list>
#include <utility>

namespace User_assistance {

namespace {
std::atomic<User_assistance_center*> the_center{nullptr};
std::atomic<bool> the_assistance_enabled{true};
std::atomic<Assistance_host*> the_host{nullptr};
std::atomic<bool> fail_next_start{false};

constexpr std::uint32_t all_classes = 0xFFFF;

const char* service_name(int receiver) {
    switch (receiver) {
    case asr::assistant:
        return "Assistant_thread::Run";
    case asr::extra_first:
        return "Assistant_thread::Run 7";
    case asr::extra_last:
        return "Assistant_thread::Run 8";
    default:
        return "Assistant_thread";
    }
}

// Registers a thread's service for as long as the thread runs; a close request stops the
// assistance, a reset asks the thread (through the queue) to drop its work.
class Service_registration {
public:
    Service_registration(const char* name, std::function<void()> on_close, std::function<void()> on_reset)
        : m_name(name) {
        m_registered = qarta_services.register_service(
            name, [close = std::move(on_close), reset = std::move(on_reset)](Qarta_services::Request r) {
                if (r == Qarta_services::Request::close)
                    close();
                else
                    reset();
            });
    }
    ~Service_registration() {
        if (m_registered)
            qarta_services.unregister_service(m_name);
    }
    // The reset is done: whoever closes the project may go on.
    void responded() const {
        if (m_registered)
            qarta_services.responded(m_name);
    }

private:
    const char* m_name;
    bool m_registered = false;
};

constexpr const char* animator_service_name = "Animator_thread::Run";

// Takes every message the reader can take at once (a services reset drops the pending work).
void drain(Asr_queue_reader& reader) {
    Asr_message_ptr m;
    while (reader.take(m) == asr::found)
        m.reset();
}
} // namespace

// ---- the lesson settings ----------------------------------------------------------------------------

kernel::script::Value Lesson_settings::get(int index) const {
    using kernel::script::Value;
    if (index == 1)
        return Value::from_long(pointer_wait_ms);
    if (index == 2)
        return Value::from_long(hint_delay_ms);
    if (index >= 3 && index <= count)
        return Value::from_bool(flags[index - 3]);
    return Value{};
}

bool Lesson_settings::set(int index, const kernel::script::Value& value) {
    using kernel::script::Vt;
    if (index < 1 || index > count)
        return false;
    // Texts are read as decimal integers (whatever the locale), spans of time as their minutes, an
    // item as whether it is there.
    bool known = false;
    switch (value.type()) {
    case Vt::long_:
    case Vt::boolean:
    case Vt::number:
    case Vt::date:
    case Vt::text:
    case Vt::item:
        known = true;
        break;
    default:
        break;
    }
    const std::int32_t n = known && value.type() != Vt::item ? kernel::script::to_long(value) : 0;
    if (index == 1)
        pointer_wait_ms = n;
    else if (index == 2)
        hint_delay_ms = n;
    else
        flags[index - 3] = value.type() == Vt::item     ? kernel::script::to_bool(value)
                           : value.type() == Vt::number ? value.raw_number() != 0
                                                        : n != 0;
    return true;
}

Assistant_thread::Assistant_thread(User_assistance_center& centre, int receiver) noexcept
    : m_centre(centre), m_receiver(receiver), m_reportNumber(static_cast<unsigned>(receiver)) {
    m_bAutoDelete = FALSE;
}

Assistant_thread::~Assistant_thread() {
    join();
}

void Assistant_thread::join() noexcept {
    if (m_hThread == nullptr)
        return;
    ::WaitForSingleObject(m_hThread, INFINITE);
    ::CloseHandle(m_hThread);
    m_hThread = nullptr;
}

bool Assistant_thread::is_still_running() const noexcept {
    DWORD code = 0;
    return m_hThread != nullptr && ::GetExitCodeThread(m_hThread, &code) && code == STILL_ACTIVE;
}

BOOL Assistant_thread::InitInstance() {
    // The thread works with the lesson settings as they are when it starts.
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_settings = m_centre.settings;
    }
    ++m_centre.m_runningThreads;
    ++m_centre.m_runningAssistantThreads;
    return TRUE;
}

int Assistant_thread::Run() {
    init_qvm_thread_heap_instance(1, nullptr, -1, -1);
    m_centre.assistant_run(*this);
    // Whatever was posted to the thread's own window queue goes with it.
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    const int result = ExitInstance();
    exit_qvm_thread_heap_instance(0, nullptr, 0);
    return result;
}

int Assistant_thread::ExitInstance() {
    --m_started;
    --m_centre.m_runningAssistantThreads;
    --m_centre.m_runningThreads;
    return CWinThread::ExitInstance();
}

std::string Assistant_thread::name() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_name;
}

Lesson_settings Assistant_thread::settings() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_settings;
}

BEGIN_MESSAGE_MAP(Animator_thread, CWinThread)
END_MESSAGE_MAP()

Animator_thread::Animator_thread(User_assistance_center& centre) noexcept : m_centre(centre) {
    m_bAutoDelete = FALSE;
}

Animator_thread::~Animator_thread() {
    join();
}

void Animator_thread::join() noexcept {
    if (m_hThread == nullptr)
        return;
    // The animator shows and hides bubbles of this thread's windows and may be waiting for one of
    // them to answer: what it sends is answered while its end is awaited.
    while (::MsgWaitForMultipleObjects(1, &m_hThread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        (void)::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
    ::CloseHandle(m_hThread);
    m_hThread = nullptr;
}

BOOL Animator_thread::InitInstance() {
    // The animator works with the lesson settings as they are when it starts.
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_settings = m_centre.settings;
    }
    ++m_centre.m_runningThreads;
    ++m_centre.m_runningAnimatorThreads;
    return TRUE;
}

int Animator_thread::Run() {
    m_heapIndex = init_qvm_thread_heap_instance(1, nullptr, -1, -1)->thread_index;
    if (Assistance_host* host = assistance_host())
        host->monitor_thread(m_heapIndex.load(), statistics_slot);
    // Its own kernel thread, for the work it may do on items; made current only where it is used.
    m_kernelThread = Qarta_server::instance().allocate_qthread("Animator_thread::Run", 2, 0);
    m_runThread = ::GetCurrentThreadId();
    m_centre.animator_run();
    m_runThread = 0;
    if (qThread* thread = m_kernelThread.exchange(nullptr))
        Qarta_server::instance().free_qthread(thread);
    // A closing application does not wait for the animator's exit routine.
    const int result = global_app_state.get_state() == Global_app_state::closing ? 0 : ExitInstance();
    m_heapIndex = -1;
    exit_qvm_thread_heap_instance(0, nullptr, 0);
    return result;
}

int Animator_thread::ExitInstance() {
    --m_started;
    --m_centre.m_runningAnimatorThreads;
    --m_centre.m_runningThreads;
    return CWinThread::ExitInstance();
}

Lesson_settings Animator_thread::settings() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_settings;
}

int Animator_thread::frame_index(HWND frame) const noexcept {
    if (frame == nullptr)
        return -1;
    for (int i = 0; i <= m_top; ++i)
        if (m_frames[static_cast<std::size_t>(i)] == frame)
            return i;
    return -1;
}

void Animator_thread::make_current(HWND frame) noexcept {
    m_currentFrame = frame;
    // The thread's main window is its current frame.
    m_pMainWnd = CWnd::FromHandle(frame);
    // The thread's window-update requests wake it through the frame it waits in.
    if (Update_request_list* list = thread_update_requests())
        list->set_window(frame);
}

int Animator_thread::push_frame(HWND frame) {
    if (frame == nullptr)
        return -1;
    if (has_frame(frame))
        return m_top;
    if (m_top >= max_frames - 1)
        return -1;
    m_frames[static_cast<std::size_t>(++m_top)] = frame;
    make_current(frame);
    return m_top;
}

int Animator_thread::remove_frame(HWND frame) {
    const int at = frame_index(frame);
    if (at < 0)
        return m_top;
    for (int i = at; i < m_top; ++i)
        m_frames[static_cast<std::size_t>(i)] = m_frames[static_cast<std::size_t>(i) + 1];
    m_frames[static_cast<std::size_t>(m_top)] = nullptr;
    --m_top;
    make_current(m_top >= 0 ? m_frames[static_cast<std::size_t>(m_top)] : nullptr);
    return m_top;
}

int Animator_thread::push_progress_frame(unsigned flags) {
    if (!m_progressFrame && (flags & 1U) == 0) {
        auto frame = std::make_unique<Progress_bar_frame>();
        frame->set_owner(this);
        // Made on this thread, which serves its messages and its timers from then on.
        if (!frame->attach_to_this_thread())
            return -1;
        m_progressFrame = std::move(frame);
        m_progressWindow = m_progressFrame->window();
    }
    if (!m_progressFrame)
        return -1;
    return push_frame(m_progressFrame->window());
}

void Animator_thread::carry_out_progress(const Asr_progress_info_message& r) {
    switch (r.code) {
    case asr::progress_start:
        // A full stack leaves the frame unshown.
        if (push_progress_frame() >= 0)
            m_progressFrame->start(r.title, r.text, r.min, r.max, r.delay_ms,
                                   static_cast<std::uint32_t>(r.bar_colour), r.x, r.y);
        break;
    case asr::progress_step:
        if (m_progressFrame)
            m_progressFrame->step(r.step, r.text);
        break;
    case asr::progress_stop:
        if (m_progressFrame)
            m_progressFrame->stop();
        break;
    default:
        break;
    }
}

void Animator_thread::carry_out_tray(const Asr_tray_notification_message& r) {
    if (!m_trayNotifier) {
        auto notifier = std::make_unique<Tray_message_frame>();
        notifier->set_owner(this);
        if (!notifier->attach_to_this_thread())
            return;
        m_trayNotifier = std::move(notifier);
        m_trayWindow = m_trayNotifier->window();
    }
    m_trayNotifier->carry_out(r.request());
}

Browse_info_host& Animator_thread::get_browse_info_host() {
    if (!m_browseHost) {
        // The browser's windows work on items through the animator's own kernel thread.
        if (qThread* thread = m_kernelThread.load();
            thread && Qarta_server::get_current_calling_thread() != thread)
            Qarta_server::set_current_calling_thread(thread);
        m_browseHost = std::make_unique<Browse_info_host>();
        m_browseWindow = m_browseHost->root().hwnd();
    }
    return *m_browseHost;
}

void Animator_thread::carry_out_browse(const Asr_browse_info_message& m, std::list<Job_ptr>& jobs) {
    Browse_info_host& host = get_browse_info_host();
    const HWND root = host.root().hwnd();
    switch (m.code) {
    case asr::browse_info_show: {
        std::shared_ptr<Browse_info_job> job = m.job ? m.job : m_centre.current_job();
        if (!job)
            job = m_centre.select_browse_info_job();
        // A full stack still shows the window; 38 and 39 then pass it by.
        if (!has_frame(root))
            (void)push_frame(root);
        job->host = &host;
        if (std::find(jobs.begin(), jobs.end(), job) == jobs.end())
            jobs.push_back(job);
        const CFocusState keep(true);
        host.show_request(job);
        break;
    }
    case asr::browse_info_close:
        if (has_frame(root))
            host.close_request();
        break;
    case asr::browse_info_focus:
        if (has_frame(root))
            host.focus_request();
        break;
    default:
        break;
    }
}

void Animator_thread::destroy_frames() noexcept {
    // The progress frame's window and the tray balloon go with the thread that made them; a later
    // run makes them again.
    m_progressWindow = nullptr;
    m_trayWindow = nullptr;
    m_browseWindow = nullptr;
    make_current(nullptr);
    m_progressFrame.reset();
    m_trayNotifier.reset();
    // The browser lets its job go first, then its windows go.
    m_browseHost.reset();
    for (int i = m_top; i >= 0; --i) {
        HWND frame = std::exchange(m_frames[static_cast<std::size_t>(i)], nullptr);
        if (IsWindow(frame))
            DestroyWindow(frame);
    }
    m_top = -1;
}

void Animator_thread::show_hint_job(const Job_ptr& job) {
    auto* hint = dynamic_cast<Lesson_hint_frame_job*>(job.get());
    if (hint == nullptr || !hint->frame())
        return;
    m_hintJob = job;
    const std::shared_ptr<Lesson_hint_frame> frame = hint->frame();
    // A frame without a window gets it here: this thread owns it and serves its messages.
    if (push_frame(frame->create()) >= 0)
        frame->show();
    m_hintJob.reset();
}

void Animator_thread::close_hint_job(const Job_ptr& job) {
    if (!job)
        return;
    m_hintJob = job;
    if (auto* hint = dynamic_cast<Lesson_hint_frame_job*>(job.get()); hint && hint->frame()) {
        remove_frame(hint->frame()->hwnd());
        hint->frame()->hide();
    }
    job->close();
    m_hintJob.reset();
}

void set_assistance_host(Assistance_host* host) noexcept {
    the_host = host;
}

Assistance_host* assistance_host() noexcept {
    return the_host.load();
}

void fail_next_thread_start_for_test(bool fail) noexcept {
    fail_next_start = fail;
}

bool post_from_this_thread(Asr_message* message, int receiver) {
    User_assistance_center* centre = User_assistance_center::instance();
    if (Asr_queue_reader* reader = current_assistance_reader()) {
        const bool posted = reader->post(message, receiver);
        // The animator may wait in a frame's window queue rather than on the assistance queue.
        if (posted && centre && receiver == asr::animator)
            centre->wake_ui_thread(User_assistance_center::wake_animator);
        return posted;
    }
    if (centre)
        return centre->post_message(message, receiver);
    Asr_message_ptr dropped(message);
    return false;
}

bool post_to_animator(Asr_message* request) {
    if (User_assistance_center::instance() == nullptr) {
        Asr_message_ptr dropped(request);
        return false;
    }
    return post_from_this_thread(request, asr::animator);
}

namespace {
// The script editors reach their browser on the animator through the process's centre.
class Centre_browse_poster : public Browse_poster {
public:
    explicit Centre_browse_poster(User_assistance_center& centre) noexcept : m_centre(centre) {}
    bool start_threads() override {
        return User_assistance_center::assistance_enabled() && m_centre.ensure_assistant_thread() &&
               m_centre.ensure_animator_thread();
    }
    std::shared_ptr<Browse_job_state> take_job() override {
        std::shared_ptr<Browse_info_job> job = m_centre.current_job();
        if (!job)
            job = m_centre.select_browse_info_job();
        // The answer (336) goes to the editor that asked last.
        job->callback = [weak = std::weak_ptr<Browse_info_job>(job)](User_assistance_interface*,
                                                                     Asr_message& m) {
            const std::shared_ptr<Browse_info_job> held = weak.lock();
            CBasicEditor* editor = held ? held->editor.load() : nullptr;
            const std::shared_ptr<const Browse_snapshot> request = held ? held->request() : nullptr;
            if (editor && request)
                editor->insert_completion(request->request, m.text);
        };
        return job;
    }
    std::shared_ptr<Browse_job_state> job() const override { return m_centre.current_job(); }
    bool post_show(const std::shared_ptr<Browse_job_state>& job) override {
        auto held = std::dynamic_pointer_cast<Browse_info_job>(job);
        if (!held)
            return false;
        const bool posted = m_centre.post_message(
            new Asr_browse_info_message(asr::browse_info_show, std::move(held), std::string()),
            asr::animator);
        wake();
        return posted;
    }
    bool post_close() override { return post_plain(asr::browse_info_close); }
    bool post_focus() override { return post_plain(asr::browse_info_focus); }
    void wake() override { (void)m_centre.wake_ui_thread(User_assistance_center::wake_animator); }
    bool run_loop() override {
        m_centre.run_animator_loop(0);
        return m_centre.animator_loop_broken();
    }
    void break_loop() override { m_centre.break_animator_loop(); }
    bool answer(const std::shared_ptr<Browse_job_state>& job, const std::string& name) override {
        auto held = std::dynamic_pointer_cast<Browse_info_job>(job);
        if (!held)
            return false;
        auto* message = new Asr_browse_info_message(asr::browse_info_callback, std::move(held), name);
        return post_from_this_thread(message, asr::ui) &&
               m_centre.wake_ui_thread(User_assistance_center::wake_idle) >= 0;
    }
    bool to_editor_thread(std::function<void()> call) override {
        return m_centre.post_ui_message(std::move(call));
    }
    HWND main_window() const override { return m_centre.main_window(); }

private:
    bool post_plain(std::int32_t code) {
        const bool posted = m_centre.post_message(new Asr_message(code, asr::class_bits), asr::animator);
        wake();
        return posted;
    }
    User_assistance_center& m_centre;
};
} // namespace

void Browse_info_job::animate() {
    if (host)
        host->step_job(*this);
}

void Browse_info_job::job_closed() {
    if (host)
        host->job_closed(*this);
}

User_assistance_center::User_assistance_center() : m_reader(assistance_messages(), asr::ui) {
    User_assistance_center* expected = nullptr;
    if (the_center.compare_exchange_strong(expected, this)) {
        user_assistance_center_base.store(this);
        m_browsePoster = std::make_unique<Centre_browse_poster>(*this);
        install_browse_poster(m_browsePoster.get());
        // The process's centre is made at the start, while assistance is on; one made again later (a
        // test's) offers its threads as the first did.
        the_assistance_enabled.store(true);
    }
    m_reader.attach();
}

User_assistance_center::~User_assistance_center() {
    if (instance() == this)
        the_assistance_enabled.store(false);
    stop_threads();
    if (m_browsePoster && browse_poster() == m_browsePoster.get())
        install_browse_poster(nullptr);
    m_reader.detach();
    User_assistance_center_base* base = this;
    user_assistance_center_base.compare_exchange_strong(base, nullptr);
    User_assistance_center* self = this;
    the_center.compare_exchange_strong(self, nullptr);
}

bool User_assistance_center::assistance_enabled() noexcept {
    return the_assistance_enabled.load();
}

User_assistance_center* User_assistance_center::instance() noexcept {
    return the_center.load();
}

bool User_assistance_center::post_message(Asr_message* message, int receiver) {
    const bool posted = m_reader.post(message, receiver);
    if (posted && receiver == asr::animator)
        wake_ui_thread(wake_animator);
    return posted;
}

bool User_assistance_center::post_ui_message(std::function<void()> work) {
    const bool posted = post_message(new Asr_call_message(asr::member_call, 1, std::move(work)), asr::ui);
    wake_ui_thread(wake_idle);
    return posted;
}

std::size_t User_assistance_center::pending_ui_messages() const {
    std::int64_t last = m_reader.last_ticket();
    Asr_message_list& queue = assistance_messages();
    return queue.find_next(nullptr, last, m_reader.receive_mask(), 0, 0, false) == asr::found ? 1 : 0;
}

std::string User_assistance_center::last_reply() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastReply;
}

Job_ptr User_assistance_center::current_lesson_job() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_currentLessonJob;
}

bool User_assistance_center::await_start(std::int32_t started_code, const char* end_error) {
    // Only the start answer is taken here: other messages stay for the idle passes.
    Asr_message_ptr answer;
    const std::int32_t result = m_reader.wait_take(answer, static_cast<std::uint32_t>(answer_wait.count()),
                                                   started_code, started_code);
    // The queue was closed for good before the thread could answer.
    if (result == asr::ended)
        if (Assistance_host* host = assistance_host())
            host->show_message(end_error);
    return result == asr::found;
}

bool User_assistance_center::start_assistant(Assistant_thread& thread) {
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
    thread.m_started = 1;
    if (!thread.CreateThread()) {
        thread.m_started = 0;
        return false;
    }
    return await_start(asr::assistant_started, "Error");
}

bool User_assistance_center::ensure_assistant_thread() {
    return start_assistant(m_assistant);
}

bool User_assistance_center::restart_assistant_thread(const std::string& name) {
    if (CVQApp* app = CVQApp::GetVQApp(); app && app->GetUIServer())
        m_dataBinding.link(app->GetUIServer(), 0);
    if (m_assistant.is_still_running())
        return false;
    // The last run has ended: its thread is collected before the new one starts.
    m_assistant.join();
    {
        std::lock_guard<std::mutex> lock(m_assistant.m_lock);
        m_assistant.m_name = name;
    }
    return start_assistant(m_assistant);
}

bool User_assistance_center::ensure_animator_thread() {
    {
        // A centre told to close has no thread to offer until its threads are collected.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_bStop)
            return false;
    }
    if (m_animator.joinable())
        return true;
    // The physics thread reads before the animator hands it anything.
    if (!m_physics.joinable()) {
        std::promise<void> attached;
        std::future<void> ready = attached.get_future();
        try {
            m_physics = std::thread([this, &attached] { physics_run(&attached); });
        } catch (const std::exception&) {
            return false;
        }
        ready.wait();
    }
    if (fail_next_start.exchange(false))
        return false;
    m_animator.m_started = 1;
    if (!m_animator.CreateThread()) {
        m_animator.m_started = 0;
        return false;
    }
    return await_start(asr::animator_started, "Error2");
}

int User_assistance_center::start_extra_threads(int n) {
    if (!assistance_enabled())
        return 0;
    if (n < 0 || n > max_extra_threads)
        return -1;
    if (!m_extras.empty())
        return -static_cast<int>(m_extras.size());
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_bStop)
            return 0;
    }
    int started = 0;
    for (int i = 0; i < n; ++i) {
        auto thread = std::make_unique<Assistant_thread>(*this, asr::extra_first + i);
        const bool ok = start_assistant(*thread);
        if (thread->joinable())
            m_extras.push_back(std::move(thread)); // collected by stop_threads
        if (!ok)
            break;
        ++started;
    }
    return started;
}

bool User_assistance_center::add_job(Job_ptr job) {
    if (!job || !m_animator.joinable())
        return false;
    const bool posted = post_from_this_thread(
        new Asr_animation_job_message(std::move(job), asr::run_job, all_classes), asr::animator);
    wake_ui_thread(wake_animator);
    return posted;
}

void User_assistance_center::signal_stop() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bStop = true;
    }
    // Every reader but the user-interface thread's leaves on it.
    assistance_messages().post_stop(all_classes | asr::sender_bit(asr::ui) |
                                    asr::receiver_bit(asr::assistant));
    wake_ui_thread(wake_animator);
}

bool User_assistance_center::stop_threads() {
    const bool any =
        m_assistant.joinable() || m_animator.joinable() || m_physics.joinable() || !m_extras.empty();
    if (any) {
        signal_stop();
        // Each loop leaves on the stop (the assistant's delays look at it too), so joining ends.
        m_assistant.join();
        m_animator.join();
        if (m_physics.joinable())
            m_physics.join();
        for (auto& t : m_extras)
            t->join();
        m_extras.clear();
        // Only the threads' start and stop answers are taken; whatever else waits stays for the idle
        // passes.
        Asr_message_ptr answer;
        while (m_reader.take(answer, asr::assistant_started, asr::physics_stopped) == asr::found)
            answer.reset();
    }
    // The stop served the threads that have gone; new threads must not meet it.
    assistance_messages().remove_markers();
    std::lock_guard<std::mutex> lock(m_lock);
    m_bStop = false;
    m_currentLessonJob.reset();
    return true;
}

std::shared_ptr<Browse_info_job> User_assistance_center::select_browse_info_job() {
    static const auto the_job = std::make_shared<Browse_info_job>();
    std::lock_guard<std::mutex> lock(m_lock);
    m_currentJob = the_job;
    return the_job;
}

Lesson_settings User_assistance_center::animator_settings() const {
    return m_animator.settings();
}

std::shared_ptr<Browse_info_job> User_assistance_center::current_job() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_currentJob;
}

int User_assistance_center::tell_messages_left() {
    int told = 0;
    Asr_message_ptr message;
    while (m_reader.take(message, asr::message_box, asr::message_box) == asr::found) {
        carry_out(*message);
        message.reset();
        ++told;
    }
    return told;
}

// ---- the threads ------------------------------------------------------------------------------------

void User_assistance_center::assistant_run(Assistant_thread& thread) {
    const int receiver = thread.receiver();
    Asr_queue_reader reader(assistance_messages(), receiver);
    const Asr_queue_reader_guard reading(reader);
    Service_registration service(
        service_name(receiver), [this] { signal_stop(); },
        [receiver] { post_from_this_thread(new Asr_message(asr::services_reset, all_classes), receiver); });

    reader.post(new Asr_message(asr::assistant_started, all_classes), asr::ui);
    wake_ui_thread(wake_idle);
    for (;;) {
        Asr_message_ptr m;
        const std::int32_t result = reader.wait_take(m, asr::infinite);
        if (result != asr::found) {
            if (result == asr::stopped) {
                reader.post(new Asr_message(asr::assistant_stopped, all_classes), asr::ui);
                wake_ui_thread(wake_idle);
            }
            break;
        }
        ++m_busy;
        switch (m->code) {
        case asr::member_call:
        case asr::script_command: {
            // The delay runs from the take, however long the message waited behind others, and passes
            // in short sleeps so that a stop is not held up by it.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m->delay_ms);
            while (std::chrono::steady_clock::now() < until) {
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    if (m_bStop)
                        break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            reader.post(m.release_ownership(), asr::ui);
            wake_ui_thread(wake_idle);
            break;
        }
        case asr::two_phase_first:
            if (auto* two = dynamic_cast<Asr_two_phase_message*>(m.get())) {
                if (two->first)
                    two->first();
                reader.post(new Asr_call_message(asr::two_phase_second, 1, std::move(two->second)), asr::ui);
                wake_ui_thread(wake_idle);
            }
            break;
        case asr::run_script:
            run_script_on_this_thread(m->text);
            break;
        case asr::asr_test: {
            // The test reports each probe and each quiet spell, and leaves on a stop or the end.
            auto report = [&](const char* word) {
                m_bReplyPending = true;
                char text[96];
                std::snprintf(text, sizeof text, "%s\n thread no:%u", word, thread.report_number());
                reader.post(new Asr_message(asr::message_box, 1, text), asr::ui);
                wake_ui_thread(wake_idle);
            };
            report("STARTING ASR TEST");
            for (;;) {
                Asr_message_ptr probe;
                const std::int32_t r = reader.wait_take(probe, 10000);
                if (r == asr::timed_out)
                    report("TIMEOUT");
                else if (r != asr::found)
                    break; // the stop or the end stays queued for the loop above
                else if (probe->code == asr::asr_test)
                    report("AMM_ASR_TEST");
                else if (probe->code == asr::asr_probe)
                    report("AMM_ASR_TEST_M1");
            }
            break;
        }
        case asr::services_reset:
            m.reset();
            drain(reader);
            service.responded();
            break;
        default:
            break;
        }
        --m_busy;
    }
}

void User_assistance_center::run_script_on_this_thread(const std::string& text) {
    const bool was_busy = m_bLessonBusy.exchange(true);
    std::string reply;
    qThread* thread = Qarta_server::instance().allocate_qthread("User Assistant", 2, 0);
    if (!thread) {
        reply = "Lo script non può essere eseguito: nessun thread del kernel.";
    } else {
        qThread* previous = Qarta_server::get_current_calling_thread();
        Qarta_server::set_current_calling_thread(thread);
        try {
            Qarta_vm_commander commander;
            kernel::script::Value result = commander.evaluate_ui(text, kernel::script::Value{});
            reply = kernel::script::to_text(result);
        } catch (const std::exception& e) {
            reply = e.what();
        } catch (...) {
            reply = "Lo script non è riuscito.";
        }
        Qarta_server::set_current_calling_thread(previous);
        Qarta_server::instance().free_qthread(thread);
    }
    m_bReplyPending = true;
    post_from_this_thread(new Asr_message(asr::message_box, 1, reply), asr::ui);
    wake_ui_thread(wake_idle);
    post_from_this_thread(new Asr_message(asr::script_reply, 1), asr::ui);
    wake_ui_thread(wake_idle);
    m_bLessonBusy = was_busy;
}

struct User_assistance_center::Animator_loop_state {
    explicit Animator_loop_state(Asr_queue_reader& r) noexcept : reader(r) {}
    Asr_queue_reader& reader;
    // Entries keep their places while a loop nested in a pass adds jobs.
    std::list<Job_ptr> jobs;
    std::chrono::steady_clock::time_point next_pass = std::chrono::steady_clock::now();
    bool stepping = false;
    // A loop ended on WM_QUIT; the loops it was nested in end on it too.
    bool quit = false;
};

void User_assistance_center::animator_run() {
    Asr_queue_reader reader(assistance_messages(), asr::animator);
    const Asr_queue_reader_guard reading(reader);
    Service_registration service(
        animator_service_name, [this] { signal_stop(); },
        [] { post_from_this_thread(new Asr_message(asr::services_reset, all_classes), asr::animator); });
    Animator_loop_state state(reader);
    auto& jobs = state.jobs;
    reader.post(new Asr_message(asr::animator_started, all_classes), asr::ui);
    wake_ui_thread(wake_idle);
    m_animatorLoop = &state;
    run_animator_loop(0);
    m_animatorLoop = nullptr;
    // Nobody waits forever for a job the ending animator leaves.
    for (auto& job : jobs) {
        job->close();
        try {
            job->job_closed();
        } catch (...) {
        }
        job->unlinked = true;
    }
    jobs.clear();
    m_animator.destroy_frames();
    // Whatever was posted to the thread's own window queue goes with it.
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    reader.post(new Asr_message(asr::animator_stopped, all_classes), asr::ui);
    wake_ui_thread(wake_idle);
}

int User_assistance_center::run_animator_loop(int /*flag*/) {
    // Only the animator's own thread runs its loop, while its run lasts.
    if (::GetCurrentThreadId() != m_animator.m_runThread.load() || m_animatorLoop == nullptr)
        return 0;
    ++m_animator.m_nesting;
    animator_loop(*m_animatorLoop);
    m_animator.m_breakRequest = false;
    if (--m_animator.m_nesting > 0 && m_animatorLoop->quit) {
        m_animatorLoop->quit = false;
        ::PostQuitMessage(0);
    }
    return 0;
}

void User_assistance_center::break_animator_loop() {
    // The outermost loop is the thread's own: it ends only with the thread.
    if (m_animator.m_nesting.load() > 1)
        m_animator.m_breakRequest = true;
}

void User_assistance_center::animator_loop(Animator_loop_state& state) {
    using clock = std::chrono::steady_clock;
    constexpr auto poll = std::chrono::milliseconds(30);
    Asr_queue_reader& reader = state.reader;
    auto& jobs = state.jobs;
    auto& next_pass = state.next_pass;
    auto step_jobs = [&] {
        // A loop nested in a job's step leaves the pass to the loop that runs it.
        if (state.stepping)
            return;
        state.stepping = true;
        const bool was_running = m_bAnimationRunning.exchange(true);
        for (auto it = jobs.begin(); it != jobs.end();) {
            Animation_job& job = **it;
            if (job.is_closed()) {
                try {
                    job.job_closed();
                } catch (...) {
                }
                job.unlinked = true;
                it = jobs.erase(it);
                continue;
            }
            if (job.pending_updates.load() < 2) {
                try {
                    if (job.is_animation_reasonable())
                        job.animate();
                } catch (...) {
                    job.close();
                }
            }
            ++it;
        }
        m_bAnimationRunning = was_running;
        state.stepping = false;
    };
    m_bLoopBroken = false;
    for (;;) {
        if (m_animator.m_breakRequest.exchange(false)) {
            m_bLoopBroken = true;
            return;
        }
        std::uint32_t wait = asr::infinite;
        // Jobs parked by their actors need no looks until a message wakes the animator; those with
        // updates in flight are looked at again, since the user-interface thread settles them silently.
        const bool any_animatable = std::any_of(jobs.begin(), jobs.end(), [](const Job_ptr& job) {
            return job->is_closed() || job->pending_updates.load() < Animation_job::parked_from;
        });
        if (any_animatable) {
            // Rounded up: the last fraction of a millisecond is slept, not spun through with waits of 0.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_pass - clock::now());
            wait = static_cast<std::uint32_t>(std::max<long long>(0, left.count()));
        }
        Asr_message_ptr m;
        std::int32_t result = 0;
        if (!m_animator.current_frame()) {
            result = reader.wait_take(m, wait);
        } else if (any_animatable) {
            // Jobs run: one window message if there is one, then the queue until the next pass.
            MSG msg;
            if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    state.quit = true;
                    break;
                }
                serve_animator_message(msg);
            }
            result = reader.wait_take(m, wait);
        } else {
            // A frame shown and no job running: the thread sleeps in the frame's window queue, which
            // a post to the thread wakes (0x8064), and looks at the assistance queue again after each
            // window message.
            result = reader.wait_take(m, 0);
            if (result != asr::found && result != asr::stopped && result != asr::ended) {
                MSG msg;
                if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) {
                    state.quit = true;
                    break;
                }
                serve_animator_message(msg);
                continue;
            }
        }
        if (result == asr::stopped || result == asr::ended)
            break;
        if (result == asr::found) {
            ++m_busy;
            switch (m->code) {
            case asr::hint_show:
            case asr::hint_show_again:
                if (auto* jm = dynamic_cast<Asr_animation_job_message*>(m.get()); jm && jm->job)
                    m_animator.show_hint_job(jm->job);
                break;
            case asr::run_job:
                if (auto* jm = dynamic_cast<Asr_animation_job_message*>(m.get()); jm && jm->job) {
                    if (jm->job->uses_physics)
                        reader.post(new Asr_animation_job_message(jm->job, asr::physics_job, all_classes),
                                    asr::physics);
                    if (jobs.empty())
                        next_pass = clock::now();
                    jobs.push_back(jm->job);
                }
                break;
            case asr::hint_close:
                if (auto* jm = dynamic_cast<Asr_animation_job_message*>(m.get()); jm && jm->job)
                    m_animator.close_hint_job(jm->job);
                break;
            case asr::progress_start:
            case asr::progress_step:
            case asr::progress_stop:
                if (const auto* pm = dynamic_cast<const Asr_progress_info_message*>(m.get()))
                    m_animator.carry_out_progress(*pm);
                break;
            case Tray_message_frame::show:
            case Tray_message_frame::hide:
            case Tray_message_frame::add:
            case Tray_message_frame::set_temporary:
            case Tray_message_frame::set_close_expression:
            case Tray_message_frame::set_menu_expression:
            case Tray_message_frame::remove_all:
            case Tray_message_frame::remove:
                if (const auto* tm = dynamic_cast<const Asr_tray_notification_message*>(m.get()))
                    m_animator.carry_out_tray(*tm);
                break;
            case asr::browse_info_show:
            case asr::browse_info_close:
            case asr::browse_info_focus:
                if (const auto* bm = dynamic_cast<const Asr_browse_info_message*>(m.get())) {
                    if (bm->code == asr::browse_info_show && jobs.empty())
                        next_pass = clock::now();
                    m_animator.carry_out_browse(*bm, jobs);
                } else if (m->code != asr::browse_info_show) {
                    const Asr_browse_info_message plain(m->code, nullptr, std::string());
                    m_animator.carry_out_browse(plain, jobs);
                }
                break;
            case asr::animator_wake:
                // Something a job watches has moved on (a worker's collection finished, a parked job
                // wants looks): the jobs are looked at now, not at the next pass.
                next_pass = clock::now();
                break;
            case asr::services_reset:
                m.reset();
                drain(reader);
                for (auto& job : jobs)
                    job->close();
                // Every owner hears job_closed and the list lets its jobs go before the answer.
                step_jobs();
                qarta_services.responded(animator_service_name);
                break;
            default:
                break;
            }
            --m_busy;
        }
        if (any_animatable && clock::now() >= next_pass) {
            step_jobs();
            next_pass = clock::now() + poll;
        }
    }
}

void User_assistance_center::serve_animator_message(MSG& msg) {
    if (msg.message == kick_idle) {
        (void)serve_due_update_request();
        return;
    }
    // The wake only ends the wait. The tray balloon's icon reports its clicks with the same number,
    // naming the mouse message: those go to the balloon.
    if (msg.message == animator_tick && msg.wParam == 0 && msg.lParam == 0)
        return;
    if (!m_animator.PreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

void User_assistance_center::physics_run(std::promise<void>* attached) {
    Asr_queue_reader reader(assistance_messages(), asr::physics);
    const Asr_queue_reader_guard reading(reader);
    // Registered before the starter goes on: a services reset asked for right after the start reaches
    // this thread too.
    Service_registration service(
        "Physics_sim_thread::main_loop", [this] { signal_stop(); },
        [] { post_from_this_thread(new Asr_message(asr::services_reset, all_classes), asr::physics); });
    attached->set_value();
    Physics_sim sim;
    bool running = true;
    while (running) {
        sim.run_due();
        // Messages are looked at until the next step is due.
        for (;;) {
            // Rounded up: a wait of 0 for the last fraction of a millisecond would spin.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(sim.next_due() - Physics_sim::clock::now());
            // Without bodies to move the thread sleeps until it is handed one.
            const std::uint32_t wait = sim.jobs() == 0
                                           ? asr::infinite
                                           : static_cast<std::uint32_t>(std::max<long long>(0, left.count()));
            Asr_message_ptr m;
            const std::int32_t r = reader.wait_take(m, wait);
            if (r == asr::stopped || r == asr::ended) {
                running = false;
                break;
            }
            if (r != asr::found)
                break;
            if (m->code == asr::physics_job) {
                if (auto* jm = dynamic_cast<Asr_animation_job_message*>(m.get())) {
                    if (sim.jobs() == 0)
                        sim.restart();
                    sim.add(jm->job);
                }
            } else if (m->code == asr::services_reset) {
                m.reset();
                drain(reader);
                sim.close_all();
                service.responded();
            }
        }
    }
    reader.post(new Asr_message(asr::physics_stopped, all_classes), asr::ui);
    wake_ui_thread(wake_idle);
}

// ---- the user-interface thread ----------------------------------------------------------------------

int User_assistance_center::wake_ui_thread(int kind) {
    if (kind == wake_idle)
        if (HWND main = m_hMainWnd.load())
            return PostMessageA(main, kick_idle, 0, 0);
    // Without a frame the animator waits on the queue, so the post has woken it already.
    if (kind == wake_animator)
        if (HWND frame = m_animator.current_frame())
            return PostMessageA(frame, animator_tick, 0, 0);
    return 0;
}

void User_assistance_center::run_pending_command(const Asr_message& message) {
    if (Assistance_host* host = assistance_host()) {
        // A script's request names the item the text runs on.
        if (const auto* request = dynamic_cast<const Asr_assistance_qvm_message*>(&message)) {
            // A request that asks for it runs with exclusive item locking off, and the switch is
            // put back afterwards, also when the run throws.
            struct Locking_restore {
                int saved = exclusive_item_locking;
                ~Locking_restore() { exclusive_item_locking = saved; }
            } restore;
            if (request->unlock_items)
                exclusive_item_locking = 0;
            host->run_command_on(message.text, request->item, request->unlock_items);
        } else
            host->run_command(message.text);
    }
}

void User_assistance_center::lock_items_exclusively(const Asr_lock_items_message& request) {
    if (request.thread_id != -1) {
        thread_id_that_is_allowed_to_lock_items_exclusive = request.thread_id;
        thread_id_that_is_allowed_to_lock_items_exclusive_comment = request.comment;
    }
    Qarta_data_record* record = qarta_data.get();
    auto* thread = record ? static_cast<qThread*>(record->kernel_thread) : nullptr;
    if (!thread)
        return;
    // The user's open edit is not committed behind their back: they are asked to finish it, and the
    // application's idle pass commits once no modal window is left.
    run_http_xml_import_export_after_modals_are_closed = 1;
    if (thread->has_open_transaction()) {
        CString loaded;
        const std::string text = AfxLoadString(modals_open_string, loaded) && !loaded.IsEmpty()
                                     ? std::string(static_cast<const char*>(loaded))
                                     : std::string("Chiudere tutte le finestre modali per import/export.");
        if (Assistance_host* host = assistance_host())
            host->show_message(text);
        return;
    }
    kernel::commit_for_http_import_export(*thread);
}

void User_assistance_center::carry_out(Asr_message& message) {
    switch (message.code) {
    case asr::message_box: {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_lastReply = message.text;
        }
        if (Assistance_host* host = assistance_host())
            host->show_message(message.text);
        break;
    }
    case asr::member_call:
    case asr::two_phase_second:
    case asr::ui_update:
    case asr::actor_update:
        if (auto* call = dynamic_cast<Asr_call_message*>(&message)) {
            if (call->job) {
                // An update for a job that has ended is dropped; otherwise one fewer is in flight.
                if (call->job->is_closed())
                    break;
                --call->job->pending_updates;
            }
            if (call->call)
                call->call();
        }
        break;
    case asr::script_command:
        run_pending_command(message);
        break;
    case asr::lock_items:
        if (const auto* request = dynamic_cast<const Asr_lock_items_message*>(&message))
            lock_items_exclusively(*request);
        break;
    case asr::current_lesson_job:
        if (auto* mm = dynamic_cast<Asr_mouse_move_job_message*>(&message)) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_currentLessonJob = mm->job;
        } else if (auto* jm = dynamic_cast<Asr_animation_job_message*>(&message)) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_currentLessonJob = jm->job;
        }
        break;
    case asr::script_reply:
        m_bReplyPending = false;
        break;
    case asr::browse_info_callback:
        // The entry chosen in the browse-info panel goes to the editor that opened it.
        if (auto* chosen = dynamic_cast<Asr_browse_info_message*>(&message); chosen && chosen->job)
            if (const Browse_info_job::Callback& callback = chosen->job->callback)
                callback(chosen->job->requester, message);
        break;
    case asr::lesson_target:
        if (auto* ta = dynamic_cast<Asr_target_and_action_message*>(&message)) {
            m_lessonTarget = ta->target;
            m_lessonAction = ta->action;
        }
        break;
    default:
        break;
    }
}

bool User_assistance_center::process_one_request() {
    Asr_message_ptr message;
    if (m_reader.take(message) == asr::found) {
        try {
            carry_out(*message);
        } catch (...) {
            // A failing request must not end idle processing.
        }
        return true;
    }
    return serve_due_update_request();
}

bool User_assistance_center::serve_due_update_request() {
    if (Update_request_list* list = thread_update_requests()) {
        if (std::unique_ptr<Update_content_commands> due = list->take_due(GetTickCount())) {
            try {
                if (User_assistance_interface* target = due->target())
                    target->update_content(0, due.get());
            } catch (...) {
                // A target that fails its refresh must not end idle processing.
            }
            return true;
        }
    }
    return false;
}

int User_assistance_center::work_item_move_messages() {
    // The kernel's item moves reach the sheets and charts that show the items: whatever page, script
    // or undo made them, the views follow in this pass. While a thread locks items exclusively (an
    // import or export writing them) the views wait: the messages stay queued for a later pass.
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (!thread || exclusive_item_locking != 0)
        return 0;
    try {
        return Item_move_messages::deliver(thread->get_thread_number());
    } catch (...) {
        // A view that fails to follow a change must not end idle processing.
        return 0;
    }
}

bool User_assistance_center::on_idle() {
    Qarta_data_record* record = qarta_data.get();
    if (!record || !record->kernel_thread)
        return false;
    bool did = process_one_request();
    // The views that followed the moves queue their refreshes: the idle run goes on to serve them.
    if (work_item_move_messages() > 0)
        did = true;
    // What the last user action changed becomes one undo step: the next idle pass commits it, so one
    // Ctrl+Z takes back one rename or one added row, not everything since the last undo.
    if (auto* thread = static_cast<qThread*>(record->kernel_thread);
        thread && thread->has_open_transaction() && thread->m_nDeferredCommit == 0)
        thread->m_nDeferredCommit = 1;
    if (!did)
        did = pending_ui_messages() > 0;
    return did;
}

bool User_assistance_center::playback_filter(MSG* msg) {
    if (!msg || msg->message == WM_PAINT)
        return false;
    if (msg->message == WM_MOUSEMOVE && m_bAnimationRunning.load()) {
        Job_ptr job = current_lesson_job();
        if (auto* glide = dynamic_cast<Mouse_move_job*>(job.get()); glide && !glide->is_closed()) {
            POINT p{static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))};
            if (msg->hwnd)
                ClientToScreen(msg->hwnd, &p);
            const POINT at = glide->current_point();
            const POINT set = glide->last_set_point();
            const RECT near{at.x - 2, at.y - 2, at.x + 2, at.y + 2};
            const RECT ours{set.x - 2, set.y - 2, set.x + 2, set.y + 2};
            if (!PtInRect(&near, p) && !PtInRect(&ours, p))
                post_message(new Asr_message(asr::pointer_left_hint, all_classes), asr::animator);
        }
    }
    const unsigned action = m_lessonAction.load();
    if (action != 0 && msg->message == action && m_bAnimationRunning.load()) {
        HWND target = nullptr;
        if (Assistance_host* host = assistance_host())
            target = host->find_control(m_lessonTarget.load());
        post_message(new Asr_message(msg->hwnd && msg->hwnd == target ? asr::right_target_clicked
                                                                      : asr::other_window_clicked,
                                     all_classes),
                     asr::animator);
    }
    return false;
}

bool User_assistance_center::start_recording(int mode) {
    if (m_bRecordingBlocked.load() || m_bRecording.load())
        return false;
    m_recordingMode = mode;
    m_recordedStep.clear();
    m_recordedPath.clear();
    m_bRecording = true;
    return true;
}

bool User_assistance_center::recording_filter(MSG* msg) {
    if (!msg || !m_bRecording.load() || msg->message != WM_LBUTTONDOWN)
        return false;
    if (m_recordingMode != record_push_buttons && m_recordingMode != record_explorer_items)
        return false;
    POINT p{static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))};
    if (msg->hwnd)
        ClientToScreen(msg->hwnd, &p);
    if (m_recordingMode == record_explorer_items) {
        // A click beside the trees, or on a tree but on no item, leaves the last path recorded.
        Assistance_host* host = assistance_host();
        const std::vector<Assistance_host::Item_id> path =
            host ? host->explorer_item_path(msg->hwnd, p) : std::vector<Assistance_host::Item_id>{};
        if (!path.empty()) {
            std::string text;
            for (const Assistance_host::Item_id& level : path) {
                char piece[48];
                std::snprintf(piece, sizeof piece, "%lu:%lu/", level.type_code, level.number);
                text += piece;
            }
            m_recordedPath = std::move(text);
        }
        return false;
    }
    // Only push buttons make a lesson step; a click anywhere else leaves the last step recorded.
    HWND under = WindowFromPoint(p);
    if (under && dynamic_cast<CPushButton*>(CWnd::FromHandlePermanent(under))) {
        char text[96];
        std::snprintf(text, sizeof text, "system.LessonStepPushButton(%lu, \"\", \"\")",
                      static_cast<unsigned long>(GetDlgCtrlID(under)));
        m_recordedStep = text;
    }
    return false;
}

} // namespace User_assistance
