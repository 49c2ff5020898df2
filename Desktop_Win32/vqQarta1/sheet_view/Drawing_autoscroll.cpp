#include "sheet_view/Drawing_autoscroll.h"
#include "sheet_view/Drawing_drag_latch.h"

namespace {
Drawing_autoscroll_maker g_maker = nullptr;
Drawing_drag_latch_maker g_latch_maker = nullptr;
} // namespace

Spreadsheet_holder::~Spreadsheet_holder() = default;
Drawing_autoscroll::~Drawing_autoscroll() = default;

void install_drawing_autoscroll(Drawing_autoscroll_maker maker) {
    g_maker = maker;
}

Drawing_autoscroll_maker drawing_autoscroll_maker() {
    return g_maker;
}

Drawing_drag_latch::~Drawing_drag_latch() = default;

void install_drawing_drag_latch(Drawing_drag_latch_maker maker) {
    g_latch_maker = maker;
}

Drawing_drag_latch_maker drawing_drag_latch_maker() {
    return g_latch_maker;
}
