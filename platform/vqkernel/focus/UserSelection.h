// The items a user picked in one document, which scripts see as the read-only collection
// "UserSelection" (UserSelection.forAll(element.delete)).
#pragma once

#include "vqkernel/script_value.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class CDocument;
class qItem;

class UserSelection {
public:
    // The document's selection, made on first use; Forget drops it when the document closes.
    static UserSelection& For(CDocument* document);
    static void Forget(CDocument* document);

    // The notify flag asks for UpdateUI at once.
    static void RemoveAll(CDocument* document, bool notify);
    static bool AddItem(CDocument* document, qItem* item, bool notify);
    static bool RemoveItem(CDocument* document, qItem* item, bool notify);
    // Tells whoever shows the selection that it changed (a listener the program installs).
    static void UpdateUI(CDocument* document);
    using Update_listener = void (*)(CDocument* document);
    static void SetUpdateListener(Update_listener listener) noexcept;

    // The items still alive, in the order they were added.
    std::vector<qItem*> get_items() const;
    bool contains(const qItem* item) const;
    int get_count() const { return static_cast<int>(get_items().size()); }
    // A read-only script collection over the selection, as it stands when the script reads it.
    kernel::script::Value script_value();
    // The same collection over the given items (an item deleted meanwhile reads as null).
    static kernel::script::Value script_value_of(std::vector<qItem*> items);

private:
    std::vector<std::uint64_t> m_items;       // item ids in order: a deleted item simply drops out
    std::unordered_set<std::uint64_t> m_held; // the same ids, so that a whole grid's rows add quickly
};
