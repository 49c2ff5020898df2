// A link between two tasks of a Gantt column, drawn as a routed line with an arrow from the end of
// the predecessor that the link's kind names to the end of the successor it names. The route leaves
// and enters the bars on their facing edges, runs along the predecessor's edge to the lag point (the
// date the link's lag reaches over the working-time calendar) and turns there toward the successor.
#pragma once

#include "figura/CEntityDrawObject.h"

#include "vqcore/vq_date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CCalendarCalculator;
class CGanttTaskDo;
namespace vorel_gantt {
struct Time_axis;
}

class CGanttLinkDo : public CEntityDrawObject {
public:
    static constexpr long object_kind = 62;
    // Kinds: finish to start, start to start, finish to finish, start to finish.
    enum Kind : int { finish_start = 1, start_start = 2, finish_finish = 3, start_finish = 4 };

    CGanttLinkDo(iSensor_class* pSensorClass, CShapeManager* pManager);
    ~CGanttLinkDo() override;

    // "FS", "SS", "FF", "SF" in any case; anything else is finish to start.
    static Kind kind_of(std::string_view text) noexcept;
    // Whether the kind leaves the predecessor from its start (its leading edge), and enters the
    // successor at its start.
    static bool leaves_start(Kind kind) noexcept { return kind == start_start || kind == start_finish; }
    static bool enters_start(Kind kind) noexcept { return kind == start_start || kind == finish_start; }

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
    void set_item(std::uint32_t nItem) noexcept { m_nItem = nItem; }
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
    const Ends& route_ends() const noexcept { return m_ends; }
    void set_route(std::vector<POINT> points);
    const std::vector<POINT>& get_route() const noexcept { return m_route; }

    // What the link tells when the mouse rests on it: the link template's tip expression with the
    // link as "self"; empty without one, or when it fails.
    std::string GetTip() const;

    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    long HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo, CDrawArea* pArea) override;

private:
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
};
