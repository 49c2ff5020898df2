// The graphics library's drag-and-drop interface: a window that takes part in drags of rows or items,
// as a source, a target, or both. Windows register themselves so that a drag finds them under the
// cursor. As every drop is a paste, the interface is also a paste destination of the kernel.
#pragma once

#include "vqkernel/clipboard_items.h"
#include "vqkernel/drag_clipboard.h"
#include "win32/win32_types.h"

#include <cstdint>
#include <string>
#include <vector>

class CDC;
class CDragItemSet;
class CEntityDocItem;
class CVQSuperDoc;
class qItem;

// One dragged item as it travels: its handle and its type key in the sending instance. The receiver
// never turns either into a pointer; it only compares them with what the kernel tells it.
struct Drag_item_record {
    std::uint32_t handle = 0;
    std::uint32_t type_key = 0;
    friend bool operator==(const Drag_item_record&, const Drag_item_record&) = default;
};

// What the source of a drag says about it: the kernel's drag contract.
using Row_drag_contract = Clipboard_dnd_contract;

// Flags handed with every paste question and paste.
enum : unsigned {
    drag_flag_plain_paste = 0x1,
    drag_flag_alternative_paste = 0x2,
    drag_flag_ctrl = 0x4,
    drag_flag_shift = 0x8,
};
unsigned drag_modifier_flags(const Row_drag_contract& contract, bool ctrl, bool shift);

// The rows being dragged, as the drag clipboard holds them.
struct Row_drag_items {
    std::vector<Drag_item_record> records;
    bool empty() const noexcept { return records.empty(); }
    // The same items as the kernel's drag clipboard holds them, and back.
    static Row_drag_items of(const Clipboard_items_info& info);
    static std::vector<Drag_item_record> of(const std::vector<Clipboard_item_record>& records);
    std::vector<Clipboard_item_record> kernel_records() const;
};

class IVQDragNdrop : public Clipboard_drop_destination {
public:
    enum class Expression { can_drag, on_start, on_cancel };

    ~IVQDragNdrop() override = default;

    // ---- as a paste destination: a window that does not say otherwise has no place for a paste
    static constexpr int no_paste_place = 3;
    int find_paste_target(std::uint32_t, Clipboard_destination_info&) override { return no_paste_place; }

    // ---- auto-scroll while a drag passes over the window (client coordinates); 0: no scrolling
    virtual int GetAutoScrollStatus(POINT) { return 0; }
    virtual void DoAutoScroll(int, POINT) {}
    virtual void do_single_animated_scroll(int, int) {}

    // ---- source side
    // Whether a drag may start from the window now; every drag may by default.
    virtual bool CanStartDrag() { return true; }
    // Fills `set` with what a press at the client point would drag; false: no drag starts there.
    virtual bool CanStartDrag(CDragItemSet& set, POINT client, unsigned flags) {
        (void)set;
        (void)client;
        (void)flags;
        return false;
    }
    // Puts the rows to drag on the drag clipboard and answers them.
    virtual Row_drag_items put_on_drag_clipboard(const Row_drag_contract& contract) = 0;
    // The source's drag expression of that kind, as its definition gives it; empty: none.
    virtual std::string drag_expression(Expression) const { return {}; }
    // The document item of the window a drag starts from, which its expressions run for; null: none.
    virtual qItem* get_drag_source_item() const { return nullptr; }
    // Runs a drag expression for the item as the window runs its scripts; the value is not wanted.
    virtual void run_drag_script(const std::string& text, qItem* item) {
        (void)text;
        (void)item;
    }
    // Paints the dragged thing `dragged` (what the source handed the drag) into the drag image's DC,
    // its top-left corner at the DC's origin; nothing for a thing the window does not know.
    virtual void DrawDragImage(CDC* dc, const void* dragged) {
        (void)dc;
        (void)dragged;
    }

    // ---- target side, this instance
    virtual bool can_paste(const Row_drag_items& items, POINT client, unsigned flags) = 0;
    virtual bool paste(const Row_drag_items& items, POINT client, unsigned flags) = 0;
    // Around a paste of dropped items, with the contract the drag's source gave (a drop from another
    // instance: the receiver's own).
    virtual void on_before_drop(const Row_drag_contract& /*contract*/) {}
    virtual void on_after_drop(const Row_drag_contract& /*contract*/) {}
    // The communicator of the item a drop at the client point would land on; null for none.
    virtual CEntityDocItem* GetDropTarget(POINT) { return nullptr; }
    // The document a drop on the window goes to; null for none.
    virtual CVQSuperDoc* GetDropDocument() const { return nullptr; }

    // ---- target side, rows of another instance (the items as that instance named them)
    virtual bool can_paste_remote(const std::vector<Drag_item_record>&, POINT) { return false; }
    // The items with the values they had there; the receiver makes its own items of them.
    virtual bool paste_remote(const Clipboard_items_info&, POINT) { return false; }

    // ---- as the kernel's drop destination: the calls above, at the client point
    bool can_paste_dragged(const Clipboard_items_info& items, std::int32_t x, std::int32_t y,
                           unsigned flags) final {
        return can_paste(Row_drag_items::of(items), POINT{x, y}, flags);
    }
    bool paste_dragged(const Clipboard_items_info& items, std::int32_t x, std::int32_t y, unsigned flags,
                       const Clipboard_dnd_contract&) final {
        return paste(Row_drag_items::of(items), POINT{x, y}, flags);
    }
    bool can_paste_from_other_app(const std::vector<Clipboard_item_record>& items, std::int32_t x,
                                  std::int32_t y, unsigned) final {
        return can_paste_remote(Row_drag_items::of(items), POINT{x, y});
    }
    bool paste_from_other_app(const Clipboard_items_info& items, std::int32_t x, std::int32_t y,
                              unsigned) final {
        return paste_remote(items, POINT{x, y});
    }

    // ---- the windows of this process that take part
    static void register_window(HWND hwnd, IVQDragNdrop* dnd);
    static void unregister_window(HWND hwnd);
    // The interface of a registered, live window; null otherwise.
    static IVQDragNdrop* from_window(HWND hwnd);
};
