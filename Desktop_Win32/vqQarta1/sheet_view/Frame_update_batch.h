// A spreadsheet frame never redraws or re-reads its presentation at the moment of a change: it queues
// an update code for itself and, at idle time, takes the whole batch of queued codes at once. This is
// the reading of such a batch: which repaints, refreshes and renewals it asks for, carried out once
// each. Every code of the batch counts; none is lost because another came after it.
#pragma once

#include "vqcore/update_request.h"

#include <cstdint>
#include <memory>
#include <vector>

class Frame_update_batch {
public:
    enum : std::uint32_t {
        code_repaint = 0x1001,
        // Cells changed whose rows the frame has marked for painting itself: nothing more is repainted,
        // but the knob hears of the update as of any other.
        code_cells_changed = 0x1002,
        code_highlight = 0x1005,
        code_refresh = 0x1006,
        code_refresh_all = 0x1007,
        code_renew_columns = 0x1008,
        code_renew_attach = 0x100A,
        code_renew = 0x1010,
        code_server_changed = 0x1011,
        code_renew_source = 0x101F,
        code_renew_layout = 0x1022,
        code_renew_presets = 0x1025,
        code_walk_active_set = 0x1FF1,
        bit_paint = 0x10000000,
        bit_knob = 0x20000000,
        refresh_flags = 0x800000,
        refresh_all_flags = 0xA00000,
        renew_mask_server = 0xB,
        attach_flags_renew_attach = 0x1000,
    };

    // What the batch asks for, in the order the frame carries it out.
    bool highlight = false;
    bool repaint = false;         // the frame and its bars, at once
    std::uint32_t renew_mask = 0; // contract renewal: the union of every renewal of the batch
    std::uint32_t attach_flags = 0;
    bool reread_source = false;             // read the source sensor after the renewal
    bool server_change = false;             // 0x1011 came: its bookkeeping always runs
    std::uint32_t refresh_flags_wanted = 0; // presenter refresh; a renewal already refreshes
    bool walk_active_set = false;
    // The single code the batch stood for before (the greatest of the ordered codes, or the last other
    // code): what the knob and the assistance owner are told.
    std::uint32_t chosen_code = 0;

    std::vector<std::unique_ptr<Update_content_command>> paint_commands;
    std::uint32_t paint_flags = 0;
    std::vector<std::unique_ptr<Update_content_command>> knob_commands;

    // Takes every command off the request, in its order.
    static Frame_update_batch read(Update_content_commands* commands);
    static Frame_update_batch read_codes(const std::vector<std::uint32_t>& codes);

    // The renewal mask of one code; 0 for codes that renew nothing.
    static std::uint32_t renew_mask_of(std::uint32_t code);

private:
    void take(std::unique_ptr<Update_content_command> command);
    void take_code(std::uint32_t code);
    void settle();
};

// The frame's side of a batch.
class Frame_update_actions {
public:
    virtual ~Frame_update_actions() = default;
    virtual void highlight() {}
    virtual void repaint(std::vector<std::unique_ptr<Update_content_command>>&, std::uint32_t) {}
    // When the server the frame shows differs from the one it applied: take it; answers whether the
    // contract must be renewed for it. The pending-change mark is cleared in every case.
    virtual bool apply_server_change() { return false; }
    virtual void renew(std::uint32_t /*mask*/, std::uint32_t /*attach_flags*/) {}
    virtual void reread_source() {}
    virtual void refresh(std::uint32_t) {}
    virtual void walk_active_set() {}
    virtual void tell_knob(std::uint32_t /*code*/, std::vector<std::unique_ptr<Update_content_command>>&,
                           bool /*source_reread*/) {}
    virtual void tell_owner(std::uint32_t /*chosen_code*/) {}
};

// Carries a batch out; always answers 0.
long run_frame_update_batch(Frame_update_batch& batch, std::uint32_t call_code,
                            Frame_update_actions& actions);
