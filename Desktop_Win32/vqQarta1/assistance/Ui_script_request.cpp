#include "assistance/Ui_script_request.h"

#include "assistance/User_assistance_center.h"

namespace User_assistance {

Asr_assistance_qvm_message::Asr_assistance_qvm_message(std::string script, kernel::script::Value item,
                                                       std::int32_t extra, std::int32_t word,
                                                       bool unlock_items)
    : Asr_message(asr::script_command, 1, std::move(script)), item(std::move(item)), extra(extra), word(word),
      unlock_items(unlock_items) {}

int post_script_to_ui_thread(const std::string& script, const kernel::script::Value& item, std::int32_t extra,
                             std::int32_t word, bool unlock_items) {
    User_assistance_center* centre = User_assistance_center::instance();
    if (!centre)
        return 0;
    // A queue without a reader drops the request; the user-interface thread is woken all the same.
    (void)centre->post_message(new Asr_assistance_qvm_message(script, item, extra, word, unlock_items),
                               asr::ui);
    return centre->wake_ui_thread(User_assistance_center::wake_idle);
}

} // namespace User_assistance
