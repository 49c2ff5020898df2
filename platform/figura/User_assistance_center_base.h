// The graphics library's view of the program's user-assistance centre: the library and its plug-ins
// reach the centre through this base, which the program's centre derives from and publishes while it
// lives.
#pragma once

#include <atomic>

class Asr_message;

class User_assistance_center_base {
public:
    User_assistance_center_base() = default;
    User_assistance_center_base(const User_assistance_center_base&) = delete;
    User_assistance_center_base& operator=(const User_assistance_center_base&) = delete;
    virtual ~User_assistance_center_base() = default;

    // One idle pass on the user-interface thread: true while work remains.
    virtual bool on_idle() = 0;
    // Posts a message to receiver `receiver` of the assistance queue; the queue owns it from here on.
    virtual bool post_message(Asr_message* message, int receiver) = 0;
};

// The centre now living, or null.
inline std::atomic<User_assistance_center_base*> user_assistance_center_base{nullptr};
