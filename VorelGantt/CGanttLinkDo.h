// A link between two tasks of a Gantt column, drawn as a routed line with an arrow from the end of
// the predecessor that the link's kind names to the end of the successor it names. The route leaves
// and enters the bars on their facing edges, runs along the predecessor's edge to the lag point (the
// date the link's lag reaches over the working-time calendar) and turns there toward the successor.
//
// An end whose task is not shown (its row is in a collapsed group, or filtered out) stands at that
// task's date, across the rows where its row was last seen when that lies outside the rows in view,
// else out of view on the side its row lies in the chart's order, so the link runs off the view
// toward it. A link neither of whose tasks is shown is not drawn.
//
// A selected link shows handles on its two ends; the relink tools drag one of them to another bar.
// The link's points are held by its position adapter, which keeps the dragged end under the mouse.
#pragma once

#include "VorelGantt/CTimeGanttLinkAdapter.h"

#include "figura/CEntityDrawObject.h"
#include "figura/Link_between_windows.h"
#include "figura/gantt_codes.h"

#include "vqcore/vq_date.h"
#include "vqkernel/dataset/link_info_pair.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CCalendarCalculator;
class CGanttTaskDo;
namespace vorel_gantt {
struct Time_axis;
}

class CGanttLinkDo : public CEntityDrawObject, public Link_between_windows_interface {
public:
    static constexpr long object_kind = 62;
    // Kinds by their type numbers (`gantt_link_type`): start to start, start to finish, finish to
    // start, finish to finish, and start to start with the ends at the facing edges of their rows.
    enum Kind : int {
        start_start = 1,
        start_finish = 2,
        finish_start = 3,
        finish_finish = 4,
        start_start_at_rows = 5
    };

    CGanttLinkDo(iSensor_class* pSensorClass, CShapeManager* pManager);
    ~CGanttLinkDo() override;
    // A link lies over the bars it joins (their order -2000), whatever order it was given.
    static constexpr long own_z_order = -3000;
    long GetZOrder() const noexcept override { return own_z_order; }

    // "FS", "SS", "FF", "SF" in any case, or a type's number ("1" to "5"); anything else is finish
    // to start.
    static Kind kind_of(std::string_view text) noexcept;
    static const char* kind_name(Kind kind) noexcept;
    // The kind once one end moves to the start (`at_start`) or the finish of another task; the other
    // end keeps its side.
    static Kind kind_with(Kind kind, bool start_moved, bool at_start) noexcept;
    // The script target a new type of the link is given to (its manager's; "self.Kind" without one).
    std::string type_target() const;
    // Whether the kind leaves the predecessor from its start (its leading edge), and enters the
    // successor at its start.
    static bool leaves_start(Kind kind) noexcept { return gantt_link_type::leaves_start(kind); }
    static bool enters_start(Kind kind) noexcept { return gantt_link_type::enters_start(kind); }

    // The three points of a route: A on the predecessor, B on the successor, C the lag point on A's
    // line across the rows (A itself without a lag).
    struct Ends {
        POINT a, b, c;
    };
    // A and B on the bars (device units, bars along x or along y with `across`): each at the middle
    // of the end the kind names, then moved to the facing edges: to the predecessor's lower edge and
    // the successor's upper one when the successor lies further down, the other way round when it lies
    // further up; on one row (at most a pixel apart) B takes A's line so the route runs straight. A
    // milestone has no thickness, so the route meets its middle. C is A.
    static Ends ends(Kind kind, const RECT& from, bool from_milestone, const RECT& to, bool to_milestone,
                     bool across) noexcept;
    // The date the lag point stands at: the predecessor's date that the kind leaves from, moved by
    // `lag` minutes of working time over `calendar` (plain time without one, or with no working time
    // in it). Calculation mode 5 keeps the leaving date when the lagged date is the successor's date
    // the kind enters at; modes 8 and 9 ignore the lag.
    static vq_date lag_date(Kind kind, vq_date from_start, vq_date from_end, vq_date to_start, vq_date to_end,
                            std::int32_t lag, const CCalendarCalculator* calendar, long mode) noexcept;
    // How far before B's edge the route's last leg along time runs (pixels across the rows, at most
    // half the way from A).
    static constexpr LONG approach = 3;
    // How far a route without a lag runs out of the predecessor's end before it turns.
    static constexpr LONG route_step = 6;
    // The line drawn through the ends: from A along its line to C (without a lag, `route_step` out of
    // the end it leaves: back from a start, on from a finish), across the rows to just before B's
    // edge, along time to B and onto it; on one row straight from A through C to B. Points that
    // coincide are dropped.
    static std::vector<POINT> route(const Ends& ends, bool from_start, bool across);

    std::uint32_t get_item() const noexcept { return m_nItem; }
    // The link item the shape draws (its document item too, which the program's tools read).
    void set_item(std::uint32_t nItem);
    // A link given its item is ordered 2000 among its copies (over the bars by its own order).
    void SetDocumentItem(qItem* pItem) override;
    std::uint32_t predecessor() const noexcept { return m_nFrom; }
    std::uint32_t successor() const noexcept { return m_nTo; }
    Kind kind() const noexcept { return m_kind; }
    void set_ends(std::uint32_t nFrom, std::uint32_t nTo, Kind kind) noexcept;
    // The link's lag (minutes of working time, negative for a lead) and its calculation mode.
    std::int32_t lag() const noexcept { return m_lag; }
    long calculation_mode() const noexcept { return m_mode; }
    void set_lag(std::int32_t minutes, long mode = 0) noexcept;
    // Routes the link from `from` to `to` (its two tasks) over the chart's time axis, the lag over
    // `calendar` (none: plain time).
    void place(const CGanttTaskDo& from, const CGanttTaskDo& to, const vorel_gantt::Time_axis& axis,
               const CCalendarCalculator* calendar);

    // What is known of an end's task when it is not shown: its dates, its place in the chart's
    // order of rows, and the band across the rows its row had when it was last shown.
    struct Side {
        vq_date start, end;
        double start_location = 0.0, end_location = 0.0; // a chart by location's
        long index = 0;
        LONG first = 0, last = 0; // across the rows, device units
        bool captured = false;    // first and last hold a span seen
    };
    // The rows in view, across (device units), and how many rows they span.
    struct Band {
        LONG lo = 0, hi = 0;
        long rows = 0;
        bool holds(LONG v) const noexcept { return v >= lo && v <= hi; }
    };
    // How far an end placed out of view steps further out while it still lies in view.
    static constexpr LONG out_of_view_step = 500;
    // The across coordinate of an end whose task is not shown, given the other end's (`other`), as
    // `index` stands to `other_index` in the chart's order: `other` moved by that many rows of the
    // band, then stepped out of the band on that side.
    static LONG extrapolate(LONG other, long index, long other_index, const Band& band) noexcept;
    // Places the end of a task not shown across the rows: the middle of its last seen span when that
    // lies out of view (for the start only when it lies on the side the order says, or while it is
    // dragged), else extrapolated (and the span forgotten). Answers the thickness to leave the end
    // by: the span's, or 0 when extrapolated.
    static LONG place_hidden(Side& side, bool start_side, LONG other, long other_index, const Band& band,
                             bool tracking, LONG& across) noexcept;
    // Routes the link when one of its tasks (or both) is not shown: null for a task not shown, whose
    // side then tells where it stands. Neither shown hides the link, unless one end is dragged.
    void place(const CGanttTaskDo* from, const CGanttTaskDo* to, const Side& from_side, const Side& to_side,
               const Band& band, const vorel_gantt::Time_axis& axis, const CCalendarCalculator* calendar);
    bool is_hidden() const noexcept { return m_hidden; }
    const Side& start_side() const noexcept { return m_from_side; }
    const Side& end_side() const noexcept { return m_to_side; }
    // The rows in view as the link was last routed with an end not shown.
    const Band& band() const noexcept { return m_band; }

    // The link's record (event 10506; null: none yet, and the link is hidden), not owned: its owner
    // lets the link go before the record. The link attaches its ends to the link connectors of its
    // tasks through it (event 10509), and keeps there what it last saw of each end's task.
    Link_info_pair* link_record() const noexcept { return m_record; }
    // Event 10509 with a connector: the record joins the connector's list, as its start (flags bit 0)
    // or its end, and that side shows.
    void AttachToConnector(Link_connector& connector, long flags);
    // Event 10509 without one: the start side leaves its connector (flags bit 0), the end side its own
    // (bit 1).
    void DetachFromConnectors(long flags);
    // The record leaves one connector: its first place in the connector's list, and the side of the
    // record it was.
    void DetachFromConnector(Link_connector& connector);
    // The rows in view across (device units) that the next route places an end not shown against.
    void set_band(const Band& band) noexcept { m_band = band; }

    // The tasks the ends stand on as the chart shows them: the shapes of the connectors the record's
    // sides are attached to (null for a side not attached, or a shape no chart holds), and whether
    // each end stands on one (1) or not (0).
    CGanttTaskDo* GetStartTask() const noexcept;
    CGanttTaskDo* GetEndTask() const noexcept;
    long IsStartLinked() const noexcept { return GetStartTask() ? 1 : 0; }
    long IsEndLinked() const noexcept { return GetEndTask() ? 1 : 0; }
    // Links drawn by this drawer kind leave and enter their bars across the middle of their rows.
    static constexpr long centred_drawer_kind = 109;
    // Where each end stands across the rows in the chart's units (HIMETRIC by time, the linear
    // position by location), from its task's row position P and extent X; 0 for an end without a task.
    // Centred links stand at P + X/2; the others at the far edge (P + X) of the upper task's rows and
    // at the near edge (P) of the lower's: the start at P + X while it lies at or above the end, the
    // end at P + X while it lies at or above the start, each at P without a task at the other end.
    double GetStartRowPos() const;
    double GetEndRowPos() const;
    // Where each end stands along the chart by location: the location of its task's end that the
    // kind names (its start or its finish), as last seen.
    double GetStartLoc() const noexcept;
    double GetEndLoc() const noexcept;
    // The two locations as numbers of two decimals.
    void GetLocationValues(variant& start, variant& end) const;
    // The lag point stands on the lagged date.
    static constexpr bool UsesLagPoint() noexcept { return true; }
    // The route as a polygon: A, A, B, B, the second point moved back along the main axis by 125
    // HIMETRIC (in device units), the third on by as much; nothing across.
    void FillRoutePolygon(std::vector<POINT>& points) const;

    // The position adapter, which holds the route's start, lag point and end: one by time unless the
    // link's creator hands it one by location. A null adapter (none could be made) keeps the one it has.
    IActivityLinkPositionAdapter& adapter() noexcept { return *m_adapter; }
    const IActivityLinkPositionAdapter& adapter() const noexcept { return *m_adapter; }
    void ReplacePositionAdapter(std::unique_ptr<IActivityLinkPositionAdapter> adapter) noexcept;
    // The adapter the draw manager's mode asks for (by location or by time), installed.
    void install_adapter_for_mode();
    // A selected link shows its end handles; the handle under a point (20 the start, 22 the end, 0
    // none).
    void set_selected(bool selected) noexcept { m_selected = selected; }
    bool is_selected() const noexcept { return m_selected; }
    long handle_at(POINT point) const noexcept;
    // The handles, drawn over the bars.
    void DrawHandles(HDC dc) const;
    static constexpr LONG handle_size = 7;
    // The end a drag moves (20 the start, 22 the finish), 0 when none.
    long tracked_end() const noexcept { return m_adapter->tracked(); }
    // Events besides the Gantt ones: read the data again (its tasks and their places: routed again
    // from the bars as they stand, at the next look at the route), and the tool that made the link has
    // placed its dragged end (the drag then begins where the tool put it).
    static constexpr long read_data_event = 4000;
    static constexpr long placed_event = 2000;
    bool OnEvent(long nCode, long a, long b) override;
    // The route is worked out again at the next look at it (drawing, its rectangle, its ends).
    void ReadData() override;
    void Reload() { ReadData(); }
    void InvalidateRoute() noexcept { m_route_valid = false; }
    bool is_route_valid() const noexcept { return m_route_valid; }
    // Routes the link from its bars as they stand now (the manager's chart, its band of rows).
    void RecalcRoute(const CDrawArea* pArea);
    // Drawn while the chart shows links and the link has a task shown, or while an end is dragged.
    bool CanBeDrawn(const CDrawArea* pArea) const override;
    // Shown or hidden by a visibility switch, the link sets the library's hidden flag with it (it is
    // drawn again once that flag is cleared).
    void SetVisibilityFlag(bool bVisible) override;
    // The route's start, lag point and end as they stand (while an end is dragged, that end under the
    // mouse), in the links' colour; the chart draws again where the link lies once a drag of it ends.
    std::vector<POINT> get_link_drag_points() const override;
    Graphics_pen get_link_drag_pen() const override;
    bool redraws_after_link_drag() const override { return true; }
    RECT get_link_draw_rect(const CDrawArea* pArea) const override { return GetDrawRect(pArea); }
    // The route's bounds (the route is worked out first when it is not current).
    RECT GetRect(const CDrawArea* pArea = nullptr, long nFlag = 0) const override;
    // Set from the placing of the link by its tool (2000) or the begin of a drag of an end until the
    // drag ends.
    bool is_tracking() const noexcept { return m_tracking; }
    // How the route's ends were last placed off their bars: each from its task's data.
    enum : std::uint32_t { start_from_data = 0x4, end_from_data = 0x8 };
    std::uint32_t route_flags() const noexcept { return m_route_flags; }
    bool OnBeginTracking(long nKind, CDrawArea* pArea) override;
    bool Track(long dx, long dy, long nHitCode, CDrawArea* pArea) override;
    bool OnEndTracking(long nKind, CDrawArea* pArea) override;
    bool getProperty(long nId, variant& out, const POINT* pPoint, CDrawArea* pArea) override;
    const Ends& route_ends() const {
        ensure_route();
        return m_ends;
    }
    void set_route(std::vector<POINT> points);
    const std::vector<POINT>& get_route() const {
        ensure_route();
        return m_route;
    }

    // What the link tells when the mouse rests on it: the link template's tip expression with the
    // link as "self"; empty without one, or when it fails.
    std::string GetTip() const;

    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    long HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo, CDrawArea* pArea) override;

private:
    Link_info_pair* m_record = nullptr;
    // Step of the route: each attached side's task as its connector leads to it; a task the chart
    // no longer holds lets its side go, and the record keeps what a shown task tells of itself.
    void take_ends_from_record();
    // The end being dragged (20 the start, 22 the finish, 0 none): by the record's drag bits while
    // the link is tracked, else as its adapter tracks.
    long dragged_end() const noexcept;
    std::uint32_t m_nItem = 0;
    std::uint32_t m_nFrom = 0, m_nTo = 0;
    Kind m_kind = finish_start;
    std::int32_t m_lag = 0;
    long m_mode = 0;
    Ends m_ends{};
    struct Lag_memo {
        std::uint64_t stamp;
        vq_date from_start, from_end, to_start, to_end;
        std::int32_t lag;
        long mode;
        Kind kind;
        const CCalendarCalculator* calendar;
        vq_date at;
        bool same_inputs(const Lag_memo& o) const noexcept {
            return stamp == o.stamp && from_start == o.from_start && from_end == o.from_end &&
                   to_start == o.to_start && to_end == o.to_end && lag == o.lag && mode == o.mode &&
                   kind == o.kind && calendar == o.calendar;
        }
    };
    std::optional<Lag_memo> m_memo;
    std::vector<POINT> m_route;
    Side m_from_side, m_to_side;
    Band m_band;
    bool m_hidden = false;
    bool m_selected = false;
    bool m_tracking = false;
    bool m_tool_placed = false;
    bool m_route_valid = false;
    std::uint32_t m_route_flags = 0;
    void ensure_route() const;
    bool axis_across() const noexcept;
    // Where a date stands along the chart, in device units.
    LONG device_along(vq_date date, bool across) const;
    std::unique_ptr<IActivityLinkPositionAdapter> m_adapter;
    // The lag point's date for the two tasks' dates, kept while they and the data stay.
    vq_date lag_at(vq_date from_start, vq_date from_end, vq_date to_start, vq_date to_end,
                   const CCalendarCalculator* calendar);
    void tell_manager();
};
