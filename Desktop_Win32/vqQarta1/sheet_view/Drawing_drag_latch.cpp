#include "sheet_view/Drawing_drag_latch.h"

namespace {
Drawing_drag_latch_maker g_latch_maker = nullptr;
} // namespace

Drawing_drag_latch::~Drawing_drag_latch() = default;

void install_drawing_drag_latch(Drawing_drag_latch_maker maker) {
    g_latch_maker = maker;
}

Drawing_drag_latch_maker drawing_drag_latch_maker() {
    return g_latch_maker;
}
