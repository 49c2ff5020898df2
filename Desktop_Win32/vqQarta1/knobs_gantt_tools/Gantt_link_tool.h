// Draws a new link between two task bars of a Gantt column (tools 60501 and 60502): pressed on a
// bar's link handle, it has the bar show a rubber line to the mouse; let go on another bar, it adds a
// link to the project from the pressed bar to that one. The kind follows the two ends: from the
// finish handle to the nearer end of the target "FS" (its start) or "FF" (its finish), from the start
// handle "SS" or "SF". The link is one undo step.
//
// Let go on nothing, on the bar itself, or on a bar the pressed one already links to in the same
// way, and nothing is made; Escape ends the drawing the same way. Whatever fails leaves no half-made
// link behind.
//
// Tools 60503 and 60504 move the start or the end of a selected link: pressed on that end's handle,
// the end follows the mouse; let go on another bar, the link template's ("GanttLink") "RelinkStart"
// or "RelinkEnd" script runs with the link as self, the bar's activity in "choice" and the link's
// new kind in "g_sLinkKind" (the moved end takes the side of the bar it was let go nearer to). The
// change is one undo step. Let go on nothing, on the bar it came from, or on the other end's bar,
// and the link stays as it was; Escape ends the drag the same way.
#pragma once

#include "figura/CTool.h"

#include <string>

class CShape;
class CShapeManager;
class qItem;

class Gantt_link_tool : public CTool {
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

    explicit Gantt_link_tool(long nToolId) noexcept : CTool(nToolId) {}
    ~Gantt_link_tool() override;

    int OnLButtonDown(int x, int y, int convert) override;
    int OnMouseMove(int x, int y, int flag) override;
    int OnLButtonUp(int x, int y, int convert) override;
    int OnKeyDown(UINT nKey, UINT nRepeat) override;

    bool is_drawing() const noexcept { return m_start != nullptr; }

    // The kind of a link from a handle of the pressed bar to an end of the target (17 its start, 19
    // its finish); empty for a pair that makes no link.
    static const char* kind_for(long handle, long target_end) noexcept;
    // Adds the link from `from` to `to` to the project that holds `from`; null (and nothing written)
    // when the project has no links, the pair is linked so already, or the kernel refuses.
    static qItem* make_link(qItem* from, qItem* to, const char* kind, std::string* error = nullptr);
    // Moves the start (or the end) of a link to `to` with the template's script, and sets its kind;
    // false (and nothing written) when the script fails or the link would join an activity to itself.
    static bool relink(qItem* link, bool start, qItem* to, const char* kind, std::string* error = nullptr);
    // The variables the relink scripts read.
    static constexpr const char* choice_variable = "choice";
    static constexpr const char* kind_variable = "g_sLinkKind";
    static constexpr const char* link_template = "GanttLink";

private:
    bool is_relink() const noexcept { return GetToolId() == start_relink_id || GetToolId() == end_relink_id; }
    bool start_alive() const noexcept;
    void stop();
    void stop_relink();
    int end_relink(int x, int y);
    POINT m_last{0, 0};
    bool m_moved = false;

    CShapeManager* m_manager = nullptr;
    CShape* m_start = nullptr;
    long m_handle = 0;
};
