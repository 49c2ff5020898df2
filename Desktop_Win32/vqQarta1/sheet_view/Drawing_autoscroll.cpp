#include "sheet_view/Drawing_autoscroll.h"

namespace {
Drawing_autoscroll_maker g_maker = nullptr;
}

Autoscroll_holder::~Autoscroll_holder() = default;
Drawing_autoscroll::~Drawing_autoscroll() = default;

void install_drawing_autoscroll(Drawing_autoscroll_maker maker) {
    g_maker = maker;
}

Drawing_autoscroll_maker drawing_autoscroll_maker() {
    return g_maker;
}
