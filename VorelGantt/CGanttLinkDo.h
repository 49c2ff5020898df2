// A link between two tasks of a Gantt column, drawn as a routed line with an arrow from the end of
// the predecessor that the link's kind names to the end of the successor it names.
#pragma once

#include "figura/CEntityDrawObject.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CGanttLinkDo : public CEntityDrawObject {
public:
    static constexpr long object_kind = 62;
    // Kinds: finish to start, start to start, finish to finish, start to finish.
    enum Kind : int { finish_start = 1, start_start = 2, finish_finish = 3, start_finish = 4 };
    // Pixels a route keeps clear of the bars it joins.
    static constexpr int route_step = 6;

    CGanttLinkDo(iSensor_class* pSensorClass, CShapeManager* pManager);
    ~CGanttLinkDo() override;

    // "FS", "SS", "FF", "SF" in any case; anything else is finish to start.
    static Kind kind_of(std::string_view text) noexcept;
    // The route from the predecessor's bar to the successor's, for bars along x (or along y with
    // `across`): it leaves and enters each bar at the middle of the end the kind names, and runs
    // round the bars when the successor's end lies behind the predecessor's.
    static std::vector<POINT> route(Kind kind, const RECT& from, const RECT& to, bool across);

    std::uint32_t get_item() const noexcept { return m_nItem; }
    void set_item(std::uint32_t nItem) noexcept { m_nItem = nItem; }
    std::uint32_t predecessor() const noexcept { return m_nFrom; }
    std::uint32_t successor() const noexcept { return m_nTo; }
    Kind kind() const noexcept { return m_kind; }
    void set_ends(std::uint32_t nFrom, std::uint32_t nTo, Kind kind) noexcept;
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
    std::vector<POINT> m_route;
};
