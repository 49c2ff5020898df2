// The attributes of the group rows of a grouped sheet (back colour, label, picture, margins, lines,
// label font), as the presentation's groups-attributes handler fills them, or a random light colour
// when there is no handler or it declines. They are kept per group and stay the same on every repaint
// until the generation is raised (a script asked for new attributes).
#pragma once

#include "vqkernel/script_type_object.h"
#include "vqkernel/script_value.h"

#include "vqcore/h_ptr.h"

#include "win32/win32_types.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kernel::script {
class Script_namespace;
}
class tIndex_position;

// The type objects of "GroupAttributes" (a group's attributes handed to a script) and of
// "GanttGroupsAttributes" (the handler whose event asks for them, id 0).
class itGroup_attributes final : public cType {
public:
    itGroup_attributes() : cType("GroupAttributes", 0, 1) {}
    void register_type(kernel::script::Script_namespace& ns) override;
    void register_type_members(kernel::script::Script_namespace& ns) override;
    kernel::script::Ref<kernel::script::Script_item>
    new_item(kernel::script::Ref<kernel::script::Script_type> type) override;
};
class itGantt_groups_attributes final : public cType {
public:
    itGantt_groups_attributes() : cType("GanttGroupsAttributes", 1, 1) {}
    void register_type(kernel::script::Script_namespace& ns) override;
    void register_type_members(kernel::script::Script_namespace& ns) override;
};
extern itGroup_attributes it_group_attributes;
extern itGantt_groups_attributes it_gantt_groups_attributes;

// A per-row attribute record of a sheet's painting.
struct Spreadsheet_row_attributes {
    virtual ~Spreadsheet_row_attributes() = default;
};

// The group-attributes generation: raised when a script asks for every group's attributes again.
extern std::atomic<std::uint32_t> group_attributes_generation;

// What one group row is drawn with. Current while its stamp equals the generation; a new record
// (stamp 0) never is, the generation starting at 1.
struct Group_attributes : Spreadsheet_row_attributes {
    bool is_current() const noexcept { return stamp == group_attributes_generation.load(); }
    void mark_current() noexcept { stamp = group_attributes_generation.load(); }
    // A headline: the room above the group's bar, the bar's own thickness and the room below it, in
    // the sheet's row units (hundredths of a millimetre). A headline with any of them set replaces the
    // group row's own triple.
    bool has_headline() const noexcept {
        return headline_top_margin != 0 || headline_height != 0 || headline_bottom_margin != 0;
    }
    // A border line: a colour that is not transparent and a style that draws (5: none).
    bool has_border_line() const noexcept;

    COLORREF back_colour = 0xFFFFFF;
    std::int32_t picture_id = 0;
    std::string label;
    std::uint32_t options = 0;
    std::int32_t picture_margins[4] = {0, 0, 0, 0}; // left, top, right, bottom
    std::int32_t headline_top_margin = 0, headline_height = 0, headline_bottom_margin = 0;
    std::uint8_t separator_width = 1, separator_style = 0;
    COLORREF separator_colour = 0x1000000; // transparent
    std::uint8_t border_width = 1, border_style = 0;
    COLORREF border_colour = 0x1000000;
    std::string font_name;
    std::int32_t font_size = 0;
    COLORREF font_colour = 0;
    std::int32_t picture_fixed_height = 0;
    std::uint32_t stamp = 0;
};

// One group row as the cache is asked about it.
struct Sheet_group_row {
    std::string identity;          // what the group is known by from one paint to the next
    std::vector<std::string> keys; // its group key of each grouping level, from the top; none: a data row
    std::int32_t span = 1;         // levels of the last criterion
    // Group rows above this one in the whole sheet; asked for only when a handler runs.
    std::function<std::int32_t()> groups_above;
};

// A presentation's groups-attributes handler as its contract keeps it: the script object whose type's
// first operation fills a "GroupAttributes" object.
class Group_attributes_script : public h_target {
public:
    explicit Group_attributes_script(kernel::script::Value object) : m_object(std::move(object)) {}
    const kernel::script::Value& object() const noexcept { return m_object; }

private:
    kernel::script::Value m_object;
};

// Where a sheet's knob finds the attributes of the group a row stands for, when it measures the row
// (null: the row is no group's, or the sheet has not set its groups' attributes up yet).
class Group_attributes_source {
public:
    virtual ~Group_attributes_source();
    virtual const Group_attributes* group_attributes_of(const tIndex_position& entry) = 0;
};
// A knob that measures group rows by their attributes; the sheet hands it the source it keeps (null
// when the sheet closes).
class Group_attributes_user {
public:
    virtual ~Group_attributes_user();
    virtual void set_group_attributes_source(Group_attributes_source* source) noexcept = 0;
};

class Group_attributes_cache {
public:
    // Fills the attributes of a group (name, key count, span, index from 1); false: the handler declines.
    using Handler = std::function<bool(const std::string& name, int key_count, int span, int index,
                                       Group_attributes& attributes)>;

    // Asks for every group's attributes again at the next paint.
    static void raise_generation() noexcept;
    static std::uint32_t generation() noexcept;

    void set_handler(Handler handler) { m_handler = std::move(handler); }
    bool has_handler() const noexcept { return static_cast<bool>(m_handler); }
    // The leading grouping levels a group is known by to the handler (the presentation's "Gantt
    // grouping expressions amount"; below 0: every level): a group deeper than that is asked as the
    // group of the last of those levels that encloses it.
    void set_grouping_depth(std::int32_t levels) noexcept { m_depth = levels; }
    // The levels the handler hears of the row: its keys, as far as the grouping depth goes.
    std::size_t depth_of(const Sheet_group_row& row) const noexcept {
        return m_depth < 0 ? row.keys.size() : std::min(row.keys.size(), static_cast<std::size_t>(m_depth));
    }
    // The random generator for groups without attributes (tests fix it).
    void set_random(unsigned (*next)()) noexcept { m_random = next; }

    const Group_attributes& get(const Sheet_group_row& row);
    void clear() noexcept { m_groups.clear(); }
    std::size_t size() const noexcept { return m_groups.size(); }

    // A handler over a script object: the event "AskForGroupAttributes" of a "GanttGroupsAttributes"
    // object, or the first operation of another type, takes (name, n, span, index, obj) with a
    // "GroupAttributes" object over the group's attributes and answers a whole number (0 declines). The
    // object reaches the attributes only during the call: one a script keeps reads and changes nothing.
    static Handler script_handler(kernel::script::Value handler_object);
    // Whether the object is one a handler can call: a type with events, or whose first operation
    // does something.
    static bool has_first_operation(const kernel::script::Value& handler_object);
    // The handler for what a presentation keeps as its groups-attributes handler; none for nothing or
    // for an object the cache cannot call.
    static Handler handler_of(h_target* presentation_handler);

    // Declares "GroupAttributes" (properties over one group's attributes; scripts cannot make one) and
    // "GanttGroupsAttributes" (the event "AskForGroupAttributes", id 0) once per namespace.
    static void register_script_types(kernel::script::Script_namespace& ns);

private:
    Handler m_handler;
    unsigned (*m_random)() = nullptr;
    std::int32_t m_depth = -1;
    std::map<std::string, Group_attributes> m_groups;
};
