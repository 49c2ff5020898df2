// The control that shows a time-location chart on a form's page: an entity drawing control whose drawing
// takes its extent and margins from bound expressions, is mirrored on a reversed axis, and whose left
// edge is bound both ways to a date: a new date scrolls the view to it, and a scroll by the user moves
// the page's view (the time axis follows), whose date goes back into the bound expression when the page
// closes or the project is saved.
#pragma once

#include "charts/CEntityDrawingCtrl.h"
#include "charts/Time_location_binding.h"
#include "charts/Time_location_layout.h"

#include <memory>

class CTimeLocShapeManager;
class Shapes_collection_tool;
class XY_chart_tool_base;

class CVorelDrawingCtrl : public CEntityDrawingCtrl, public charts::View_date_member {
public:
    // Sensor ids of the class "CVorelDrawingCtrl".
    enum : long {
        TLC_DATE_1 = 100,
        TLC_NUMBER_1 = 101,
        TLC_DATE_2 = 102,
        TLC_NUMBER_2 = 103,
        TLC_MARGIN_LEFT = 401,
        TLC_MARGIN_TOP = 402,
        TLC_MARGIN_RIGHT = 403,
        TLC_MARGIN_BOTTOM = 404,
        TL_VIEW_DATE = 520,
        EGS_LOG_START_X_1 = 10300,
        EGS_LOG_START_Y_1 = 10301,
        EGS_LOG_SIZE_X_1 = 10302,
        EGS_LOG_SIZE_Y_1 = 10303,
    };
    // Template fields that name the chart's presentation and the data object's collection it shows.
    static constexpr const char* presentation_field = "Presentation";
    static constexpr const char* shapes_source_field = "ShapesSource";
    // The template field that names the chart's axes, horizontal first ("time value", "location value",
    // "value value"; time against location without it). A chart with a value axis takes the range of its
    // values from the sensors TLC_NUMBER_1 (bottom) and TLC_NUMBER_2 (top).
    static constexpr const char* axes_field = "Axes";
    // The units the status bar tells a position over the chart in ("1000 km"): the location axis', and
    // a value axis' on either side.
    static constexpr const char* location_unit_field = "LocationUnit";
    static constexpr const char* horz_value_unit_field = "HorzValueUnit";
    static constexpr const char* vert_value_unit_field = "VertValueUnit";
    // The presentation of the histogram the chart shows on a line beneath its locations (none without
    // the field), and the draw object that shows it.
    static constexpr const char* histogram_line_field = "HistogramLine";
    static constexpr long histogram_draw_object = 29;
    // The kind of tracker that takes a selection of several of the chart's shapes.
    static constexpr long multi_tracker_kind = 576;
    // The context menu's entries over the chart's presentations, in this order.
    enum : UINT {
        chart_columns_command = 11010,
        presentation_columns_command = 11011,
        full_refresh_command = 11012,
        successor_columns_command = 11013,
        successor_collector_command = 11014,
    };

    // A further derived control names its own sensor class, whose parent is this one's.
    explicit CVorelDrawingCtrl(iSensor_class* sensor_class = nullptr);
    ~CVorelDrawingCtrl() override;

    static iSensor_class& sensor_class();

    // Lays the drawing out from the extent and margin sensors and, with a bound date, scrolls to it
    // (within the chart's dates).
    void UpdateLayout() override;
    // With a bound date the view moves and the page's other views bound to it follow.
    void ScrollTo(long x, long y) override;
    // The page closes: the view's date goes into the data.
    void Deactivate(bool keep_updating) override;
    // Records whether the view date is bound, then lays the drawing out.
    void InitDrawingRect() override;
    // Puts the date at the left edge of the view, as far as the drawing allows.
    void ScrollToDate(vq_date date);

    bool IsDateBound() const { return m_bDateBound; }
    // The chart's axes: which way time and location run and whether either is reversed.
    const charts::Time_location_axes& GetAxes() const { return m_axes; }
    void SetAxes(const charts::Time_location_axes& axes) { m_axes = axes; }

    // A time-location manager of the template's registered type; other types as the base makes them.
    CShapeManager* CreateShapeManager(CVQSuperDoc* document, qItem* data_object,
                                      const std::string& template_name, long manager_id,
                                      bool& created) override;
    // The draw area, then the chart over it: the time-location collection tool builds the chart's
    // elements from the presentation's rows and follows their changes.
    bool CreateDrawArea() override;
    void DestroyDrawing() override;
    // The chart's collection tool; null without a time-location manager.
    XY_chart_tool_base* GetChartTool() const;
    CTimeLocShapeManager* GetChartManager() const;

    // An item chosen elsewhere (a row of a sheet) that this chart shows as a line: the line shows its
    // handles, and the selection stays with the one who chose; a choice the planner made there by hand
    // also brings the line into view, even when the line shows its handles already. False when the chart
    // has no such line, made the choice itself, or had nothing to change. An item the chart does not
    // show yet (an undone deletion brings its row back before the chart takes it back) stays the chart's
    // focus to come: its line is chosen when it appears, unless another choice comes first.
    bool FollowFocus(qItem* item, Multiselection_container* chooser);

    // Sensor handlers.
    void OnViewSensorChanged();
    void OnViewDateChanged();

    CFitDlgControl& ViewControl() override { return *this; }
    vq_date DataViewDate() override;
    void FollowViewDate(vq_date date) override;

protected:
    // A new size lays the chart out again: it fills its window across time.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The menu ends with the chart's column editors, its fresh collection and the successors'
    // collection.
    bool FillContextMenu(CVQMenu& menu, POINT client) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // Gives the chart's manager its axes, dates and locations, and the densities that spread them over the
    // extent.
    void SetManagerScale(const charts::Chart_extent& extent);
    // A chart with a value axis: each axis's range spread over the extent (the window's, without a
    // bound one), values rising upwards.
    void UpdateValueLayout(CDrawArea& area);

    void CreateChartTool();
    // The histogram line the chart's template names, beneath the chart's locations.
    void AddHistogramLine();
    // Shows the line of a followed item: its handles, and into view for a choice made by hand.
    bool ShowFollowed(CShape& shape, std::uint32_t choice);
    // The chart took new elements: the focus to come is taken up when its line is among them.
    void TakePendingFocus();

    std::unique_ptr<Shapes_collection_tool> m_pChartTool;
    bool m_bDateBound = false;
    // The planner's choice elsewhere that this chart brought into view last.
    std::uint32_t m_nFollowedChoice = 0;
    // The focus named before its line was in the chart (its item's type code and number; type 0 for
    // none), with the hand choice it came with.
    struct Pending_focus {
        std::int32_t type = 0;
        std::int32_t id = 0;
        std::uint32_t choice = 0;
    } m_pendingFocus;
    charts::Time_location_axes m_axes;
};
