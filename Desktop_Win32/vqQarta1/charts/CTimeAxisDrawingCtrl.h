// The control that shows a time axis on a form's page. Its drawing spans the chart's dates at the
// current time density (or, in the user-sheet-size mode, exactly the window) and is at least as high as a
// bound height; its left edge follows a bound date, and a scroll by the user moves the page's view (the
// chart follows), whose date goes back into the data when the page closes or the project is saved; a
// left click hands the date under the mouse to a bound click action; and before each key press the date
// at the right edge of what is visible is given to scripts.
#pragma once

#include "charts/CEntityDrawingCtrl.h"
#include "charts/Time_location_binding.h"
#include "charts/Time_location_layout.h"

class CTimeLocShapeManager;

class CTimeAxisDrawingCtrl : public CEntityDrawingCtrl, public charts::View_date_member {
public:
    // Sensor ids of the class "CTimeAxisDrawingCtrl".
    enum : long {
        TAC_SENSOR_510 = 510,
        TAC_SENSOR_511 = 511,
        TL_VIEW_DATE = 520,
        TAC_AXIS_HEIGHT = 521,
        TAC_USER_SHEET_SIZE = 522,
        TAC_CLICK_ACTION = 525,
    };
    // Events the axis sends its shapes: laid out anew, and the view moved.
    enum : long { event_axis_laid_out = 250, event_view_moved = 50 };

    // The property a shape whose look follows the clock answers true, and the code its timers are kicked
    // with on every update.
    static constexpr long time_dependent_property = 414;
    static constexpr long timer_kick_code = 16;

    explicit CTimeAxisDrawingCtrl(iSensor_class* sensor_class = nullptr);
    ~CTimeAxisDrawingCtrl() override;

    static iSensor_class& sensor_class();

    // The axis's manager when it is a time-location one (the axis cannot work with another), else null.
    CTimeLocShapeManager* GetTimeLocShapeManager() const;
    // The manager the definition names; a definition that names none gets a time-location one. A new
    // manager runs time across at a day a centimetre and labels its weeks.
    CShapeManager* CreateShapeManager(CVQSuperDoc* document, qItem* data_object,
                                      const std::string& template_name, long manager_id,
                                      bool& created) override;
    // The axis's drawing and physical rectangles for the window, the bound height and the sheet mode.
    void LayoutAxis();
    // Lays the axis out and scrolls to the bound date, within the chart's dates.
    void UpdateLayout() override;
    // Scrolls; the page's other views bound to the same date follow.
    void ScrollTo(long x, long y) override;
    // The page closes: the view's date goes into the data.
    void Deactivate(bool keep_updating) override;
    void InitDrawingRect() override;
    // Publishes the visible end date first.
    void OnKeyDownAction(UINT key, UINT repeat, UINT flags) override;
    // Lets the manager and the time-dependent shapes catch up with the clock, then repaints.
    void UpdateNow() override;

    void ScrollToDate(vq_date date);
    // Runs the click action with the date under the client point as "g_dtDate1".
    void RunClickAction(POINT client);
    // Gives scripts the date at the right edge of what is visible as "g_dtDate3".
    void PublishVisibleEndDate();

    bool IsUserSheetSize() const { return m_userSheet; }

    // Sensor handlers.
    void OnViewDateChanged();
    void OnAxisHeightChanged();
    void OnSheetSizeModeChanged();

    CFitDlgControl& ViewControl() override { return *this; }
    vq_date DataViewDate() override;
    void FollowViewDate(vq_date date) override;

protected:
    // The click action runs first; the usual handling follows only while the button is still down.
    void OnLButtonDownMessage(UINT flags, POINT point) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The date at a logical x of the axis, by its manager; false without a time-location manager.
    bool DateAt(long x, vq_date& date) const;

    bool m_userSheet = false;
};
