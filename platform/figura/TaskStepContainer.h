// The steps of a planned task: small marks along the task's bar, one per item of the task's step data
// (each with a name and a date), which a planner may drag along the bar to another date.
//
// The container reaches its task through an `ActivityConnector`, which the chart's task shape
// supplies: the task's shape tells the bar's rectangle, its dates and its direction (the Gantt
// properties of figura/gantt_codes.h). The steps are read from a document port over the step items;
// a change of the data has them read again. A step's new date is never written here: the manager's
// step-move script runs with the step as "self" and the new date in "g_dtDate1".
#pragma once

#include "vqcore/vq_date.h"
#include "win32/win32_types.h"

#include <cstdint>
#include <string>
#include <vector>

class CDrawArea;
class CShape;
class CShapeManager;
class CVQDocPort;

// The task-step settings of a time-location shape manager: whether its tasks show their steps, the
// marks' height (HIMETRIC) and the script that moves a step.
struct Task_step_settings {
    bool shown = false;
    long height = 200;
    std::string move_script;
    // The script when the manager gives none: the step's date becomes the new one.
    static constexpr const char* default_move_script = "self.Date = g_dtDate1";
    // The step items' properties the marks show: the tip and the date.
    static constexpr const char* name_property = "Name";
    static constexpr const char* date_property = "Date";
};

// A manager whose tasks can show steps answers their settings.
class Task_step_settings_source {
public:
    virtual ~Task_step_settings_source() = default;
    virtual const Task_step_settings& task_step_settings() const noexcept = 0;
};

// How a task's steps reach the task they belong to.
class ActivityConnector {
public:
    ActivityConnector() = default;
    virtual ~ActivityConnector() = default;
    ActivityConnector(const ActivityConnector&) = delete;
    ActivityConnector& operator=(const ActivityConnector&) = delete;

    // The task's shape.
    virtual CShape* GetActivity() = 0;
    // The calling thread's script-machine data (its first member).
    virtual void* GetThreadData() = 0;
    // The middle of the task's row across the rows, in device units.
    virtual long GetActivityCenter(long a, long b) = 0;
    virtual bool IsActive() = 0;
};

class TaskStepContainer {
public:
    // Hit codes of steps: the step's index on top of this.
    static constexpr long step_code_base = 1000000;

    // The container owns the connector (null: a container that finds no task and shows nothing).
    TaskStepContainer(CShapeManager* manager, ActivityConnector* connector);
    virtual ~TaskStepContainer();
    TaskStepContainer(const TaskStepContainer&) = delete;
    TaskStepContainer& operator=(const TaskStepContainer&) = delete;

    struct Step {
        std::uint32_t item = 0; // the step item's handle
        std::string name;
        vq_date date;
    };

    // Takes the steps from the items of a port (null: no steps). The port is kept by its checked
    // handle; the steps are read again whenever the data changed since.
    void ReadTaskSteps(CVQDocPort* port);
    const std::vector<Step>& steps();
    ActivityConnector* connector() const noexcept { return m_connector; }

    // The mark of step i for marks of height h (pixels): a triangle pointing across the bar, standing
    // on the step's date; empty when the step has no date or the task no place.
    RECT mark_rect(std::size_t i, long h);
    void DrawTaskSteps(HDC dc, long flags, CDrawArea* area, long h);
    // The rectangle with the marks that stand out of it.
    RECT GetTaskStepsRect(const RECT& rect, long h);
    // The step under the point: its hit code (step_code_base + index), 0 for none. The last drawn
    // mark is found first.
    long HitTest(int x, int y, long h);
    // Marks the step being moved (the last one BeforeMove named), when there is one.
    void HighLight(HDC dc, CDrawArea* area, long h);
    // A drag of step `index` begins: its date then is where the drag counts from.
    void BeforeMove(long index);
    // The drag went `distance` pixels further along the time axis: the step's date becomes the whole
    // number of days that far from where it began, kept within the task's dates, through the move
    // script. False when nothing was written or the script failed (see last_error).
    bool MoveTaskStep(long index, long distance, CDrawArea* area);
    long moving() const noexcept { return m_moving; }
    // Whether the current drag wrote a date; why it failed, if it did.
    bool moved() const noexcept { return m_wrote; }
    const std::string& last_error() const noexcept { return m_error; }
    // The step's name as its tip.
    std::string tip(long code);

    // The data is watched only while the task is awake.
    void activate_sensors() noexcept { m_active = true; }
    void deactivate_sensors() noexcept { m_active = false; }
    bool sensors_active() const noexcept { return m_active; }

private:
    struct Task_place {
        RECT bar{0, 0, 0, 0};
        vq_date start, end;
        bool horizontal = true;
        bool valid = false;
    };
    Task_place task_place() const;
    // The position of a date along the bar (pixels), with the bar's dates mapped onto its ends.
    static long position_of(const Task_place& t, vq_date date) noexcept;
    void read_now();

    CShapeManager* m_manager;
    ActivityConnector* m_connector;
    std::uint32_t m_port = 0; // checked handle of the port
    bool m_has_port = false;
    std::uint64_t m_stamp = 0;
    bool m_read = false;
    std::vector<Step> m_steps;
    bool m_active = true;
    long m_moving = -1;
    std::uint32_t m_moving_item = 0;
    vq_date m_move_origin;
    long m_move_pixels = 0;
    bool m_wrote = false;
    std::string m_error;
};
