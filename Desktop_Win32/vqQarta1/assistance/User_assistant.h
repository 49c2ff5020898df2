// The item of the script type "UserAssistant": the part the program itself relies on, the keyboard
// filter through which a lesson watches the keys the user presses. While an assistant has installed the
// filter, every key press reaches it before the program's own handling: a key in its range runs the
// "right key" handler, any other the "bad key" handler, and a handler's true swallows the key.
#pragma once

#include "figura/Draw_stats.h"
#include "vqcore/vq_string.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace kernel::script {
class Script_namespace;
}

// What the type objects of the assistance's script types hold: the type's name, its argument and its
// option. Copies share the name's text (its count raised), so a copy that goes leaves the other's name
// as it was.
class Assistance_type_object {
public:
    Assistance_type_object(const char* name, std::int32_t argument, std::int32_t option)
        : m_nArgument(argument), m_strName(name), m_nOption(option) {}

    const vq_string& name() const noexcept { return m_strName; }
    std::int32_t argument() const noexcept { return m_nArgument; }
    std::int32_t option() const noexcept { return m_nOption; }

private:
    std::int32_t m_nArgument;
    vq_string m_strName;
    std::int32_t m_nOption;
};

// The type object of the script type "UserAssistant": it registers the type and its members with the
// script machine under its name.
class itUser_assistant : public Assistance_type_object {
public:
    using Assistance_type_object::Assistance_type_object;
    // Declares the type and its members, once: a name already known is left as it is.
    void register_type(kernel::script::Script_namespace& ns) const;
};

// The program's "UserAssistant" type object.
extern const itUser_assistant it_user_assistant;

// The type object of the script type "UserGuide", a lesson's guide through the program's buttons.
class itUser_guide : public Assistance_type_object {
public:
    using Assistance_type_object::Assistance_type_object;
    // Declares the type and its members, once: a name already known is left as it is.
    void register_type(kernel::script::Script_namespace& ns) const;
};

// The program's "UserGuide" type object.
extern const itUser_guide it_user_guide;

class iUser_assistant {
public:
    // A handler gets the key, the tick count of the press and the key state; true takes the key.
    using Key_handler = std::function<bool(int key, unsigned tick, int state)>;

    iUser_assistant() = default;
    // The item owns its filter state; no part of the program copies it.
    iUser_assistant(const iUser_assistant&) = delete;
    iUser_assistant& operator=(const iUser_assistant&) = delete;
    // An assistant that goes while it filters keys switches the filter off.
    ~iUser_assistant();

    // From key 0 switches the filter off. Otherwise this item filters keys from `from_key` to `to_key`
    // (to `from_key` alone when `to_key` is 0) and its bad keys count from 0 again. The mask is kept for
    // the script's signature and not used.
    void set_keyboard_filter(int from_key, int to_key = 0, int mask = 0);
    void set_right_key_handler(Key_handler handler) { m_onRightKey = std::move(handler); }
    void set_bad_key_handler(Key_handler handler) { m_onBadKey = std::move(handler); }
    int bad_keys() const noexcept { return m_badKeys; }
    int from_key() const noexcept { return m_fromKey; }
    int to_key() const noexcept { return m_toKey; }

    // The assistant that filters keys now, or null.
    static iUser_assistant* key_filter_assistant() noexcept;
    // The filter itself: true when the key was taken and must not be dispatched further.
    static bool process_key_down(int key, short state);
    // False at once while no assistant filters keys, else the filter's answer.
    static bool pretranslate_key_down(int key, short state);

    // A library tells of a signal: the signal and its tick count are kept until the next one.
    static void notify_system_signal(unsigned signal) noexcept;
    static unsigned last_system_signal() noexcept;
    static unsigned last_system_signal_tick() noexcept;
    // Signal 1: when the drawing last changed; another signal: its tick when it is the last one told,
    // else 0.
    static unsigned get_last_system_signal_tick(unsigned signal) noexcept;
    static constexpr std::uint32_t shift_mask = 0xFFFFFFFFu;

private:
    int m_fromKey = 0;
    int m_toKey = 0;
    int m_badKeys = 0;
    Key_handler m_onRightKey;
    Key_handler m_onBadKey;
};

// The drawing statistics the program installs in the graphics library: they note when what is drawn
// last changed (the system signal 1 that lessons ask for).
struct Assistant_draw_stats : Draw_stats {
    // After a drawing: a count that is not 0 and differs from the one at the last reset is a change.
    void drawn() override;
    std::uint32_t reset() override;
};
Assistant_draw_stats& assistant_draw_stats() noexcept;

// The lesson guide of the script type "UserGuide": the control a lesson step is about and the action
// expected on it. The window is kept by its handle and looked up again on each use, so a control that
// has gone is seen as gone.
class iUser_guide {
public:
    void set_target_control_id(int id) noexcept {
        m_nTargetId = id;
        m_hTarget = nullptr;
    }
    int target_id() const noexcept { return m_nTargetId; }
    void set_action(unsigned action) noexcept { m_nAction = action; }
    unsigned action() const noexcept { return m_nAction; }
    // The target's window: the one found before while it is still there, else the control with the
    // target id now shown; null when there is none.
    HWND get_target_control();
    // The target's rectangle on the screen; false when it cannot be found or is no longer a window.
    bool get_target_control_area(RECT& area);

private:
    HWND m_hTarget = nullptr;
    int m_nTargetId = 0;
    unsigned m_nAction = 0;
};

// The script types "UserAssistant" (threads, commands, scripts on the assistant threads, the keyboard
// filter and its events OnRightKey and OnBadKey) and "UserGuide" (a lesson's pushes of the program's
// buttons: the pointer glides to the button, which is then pressed, while a bubble says what it does).
// Registered once, before the repository's modules are read, so that their handlers compile.
void register_assistance_script_types(kernel::script::Script_namespace& ns);

namespace User_assistance {
class Lesson_hint_frame;
// The bubble the lessons show (made on first use on the user-interface thread; released with the
// assistance's windows at the end).
std::shared_ptr<Lesson_hint_frame> lesson_hint_frame();
void release_lesson_hint_frame();
} // namespace User_assistance
