#include "assistance/User_assistant.h"

#include "assistance/Assistance_jobs.h"
#include "assistance/Lesson_hint_frame.h"
#include "assistance/Ui_script_request.h"
#include "assistance/User_assistance_center.h"
#include "controls/CBasicButton.h"
#include "mfc/afx_app.h"

#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "win32/win32_kernel.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace {
// Keys reach the filter on the user-interface thread; scripts of other threads may switch it.
std::atomic<iUser_assistant*> filtering_assistant{nullptr};
std::atomic<unsigned> the_last_signal{0};
std::atomic<unsigned> the_last_signal_tick{0};

Assistant_draw_stats the_draw_stats;
// Installed before the program draws anything.
const bool draw_stats_installed = (draw_stats.store(&the_draw_stats), true);
} // namespace

void Assistant_draw_stats::drawn() {
    const std::uint32_t count = drawing_counter.load();
    if (count != 0 && count != counter_at_reset.load())
        last_change_tick = ::GetTickCount();
}

std::uint32_t Assistant_draw_stats::reset() {
    const std::uint32_t old = drawing_counter.exchange(0);
    counter_at_reset = old;
    return old;
}

Assistant_draw_stats& assistant_draw_stats() noexcept {
    (void)draw_stats_installed;
    return the_draw_stats;
}

void iUser_assistant::notify_system_signal(unsigned signal) noexcept {
    the_last_signal_tick = ::GetTickCount();
    the_last_signal = signal;
}

unsigned iUser_assistant::last_system_signal() noexcept {
    return the_last_signal.load();
}

unsigned iUser_assistant::last_system_signal_tick() noexcept {
    return the_last_signal_tick.load();
}

unsigned iUser_assistant::get_last_system_signal_tick(unsigned signal) noexcept {
    if (signal == 1)
        return the_draw_stats.last_change_tick.load();
    return the_last_signal.load() == signal ? the_last_signal_tick.load() : 0;
}

HWND iUser_guide::get_target_control() {
    if (m_hTarget && IsWindow(m_hTarget) && static_cast<int>(GetDlgCtrlID(m_hTarget)) == m_nTargetId)
        return m_hTarget;
    m_hTarget = nullptr;
    if (User_assistance::Assistance_host* host = User_assistance::assistance_host())
        m_hTarget = host->find_control(static_cast<unsigned>(m_nTargetId));
    return m_hTarget;
}

bool iUser_guide::get_target_control_area(RECT& area) {
    HWND target = get_target_control();
    if (!target || !IsWindow(target))
        return false;
    return GetWindowRect(target, &area) != FALSE;
}

iUser_assistant::~iUser_assistant() {
    iUser_assistant* self = this;
    filtering_assistant.compare_exchange_strong(self, nullptr);
}

void iUser_assistant::set_keyboard_filter(int from_key, int to_key, int /*mask*/) {
    if (from_key == 0) {
        filtering_assistant = nullptr;
        return;
    }
    m_badKeys = 0;
    m_fromKey = from_key;
    m_toKey = to_key != 0 ? to_key : from_key;
    filtering_assistant = this;
}

iUser_assistant* iUser_assistant::key_filter_assistant() noexcept {
    return filtering_assistant.load();
}

bool iUser_assistant::process_key_down(int key, short state) {
    iUser_assistant* assistant = filtering_assistant.load();
    if (assistant == nullptr)
        return false;
    const unsigned tick = ::GetTickCount();
    if (assistant->m_fromKey <= key && key <= assistant->m_toKey)
        return assistant->m_onRightKey && assistant->m_onRightKey(key, tick, state);
    if (assistant->m_fromKey < 1)
        return false;
    ++assistant->m_badKeys;
    return assistant->m_onBadKey && assistant->m_onBadKey(key, tick, state);
}

bool iUser_assistant::pretranslate_key_down(int key, short state) {
    if (filtering_assistant.load() == nullptr)
        return false;
    return process_key_down(key, state);
}

// ---- the script types ---------------------------------------------------------------------------------

namespace {

using kernel::script::Args;
using kernel::script::Ref;
using kernel::script::Script_item;
using kernel::script::Script_machine;
using kernel::script::Value;
using namespace User_assistance;

enum : int { event_right_key = 1, event_bad_key = 2 };

// The filter state of each assistant item of the scripts, kept with the item alive while it is known.
struct Assistant_state {
    Ref<Script_item> item;
    iUser_assistant filter;
    int threads = 0;
};
std::map<const Script_item*, std::unique_ptr<Assistant_state>>& assistant_states() {
    static std::map<const Script_item*, std::unique_ptr<Assistant_state>> states;
    return states;
}

Assistant_state& state_of(Script_item& item) {
    auto& states = assistant_states();
    auto it = states.find(&item);
    if (it == states.end()) {
        auto state = std::make_unique<Assistant_state>();
        state->item = Ref<Script_item>(&item);
        Script_item* raw = &item;
        // The events run on the user-interface thread's machine, where the keys arrive.
        state->filter.set_right_key_handler([raw](int key, unsigned tick, int st) {
            const Value args[] = {Value::from_long(key), Value::from_long(static_cast<std::int32_t>(tick)),
                                  Value::from_long(st)};
            Value r;
            return Script_machine::current().raise_event(*raw, event_right_key, Args(args, 3), &r) &&
                   kernel::script::to_long(r) != 0;
        });
        state->filter.set_bad_key_handler([raw](int key, unsigned tick, int st) {
            const Value args[] = {Value::from_long(key), Value::from_long(static_cast<std::int32_t>(tick)),
                                  Value::from_long(st)};
            Value r;
            return Script_machine::current().raise_event(*raw, event_bad_key, Args(args, 3), &r) &&
                   kernel::script::to_long(r) != 0;
        });
        it = states.emplace(&item, std::move(state)).first;
    }
    return *it->second;
}

void tell(const std::string& text) {
    if (Assistance_host* host = assistance_host())
        host->show_message(text);
}

// The assistant and animator threads, started on first need.
bool threads_ready() {
    User_assistance_center* centre = User_assistance_center::instance();
    return centre && User_assistance_center::assistance_enabled() && centre->ensure_assistant_thread() &&
           centre->ensure_animator_thread();
}

// The bubble of a lesson step now shown, and its job.
std::shared_ptr<Lesson_hint_frame> g_hintFrame;
std::shared_ptr<Lesson_hint_frame_job> g_hintJob;

HWND lesson_control(unsigned id) {
    Assistance_host* host = assistance_host();
    HWND hwnd = host ? host->find_control(id) : nullptr;
    return hwnd && IsWindow(hwnd) ? hwnd : nullptr;
}

// A bubble that points at the control from beside it; false when there is no such control.
bool show_lesson_hint(unsigned id, const std::string& caption, const std::string& description) {
    HWND control = lesson_control(id);
    if (!control)
        return false;
    RECT r;
    GetWindowRect(control, &r);
    // The tail touches the control: its top edge from above, its bottom edge from below.
    std::shared_ptr<Lesson_hint_frame> frame = lesson_hint_frame();
    POINT at{(r.left + r.right) / 2, r.top};
    frame->reset(at, caption, description, hint_translucent);
    if (!frame->layout().tail_at_bottom())
        at.y = r.bottom;
    if (g_hintJob)
        g_hintJob->close();
    g_hintJob = show_hint(frame, at, caption, description, hint_translucent);
    return g_hintJob != nullptr;
}

void hide_lesson_hint() {
    if (g_hintJob)
        g_hintJob->close();
    g_hintJob.reset();
    if (g_hintFrame)
        g_hintFrame->hide();
}

Value push_button(Script_machine&, Script_item&, Args args) {
    const int id = kernel::script::to_long(args[0]);
    const std::string caption = args.size() > 1 ? kernel::script::to_text(args[1]) : std::string();
    const std::string description = args.size() > 2 ? kernel::script::to_text(args[2]) : std::string();
    User_assistance_center* centre = User_assistance_center::instance();
    if (!centre || !threads_ready())
        return Value::from_bool(false);
    // The step the user is expected to take: this control, released by the left button.
    iUser_guide guide;
    guide.set_target_control_id(id);
    guide.set_action(WM_LBUTTONUP);
    centre->post_message(new Asr_target_and_action_message(static_cast<unsigned>(id), guide.action()),
                         asr::ui);
    centre->wake_ui_thread(User_assistance_center::wake_idle);
    // Only a button of the program can be pushed.
    HWND control = guide.get_target_control();
    if (!control || !dynamic_cast<CBasicButton*>(CWnd::FromHandlePermanent(control)))
        throw_basic_exeption(0, "UserGuide.PushButton: no button " + std::to_string(id));
    RECT r;
    if (!guide.get_target_control_area(r))
        return Value::from_bool(true);
    const Lesson_settings& lesson_settings = centre->settings;
    const POINT centre_point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (!caption.empty() || !description.empty())
        show_lesson_hint(static_cast<unsigned>(id), caption, description);
    // On arrival the button is pressed on the user-interface thread, and the bubble goes.
    auto job = std::make_shared<Mouse_move_job>(
        centre_point,
        [id] {
            // While the button is pushed the playback filter sees the messages it makes.
            User_assistance_center* ua = User_assistance_center::instance();
            if (ua)
                ua->m_bReplyPending = true;
            if (HWND button = lesson_control(id))
                if (Assistance_host* host = assistance_host())
                    host->push_button(button);
            if (ua)
                ua->m_bReplyPending = false;
            hide_lesson_hint();
        },
        std::chrono::milliseconds(lesson_settings.pointer_wait_ms));
    if (!centre->add_job(job))
        return Value::from_bool(false);
    centre->post_message(new Asr_mouse_move_job_message(job), asr::ui);
    centre->wake_ui_thread(User_assistance_center::wake_idle);
    // Never on the user-interface thread: a script of an assistant thread waits for the push, within a
    // bound, so that a step that never arrives cannot hold it.
    if (GetCurrentThreadId() != GetWindowThreadProcessId(centre->main_window(), nullptr) &&
        centre->main_window()) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!job->is_closed() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        job->close();
    }
    return Value::from_bool(true);
}

} // namespace

namespace User_assistance {
std::shared_ptr<Lesson_hint_frame> lesson_hint_frame() {
    if (!g_hintFrame)
        g_hintFrame = std::make_shared<Lesson_hint_frame>();
    return g_hintFrame;
}

void release_lesson_hint_frame() {
    if (g_hintJob)
        g_hintJob->close();
    g_hintJob.reset();
    g_hintFrame.reset();
}
} // namespace User_assistance

const itUser_assistant it_user_assistant("UserAssistant", 5, 1);

void itUser_assistant::register_type(kernel::script::Script_namespace& ns) const {
    Name_space_builder b(ns);
    if (!b.set_current_symbol(name().c_str())) {
        b.define_internal_type(name().c_str());
        const Value zero = Value::from_long(0);
        b.ioperation("RunLesson", 1, "boolean", [](Script_machine&, Script_item&, Args) {
            if (!threads_ready()) {
                tell("iUser_assistant::run_lesson FAILED");
                return Value::from_bool(false);
            }
            if (User_assistance_center* centre = User_assistance_center::instance())
                centre->post_message(new Asr_message(asr::run_lesson, 1), asr::assistant);
            return Value::from_bool(true);
        });
        b.arg("script", "string", false);
        b.ioperation("PostCommand", 4, "boolean", [](Script_machine&, Script_item&, Args args) {
            if (!threads_ready()) {
                tell("iUser_assistant::post_command FAILED");
                return Value::from_bool(false);
            }
            // The command runs on the user-interface thread, on the context item, once the main
            // assistant thread has waited the time-out.
            const std::string script = kernel::script::to_text(args[1]);
            const std::int32_t timeout = std::max(0, kernel::script::to_long(args[2]));
            const std::int32_t options = args.size() > 3 ? kernel::script::to_long(args[3]) : 0;
            auto* command = new Asr_assistance_qvm_message(script, args[0], 0, options, false);
            command->delay_ms = static_cast<std::uint32_t>(timeout);
            User_assistance_center::instance()->post_message(command, asr::assistant);
            return Value::from_bool(true);
        });
        b.arg("contextItem", "item", true);
        b.arg("script", "string", false);
        b.arg("timeout", "long", true);
        b.arg("options", "long", true, &zero);
        b.ioperation("SaveAndExit", 0, "boolean", [](Script_machine&, Script_item&, Args) {
            // Saved first, as File Save does; then the threads stop and the main window is asked to
            // close.
            if (Assistance_host* host = assistance_host())
                host->save_active_document();
            if (User_assistance_center* centre = User_assistance_center::instance();
                centre && (centre->assistant_running() || centre->animator_running()))
                centre->stop_threads();
            if (CWinThread* thread = AfxGetThread())
                if (CWnd* main = thread->GetMainWnd(); main && main->GetSafeHwnd())
                    PostMessageA(main->GetSafeHwnd(), WM_CLOSE, 0, 0);
            return Value::from_bool(true);
        });
        b.ioperation("Stop", 0, "long", [](Script_machine&, Script_item&, Args) {
            if (User_assistance_center* centre = User_assistance_center::instance();
                centre && (centre->assistant_running() || centre->animator_running()))
                centre->stop_threads();
            tell("Assistance thread exited");
            return Value::from_long(1);
        });
        b.ioperation("StartupMultithreads", 1, "integer", [](Script_machine&, Script_item& item, Args args) {
            User_assistance_center* centre = User_assistance_center::instance();
            const int n = kernel::script::to_long(args[0]);
            Assistant_state& state = state_of(item);
            if (!centre || n < 0)
                return Value::from_long(0);
            const int answer =
                centre->start_extra_threads(std::min(n, User_assistance_center::max_extra_threads));
            if (answer < 0) {
                state.threads = -answer;
                tell("There are already threads running");
            } else {
                state.threads = answer;
                tell("Multithreads activated!");
            }
            return Value::from_long(state.threads);
        });
        b.arg("threadsNo", "integer", true);
        b.ioperation("RunScript", 2, "integer", [](Script_machine&, Script_item& item, Args args) {
            User_assistance_center* centre = User_assistance_center::instance();
            const std::string script = kernel::script::to_text(args[0]);
            const std::int32_t mask = kernel::script::to_long(args[1]);
            const int threads = std::min(state_of(item).threads, User_assistance_center::max_extra_threads);
            int addressed = 0;
            for (int k = 0; centre && k < threads; ++k)
                if (mask & (1 << k)) {
                    centre->post_message(new Asr_script_message(asr::run_script, script),
                                         asr::extra_first + k);
                    ++addressed;
                }
            return Value::from_long(addressed);
        });
        b.arg("script", "string", false);
        b.arg("threadsMask", "integer", true);
        b.ioperation("StartupAsrMultithreads", 1, "integer",
                     [](Script_machine&, Script_item& item, Args args) {
                         // The test threads are the extra threads: this starts none and counts up to 16.
                         const int answer = std::min(kernel::script::to_long(args[0]), 16);
                         Assistant_state& state = state_of(item);
                         if (answer < 0) {
                             state.threads = -answer;
                             tell("There are already threads running");
                         } else
                             state.threads = answer;
                         return Value::from_long(state.threads);
                     });
        b.arg("threadsNo", "integer", true);
        b.ioperation("AsrTest", 1, "integer", [](Script_machine&, Script_item&, Args args) {
            const std::int32_t count = kernel::script::to_long(args[0]);
            User_assistance_center* centre = User_assistance_center::instance();
            if (count < 1 || !centre)
                return Value::from_long(0);
            // The first probe puts receiver 7 into the test; the others and the last one, for every
            // reader of receiver 7, are reported. Without a reader each probe is dropped.
            for (std::int32_t i = 0; i < count; ++i)
                centre->post_message(new Asr_message(asr::asr_test, 1), asr::extra_first);
            auto* last = new Asr_message(asr::asr_probe, 1 | asr::sender_bit(asr::ui));
            assistance_messages().post_to_all(last, asr::extra_first);
            return Value::from_long(count);
        });
        b.arg("threadsMask", "integer", true);
        b.ioperation("AsrTestGo", 1, "integer",
                     [](Script_machine&, Script_item&, Args) { return Value::from_long(0); });
        b.arg("threadsMask", "integer", true);
        b.ioperation("GetBadKeysCount", 0, "long", [](Script_machine&, Script_item& item, Args) {
            return Value::from_long(state_of(item).filter.bad_keys());
        });
        b.ioperation("GetLastSystemSignalTick", 1, "integer", [](Script_machine&, Script_item&, Args args) {
            const auto signal = static_cast<unsigned>(kernel::script::to_long(args[0]));
            return Value::from_long(
                static_cast<std::int32_t>(iUser_assistant::get_last_system_signal_tick(signal)));
        });
        b.arg("threadsMask", "integer", true);
        // Recording lesson steps: 1 the items clicked in the explorer trees, 3 the push buttons clicked.
        b.ioperation("StartRecording", 1, "boolean", [](Script_machine&, Script_item&, Args args) {
            User_assistance_center* centre = User_assistance_center::instance();
            return Value::from_bool(centre && centre->start_recording(kernel::script::to_long(args[0])));
        });
        b.arg("mode", "integer", false);
        b.ioperation("StopRecording", 0, "boolean", [](Script_machine&, Script_item&, Args) {
            User_assistance_center* centre = User_assistance_center::instance();
            if (!centre || !centre->is_recording())
                return Value::from_bool(false);
            centre->stop_recording();
            return Value::from_bool(true);
        });
        b.ioperation("GetRecordedStep", 0, "string", [](Script_machine&, Script_item&, Args) {
            User_assistance_center* centre = User_assistance_center::instance();
            return Value::from_text(centre ? centre->recorded_step() : std::string());
        });
        b.ioperation("GetRecordedPath", 0, "string", [](Script_machine&, Script_item&, Args) {
            User_assistance_center* centre = User_assistance_center::instance();
            return Value::from_text(centre ? centre->recorded_path() : std::string());
        });
        b.ioperation("SetKeyboardFilter", 3, "integer", [](Script_machine&, Script_item& item, Args args) {
            state_of(item).filter.set_keyboard_filter(kernel::script::to_long(args[0]),
                                                      args.size() > 1 ? kernel::script::to_long(args[1]) : 0);
            return Value::from_long(1);
        });
        b.arg("fromKey", "integer", true);
        b.arg("toKey", "integer", true, &zero);
        b.arg("mask", "integer", true, &zero);
        b.ocl_callback(event_right_key, "OnRightKey", 3, "integer");
        b.arg("key", "long", false);
        b.arg("tick", "long", false);
        b.arg("state", "long", false);
        b.ocl_callback(event_bad_key, "OnBadKey", 3, "integer");
        b.arg("key", "long", false);
        b.arg("tick", "long", false);
        b.arg("state", "long", false);
        b.ioperation("ShowTestSymbol", 1, "integer",
                     [](Script_machine&, Script_item&, Args) { return Value::from_long(1); });
        b.arg("info", "integer", true);
    }
}

const itUser_guide it_user_guide("UserGuide", 0, 1);

void register_assistance_script_types(kernel::script::Script_namespace& ns) {
    it_user_assistant.register_type(ns);
    it_user_guide.register_type(ns);
}

void itUser_guide::register_type(kernel::script::Script_namespace& ns) const {
    Name_space_builder b(ns);
    if (!b.set_current_symbol(name().c_str())) {
        b.define_internal_type(name().c_str());
        b.ioperation("PushButton", 3, "boolean", &push_button);
        b.arg("buttonId", "long", true);
        b.arg("caption", "string", false);
        b.arg("description", "string", false);
        b.ioperation("ShowHint", 3, "boolean", [](Script_machine&, Script_item&, Args args) {
            return Value::from_bool(show_lesson_hint(static_cast<unsigned>(kernel::script::to_long(args[0])),
                                                     kernel::script::to_text(args[1]),
                                                     kernel::script::to_text(args[2])));
        });
        b.arg("buttonId", "long", true);
        b.arg("caption", "string", false);
        b.arg("description", "string", false);
        b.ioperation("HideHint", 0, "boolean", [](Script_machine&, Script_item&, Args) {
            hide_lesson_hint();
            return Value::from_bool(true);
        });
        b.ioperation("TestGravity", 0, "long", [](Script_machine&, Script_item&, Args) {
            if (User_assistance_center* centre = User_assistance_center::instance())
                centre->post_message(new Asr_message(asr::test_gravity, 1), asr::animator);
            return Value::from_long(0);
        });
    }
}
