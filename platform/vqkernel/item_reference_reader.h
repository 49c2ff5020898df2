// Properties read by name from many items in turn, their numbers found once per type.
//
// Item_reference_reader reads one item-valued property, as a pass over a collection does (a project's
// links, their ends). Where an item's type stores the property as an item, the value is read in place
// by its number: no variant is made, no reference counted up and down. Elsewhere (a property of any
// value, a type without it) it goes through the item's properties by name.
#pragma once

#include "vqcore/variant.h"

#include <cstdint>
#include <string>
#include <string_view>

class qItem;
class qThread;
class qType;

namespace kernel {

// A member's number on the type of the items read last, found again only when the type or its members
// change (a member number stays its member's while members are only added to a set).
class Member_number_cache {
public:
    template <class Find> int number(const qType& type, Find find);

private:
    const qType* m_type = nullptr;
    std::uint32_t m_member_set = 0;
    int m_members = -1;
    int m_no = -1;
};

// Reads one property of any value, by its name, of many items in turn (every bar at every paint): its
// number is found once per type. Empty where the item's type has no such property, or there is no item.
class Property_reader {
public:
    explicit Property_reader(std::string_view name) : m_name(name) {}
    variant read(const qItem* item);

private:
    std::string m_name;
    Member_number_cache m_no;
};

class Item_reference_reader {
public:
    explicit Item_reference_reader(std::string_view name) : m_name(name) {}

    // The item the property of `item` holds; null when it holds none or `item` is null.
    qItem* read(qThread* thread, const qItem* item);
    // The property's number where `type` stores it as an item; -1 where it is read by name.
    static int stored_item_no(const qType& type, std::string_view name) noexcept;

private:
    std::string m_name;
    Member_number_cache m_no;
};

} // namespace kernel
