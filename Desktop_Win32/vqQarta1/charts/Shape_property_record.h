// The property numbers the charts read from the repository's chart items, resolved afresh at the start
// of each chart operation so they always match the repository's types. A name a type lacks leaves -1
// (a member that is no property -2), and the kernel answers a read of a negative number with null,
// so a repository without some chart type draws less and never fails.
//
// Names are resolved per item type: the chart's own types carry the chart's names themselves (the
// record's activity numbers are those of the type Shape_gr's Activity holds), and an item type that stores
// the same quantity under its own name answers by that. An activity of the default repository answers
// StartDate by its Start and EndDate by the end of its End (its last day of work, so the line runs to the
// next midnight), StartLoc and EndLoc by the chainage of its StartLocation and EndLocation (read through the
// location item), and is a milestone when it ends when it starts: when its End is before its Start.
#pragma once

#include "vqcore/vq_date.h"
#include "vqkernel/script_interpreter.h"

#include <cstdint>
#include <map>

class qItem;
class qThread;
class qType;

// Where an activity type keeps what the time-location chart reads.
struct Activity_numbers {
    // A number property read from an item, directly (via < 0) or from the item that property `via` names.
    struct Path {
        int no = -1;
        int via = -1;
    };
    int StartDate = -1;
    int EndDate = -1;
    Path StartLoc;
    Path EndLoc;
    int Shape = -1;
    int HistoryMasterShape = -1;
    int _isMilestone = -1;
    int MilestoneSymbol = -1;
    // The colour its line is drawn in (0 for the default).
    int Color = -1;
    // Set by the schedule on an activity without float: its line is drawn in the critical colour.
    int Critical = -1;
    // Without a milestone mark of its own, an activity that ends when it starts is a milestone.
    bool milestone_without_duration = false;
    // EndDate is the activity's last day ("End"), not the moment its work ends.
    bool end_is_last_day = false;
};

class Shape_property_record {
public:
    Shape_property_record();
    ~Shape_property_record() = default;
    Shape_property_record(const Shape_property_record&) = delete;
    Shape_property_record& operator=(const Shape_property_record&) = delete;

    // The numbers of an activity of that type (the repository's "Activity" type's are below); cached.
    const Activity_numbers& activity_numbers(const qType* type) const;

    // Reads through the record: the raw date of a date (or whole-number) property, a number, a whole
    // number and an item; a negative number, a missing item or a property of another kind gives 0/null.
    static std::int32_t read_date_raw(const qItem* item, int no);
    // An activity's start and the moment its work ends (the end of its last day, where EndDate is one),
    // as raw dates.
    static std::int32_t read_start_raw(const qItem* activity, const Activity_numbers& n);
    static std::int32_t read_finish_raw(const qItem* activity, const Activity_numbers& n);
    static double read_double(const qItem* item, int no);
    static double read_double(const qItem* item, const Activity_numbers::Path& path);
    static long read_long(const qItem* item, int no);
    static qItem* read_item(const qItem* item, int no);

    // Every number of the record with its label, for checks and diagnostics.
    template <class F> void for_each_number(F&& f) const;

    qThread* thread = nullptr;
    int ShapeKind = -1;
    int SystemLayerNewId = -1;
    int Figure = -1;
    int Figure_FigurePos = -1;
    int Figure_Shape = -1;
    int GroupMaster = -1;
    Qvm_expression template_expression;
    int Activity = -1;
    Activity_numbers activity;
    int FigurePos_StartPinX = -1, FigurePos_StartPinY = -1, FigurePos_Width = -1, FigurePos_Height = -1;
    int FigurePos_StretchWidth = -1, FigurePos_StretchHeight = -1, FigurePos_DeltaStartPinX = -1,
        FigurePos_DeltaStartPinY = -1, FigurePos_Figure = -1, FigurePos_StretchingModeKey = -1,
        FigurePos_PinSpecDeltaX = -1, FigurePos_PinSpecDeltaY = -1;
    Qvm_expression axis_mode_expression;
    int MultiChart = -1;
    int MultiChart_StartDate = -1, MultiChart_EndDate = -1, MultiChart_StartLoc = -1, MultiChart_EndLoc = -1,
        MultiChart_ProjectSize = -1, MultiChart_ViewWidth = -1, MultiChart_AlignType = -1,
        MultiChart_Shape = -1;
    int Figure_ActivityLink = -1;
    int ActivityLink_PrevTask = -1, ActivityLink_NextTask = -1, ActivityLink_PosStartDate = -1,
        ActivityLink_PosStartLoc = -1, ActivityLink_PosEndDate = -1, ActivityLink_PosEndLoc = -1,
        ActivityLink_TimeOffset = -1, ActivityLink_Figure = -1;
    int Ruller = -1;
    int Ruller_StartDate = -1, Ruller_EndDate = -1, Ruller_StartLoc = -1, Ruller_EndLoc = -1,
        Ruller_AreaSize = -1;
    int MultiChartLine = -1;
    int MultiChartLine_MultiChart = -1;
    int Ruller_AlignType = -1, Ruller_Shape = -1;
    int TimeLocationProject = -1;
    int tl_Project_ProjectDirectionKey = -1;
    int AnnotationOwner = -1;
    int QuantityArea_type = -1;
    int QuantitySubArea_type = -1;
    int QuantityArea_FromStation = -1, QuantityArea_ToStation = -1;
    int QuantitySubArea_QuantityArea = -1;
    int VorelEnumDev_Key = -1;

private:
    mutable std::map<const qType*, Activity_numbers> m_activityTypes;
};

template <class F> void Shape_property_record::for_each_number(F&& f) const {
    f("ShapeKind", ShapeKind);
    f("SystemLayerNewId", SystemLayerNewId);
    f("Figure", Figure);
    f("Figure.FigurePos", Figure_FigurePos);
    f("Figure.Shape", Figure_Shape);
    f("GroupMaster", GroupMaster);
    f("Activity", Activity);
    f("Activity.StartDate", activity.StartDate);
    f("Activity.EndDate", activity.EndDate);
    f("Activity.StartLoc", activity.StartLoc.no);
    f("Activity.EndLoc", activity.EndLoc.no);
    f("Activity.Shape", activity.Shape);
    f("Activity.HistoryMasterShape", activity.HistoryMasterShape);
    f("Activity._isMilestone", activity._isMilestone);
    f("Activity.MilestoneSymbol", activity.MilestoneSymbol);
    f("FigurePos.StartPinX", FigurePos_StartPinX);
    f("FigurePos.StartPinY", FigurePos_StartPinY);
    f("FigurePos.Width", FigurePos_Width);
    f("FigurePos.Height", FigurePos_Height);
    f("FigurePos.StretchWidth", FigurePos_StretchWidth);
    f("FigurePos.StretchHeight", FigurePos_StretchHeight);
    f("FigurePos.DeltaStartPinX", FigurePos_DeltaStartPinX);
    f("FigurePos.DeltaStartPinY", FigurePos_DeltaStartPinY);
    f("FigurePos.Figure", FigurePos_Figure);
    f("FigurePos.StretchingModeKey", FigurePos_StretchingModeKey);
    f("FigurePos.PinSpecDeltaX", FigurePos_PinSpecDeltaX);
    f("FigurePos.PinSpecDeltaY", FigurePos_PinSpecDeltaY);
    f("MultiChart", MultiChart);
    f("MultiChart.StartDate", MultiChart_StartDate);
    f("MultiChart.EndDate", MultiChart_EndDate);
    f("MultiChart.StartLoc", MultiChart_StartLoc);
    f("MultiChart.EndLoc", MultiChart_EndLoc);
    f("MultiChart.ProjectSize", MultiChart_ProjectSize);
    f("MultiChart.ViewWidth", MultiChart_ViewWidth);
    f("MultiChart.AlignType", MultiChart_AlignType);
    f("MultiChart.Shape", MultiChart_Shape);
    f("Figure.ActivityLink", Figure_ActivityLink);
    f("ActivityLink.PrevTask", ActivityLink_PrevTask);
    f("ActivityLink.NextTask", ActivityLink_NextTask);
    f("ActivityLink.PosStartDate", ActivityLink_PosStartDate);
    f("ActivityLink.PosStartLoc", ActivityLink_PosStartLoc);
    f("ActivityLink.PosEndDate", ActivityLink_PosEndDate);
    f("ActivityLink.PosEndLoc", ActivityLink_PosEndLoc);
    f("ActivityLink.TimeOffset", ActivityLink_TimeOffset);
    f("ActivityLink.Figure", ActivityLink_Figure);
    f("Ruller", Ruller);
    f("Ruller.StartDate", Ruller_StartDate);
    f("Ruller.EndDate", Ruller_EndDate);
    f("Ruller.StartLoc", Ruller_StartLoc);
    f("Ruller.EndLoc", Ruller_EndLoc);
    f("Ruller.AreaSize", Ruller_AreaSize);
    f("MultiChartLine", MultiChartLine);
    f("MultiChartLine.MultiChart", MultiChartLine_MultiChart);
    f("Ruller.AlignType", Ruller_AlignType);
    f("Ruller.Shape", Ruller_Shape);
    f("TimeLocationProject", TimeLocationProject);
    f("tl_Project.ProjectDirectionKey", tl_Project_ProjectDirectionKey);
    f("AnnotationOwner", AnnotationOwner);
    f("QuantityArea", QuantityArea_type);
    f("QuantitySubArea", QuantitySubArea_type);
    f("QuantityArea.FromStation", QuantityArea_FromStation);
    f("QuantityArea.ToStation", QuantityArea_ToStation);
    f("QuantitySubArea.QuantityArea", QuantitySubArea_QuantityArea);
    f("VorelEnumDev.Key", VorelEnumDev_Key);
}
