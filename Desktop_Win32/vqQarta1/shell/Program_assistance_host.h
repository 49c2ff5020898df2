// What the user assistance asks of the program's windows: the control a lesson names (a button of an
// operations toolbar by its operation's number, else a control by its identifier), a button pressed as
// a click presses it, a script command run on the project shown, a message for the user, and the item
// under a click in the explorer's tree.
#pragma once

#include "assistance/User_assistance_center.h"

class Program_assistance_host : public User_assistance::Assistance_host {
public:
    HWND find_control(unsigned control_id) override;
    bool push_button(HWND button) override;
    bool run_command(const std::string& script) override;
    bool run_command_on(const std::string& script, const kernel::script::Value& self,
                        bool unlock_items) override;
    void show_message(const std::string& text) override;
    bool save_active_document() override;
    // The explorer tree is the item tree of the active project window's explorer.
    std::vector<Item_id> explorer_item_path(HWND window, POINT screen) override;
    // The program's process statistics.
    void monitor_thread(int heap_index, int meter_slot) override;

    // The program's host, registered with the assistance while the application runs.
    static Program_assistance_host& instance();
    // How long a lesson's press holds the button down.
    static constexpr unsigned press_hold_ms = 200;
};
