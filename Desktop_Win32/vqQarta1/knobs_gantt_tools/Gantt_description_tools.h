// The description tools of a Gantt column. A description is an item of its activity's "Descriptions"
// (Text, Date, Pin): it stands in the activity's row at its Date, or pinned to the activity's bar (Pin:
// 1 the bar's middle, 17 its start, 19 its finish).
//
// - `Gantt_description_insert_tool` (60506): a press on a row gives the row's activity a description
//   at the day pressed.
// - `Gantt_description_delayed_insert_tool` (60509): a range dragged over the rows gives the activity
//   of the row where it ends a description at the range's first day.
// - `Gantt_description_link_tool` (60507): a description dragged onto a bar is pinned to it by the
//   part it was let go on; dragged onto a row's ground it stands there at that day, the row's activity
//   taking it; let go off the rows it stays where it was.
//
// Each makes its change as one undo step. A new description runs the description template's
// ("GanttDescription") "Create" script with the new item as self (without one, nothing is made); a
// description pinned to a bar runs the template's field 25 followed by "= " and the part's hit code, when the
// template gives one.
#pragma once

#include "figura/CTool.h"
#include "figura/edit_tools.h"
#include "vqcore/vq_date.h"

#include <cstdint>
#include <string>

class Gantt_description_ground;
class qItem;
class qThread;

namespace gantt_descriptions {

constexpr const char* collection = "Descriptions";
constexpr const char* template_name = "GanttDescription";
// The descriptions' link template (a repository may keep one under this number): "StartLink" runs on a
// description dragged and let go on a bar or a row, then "EndLink" with that bar's or row's activity
// in "choice" in place of the program's own move; its "25" comes before the descriptions' template's.
constexpr long link_template_id = 0x07DA0019;
// Gives the activity a description standing at `day`, as one undo step; null (nothing kept) when the
// template gives no "Create" script, the activity takes none or the creation script fails.
qItem* add(qItem* activity, vq_date day, std::string* error = nullptr);
// Moves the description to the activity, pinned by the hit code (0: standing at `day`), as one undo
// step; false (nothing changed) when it cannot. `pin_script`, the script the bar let go on gives for
// that part, runs on the description once it is pinned there, before the templates' field 25.
bool move(qItem* description, qItem* activity, long pin, vq_date day, std::string* error = nullptr,
          const std::string& pin_script = {});

} // namespace gantt_descriptions

class Gantt_description_insert_tool : public CTool {
public:
    static constexpr long tool_id = 60506;
    Gantt_description_insert_tool() noexcept : CTool(tool_id) {}
    int OnLButtonDown(int x, int y, int convert) override;
};

class Gantt_description_delayed_insert_tool : public CTool {
public:
    static constexpr long tool_id = 60509;
    Gantt_description_delayed_insert_tool() noexcept : CTool(tool_id) {}
    int OnLButtonDown(int x, int y, int convert) override;
    int OnMouseMove(int x, int y, int flag) override;
    int OnLButtonUp(int x, int y, int convert) override;
    int OnKeyDown(UINT nKey, UINT nRepeat) override;

private:
    void stop();
    Gantt_description_ground* m_ground = nullptr;
    POINT m_from{0, 0}, m_to{0, 0};
};

// A link tool of the library with the descriptions' link template and no line of its own drawn (the
// dragged description shows where it goes); it runs its own press, none of the library's drag loop.
// From the press that takes a description to the release or Escape, its thread is in a tracking step:
// what else changes meanwhile joins the move's undo step.
class Gantt_description_link_tool : public CLinkTool {
public:
    static constexpr long tool_id = 60507;
    static constexpr long link_template_id = gantt_descriptions::link_template_id;
    Gantt_description_link_tool() noexcept : CLinkTool(tool_id, tool_id) {
        SetTemplateId(link_template_id);
        SetDrawLinkLineMode(0);
    }
    int RunMessageLoop() override { return 0; }
    // Another tool chosen mid-drag gives the drag up.
    void OnUnselect() override { stop(); }
    int OnLButtonDown(int x, int y, int convert) override;
    int OnMouseMove(int x, int y, int flag) override;
    int OnLButtonUp(int x, int y, int convert) override;
    int OnKeyDown(UINT nKey, UINT nRepeat) override;

private:
    void stop();
    static void let_go(Gantt_description_ground& ground, qItem* description, POINT p);
    Gantt_description_ground* m_ground = nullptr;
    std::uint32_t m_description = 0;
    qThread* m_tracking = nullptr; // the thread whose tracking step the press opened
};
