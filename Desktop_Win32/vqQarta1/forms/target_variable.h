// The script variable "Target": while a control of a form acts, it names the item behind the dialog or
// page the control stands on; afterwards it names again what it named before, nothing included.
#pragma once

#include "vqkernel/script_value.h"

class CWnd;

// Sets "Target" to the item of the user dialog or run-time page `window` (when it shows one) and
// answers the value it held before.
kernel::script::Value target_pre_handler(CWnd* window);
// Puts the value answered by target_pre_handler back; answers 1.
int target_post_handler(const kernel::script::Value& saved);

// Gives both handlers to the kernel, which runs them round every evaluation of a control of a form;
// done once as the program's forms are loaded. Answers the kernel's number for the registration.
long register_target_handlers();

// Both handlers round one action.
class Target_scope {
public:
    explicit Target_scope(CWnd* window) : m_saved(target_pre_handler(window)) {}
    ~Target_scope() { target_post_handler(m_saved); }
    Target_scope(const Target_scope&) = delete;
    Target_scope& operator=(const Target_scope&) = delete;

private:
    kernel::script::Value m_saved;
};
