// Draws a new link between two task bars of a Gantt column (tools 60501 and 60502): pressed on a
// bar's link handle, it has the bar show a rubber line to the mouse; let go on another bar, the link
// template's ("GanttLink") scripts make the link: "CreateStartLink" or "CreateEndLink" (after the
// handle) on the project with the pressed bar's activity in "choice", the hit statement (template
// string "25", "= " and the part of the bar let go on: 33 its start half, 36 its finish half) on the
// new link, and "EndLink" on it with the other activity in "choice". The link is one undo step. The
// other bar may stand in another window's Gantt chart (another view of the project, side by side):
// while the mouse is over that chart the rubber line shows there too, and goes when the drag ends.
//
// Let go on nothing, on the bar itself, or where the scripts refuse or make a link the two
// activities have already, and nothing is made; Escape ends the drawing the same way. Whatever fails
// leaves no half-made link behind: no item, no row, no rubber line.
//
// Tools 60503 and 60504 move the start or the end of a selected link: pressed on that end's handle,
// the end follows the mouse; let go on another bar, the template's "StartLink" runs on the link, the
// hit statement, then "RelinkStart" or "RelinkEnd" with the bar's activity in "choice", and last the
// link's new type (the moved end on the side of the bar it was let go on) is given to the link's
// type target. The change is one undo step. Let go on nothing, on the bar it came from, or on the
// other end's bar, or where a script refuses, and the link stays as it was; Escape ends the drag the
// same way.
//
// While the line or the end is dragged near an edge of the hosting sheet's panes, the sheet scrolls on.
#pragma once

#include "knobs_gantt_tools/Autoscroll_tool.h"

#include "figura/CTool.h"
#include "figura/Link_between_windows.h"
#include "figura/edit_tools.h"

#include <string>

class CShape;
class CShapeManager;
class qItem;

class Gantt_link_tool : public CLinkTool, public Autoscroll_tool {
public:
    enum : long {
        start_tool_id = 60501,
        end_tool_id = 60502,
        start_relink_id = 60503,
        end_relink_id = 60504
    };
    enum : long { start_handle = 257, end_handle = 258 };
    // The ends of a link the relink tools drag.
    enum : long { start_relink_handle = 20, end_relink_handle = 22 };

    // A link tool of the library (a bar's tracker gives it the chart's link template) that runs its
    // own press: none of the library's drag loop.
    explicit Gantt_link_tool(long nToolId) noexcept : CLinkTool(nToolId, nToolId) {
        SetTemplateId(template_of(nToolId));
    }
    int RunMessageLoop() override { return 0; }
    ~Gantt_link_tool() override;

    int OnLButtonDown(int x, int y, int convert) override;
    int OnMouseMove(int x, int y, int flag) override;
    int OnLButtonUp(int x, int y, int convert) override;
    int OnKeyDown(UINT nKey, UINT nRepeat) override;

    bool is_drawing() const noexcept { return m_start != nullptr; }

    // The type of a link (1 to 4, `gantt_link_type`) once one end moves onto a part of a bar (hit
    // 33 its start half, 36 its finish half): the moved end takes that side, the other end keeps its
    // own. Any other hit, or a type outside 1 to 4, leaves the type as it is.
    static long relinked_type(bool start_moved, long type, long hit) noexcept;
    // The statement that tells the scripts where an end was let go: the template's text, "= " and
    // the hit; empty without a text.
    static std::string hit_statement(const std::string& text, long hit);
    // The statement that gives a link its new type, at the target the link names; the type goes as
    // the project keeps it (its kind text). Empty without a target or for a type outside 1 to 4.
    static std::string type_statement(const std::string& target, long type);
    // Makes a link from `from` (drawn from its start handle or its finish handle) to `to`, let go on
    // the part `hit` of its bar, with the template's scripts, as one undo step; null (and nothing
    // written) when a script fails or refuses, the link would join an activity to itself, or the two
    // are linked so already.
    static qItem* make_link(qItem* from, bool from_start, qItem* to, long hit, std::string* error = nullptr,
                            const char* template_name = link_template, long template_id = 0);
    // Moves the start (or the end) of a link to `to`, let go on the part `hit` of its bar, with the
    // template's scripts, and gives the link the type that follows from `type` (its type before)
    // through `type_target`; false (and nothing written) when a script fails or refuses or the link
    // would join an activity to itself.
    static bool relink(qItem* link, bool start, qItem* to, long hit, long type,
                       const std::string& type_target, std::string* error = nullptr,
                       const char* template_name = link_template, long template_id = 0);
    // Runs a link template's statement on `self` with `choice` (when given) in the choice variable, which
    // gets its value back after; the item the statement answers (null: none). A script's error is
    // thrown on.
    static qItem* run_script(const std::string& script, qItem* self, qItem* choice);
    // The variable the scripts find the other activity in, and the template they come from.
    static constexpr const char* choice_variable = "choice";
    static constexpr const char* link_template = "GanttLink";
    // Each tool's own template (its number: a high and a low word): a script it holds comes before
    // the named template's (0 for a number that is no link tool's).
    static constexpr long template_of(long tool_id) noexcept {
        switch (tool_id) {
        case start_tool_id:
            return (12006L << 16) | 1;
        case end_tool_id:
            return (12006L << 16) | 2;
        case start_relink_id:
            return (2010L << 16) | 22;
        case end_relink_id:
            return (2010L << 16) | 23;
        default:
            return 0;
        }
    }

private:
    bool is_relink() const noexcept { return GetToolId() == start_relink_id || GetToolId() == end_relink_id; }
    bool start_alive() const noexcept;
    void stop();
    void stop_relink();
    int end_relink(int x, int y);
    // The line dragged shows over the chart of another window the mouse stands over.
    void begin_across();
    void draw_across(int x, int y);
    Link_between_windows_drawer m_window_link_drawer;
    POINT m_last{0, 0};
    bool m_moved = false;

    CShapeManager* m_manager = nullptr;
    CShape* m_start = nullptr;
    long m_handle = 0;
};
