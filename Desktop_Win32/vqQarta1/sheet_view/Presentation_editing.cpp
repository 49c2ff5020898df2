#include "sheet_view/Presentation_editing.h"

#include <utility>

namespace {
Presentation_editing installed;
} // namespace

void set_presentation_editing(Presentation_editing editing) {
    installed = std::move(editing);
}

const Presentation_editing& presentation_editing() {
    return installed;
}
