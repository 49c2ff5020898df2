#include "document/pending_edits.h"

#include <array>

namespace {
constexpr std::size_t stage_count = 5;
std::array<std::function<void(int)>, stage_count>& flushers() {
    static std::array<std::function<void(int)>, stage_count> steps;
    return steps;
}
} // namespace

void set_edit_flusher(Edit_flush_stage stage, std::function<void(int flag)> flusher) {
    flushers()[static_cast<std::size_t>(stage)] = std::move(flusher);
}

int flush_all_edited_data(int flag) {
    for (const auto& step : flushers())
        if (step)
            step(flag);
    return flag;
}
