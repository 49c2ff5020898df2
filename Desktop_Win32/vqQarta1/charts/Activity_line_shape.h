// The line an activity draws on a time-location chart: from its start (date and location) to its end, in
// the activity's colour, with its name beside the middle and a diamond where it has no duration. The
// points are kept in time and location; the manager of the chart turns them into the area's logical units
// at the zoom of the moment. The name is read from the activity when it is shown. A chart makes the line
// of an activity only while it is hit, chosen or dragged, and paints the others through one line that
// takes each one's place in turn: the lines share one arena, and a line keeps no more than it draws with.
#pragma once

#include "charts/CEntityDrawingCtrl.h"
#include "figura/CShape.h"
#include "vqcore/vq_date.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CTimeLocShapeManager;
class Shape_property_record;

class Activity_line_shape : public CShape, public IEntity_shape {
public:
    // The draw-object kind of an activity's line.
    static constexpr short object_kind = 10;
    // The colour of an activity that names none.
    static constexpr COLORREF default_colour = RGB(0x20, 0x50, 0xA0);
    // The colour of a critical activity (no float in the schedule).
    static constexpr COLORREF critical_colour = RGB(200, 40, 40);
    // How near (pixels) a click must come to the line to hit it.
    static constexpr int hit_slack = 3;

    explicit Activity_line_shape(CShapeManager* pManager = nullptr);
    ~Activity_line_shape() override;

    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    // Lines alive in the arena, for checks.
    static std::size_t arena_objects() noexcept;

    // Where an activity's line runs: its dates and locations (colour 0 for the default).
    struct Placement {
        vq_date start, end;           // `end` the moment the work ends (the end of the last day)
        bool end_is_last_day = false; // the activity's End is its last day
        double startLocation = 0.0, endLocation = 0.0;
        COLORREF colour = 0;
        bool IsMilestone() const noexcept { return start == end; }
    };
    // Reads the placement through the record; false when the item is no activity with dates.
    static bool ReadPlacement(const qItem* activity, const Shape_property_record& record, Placement& out);
    // Reads the activity's dates, locations and colour through the record; false when the item
    // is no activity with dates.
    bool ReadActivity(const qItem* activity, const Shape_property_record& record);
    void SetPoints(vq_date start, double startLocation, vq_date end, double endLocation);
    void SetColor(COLORREF colour) noexcept { m_colour = colour; }
    // The activity's name as it stands (empty without an activity).
    std::string GetName() const;
    static std::string NameOf(const qItem* activity);
    COLORREF GetColor() const noexcept { return m_colour; }
    vq_date GetStart() const noexcept { return m_start; }
    vq_date GetEnd() const noexcept { return m_end; }
    double GetStartLocation() const noexcept { return m_startLoc; }
    double GetEndLocation() const noexcept { return m_endLoc; }
    bool IsMilestone() const noexcept { return m_start == m_end; }

    // The two ends in the area's logical units.
    POINT StartPoint() const;
    POINT EndPoint() const;

    RECT GetRect(const CDrawArea* pArea = nullptr, long nFlag = 0) const override;
    RECT GetDrawRect(const CDrawArea* pArea = nullptr) const override;
    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    // Draws an activity's line between two logical points, as its line draws itself.
    static void DrawActivity(HDC dc, CDrawArea* pArea, POINT a, POINT b, COLORREF colour, bool milestone,
                             const qItem* activity);
    void DrawTracker(HDC dc, long nFlags, CDrawArea* pArea) override;
    void HighLight(HDC dc, CDrawArea* pArea) override;
    // The body is the line itself (not its bounding box); a selected line's handles are its two ends
    // (top-left the start, bottom-right the end).
    long HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo, CDrawArea* pArea) override;

    // A drag moves the activity in time by whole days: the body both dates, the start handle (top-left)
    // its start, the end handle (bottom-right) its end. The line follows while the drag lasts; the end
    // writes the new dates in one undo step, and a drag that comes back where it began writes nothing.
    bool OnBeginTracking(long nKind, CDrawArea* pArea) override;
    bool Track(long dx, long dy, long nHitCode, CDrawArea* pArea) override;
    bool OnEndTracking(long nKind, CDrawArea* pArea) override;
    // Whether a drag of the line is under way.
    bool IsTracking() const noexcept { return m_drag != nullptr; }
    // Whole days a drag of so many pixels along the time axis stands for.
    int DaysForPixels(long pixels) const;

    qItem* GetShapeItem() const override { return GetDocumentItem(); }
    std::string GetShapeToolTip(POINT logical) const override;

private:
    const CTimeLocShapeManager* chart_manager() const;
    // Both ends in logical units, kept while the manager's mapping, the zoom and the points stay: a
    // chart of many lines paints and hit-tests without mapping every line's ends again.
    struct Ends {
        POINT start, end;
    };
    Ends ends() const;
    void forget_ends() noexcept { m_endsStamp = 0; }

    // The dates when the drag began, how far it went and which part it moves; only while a drag lasts.
    struct Drag {
        vq_date start, end;
        long dx = 0;
        long hit = 0;
    };

    vq_date m_start, m_end;
    bool m_endIsLastDay = false;
    double m_startLoc = 0.0, m_endLoc = 0.0;
    mutable Ends m_ends{};
    mutable std::uint64_t m_endsStamp = 0;
    std::unique_ptr<Drag> m_drag;
    COLORREF m_colour = default_colour;
    mutable float m_endsZoom = 0.0f;
};
