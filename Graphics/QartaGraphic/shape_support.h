// What the report and diagram objects do alike: read a sensor's number, bind to their document item on
// first use, run one of their template's scripts on the item with the values it reads, and place the
// handles their links start from.
#pragma once

#include "figura/CTool.h"
#include "figura/item_binding.h"
#include "vqcore/variant.h"
#include "vqkernel/fit_binding.h"

#include <string>
#include <vector>

class CDrawArea;
class qItem;

// One drag of the mouse over an object: the whole way since it began, in pixels (the object may not
// have followed yet), and the hit code that drags.
struct Drag_gesture {
    long dx = 0, dy = 0, hit = 0;
    bool active = false;
    void begin() noexcept { *this = Drag_gesture{0, 0, 0, true}; }
    void add(long step_x, long step_y, long hit_code) noexcept {
        dx += step_x;
        dy += step_y;
        hit = hit_code;
    }
    bool moved() const noexcept { return dx != 0 || dy != 0; }
    // The way in HIMETRIC at the area's zoom (1 without an area).
    POINT himetric(const CDrawArea* pArea) const;
};

// A value a script reads under its name.
struct Script_value {
    const char* name;
    variant value;
};
// Runs `script` on `item` (its `self`) with the values given; the result goes to `result` when asked.
// False without an item or a script, or when the script fails.
bool run_item_script(qItem* item, const std::string& script, const std::vector<Script_value>& values,
                     variant* result = nullptr);

// A handle beside a box that starts a link: placed by the anchor code and the two values, answering
// `id` as its hit code, run by `tool`, drawn as the tracker item of `kind`.
STrackItem link_handle(long anchor, long dx, long dy, long id, CTool* tool, long kind);
