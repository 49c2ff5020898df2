// A task bar: one activity drawn from its start to its end along the time axis, with its progress,
// a diamond when it is a milestone, and its description beside it. Its place comes from the draw
// manager, which lays the bars over the rows of the sheet beside it.
#pragma once

#include "figura/CEntityDrawObject.h"
#include "vqcore/vq_date.h"

#include <cstdint>
#include <string>
#include <vector>

class CGanttDrawManager;

class CWFTaskDo : public CEntityDrawObject {
public:
    // What the bar shows of its activity.
    struct Task_data {
        vq_date start, end;
        double progress = 0.0; // per cent, 0-100
        bool milestone = false;
        std::string code, name;
    };

    CWFTaskDo(iSensor_class* pSensorClass, CShapeManager* pManager);
    ~CWFTaskDo() override;

    static iSensor_class& sensor_class();

    std::uint32_t get_item() const noexcept { return m_nItem; }
    void set_item(std::uint32_t nItem) noexcept { m_nItem = nItem; }
    const Task_data& data() const noexcept { return m_data; }
    // Reads the activity's dates, progress, code and name again.
    void ReadData() override;
    // Shows other dates than the activity's (a drag under way) until the next ReadData.
    void show_dates(vq_date start, vq_date end) noexcept;

    // The variables a date change hands to the task's scripts: the new start and end, and whether
    // the change alters the duration.
    static constexpr const char* start_variable = "g_dtDate1";
    static constexpr const char* end_variable = "g_dtDate2";
    static constexpr const char* duration_variable = "g_bChangeDuration";
    // The task's scripts, by the numbers the repository's task template keys them with: the date
    // change, the begin and the end of a drag.
    enum : long { date_change_script = 8005, begin_drag_script = 8006, end_drag_script = 8007 };

    // The task never writes its dates itself: it hands them to the date-change script, which runs
    // with the activity as "self", and re-reads the activity. False, with the script's error, when
    // the script failed or there is no activity.
    bool ChangeDates(vq_date start, vq_date end, bool change_duration, std::string* error = nullptr);
    // Runs one of the task's scripts with the variables as they stand; an empty script is skipped.
    bool RunScript(long script, std::string* error = nullptr);
    // The begin and end of a drag of the part with this hit code: the end tells its script whether
    // the drag changed the duration (the finish end, 19 or 22).
    bool OnDragBegun(std::string* error = nullptr) { return RunScript(begin_drag_script, error); }
    bool OnDragEnded(long hit, std::string* error = nullptr);
    // What the bar tells of its activity when the mouse rests on it: the task template's tip
    // expression with the activity as "self"; empty without one, or when it fails.
    std::string GetTip() const;

    // The bar runs along the horizontal axis; its scale runs forward.
    virtual bool IsHorizontal() const { return true; }
    virtual bool IsScaleForward() const { return true; }
    bool IsMilestone() const noexcept { return m_data.milestone; }
    virtual bool AllowsHitCode22() const { return false; }

    // The milestone's diamond inside a rectangle: top, right, bottom, left.
    static void diamond(const RECT& r, POINT (&points)[4]) noexcept;

    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    long HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo, CDrawArea* pArea) override;
    // The plain tracker, or the one with link handles when the link tools are there.
    CTracker* GetTracker(CDrawArea* pArea) override;

protected:
    CGanttDrawManager* gantt_manager() const noexcept;
    virtual COLORREF fill_colour() const;
    virtual COLORREF frame_colour() const;

    std::uint32_t m_nItem = 0;
    Task_data m_data;
};
