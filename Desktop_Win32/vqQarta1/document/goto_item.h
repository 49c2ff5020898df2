// Navigation to an item: the item's type may veto it with its "sys_OnGotoItem" method before the item
// is queued for the deferred go-to.
#pragma once

#include <functional>

class CVQSuperDoc;
class h_target;
class qItem;
class qType;

namespace vqdoc {

class Goto_queue;

struct Goto_item_options {
    bool activate_page = false;
    bool append = false;
    bool skip_hook = false;
    // Shift held with desktops off: the item opens in a new window.
    bool new_window = false;
    // The hook only runs for items of this type (null: every item).
    const qType* hook_type = nullptr;
    std::function<void()> open_new_window;
    std::function<void()> activate_explorer_page;
};

// Queues the target (the item's communicator, or the item itself) unless the hook vetoes it. The hook
// runs through the document's interpreter with the item bound to self: the item never becomes script
// text. A hook that fails or answers no item cancels the navigation; a failure is reported through the
// document. Always true.
bool goto_item(CVQSuperDoc& doc, Goto_queue& queue, h_target* target, qItem* item,
               const Goto_item_options& options);

// Whether the item's type defines the hook.
bool has_goto_hook(const qItem* item);

} // namespace vqdoc
