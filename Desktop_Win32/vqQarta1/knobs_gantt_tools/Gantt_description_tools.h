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
// Each makes its change as one undo step. A new description is what the description template's
// ("GanttDescription") "Create" script gives with the row's activity as self (without one, nothing is
// made); in a data sheet it is a sub-entry of the activity's row, which the sheet shows no row for; a
// description pinned to a bar runs the template's field 25 followed by "= " and the part's hit code, when the
// template gives one.
#pragma once

#include "figura/CTool.h"
#include "figura/edit_tools.h"
#include "vqcore/vq_date.h"

#include <cstdint>
#include <string>

class Data_spreadsheet_vorel_gantt_knob;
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
// A field of the descriptions' template (empty: none).
std::string field_of_template(const char* name);
// The Gantt knob of the data sheet whose rows the chart shows; null for rows of no data set.
Data_spreadsheet_vorel_gantt_knob* sheet_of(const Gantt_description_ground& ground);
// Gives the activity a description standing at `day`, as one undo step: the template's "Create" script
// runs with the activity as self and gives the new description. In a data sheet (`sheet`, its Gantt
// knob) the description is a sub-entry of kind 4 under the activity's row: after the row's first
// description, else the first of a new description sub-collection of the row. Null (nothing kept) when
// the template gives no "Create" script, the sheet shows no row of the activity or the script fails.
qItem* add(qItem* activity, vq_date day, std::string* error = nullptr,
           Data_spreadsheet_vorel_gantt_knob* sheet = nullptr);
// Moves the description to the activity, pinned by the hit code (0: standing at `day`), as one undo
// step; false (nothing changed) when it cannot. `pin_script`, the script the bar let go on gives for
// that part, runs on the description once it is pinned there, before the templates' field 25. In a
// data sheet (`sheet`, its Gantt knob) a description another activity takes is a new sub-entry under
// that activity's row: of kind 5 when pinned to its bar, else of kind 4. `moved`, when given, gets the
// description standing there now (the same one, or the one made there).
bool move(qItem* description, qItem* activity, long pin, vq_date day, std::string* error = nullptr,
          const std::string& pin_script = {}, Data_spreadsheet_vorel_gantt_knob* sheet = nullptr,
          qItem** moved = nullptr);

} // namespace gantt_descriptions

// The pin statement of a description let go on a figure's part, for a figure that gives none itself.
std::string default_pin_script(long hit);

class Gantt_description_insert_tool : public CInsertFigureTool {
public:
    static constexpr long tool_id = 60506;
    Gantt_description_insert_tool() noexcept : CInsertFigureTool(tool_id) {}
    ~Gantt_description_insert_tool() override;
    // The chart hands the press over in its own units: the press is the figure's making.
    int OnLButtonDown(int x, int y, int convert) override;
    // The row pressed takes a description at the day pressed. The chart draws descriptions from their
    // items: there is no figure for the base to size, the answer is null.
    CShape* CreateShapes(int x, int y) override;

    std::int32_t row_edge() const noexcept { return m_row_edge; }
    std::int32_t row_span() const noexcept { return m_row_span; }

private:
    Gantt_description_ground* m_ground = nullptr;
    std::int32_t m_row_edge = 0, m_row_span = 0;
};

class Gantt_description_delayed_insert_tool : public CDelayedInsertTool {
public:
    static constexpr long tool_id = 60509;
    Gantt_description_delayed_insert_tool() noexcept : CDelayedInsertTool(tool_id) {}
    ~Gantt_description_delayed_insert_tool() override;
    bool IsContextValid() const override { return ground() != nullptr; }
    // The row at the range's second corner takes a description at the range's first day; the range
    // goes to the scripts first.
    void insert_in_range() override;

protected:
    void ShowRange(bool bShow) override;

private:
    Gantt_description_ground* ground() const noexcept;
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
    ~Gantt_description_link_tool() override;
    int RunMessageLoop() override { return 0; }
    // Another tool chosen mid-drag gives the drag up.
    void OnUnselect() override { stop(); }
    int OnLButtonDown(int x, int y, int convert) override;
    int OnMouseMove(int x, int y, int flag) override;
    int OnLButtonUp(int x, int y, int convert) override;
    int OnKeyDown(UINT nKey, UINT nRepeat) override;
    // The press: the description under it is the one dragged, in a tracking step of the thread.
    int OnBeginTracking(int x, int y, int nFlags) override;
    // The release: let go on a bar's part it is pinned there, on a row it stands there.
    void EndLinkAction() override;

    std::int32_t row_edge() const noexcept { return m_row_edge; }
    std::int32_t row_span() const noexcept { return m_row_span; }

private:
    void stop();
    // After a move: the carried shape bound to what took the description (50000 (owner, 1); -1 a
    // row, which puts it in the middle of the row at the release).
    void bind_moved(Gantt_description_ground& ground, std::uint32_t was, qItem* now, CShape* owner, POINT at,
                    bool in_row);
    Gantt_description_ground* m_ground = nullptr;
    std::uint32_t m_description = 0;
    POINT m_end{0, 0};
    std::uint32_t m_target = 0; // the activity of the bar let go on (by handle)
    std::int32_t m_row_edge = 0, m_row_span = 0;
    qThread* m_tracking = nullptr; // the thread whose tracking step the press opened
};
