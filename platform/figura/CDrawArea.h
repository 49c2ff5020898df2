// A draw area shows one shape manager's drawing on a window. It maps the window's client pixels
// ("medium") to the drawing's logical units (LP): LP = medium - physical.topLeft + logTopLeft. It
// keeps the selection, the highlighted shape and the selected tool, draws into the output device
// context it is given, and asks its window to paint again what changed (not while its refresh is
// locked: the damage then waits for the last unlock).
#pragma once

#include "figura/stroke_claims.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "win32/win32_types.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

class CDrawArea;
class CGraphicsManager;
class CShape;
class CShapeManager;
class CShapeUpdateInfo;
class CTool;
class CTracker;
class Area_shapes_selector;
class Quad_index;
class User_assistance_interface;
class qItem;
class Quad_unit_converter;
class Shapes_collection_tool;
struct HitTestInfo;
struct Quad_element_info;
struct Quad_rect;

// Told of an area's changes: event 3 when its selection changed.
class IDrawAreaObserver {
public:
    virtual ~IDrawAreaObserver();
    virtual void OnDrawAreaEvent(CDrawArea& area, long nEvent) = 0;
};

// Whoever hosts an area may hear of its events (200: lay the drawing out anew).
class IDrawAreaOwner {
public:
    virtual ~IDrawAreaOwner();
    virtual bool OnDrawAreaEvent(CDrawArea& area, long nEvent, long a, long b) = 0;
};

namespace draw_area_event {
// relayout: the area's host is asked to lay the view out again (its rectangles or scale changed).
enum : long { selection_changed = 3, layout = 200, relayout = 201 };
} // namespace draw_area_event

// A chart's area is the selection's container while the chart holds the program's selection; another
// container taking the selection over drops the area's own.
class CDrawArea : public CFitServer, public Multiselection_container {
public:
    // Tool ids the library installs: the standard pointer and the track tool it drags with.
    static constexpr long pointer_tool_id = 60000;
    static constexpr long track_tool_id = 60001;

    CDrawArea(long a = 0, long b = 0);
    ~CDrawArea() override;
    CDrawArea(const CDrawArea&) = delete;
    CDrawArea& operator=(const CDrawArea&) = delete;

    void SetOwner(IDrawAreaOwner* pOwner) noexcept { m_pOwner = pOwner; }
    IDrawAreaOwner* GetOwner() const noexcept { return m_pOwner; }
    // Shows the manager (not owned); with bAttach the manager knows the area and tells it of changes.
    void SetShapeManager(CShapeManager* pManager, bool bAttach = true);
    CShapeManager* GetShapeManager() const noexcept { return m_pManager; }
    // The manager's graphics manager, else the process's.
    CGraphicsManager* GetGraphicsManager() const;
    void SetBkgroundColor(COLORREF colour) noexcept { m_background = colour; }
    COLORREF GetBkgroundColor() const noexcept { return m_background; }
    void SetWindowHandle(HWND hwnd) noexcept { m_hWnd = hwnd; }
    HWND GetWindowHandle() const noexcept { return m_hWnd; }
    void SetOutputDC(HDC dc) noexcept { m_hOutput = dc; }
    HDC GetOutputDC() const noexcept { return m_hOutput; }

    // ---- geometry ----
    // D: the whole drawing in logical units.
    void SetLogicalRect(const RECT& rect) noexcept { m_logical = rect; }
    const RECT& GetLogicalRect() const noexcept { return m_logical; }
    RECT GetLogDrawingRect() const noexcept { return m_logical; }
    void SetLogDrawingRect(const RECT& rect) noexcept { m_logical = rect; }
    // P: the logical point shown at the physical rectangle's top-left.
    void SetLogTopLeft(POINT topLeft) noexcept { m_logTopLeft = topLeft; }
    POINT GetLogTopLeft() const noexcept { return m_logTopLeft; }
    // R and V: where the area lies on the window, and the part of it that shows, in client pixels.
    void SetPhysicalRect(const RECT& rect, bool bUpdate);
    const RECT& GetPhysicalRect() const noexcept { return m_physical; }
    void SetPhysicalVisibleRect(const RECT& rect, bool bUpdate);
    const RECT& GetPhysicalVisibleRect() const noexcept { return m_visible; }
    // V in logical units.
    RECT GetVisibleLogRect() const noexcept;
    void SetZoom(float zoom) noexcept;
    float GetZoom() const noexcept { return m_fZoom; }
    // The area's flags, which its host sets or clears (`set`) for its own use.
    void ModifyAreaFlags(long flags, bool set) noexcept {
        m_nAreaFlags = set ? m_nAreaFlags | flags : m_nAreaFlags & ~flags;
    }
    long GetAreaFlags() const noexcept { return m_nAreaFlags; }

    POINT Medium2AreaLP(POINT medium) const noexcept;
    void Medium2AreaLP(long& x, long& y) const noexcept;
    POINT AreaLP2Medium(POINT logical) const noexcept;
    RECT Medium2AreaLP(const RECT& medium) const noexcept;
    RECT AreaLP2Medium(const RECT& logical) const noexcept;

    // ---- drawing ----
    // Draws into the output device context: the background of the visible part, the shapes in
    // order, the handles of the selected shapes and the highlight. Nothing without an output DC.
    virtual void Draw(long nFlags = 0);
    // Draws the drawing, or with draw_selection_only its selected shapes, on a DC the caller
    // prepared (a picture for the clipboard): no handles, no highlight. With an empty rectangle the
    // extent is the selection's bounding box (selection only) or the logical drawing; the extent's
    // top-left lands at the DC's origin. Answers the extent, empty when nothing was drawn.
    static constexpr long draw_selection_only = 2;
    RECT DrawOnPreparedDC(HDC dc, const RECT& rect, long nFlags);
    // Asks the window to paint the area again (see CShapeManager::UpdateAllAreas for the arguments).
    virtual void UpdateArea(long nRecalc = 0, long nMode = 0, const CShapeUpdateInfo* pInfo = nullptr);
    // Every area of the same drawing.
    void UpdateGlobal(long nRecalc = 0, long nMode = 0, const CShapeUpdateInfo* pInfo = nullptr);
    // Invalidates a logical rectangle.
    void InvalidateLogRect(const RECT& logical);
    // While locked the area records damage and paints nothing; the last unlock asks for one repaint.
    void LockRefresh() noexcept { ++m_nRefreshLock; }
    void UnlockRefresh();
    bool IsRefreshLocked() const noexcept { return m_nRefreshLock > 0; }
    // The shape updates held program-wide were let go: the area draws what it gathered, unless its
    // own lock still holds.
    void UpdatesReleased();

    // ---- events of the host ----
    // Event 200 lays the drawing out; the base hands every event to the owner (false without one).
    virtual bool OnAreaEvent(long nEvent, long a = 0, long b = 0);
    // Whether a point (client pixels) lies where a drag makes the drawing scroll; `zone` says which way.
    virtual bool IsInAutoScrollZone(POINT point, long& zone);
    // One step of autoscroll towards the zone; nothing in the base.
    virtual void OnAutoScroll(long zone);
    // Links the area's data clients anew (the selection changed); nothing of its own in the base.
    virtual void SetLinks();
    // Whether a point lies within `margin` pixels inside an edge of `rect`; `zone` gets 1 left, 2 right,
    // 4 top, 8 bottom (or-ed at corners).
    static bool _IsInScrollZone(POINT point, const RECT& rect, int margin, long& zone) noexcept;

    // ---- selection ----
    // Selects a shape the area may select: `bExclusive` drops the others first unless `bAdd`.
    bool SelectShape(CShape* pShape, bool bExclusive = true, bool bAdd = false);
    bool UnselectShape(CShape* pShape);
    // A choice made elsewhere (a row of a sheet) that the area shows: the shape alone shows its handles,
    // while the program's selection stays where it was made. False when there was nothing to change.
    bool ShowFollowedShape(CShape* pShape);
    void UnselectAll();
    void SelectAll(long nFlags = 1);
    // A chart's item becomes the program's only selection through the area's selector; false without
    // a selector or when the chart does not show the item.
    bool SelectItem(qItem* pItem, std::uint32_t nFlags = 0);
    // The chart's own item takes the focus when nothing has it (through the area's selector).
    bool SelectAreaItem();
    // Selects the shapes lying wholly inside the logical rectangle; without `bAdd` the others drop.
    int SelectShapesInRect(const RECT& logical, bool bAdd);
    bool IsSelected(const CShape* pShape) const noexcept;
    int GetSelectionCount() const noexcept { return static_cast<int>(m_selection.size()); }
    CShape* GetSelectedAt(int nIndex) const noexcept;
    // The selected shape after `pShape` in selection order; the first for null.
    CShape* GetNextSelected(const CShape* pShape) const noexcept;
    // The manager dropped the shape: it leaves the selection and the highlight.
    void ForgetShape(const CShape* pShape);

    // The program's selection was cleared or taken by another container: the area's shapes lose their
    // handles.
    void on_clear_selection() override;

    void RegisterObserver(IDrawAreaObserver* pObserver);
    void UnregisterObserver(IDrawAreaObserver* pObserver);
    // Tells every observer of the event (one that unregisters meanwhile is not told).
    void NotifyObservers(long nEvent);

    // The shape at a logical point (see shape_hit for the kinds); null when none. The info gets the
    // hit code and, for a handle, the track tool and the cursor.
    CShape* HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo = nullptr);

    void HiLightFigure(CShape* pShape);
    CShape* GetHiLightedFig() const noexcept { return m_pHighlighted; }

    // ---- tools ----
    // The tool this area works with (the graphics manager's tool of the selected id).
    CTool* GetSelectedTool() const;
    long GetSelectedToolId() const noexcept { return m_nToolId; }
    // False when the graphics manager has no tool of that id (the selection stays).
    bool force_select_tool(long nToolId);
    // The expressions naming the selected tool and its template (the planner's choice, kept in the
    // settings): evaluated through the area's evaluator whenever a press is about to reach the tool.
    void SetToolExpr(std::string text) { m_toolExpr = std::move(text); }
    const std::string& GetToolExpr() const noexcept { return m_toolExpr; }
    void SetToolTemplateExpr(std::string text) { m_toolTemplateExpr = std::move(text); }
    const std::string& GetToolTemplateExpr() const noexcept { return m_toolTemplateExpr; }
    // Selects the tool the tool expression names, when the graphics manager has one of that id, and
    // gives it the template the template expression names (0 or an error keeps what it has).
    void select_tool_from_expressions();

    // ---- multi-tracker ----
    // The kind of tracker that takes a selection of several shapes: a hit on the handles of one of them
    // names that tracker, with the shape hit as its current one. 0 for none: each shape keeps its own.
    void SetMultiTrackerId(long nKind) noexcept { m_nMultiTrackerId = nKind; }
    long GetMultiTrackerId() const noexcept { return m_nMultiTrackerId; }
    // The graphics manager's tracker of that kind while several shapes are selected; else null.
    CTracker* GetMultiTracker() const;

    // ---- input ----
    // Escape drops the selection, Delete deletes the selected shapes the manager and the shapes allow;
    // other keys go to the selected tool. Answers whether the key was used.
    virtual bool OnKeyDown(UINT nKey, UINT nRepeat = 1);
    virtual bool OnKeyUp(UINT nKey, UINT nRepeat = 1);
    // The mouse moved over the area (client pixels): the mouse observers of the graphics manager hear
    // of it. Hosts call it with every mouse move over the area.
    void NotifyMouseMove(int x, int y);
    // The mouse left the area: what its observers last heard of it applies no longer. Hosts call it
    // when the mouse leaves; the area calls it when it goes.
    void NotifyMouseReset();
    // As NotifyMouseMove, then the selected tool gets the move (with this area as its context).
    int OnMouseMove(int x, int y, UINT nFlags);

    void SetFocused(bool bFocused) noexcept { m_bFocused = bFocused; }
    bool IsFocused() const noexcept { return m_bFocused; }

    // ---- chart wiring ----
    // A chart area reads its chart's quad index through the chart's converter; the index, converter
    // and collection tool are not owned, and the tool clears them when it goes (the area tells the tool
    // when the area goes first).
    void set_quad_converter(Quad_unit_converter* pConverter) noexcept { m_pConverter = pConverter; }
    Quad_unit_converter* get_quad_converter() const noexcept { return m_pConverter; }
    void set_quad_index(Quad_index* pIndex) noexcept;
    Quad_index* get_quad_index() const noexcept { return m_pQuadIndex; }
    bool is_indexed() const noexcept { return m_pQuadIndex != nullptr; }
    // The client that evaluates the area's expressions.
    CFitClient* GetEvaluator() const noexcept { return SensorGetEvaluator(); }
    // A drawing that finds its shapes otherwise answers the item's shape; the base knows none.
    virtual CShape* alternative_find_shape_by_item(qItem* pItem) {
        (void)pItem;
        return nullptr;
    }
    void SetTrackingMode(bool bOn) noexcept { m_bTrackingMode = bOn; }
    bool IsInTrackingMode() const noexcept { return m_bTrackingMode; }
    // Marks the chart elements of the selection; the base area keeps no marks.
    // Sets or clears the marks of the chart elements in the program's selection (through the area's
    // selector; nothing without one).
    virtual void mark_all_selected_elements(bool bOn);
    // Who the area hands its deferred updates to (not owned).
    void set_updater(User_assistance_interface* pUpdater) noexcept { m_pUpdater = pUpdater; }
    User_assistance_interface* get_updater() const noexcept { return m_pUpdater; }
    void set_collection_tool(Shapes_collection_tool* pTool) noexcept { m_pCollectionTool = pTool; }
    Shapes_collection_tool* get_collection_tool() const noexcept { return m_pCollectionTool; }
    // The custom tool of that id selects for the area; false (none kept) when it is no selector.
    bool set_selector(long nId);
    Area_shapes_selector* get_selector() const noexcept { return m_pSelector; }
    void set_has_id_filter_enabled(bool bOn) noexcept { m_bIdFilter = bOn; }
    bool has_id_filter_enabled() const noexcept { return m_bIdFilter; }
    // A new element of a data change: its handle goes into the scan's list of changed figures.
    void add_shape(const Quad_element_info& element, std::vector<std::uint32_t>& changed);
    // The listed elements (by handle) moved: their places are drawn again.
    void update_figures_quad_position(const std::vector<std::uint32_t>& handles);
    // An element whose place is computed again before the next draw.
    void verify_shape_element_on_next_draw(Quad_element_info& element);
    void cancel_shape_element_verifing_on_next_draw(Quad_element_info& element);
    std::size_t pending_verifications() const noexcept { return m_verify.size(); }
    void invalidate_visible_area(bool bErase);
    // The elements whose index nodes meet a logical rectangle, each once (the pseudo-root's too).
    // Zero without a chart.
    int query_elements(const RECT& logical, std::vector<Quad_element_info*>& out);
    // The elements a paint of the logical rectangle draws, bottom first.
    void query_drawn_elements(const RECT& logical, std::vector<Quad_element_info*>& out);
    // The topmost element under a logical point: the shapes the index places within a few pixels are asked.
    Quad_element_info* hit_test_element(int x, int y);
    // The element's shape, made by the collection tool when the element has its shape made on demand.
    CShape* shape_of_element(Quad_element_info& element);

    // A chart view showing more elements than it has pixel columns paints a thinned picture: a stroke
    // drawn again at the very same pixels is left out, and a name only goes where it overprints no other
    // name. Outside such a paint both claims are always granted.
    bool IsDensePaint() const noexcept { return m_bDense; }
    // True the first time this paint asks for these endpoints, width and colour.
    bool ClaimStroke(POINT a, POINT b, int width, COLORREF colour);
    // True when the logical box meets no name granted before in this paint; the box is then taken.
    bool ClaimLabelRoom(const RECT& logical);

    void SetCursor(HCURSOR cursor);
    // A system cursor by its IDC_* number.
    void SetSystemCursor(long nCursorId);

private:
    void notify_selection_changed();
    // The chart's element of a shape the area holds; null for a shape no element places.
    Quad_element_info* element_of_shape(const CShape* pShape) const;
    void flush_damage();
    void add_damage(const RECT& medium);

    IDrawAreaOwner* m_pOwner = nullptr;
    CShapeManager* m_pManager = nullptr;
    bool m_bAttached = false;
    HWND m_hWnd = nullptr;
    HDC m_hOutput = nullptr;
    COLORREF m_background = 0xFFFFFF;
    RECT m_logical{0, 0, 0, 0};
    POINT m_logTopLeft{0, 0};
    RECT m_physical{0, 0, 0, 0};
    RECT m_visible{0, 0, 0, 0};
    float m_fZoom = 1.0f;
    long m_nAreaFlags = 0;
    std::vector<CShape*> m_selection;
    std::vector<IDrawAreaObserver*> m_observers;
    CShape* m_pHighlighted = nullptr;
    // The first selected shape, told when it gains (3005) and loses (1) that place.
    CShape* m_pFocusShape = nullptr;
    long m_nToolId = pointer_tool_id;
    std::string m_toolExpr;
    std::string m_toolTemplateExpr;
    // While set, Draw paints for a prepared DC: no handles, no highlight.
    bool m_bPreparedDraw = false;
    long m_nMultiTrackerId = 0;
    int m_nRefreshLock = 0;
    RECT m_damage{0, 0, 0, 0};
    bool m_bFocused = false;
    Quad_unit_converter* m_pConverter = nullptr;
    Quad_index* m_pQuadIndex = nullptr;
    Shapes_collection_tool* m_pCollectionTool = nullptr;
    Area_shapes_selector* m_pSelector = nullptr;
    bool m_bIdFilter = false;
    bool m_bTrackingMode = false;
    User_assistance_interface* m_pUpdater = nullptr;
    std::vector<std::uint32_t> m_verify;
    std::vector<Quad_element_info*> m_drawn;
    // The thinned paint: strokes already drawn, and which cells of the view hold a name.
    Stroke_claims m_strokes;
    bool m_bDense = false;
    // The manager's shapes that no element places, in drawing order, as of the manager's stamp.
    std::vector<CShape*> m_unplaced;
    const CShapeManager* m_unplacedFor = nullptr;
    std::uint64_t m_nUnplacedStamp = 0;
    std::vector<std::uint8_t> m_labelCells;
    RECT m_labelGrid{0, 0, 0, 0};
};

// An area on a window of its own (the drawing controls' areas).
class CWinArea : public CDrawArea {
public:
    CWinArea(long a = 0, long b = 0);
    ~CWinArea() override;
};
