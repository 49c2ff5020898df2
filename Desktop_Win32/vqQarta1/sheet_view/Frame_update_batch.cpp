#include "sheet_view/Frame_update_batch.h"

#include <algorithm>
#include <array>

namespace {

// Codes of which the greatest stood for the whole batch.
constexpr std::array<std::uint32_t, 8> ordered_codes{0x1001, 0x1005, 0x1008, 0x100A,
                                                     0x1010, 0x101F, 0x1022, 0x1025};

bool is_ordered(std::uint32_t code) {
    return std::find(ordered_codes.begin(), ordered_codes.end(), code) != ordered_codes.end();
}

} // namespace

std::uint32_t Frame_update_batch::renew_mask_of(std::uint32_t code) {
    switch (code) {
    case code_renew_columns:
        return 0x2;
    case code_renew_attach:
        return 0x4;
    case code_renew:
    case code_renew_source:
        return 0x3;
    case code_renew_layout:
        return 0x710;
    case code_renew_presets:
        return 0xD10;
    default:
        return 0;
    }
}

void Frame_update_batch::take_code(std::uint32_t code) {
    if (is_ordered(code)) {
        chosen_code = std::max(chosen_code, code);
    } else if ((code & 0xF0000000u) == 0) {
        chosen_code = code;
    }
    switch (code) {
    case code_repaint:
        repaint = true;
        break;
    case code_highlight:
        highlight = true;
        break;
    case code_refresh:
        refresh_flags_wanted |= refresh_flags;
        break;
    case code_refresh_all:
        refresh_flags_wanted |= refresh_all_flags;
        break;
    case code_renew_attach:
        attach_flags |= attach_flags_renew_attach;
        break;
    case code_renew:
    case code_renew_source:
        reread_source = true;
        break;
    case code_server_changed:
        server_change = true;
        break;
    case code_walk_active_set:
        walk_active_set = true;
        break;
    default:
        break;
    }
    renew_mask |= renew_mask_of(code);
}

void Frame_update_batch::take(std::unique_ptr<Update_content_command> command) {
    const std::uint32_t code = command->code();
    if (code & bit_paint) {
        paint_flags |= code & Update_content_commands::flag_mask;
        paint_commands.push_back(std::move(command));
        return;
    }
    if (code & bit_knob) {
        knob_commands.push_back(std::move(command));
        return;
    }
    take_code(code);
}

void Frame_update_batch::settle() {
    // A highlight repaints too when bar and band repaints came with it.
    if (highlight && !paint_commands.empty())
        repaint = true;
}

Frame_update_batch Frame_update_batch::read(Update_content_commands* commands) {
    Frame_update_batch batch;
    if (commands)
        while (std::unique_ptr<Update_content_command> c = commands->take_first())
            batch.take(std::move(c));
    batch.settle();
    return batch;
}

Frame_update_batch Frame_update_batch::read_codes(const std::vector<std::uint32_t>& codes) {
    Frame_update_batch batch;
    for (std::uint32_t code : codes)
        batch.take(std::make_unique<Update_content_command>(code));
    batch.settle();
    return batch;
}

long run_frame_update_batch(Frame_update_batch& batch, std::uint32_t call_code,
                            Frame_update_actions& actions) {
    std::uint32_t mask = batch.renew_mask;
    // A server change is booked whatever else the batch holds, so later changes are acted on.
    if (batch.server_change && actions.apply_server_change())
        mask |= Frame_update_batch::renew_mask_server;
    if (mask != 0)
        actions.renew(mask, batch.attach_flags);
    if (batch.reread_source)
        actions.reread_source();
    // A refresh asked for with a renewal runs after it: the renewed presets show.
    if (batch.refresh_flags_wanted != 0)
        actions.refresh(batch.refresh_flags_wanted);
    if (batch.highlight)
        actions.highlight();
    if (batch.repaint)
        actions.repaint(batch.paint_commands, batch.paint_flags);
    if (batch.walk_active_set)
        actions.walk_active_set();
    actions.tell_knob(call_code, batch.knob_commands, batch.reread_source);
    actions.tell_owner(batch.chosen_code);
    batch.paint_commands.clear();
    batch.knob_commands.clear();
    return 0;
}
