// The managers of entity drawings and of time-location and XY charts, and the multi-layer points
// through which a chart's data (time and location, layer 20; axis values, layer 30) reaches the
// HIMETRIC layer 2 and the area's logical units, layer 10.
#pragma once

#include "figura/CMLShapeManager.h"
#include "figura/CMultiLayerCalcObject.h"
#include "vqcore/vq_date.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

class qItem;
class CFitClient;
class CGTLRect;
class Quad_index;
struct Graphics_rows;

// A drawing of the project's entities: presentation names, the shapes source, objects the manager
// draws itself, and the HIMETRIC conversions at the current area's zoom.
class CEntityShapeManager : public CMLShapeManager {
public:
    enum : std::uint32_t { draws_own_objects = 0x4, select_new_shapes = 0x80 };

    explicit CEntityShapeManager(CGraphicsManager* pGraphicsManager = nullptr) noexcept
        : CMLShapeManager(pGraphicsManager) {}
    ~CEntityShapeManager() override;

    const std::string& get_presentation_name() const noexcept { return m_presentation; }
    void set_presentation_name(std::string name) { m_presentation = std::move(name); }
    const std::string& get_default_presentation_name() const noexcept { return m_defaultPresentation; }
    void set_default_presentation_name(std::string name) { m_defaultPresentation = std::move(name); }
    const std::string& get_shapes_source_var() const noexcept { return m_shapesSource; }
    void set_shapes_source_var(std::string name) { m_shapesSource = std::move(name); }

    std::uint32_t GetManagerFlags() const noexcept { return m_nFlags; }
    void SetManagerFlags(std::uint32_t set, std::uint32_t clear = 0) noexcept {
        m_nFlags = (m_nFlags & ~clear) | set;
    }

    // Objects this manager draws itself, by item (the shape is held by this manager).
    void note_directly_managed_object(const qItem* item, CShape* shape);
    bool is_directly_managed_object(const qItem* item) const noexcept { return m_direct.count(item) != 0; }
    CShape* find_directly_managed_object(const qItem* item) const noexcept;
    void clear_all_directly_managed_objects_notes() noexcept { m_direct.clear(); }

    // Whether the vertical axis runs upward; the charts mirror their figures by it.
    virtual bool ReversedCoordinates() const { return false; }

    // The drawing whose data the manager's shapes show: its data server is the drawing's object.
    CFitClient* GetDrawAreaServer() const noexcept { return m_pDrawAreaServer; }
    void SetDrawAreaServer(CFitClient* pServer) noexcept { m_pDrawAreaServer = pServer; }

    // At the zoom of the current area (1 without one).
    long convHimetric2DP(double himetric) const noexcept;
    double convDP2Himetric(long pixels) const noexcept;
    // A line's width in points, in device units.
    double convPP2DP(double points) const noexcept;

    // Makes the draw object registered under `type`, bound to `item` with the template key, and
    // enters it among the manager's shapes; null when no creator makes one. A manager with shapes of
    // its own kinds makes those itself; what `flags` asks is its business.
    virtual CShape* create_and_init_registered_shape(long type, long template_key, qItem* item,
                                                     unsigned long flags);
    // Loads the shapes of the rows in view, laid in the container's rectangle. The base has no rows
    // of its own to load.
    virtual void DoLoadShapes(const Graphics_rows& rows, const RECT& container);
    // A chart's collection tool has filled a new quad index from its rows: the manager may add
    // elements of its own to it. The base adds none.
    virtual void create_additional_shape_infos(Quad_index& index);

private:
    std::string m_presentation;
    std::string m_defaultPresentation;
    std::string m_shapesSource;
    std::uint32_t m_nFlags = 0;
    std::map<const qItem*, CShape*> m_direct;
    CFitClient* m_pDrawAreaServer = nullptr;
};

// A chart over time, location or values. Each axis shows a quantity (axis modes: 4 time, 2 location,
// 8 value); densities are data units per HIMETRIC; a reversed axis runs to negative logical units.
class CTimeLocShapeManager : public CEntityShapeManager {
public:
    enum : long { axis_none = 0, axis_location = 2, axis_time = 4, axis_value = 8 };

    explicit CTimeLocShapeManager(CGraphicsManager* pGraphicsManager = nullptr) noexcept
        : CEntityShapeManager(pGraphicsManager) {
        MappingChanged();
    }
    ~CTimeLocShapeManager() override;

    long GetHorzAxeMode() const noexcept { return m_nHorzMode; }
    long GetVertAxeMode() const noexcept { return m_nVertMode; }
    void SetAxeModes(long horz, long vert) noexcept;

    // Densities; a zero, negative or non-finite value is never kept (1.0 stands for it).
    virtual double GetXDensity() const { return m_dX; }
    virtual double GetYDensity() const { return m_dY; }
    virtual double GetMinutesPerHimetric() const { return m_mpH; }
    double GetLocPerHimetricDensity() const noexcept { return m_lpH; }
    void SetDensities(double x, double y, double minutesPerHimetric, double locPerHimetric) noexcept;
    // Whether the location density follows the project's locations (their range over the sheet in the
    // user-sheet mode, else the density given); off, the user's location density holds in every mode,
    // as for a chart whose other axis is no place but a stack of rows in HIMETRIC. On at first.
    bool GetUseProjectSizeInLoc() const noexcept { return m_bUseProjectSizeInLoc; }
    void SetUseProjectSizeInLoc(bool bOn) noexcept;
    // The user's location density (locations per HIMETRIC; 1.0 at first). A zero, negative or
    // non-finite value is never kept.
    double GetUserLocPerHimetricDensity() const noexcept { return m_userLpH; }
    void SetUserLocPerHimetricDensity(double locPerHimetric) noexcept;

    bool IsHorzReversed() const noexcept { return m_bHorzReversed; }
    bool IsVertReversed() const noexcept { return m_bVertReversed; }
    void SetReversed(bool horz, bool vert) noexcept;
    bool ReversedCoordinates() const override { return m_bVertReversed; }

    const vq_date& GetStartDate() const noexcept { return m_start; }
    const vq_date& GetEndDate() const noexcept { return m_end; }
    void SetDateRange(vq_date start, vq_date end) noexcept;
    double GetStartLocation() const noexcept { return m_locStart; }
    double GetEndLocation() const noexcept { return m_locEnd; }
    void SetLocationRange(double from, double to) noexcept;

    // User-sheet mode: the date range across the sheet's width and the location range down its height
    // (in cm) set the time and location densities. Giving the sheet's size enters the mode; leaving it
    // brings back the densities last given.
    void SetUserSheetSize(double widthCm, double heightCm) noexcept;
    void SetUserSheetSizeMode(bool bOn) noexcept;
    // Works the time and location densities out again: in the user-sheet mode from the sheet and the
    // ranges, else the densities last given. Without bForce nothing is touched while they stay as they
    // were; with it the shapes' points are computed again all the same (the area's zoom changed).
    void RecalcTLDensities(bool bForce) noexcept;
    bool IsUserSheetMode() const noexcept { return m_bUserSheet; }
    void GetSheetCmSize(double& widthCm, double& heightCm) const noexcept;
    bool GetUserSheetSizeCm(double& widthCm, double& heightCm) const override;
    bool SetUserSheetSizeCm(double widthCm, double heightCm) override;

    // The places the location raster marks (a line and the name at each), in the chart's locations.
    struct Location_mark {
        double location = 0.0;
        std::string name;
    };
    void SetLocationMarks(std::vector<Location_mark> marks) { m_marks = std::move(marks); }
    const std::vector<Location_mark>& GetLocationMarks() const noexcept { return m_marks; }
    // The raster under a time-location chart's shapes, within a logical rectangle: a line each week
    // (darker at the first week of a month) and one at each location mark, with its name at the left
    // of the rectangle. Nothing for a chart whose axes show no time and location.
    virtual void DrawRaster(HDC dc, const RECT& logical) const;
    // A time axis: each week's line carries its Monday's date.
    void SetWeekLabels(bool on) noexcept { m_bWeekLabels = on; }

    // The units a position over the chart is told in: a location axis in its unit (the chart's
    // locations divided by the factor: 1000 tells metres in km), a value axis in the unit of its side.
    // A factor that is zero, negative or not finite is never kept (1.0 stands for it).
    double get_location_unit_factor() const noexcept { return m_locationUnit.factor; }
    const std::string& get_location_unit_name() const noexcept { return m_locationUnit.name; }
    double get_linear_x_axis_unit_factor() const noexcept { return m_horzUnit.factor; }
    double get_linear_y_axis_unit_factor() const noexcept { return m_vertUnit.factor; }
    const std::string& get_linear_axis_unit_name(bool horizontal) const noexcept {
        return horizontal ? m_horzUnit.name : m_vertUnit.name;
    }
    void set_location_unit(double factor, std::string name);
    void set_linear_axis_unit(bool horizontal, double factor, std::string name);

    // Whether the project's dates run over its working-time calendar rather than every day.
    bool GetProjectCalendarMode() const noexcept { return m_bCalendarMode; }
    void SetProjectCalendarMode(bool on) noexcept { m_bCalendarMode = on; }

    // Shows again every shape that was hidden; with bit 2 of `mode` the chart's areas repaint when one
    // came back. Answers how many came back.
    enum : int { reset_visibility_update = 2 };
    int ResetVisibility(int mode);

    // Points between the layers: logical units of the current area and time and location.
    POINT TimeLoc2Draw(const vq_date& time, double location) const;
    CTimeLocPoint Draw2TimeLoc(POINT logical) const;

    // Layer transitions (HIMETRIC, two doubles) for the calculation objects.
    CGHighPrecPoint TimeLoc2Himetric(const CTimeLocPoint& p) const noexcept;
    CTimeLocPoint Himetric2TimeLoc(const CGHighPrecPoint& h) const noexcept;
    CGHighPrecPoint Values2Himetric(const CGHighPrecPoint& v) const noexcept;
    CGHighPrecPoint Himetric2Values(const CGHighPrecPoint& h) const noexcept;
    CGPoint Himetric2Logical(const CGHighPrecPoint& h) const noexcept;
    CGHighPrecPoint Logical2Himetric(const CGPoint& p) const noexcept;

private:
    struct Axis_unit {
        double factor = 1.0;
        std::string name;
    };
    void refresh_sheet_densities() noexcept;
    // The densities the mode gives; true when they differ from the ones held.
    bool compute_densities() noexcept;

    long m_nHorzMode = axis_time;
    long m_nVertMode = axis_location;
    bool m_bCalendarMode = false;
    double m_dX = 1.0, m_dY = 1.0, m_mpH = 1.0, m_lpH = 1.0;
    // The time and location densities given, which hold outside the user-sheet mode.
    double m_givenMpH = 1.0, m_givenLpH = 1.0;
    bool m_bUseProjectSizeInLoc = true;
    double m_userLpH = 1.0;
    bool m_bHorzReversed = false, m_bVertReversed = false;
    vq_date m_start, m_end;
    double m_locStart = 0.0, m_locEnd = 0.0;
    bool m_bUserSheet = false;
    std::vector<Location_mark> m_marks;
    bool m_bWeekLabels = false;
    double m_sheetWidthCm = 0.0, m_sheetHeightCm = 0.0;
    Axis_unit m_locationUnit, m_horzUnit, m_vertUnit;
};

// The data values under a point in the client pixels of an area's window, one per axis in the axis'
// own quantity: a date as its raw minutes, a location, a value. False when the area shows no
// time-location or value chart.
class CDrawArea;
bool Draw2LL(const CDrawArea& area, long x, long y, double& X, double& Y);

// The logical point of a time and location in an area that shows a time-location chart, at that area's
// zoom; false, and x and y untouched, when the area shows none.
bool TimeLoc2Draw(const CDrawArea* pArea, const vq_date& time, double location, long& x, long& y);
// The time and location at a logical point of such an area (the last argument is unused); false, with
// time and location untouched, when the area shows no time-location chart.
bool Draw2TimeLoc(const CDrawArea* pArea, long x, long y, vq_date& time, double& location,
                  const void* reserved = nullptr);

// Names under which a time-location manager is registered with the draw-manager creators.
inline constexpr const char* time_location_manager_name = "CTimeLocShapeManager";
// A time-location manager of the registered type: the creator registered under that name, which must
// make a time-location manager; null for an unregistered name or another kind of manager.
std::unique_ptr<CTimeLocShapeManager> PrepareTLShapeManager(const char* pszName,
                                                            CGraphicsManager* pGraphicsManager);
// The time-location manager of a drawing by its template, as the drawing controls ask for it: of the type
// the template's "DOManagerTypeName" names (the library's own without one), made by the process's graphics
// manager. With a sharing id (neither 0 nor -1) the manager shared under it is taken (bCreated false) or
// the new one is shared under it; without one the caller owns the new manager (bCreated true). Null, with
// bCreated false, when the document or the data object is missing, or the type, or the manager shared
// under the id, is no time-location manager.
class CVQSuperDoc;
CTimeLocShapeManager* PrepareTLShapeManager(CVQSuperDoc* pDocument, qItem* pDataObject,
                                            const std::string& strTemplate, long nId, bool& bCreated);
