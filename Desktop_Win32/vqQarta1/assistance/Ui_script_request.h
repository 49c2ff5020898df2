// A script's request to run a text on the user-interface thread (code 128): scripts of the assistance
// threads must not touch windows, so they hand the text over, with the item it runs on, and the
// user-interface thread runs it at its next idle pass.
#pragma once

#include "vqcore/asr_message_list.h"
#include "vqkernel/script_value.h"

#include <cstdint>
#include <string>

namespace User_assistance {

class Asr_assistance_qvm_message : public Asr_message {
public:
    Asr_assistance_qvm_message(std::string script, kernel::script::Value item, std::int32_t extra,
                               std::int32_t word, bool unlock_items);
    kernel::script::Value item; // what the text runs on (`self`); may be empty
    std::int32_t extra;         // carried for the receiver, not read on this road
    std::int32_t word;
    bool unlock_items;
};

// Queues the request for the user-interface thread (a queue without a reader drops it) and wakes
// that thread: what waking answers, 0 without an assistance centre or a main window.
int post_script_to_ui_thread(const std::string& script, const kernel::script::Value& item, std::int32_t extra,
                             std::int32_t word, bool unlock_items);

} // namespace User_assistance
