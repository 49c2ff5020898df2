// The pieces of items and collections that only the kernel's own sources see.
#pragma once

#include "vqkernel/kernel_handles.h"
#include "vqkernel/small_list.h"

#include <memory>
#include <vector>

class qItem;
class qCollection;

namespace kernel {

struct Change;

// Rarely needed parts of an item, kept apart so that plain items stay small.
struct Item_extra {
    Small_list<std::unique_ptr<qCollection>> collections; // those made, by rising member number
    Small_list<qCollection*> listed_in;                   // the lists that hold the item, in order
    handle_t handle = 0;
    // From the kernel's block pools.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
};

// Journal replay.
void undo_change(Change& change);
void redo_change(Change& change);

// Takes a created item out of sight (undo of a creation, or a deletion) and puts it back.
std::size_t retract_item(qItem* item);
void restore_item(qItem* item, std::size_t position);

// Change notification for sensors: called after each applied change (undo and redo included).
enum class Change_what { property, created, deleted, elements };
using Change_hook = void (*)(qItem* item, int number, Change_what what, qCollection* collection);
void set_change_hook(Change_hook hook) noexcept;
// The data sets' hook (item-move messages): told of every applied change, also while a thread keeps
// its changes from the sensors, since the rows must follow the items all the same.
void set_data_change_hook(Change_hook hook) noexcept;
void notify_change(qItem* item, int number, Change_what what, qCollection* collection = nullptr);

} // namespace kernel
