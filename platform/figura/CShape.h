// Shapes and the managers that own them. A manager keeps its shapes in drawing order (layers from the
// bottom up; inside a layer a larger z draws first), draws them into its draw areas and tells those
// areas when something must be drawn again. Geometry is in the areas' logical units (device pixels
// at the area's zoom) unless a shape keeps its data in HIMETRIC, which a multi-layer manager turns
// into logical units for the zoom of the moment.
#pragma once

#include "figura/pointer_set.h"
#include "vqcore/sync.h"
#include "vqkernel/qItem.h"
#include "win32/win32_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class CDrawArea;
class CGraphItemArea;
class CGraphicsManager;
class CMultiLayerCalcManager;
class CShape;
class CShapeManager;
class CTool;
class Shape_live_ptr;
struct Shapes_read_context;

// The live pointers standing on a shape (the walks whose place it is): a doubly linked list of them,
// head and tail, changed under the shape's spin lock.
struct Shape_live_list {
    Spin_lock lock;
    Shape_live_ptr* head = nullptr;
    Shape_live_ptr* tail = nullptr;
};
class CTracker;

// What a hit test found besides the shape: the hit code (0 nothing, 1 body, 16-23 the handles of a
// selected shape: 16 top, 17 left, 18 bottom, 19 right, 20 top-left, 21 top-right, 22 bottom-right,
// 23 bottom-left), the tool that tracks that part, and the cursor it shows (an IDC_* id, 0 none).
struct HitTestInfo {
    CShape* shape = nullptr;
    CTracker* tracker = nullptr;
    CTool* tool = nullptr;
    long code = 0;
    long cursor = 0;
    std::uint8_t flags = 0;
    std::string text;
};

// Hit codes and the kinds of hit test a draw area runs.
namespace shape_hit {
enum : long {
    none = 0,
    body = 1,
    top = 16,
    left = 17,
    bottom = 18,
    right = 19,
    top_left = 20,
    top_right = 21,
    bottom_right = 22,
    bottom_left = 23,
};
// Kind bits: 0x01 the body of any selectable shape, 0x02 the body of a selected shape, 0x10 the
// handles of the selected shapes. Kind 0 looks for everything.
enum : long { kind_any_body = 0x01, kind_selected_body = 0x02, kind_handles = 0x10 };
} // namespace shape_hit

// Events the library sends to shapes.
namespace shape_event {
enum : long {
    focus_lost = 1,
    view_moved = 50,    // the view's rectangle or its visible part moved (data: the old visible logical rect)
    view_resized = 202, // the view took another size
    focus_gained = 3005,
};
}

// Filters of the shape walks (GetNextDrawObject): 1 selectable shapes only, 2 shapes drawn only.
namespace shape_filter {
enum : long { selectable = 1, drawn = 2 };
}

// Shape flags.
namespace shape_flags {
enum : std::uint32_t {
    hidden = 0x4,
    // Made and not yet bound by its owner; set at construction.
    unbound = 0x8,
    not_selectable = 0x10,
    not_deletable = 0x20,
    not_trackable = 0x40,
    // A polyline drawn as a plain line, or as a styled line of two widths.
    plain_polyline = 0x80,
    super_polyline = 0x100,
    // A shape of no item of its own: its document item is its drawing's data server (the manager's
    // draw-area server), when the drawing has one.
    area_server_item = 0x20000,
};
}

// A shape as it travels through the clipboard: the creator kind and the fields every shape has;
// each kind adds what it keeps (text, colours).
struct Shape_clip_record {
    short kind = 0;
    RECT rect{0, 0, 0, 0};
    long z_order = 0;
    long layer = 0;
    std::uint32_t flags = 0;
    COLORREF fill = 0xFFFFFF;
    COLORREF line = 0;
    std::string text;
};

// A drawn object. Its manager owns it.
class CShape {
public:
    explicit CShape(CShapeManager* pManager = nullptr) noexcept : m_pManager(pManager) {}
    virtual ~CShape();
    CShape(const CShape&) = default;
    CShape& operator=(const CShape&) = default;

    CShapeManager* GetShapeManager() const noexcept { return m_pManager; }
    void SetShapeManager(CShapeManager* pManager) noexcept { m_pManager = pManager; }
    short GetShapeKind() const noexcept { return m_nShapeKind; }
    void set_shape_kind(short nKind) noexcept { m_nShapeKind = nKind; }
    // The kind of the shared tracker the graphics manager follows the selected shape with (0 none).
    long GetTrackerKind() const noexcept { return m_nTrackerKind; }
    void SetTrackerKind(long nKind) noexcept { m_nTrackerKind = static_cast<short>(nKind); }
    long GetDrawerKind() const noexcept { return m_nDrawerKind; }
    void SetDrawerKind(long nKind) noexcept { m_nDrawerKind = nKind; }
    std::uint32_t GetTemplateKey() const noexcept { return m_nTemplateKey; }
    void SetTemplateKey(std::uint32_t nKey) noexcept { m_nTemplateKey = nKey; }

    // The order inside the layer the shape is drawn in: larger first, so that a smaller one lies over
    // it. A shape may answer an order of its own; the base answers the one set with SetZOrder.
    virtual long GetZOrder() const noexcept { return m_nZOrder; }
    // Takes effect at the next insertion into a manager (a held shape is put in its place at once).
    void SetZOrder(long nZOrder);
    long GetDrawLayerId() const noexcept { return m_nLayer; }
    void set_inserted_layer_id(long nLayer) noexcept { m_nLayer = nLayer; }
    // The layer the shape would rather be drawn in.
    long get_favorite_layer_id() const noexcept { return m_nFavoriteLayer; }
    void set_favorite_layer_id(long nLayer) noexcept { m_nFavoriteLayer = nLayer; }
    // The order within the layer, as the z order: a held shape moves to its new place at once.
    long get_layer_z_order() const noexcept { return GetZOrder(); }
    void set_layer_z_order(long nZOrder) { SetZOrder(nZOrder); }
    std::uint32_t GetShapeFlags() const noexcept { return m_nFlags; }
    // The second argument says whether the bits are set or cleared.
    void SetShapeFlags(std::uint32_t nMask, bool bOn) noexcept;
    // Shows the shape or hides it (its hidden flag); a kind of shape may keep flags of its own with it.
    virtual void SetVisibilityFlag(bool bVisible) { SetShapeFlags(shape_flags::hidden, !bVisible); }
    // The draw object's display flags (their meaning is the shape's own); set or cleared as above.
    std::uint32_t GetDOFlags() const noexcept { return m_nDOFlags; }
    void SetDOFlags(std::uint32_t nMask, bool bOn) noexcept {
        m_nDOFlags = bOn ? (m_nDOFlags | nMask) : (m_nDOFlags & ~nMask);
    }

    // The rectangle in an area's logical units. A shape with HIMETRIC data (SetHimetricRect) under a
    // multi-layer manager answers the logical rectangle computed at the last invalidation of layer 10.
    virtual RECT GetRect(const CDrawArea* pArea = nullptr, long nFlag = 0) const;
    virtual void SetRect(const RECT& rect, CDrawArea* pArea = nullptr, long nLayer = 10);
    // The HIMETRIC rectangle of the data layer (2); the logical one follows from it.
    void SetHimetricRect(const RECT& rect);
    bool HasHimetricData() const noexcept { return m_bHimetric; }
    const RECT& GetHimetricRect() const noexcept { return m_himetric; }
    // What drawing the shape and its handles covers.
    virtual RECT GetDrawRect(const CDrawArea* pArea = nullptr) const;

    // Drawing in the area's logical units (the device context's origin is set by the area).
    virtual void Draw(HDC dc, long nFlags, CDrawArea* pArea);
    // The handles of a selected shape: eight small squares on its corners and edges.
    virtual void DrawTracker(HDC dc, long nFlags, CDrawArea* pArea);
    // The mark of the shape under the mouse.
    virtual void HighLight(HDC dc, CDrawArea* pArea);
    // The handle rectangles, indexed by hit code - 16.
    void GetHandleRects(RECT (&handles)[8], const CDrawArea* pArea) const;

    // The hit code at a logical point (0 none); `nPrecision` pixels of slack around the shape.
    virtual long HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo, CDrawArea* pArea);

    // Events and properties of the library; unknown codes answer false.
    virtual bool OnEvent(long nCode, long a, long b);

    virtual bool CanBeSelected(const CDrawArea* pArea) const;
    virtual bool CanBeDrawn(const CDrawArea* pArea) const;
    virtual bool CanBeTracked(const CDrawArea* pArea) const;
    virtual bool CanUserDelete() const;
    // The user deletes what the shape shows: its document item goes ("self.delete" on it); the shape
    // leaves when its manager hears the item is gone. False without an item.
    virtual bool DeleteDocument();

    // A drag: the begin, each step (dx, dy since the last step, in logical units; the hit code says
    // which part moves: 1 all, 16-23 an edge or corner) and the end. Answers whether the shape took it.
    virtual bool OnBeginTracking(long nKind, CDrawArea* pArea);
    virtual bool Track(long dx, long dy, long nHitCode, CDrawArea* pArea);
    virtual bool OnEndTracking(long nKind, CDrawArea* pArea);

    // The shape's fields for the clipboard and back.
    virtual void GetClipRecord(Shape_clip_record& record) const;
    virtual bool SetFromClipRecord(const Shape_clip_record& record);

    // The manager's draw order; kept by the manager.
    std::uint64_t get_creation_ticket() const noexcept { return m_nTicket; }

    // The kernel item the shape shows (held while the shape lives), and the handle of the chart element
    // that places it (0: none).
    qItem* GetDocumentItem() const noexcept { return m_pItem.get(); }
    // A shape that reads its item, binds to it or places itself by it does so here.
    virtual void SetDocumentItem(qItem* pItem) { m_pItem = qItemPtr(pItem); }
    std::uint32_t get_element_handle() const noexcept { return m_nElement; }
    void set_element_handle(std::uint32_t nHandle) noexcept;
    // Whether a chart element places the shape, that is whether the area's quad index holds it.
    bool is_indexed_in_quad() const noexcept { return m_nElement != 0; }
    // The record that owns the shape for whoever keeps such records (null: none); the shape only
    // carries it, its keeper checks it against its own records before use.
    const void* get_owner_record() const noexcept { return m_pOwnerRecord; }
    void set_owner_record(const void* pRecord) noexcept { m_pOwnerRecord = pRecord; }

    // Size of the handle squares, in pixels.
    static constexpr int handle_size = 6;

    // The walks standing on the shape; a shape that goes clears every one still there.
    Shape_live_list& GetLivePointers() const noexcept { return m_livePointers; }

protected:
    // The logical rectangle as it stands (no recomputation from HIMETRIC).
    const RECT& raw_rect() const noexcept { return m_rect; }

private:
    friend class CShapeManager;
    void recompute_logical(const CDrawArea* pArea) const;

    // The wide fields first and the narrow ones together: a chart holds a shape for each of its lines.
    CShapeManager* m_pManager;
    mutable Shape_live_list m_livePointers;
    long m_nDrawerKind = 0;
    long m_nZOrder = 0;
    long m_nLayer = 0;
    long m_nFavoriteLayer = 0;
    std::uint64_t m_nTicket = 0;
    // Where the manager holds the shape (checked against the manager's list before use).
    std::size_t m_nIndex = 0;
    mutable unsigned long m_nLayerStamp = 0;
    qItemPtr m_pItem;
    const void* m_pOwnerRecord = nullptr;
    mutable RECT m_rect{0, 0, 0, 0};
    RECT m_himetric{0, 0, 0, 0};
    std::uint32_t m_nTemplateKey = 0;
    std::uint32_t m_nFlags = shape_flags::unbound;
    std::uint32_t m_nDOFlags = 0;
    std::uint32_t m_nElement = 0;
    short m_nShapeKind = 0;
    short m_nTrackerKind = 0;
    bool m_bHimetric = false;
};

// The library's own plain shape: a filled, framed rectangle with an optional caption.
class CRectShape : public CShape {
public:
    static constexpr short object_kind = 1;

    explicit CRectShape(CShapeManager* pManager = nullptr);

    void SetFillColor(COLORREF colour) noexcept { m_fill = colour; }
    COLORREF GetFillColor() const noexcept { return m_fill; }
    void SetLineColor(COLORREF colour) noexcept { m_line = colour; }
    COLORREF GetLineColor() const noexcept { return m_line; }
    void SetText(std::string text) { m_text = std::move(text); }
    const std::string& GetText() const noexcept { return m_text; }

    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    void GetClipRecord(Shape_clip_record& record) const override;
    bool SetFromClipRecord(const Shape_clip_record& record) override;

private:
    COLORREF m_fill = 0xFFFFFF;
    COLORREF m_line = 0;
    std::string m_text;
};

// What an update of the areas covers: logical rectangles (the old and the new place of a shape).
class CShapeUpdateInfo {
public:
    CShapeUpdateInfo() = default;
    // The shape's present draw rectangle; call Add again after it moved.
    explicit CShapeUpdateInfo(const CShape* pShape);
    // A scope round a change of the shape: with `bOld` its present draw rectangle is kept as the place
    // it leaves; with `bHold` the drawings' redrawing is held while the scope lives. Update then adds
    // the place the shape took and has its manager draw both again (with `bAll` every area whole).
    CShapeUpdateInfo(CShape* pShape, bool bOld, bool bHold);
    ~CShapeUpdateInfo();
    CShapeUpdateInfo(const CShapeUpdateInfo& other) : m_rects(other.m_rects) {}
    CShapeUpdateInfo& operator=(const CShapeUpdateInfo& other) {
        if (this != &other)
            m_rects = other.m_rects;
        return *this;
    }
    void Update(bool bAll);
    void Add(const RECT& rect) { m_rects.push_back(rect); }
    void Add(const CShape* pShape);
    const std::vector<RECT>& GetRects() const noexcept { return m_rects; }

    // Holds the redrawing of every drawing while many shapes change at once: the areas and containers
    // gather what is to be drawn again and have it drawn when the last hold goes. Holds nest.
    static void LockShapeUpdates(bool lock);
    static bool AreShapeUpdatesLocked() noexcept;

private:
    std::vector<RECT> m_rects;
    CShape* m_pShape = nullptr; // the shape of a scope
    bool m_bHold = false;
};

// A scope round a change of a shape that draws it again by itself when the scope ends: the place it
// left (with `bOld`) and the place it took (with `bNew`); with `bHold` the drawings' redrawing is held
// meanwhile.
class CShapeAutoUpdate {
public:
    CShapeAutoUpdate(CShape* pShape, bool bOld, bool bNew, bool bHold);
    ~CShapeAutoUpdate();
    CShapeAutoUpdate(const CShapeAutoUpdate&) = delete;
    CShapeAutoUpdate& operator=(const CShapeAutoUpdate&) = delete;

private:
    CShape* m_pShape;
    RECT m_old{0, 0, 0, 0};
    bool m_bOld, m_bNew, m_bHold;
};

// Holds the shapes of one drawing. Managers shared by id are counted by the graphics manager.
class CShapeManager {
public:
    static constexpr long BottomLayerId = 0;
    static constexpr long TopLayerId = 100;

    explicit CShapeManager(CGraphicsManager* pGraphicsManager = nullptr) noexcept
        : m_pGraphicsManager(pGraphicsManager) {}
    virtual ~CShapeManager();
    CShapeManager(const CShapeManager&) = delete;
    CShapeManager& operator=(const CShapeManager&) = delete;

    CGraphicsManager* GetGraphManager() const noexcept { return m_pGraphicsManager; }
    // The index of the held shapes.
    const Pointer_set<CShape>* get_index() const noexcept { return &m_held; }
    // Bits of the manager's state word: set_state_flag sets the mask's bits or clears them;
    // is_state_flag answers whether any of them is set.
    void set_state_flag(std::uint32_t nMask, bool bOn) noexcept {
        m_nState = bOn ? m_nState | nMask : m_nState & ~nMask;
    }
    bool is_state_flag(std::uint32_t nMask) const noexcept { return (m_nState & nMask) != 0; }
    // Whether the tools raise their errors instead of reporting them; the library's managers do not.
    bool are_tool_exceptions_enabled() const noexcept { return m_bToolExceptions; }
    // Work put off to idle time (sensors to fire, queued events); the base has none.
    virtual void OnIdle() {}
    virtual unsigned long on_update(unsigned long) { return 0; }
    // The room the drawing keeps at its edges (axes, legends), in pixels at zoom 1.
    virtual RECT GetAreaMargins() const { return RECT{0, 0, 0, 0}; }
    // Draws the shapes into an area of a container; dc is in the host's device pixels, clip the part
    // being drawn.
    virtual void OnAreaDrawing(HDC, const CGraphItemArea&, const RECT&) {}
    // Mouse and keys that reach a container's area: the window message (WM_LBUTTONDOWN and so on), the
    // key flags (MK_*) and the point in the host's device pixels. Non-zero: the manager used it.
    virtual long OnAreaMouse(CGraphItemArea&, UINT, UINT, POINT) { return 0; }
    virtual long OnAreaKeyDown(CGraphItemArea&, UINT, UINT, UINT) { return 0; }
    // The host lost the mouse in the middle of a press in the area (another window took it): whatever
    // the press began is given up, as with Escape.
    virtual void OnAreaCaptureLost(CGraphItemArea&) {}
    // A request handed to a container's area by code with two values (scripts ask a chart to do
    // something after its next refresh, say). Non-zero: the manager took it; the base takes none.
    virtual long OnAreaRequest(CGraphItemArea&, long /*code*/, long /*a*/, long /*b*/) { return 0; }
    // The host's bar of a container's drawing turned by `ten_thousandths` of the drawing's whole
    // extent along the bar's axis (across: a horizontal bar; negative: back). Non-zero: the manager
    // moved its view and lays out what comes into it; the host then leaves the drawing where it is.
    virtual long OnAreaScroll(CGraphItemArea&, bool /*across*/, long /*ten_thousandths*/) { return 0; }
    virtual bool can_delete_shapes() { return true; }
    // The user deletes the shape: a manager of items deletes the item it shows (the area then takes
    // the shape out). Answers whether there was one; the base shows none.
    virtual bool DeleteShapeData(CShape* pShape) {
        (void)pShape;
        return false;
    }
    // The user drew a link of a template from one shape to another with a link tool: a manager of items
    // makes the link's item and shape. Answers whether it did; the base makes none.
    virtual bool CreateLink(CShape* pFrom, CShape* pTo, long nLinkTemplate) {
        (void)pFrom;
        (void)pTo;
        (void)nLinkTemplate;
        return false;
    }
    // The multi-layer calculator of the manager; none in the base.
    virtual CMultiLayerCalcManager* GetCalcManager() noexcept { return nullptr; }
    // The user sheet-size mode: the chart spread over a sheet of a size given in centimetres. A manager
    // whose chart has no such mode answers false to both and keeps none.
    virtual bool GetUserSheetSizeCm(double& widthCm, double& heightCm) const {
        widthCm = heightCm = 0.0;
        return false;
    }
    virtual bool SetUserSheetSizeCm(double widthCm, double heightCm) {
        (void)widthCm;
        (void)heightCm;
        return false;
    }

    // ---- the shapes ----
    // Takes the shape into the drawing: in the layer given, or its own layer for -1; null for none.
    CShape* AddShape(std::unique_ptr<CShape> pShape, long nLayer = -1);
    // Takes the shape out without deleting it; the areas forget it. Null when it is not held.
    std::unique_ptr<CShape> RemoveShape(CShape* pShape);
    // Takes the shape out and destroys it.
    bool DeleteShape(CShape* pShape);
    // Takes out and destroys every held shape of the list at once; answers how many went.
    std::size_t DeleteShapes(const std::vector<CShape*>& shapes);
    void RemoveAllShapes();
    // Whether the pointer names a held shape; safe for a pointer to a shape that is gone.
    bool HoldsShape(const CShape* pShape) const noexcept;
    // Fetches ahead what HoldsShape will read for the pointer (a paint asks about many in a row).
    void PrefetchHoldsShape(const CShape* pShape) const noexcept { m_held.prefetch(pShape); }
    int GetShapeCount() const noexcept { return static_cast<int>(m_shapes.size()); }
    // Changes whenever a shape comes, goes, moves in the drawing order or is bound to an element: what
    // an area learnt from walking the shapes holds while it stays.
    std::uint64_t GetShapesStamp() const noexcept { return m_nShapesStamp; }
    // In drawing order: 0 is drawn first.
    CShape* GetShapeAt(int nIndex) const noexcept;
    // The walks take shapes that are alive (held here or elsewhere).
    CShape* get_first() const noexcept;
    CShape* get_last() const noexcept;
    CShape* get_next(const CShape* pShape) const noexcept;
    CShape* get_prev(const CShape* pShape) const noexcept;
    // The same walks keeping their place in a read context, whose live pointer follows the shape it
    // stands on (see Shape_live_ptr.h).
    CShape* get_first(Shapes_read_context& context) const;
    CShape* get_last(Shapes_read_context& context) const;
    CShape* get_next(Shapes_read_context& context) const;
    CShape* get_prev(Shapes_read_context& context) const;
    // The draw object that shows the item of this id (qItem::GetId); null when none does.
    CShape* GetDrawObjectById(std::uint64_t nId) const noexcept;
    // The next (or previous) shape in drawing order after `pFrom` that passes the filter (shape_filter
    // bits); from null the first (or last) one. Null at the end.
    CShape* GetNextDrawObject(const CShape* pFrom, bool bForward, long nFilter) const noexcept;
    // The topmost shape whose hit test answers at the logical point.
    CShape* ShapeAtPoint(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo, CDrawArea* pArea);

    // Sends an event to every shape in drawing order, whatever each answers; `nFlags` is passed on as
    // the event's first value. Answers how many shapes took it.
    long DispatchEvent2Shapes(long nFlags, long nEvent, CDrawArea* pArea, long nData);

    // ---- the areas showing the drawing (not owned) ----
    void AttachArea(CDrawArea* pArea);
    void DetachArea(CDrawArea* pArea);
    // The area at that place; -1 the current one (the last one attached or made current).
    CDrawArea* GetArea(int nIndex) const noexcept;
    // The zoom of the current area (1 without one).
    float GetCurrentZoom() const noexcept;
    // Changes whenever the manager maps its shapes' data to logical units otherwise (at a given zoom),
    // and is never the same for two managers: a shape may keep the logical points it computed while
    // this and the zoom stay. 0 for a manager that does not tell.
    std::uint64_t GetMappingStamp() const noexcept { return m_nMappingStamp; }
    int GetAreaCount() const noexcept { return static_cast<int>(m_areas.size()); }
    void SetCurrentArea(CDrawArea* pArea) noexcept;
    // Asks every area to draw again: `nRecalc` first has it lay itself out anew (area event 200);
    // mode 0 the whole visible part, mode 2 the info's rectangles (the whole part without info).
    void UpdateAllAreas(long nRecalc, long nMode, const CShapeUpdateInfo* pInfo);
    // While the shapes are being loaded (calls nest), the areas are not asked to draw again; when the
    // last loading ends, an area asked in between draws its whole visible part once, laid out anew
    // first when one of the requests asked for that. An end without a start is ignored.
    void SetShapesLoading(bool bLoading);
    bool IsShapesLoading() const noexcept { return m_nShapesLoading > 0; }
    // Draws the info's rectangles again wherever the drawing shows: its areas, and whatever else a
    // manager draws into (a container's cells).
    virtual void RedrawRects(const CShapeUpdateInfo& info) { UpdateAllAreas(0, 2, &info); }

    // Draws the shapes that meet the logical rectangle, in drawing order.
    virtual void DrawShapes(HDC dc, CDrawArea& area, const RECT& logicalClip);

    // Around a drag of several shapes, each moved on its own.
    virtual void OnBeforeSingleTrack() {}
    virtual void OnAfterSingleTrack() {}

protected:
    // A manager whose mapping of data to logical units changed: shapes compute their points anew.
    void MappingChanged() noexcept;

private:
    friend class CShape;
    void place(std::unique_ptr<CShape> pShape);
    // Puts a held shape whose z order changed in its new place.
    void reorder(CShape* pShape);
    void renumber(std::size_t from) noexcept;
    std::size_t index_of(const CShape* pShape) const noexcept;

    CGraphicsManager* m_pGraphicsManager;
    std::vector<std::unique_ptr<CShape>> m_shapes;
    // The addresses of the held shapes, so that asking about a pointer never reads the shape.
    Pointer_set<CShape> m_held;
    std::vector<CDrawArea*> m_areas;
    CDrawArea* m_pCurrentArea = nullptr;
    std::uint64_t m_nNextTicket = 1;
    // Counts removals, so that walks over a snapshot know when to look again.
    std::uint64_t m_nRemovals = 0;
    // Moves whenever the list, its order or a shape's element handle changes.
    std::uint64_t m_nShapesStamp = 0;
    std::uint64_t m_nMappingStamp = 0;
    int m_nShapesLoading = 0;
    // What was asked of the areas while the shapes were loading: nothing (-1), else the largest recalc.
    long m_nHeldRecalc = -1;
    std::uint32_t m_nState = 0;
    bool m_bToolExceptions = false;
};
