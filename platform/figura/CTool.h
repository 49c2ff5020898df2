// Bases of what the graphics manager keeps by number: mouse tools, trackers, custom tools and the
// collection tools of charts. The behaviour of each family grows in its own classes; here lives what
// the manager and its registries rely on.
#pragma once

#include "figura/Quad_index.h"
#include "vqkernel/dataset/data_container.h"
#include "win32/win32_types.h"

#include <cstdint>
#include <vector>

class CDrawArea;
class CEntityShapeManager;
class qItem;
class CFitDlgControl;
class CMenu;
class CShape;
class CTool;
class CTracker;

// Above 0 while a tool runs its own message loop; deferred document work waits meanwhile.
extern long tool_message_loop_semaphore;

// What a tool works on for the press at hand: the window, its draw area, the data-bound control that
// hosts them, and the tracker and shape a hit named. Zero fields mean none.
struct SToolInitInfo {
    HWND window = nullptr;
    CDrawArea* area = nullptr;
    CFitDlgControl* control = nullptr;
    CTracker* tracker = nullptr;
    CShape* shape = nullptr;
    // Zero again.
    void Reset() noexcept { *this = SToolInitInfo{}; }
};

// Told when a tool's press begins and ends (a grid that hosts several areas).
class IToolMessageSource {
public:
    virtual ~IToolMessageSource();
    virtual void OnToolPressBegin(CTool&) {}
    virtual void OnToolPressEnd(CTool&) {}
};

// Answers of the tools' button handlers and loops.
namespace tool_result {
enum : int {
    none = 0,
    // Tracking ended; with this bit the caller sends OnLButtonUp itself.
    tracking_ended = 16,
    // The tool ended its own message loop.
    loop_ended = 32,
    // Added to 16: the press came up without a move.
    not_moved = 0x1000,
    clicked = 16 | 0x1000,
};
}

// Codes of TestKeyState.
namespace tool_key {
enum : long { shift = 100, ctrl = 101, alt = 102 };
}

// A mouse tool, known by its id. The graphics manager owns the tools it holds.
class CTool {
public:
    explicit CTool(long nToolId = 0, long nTemplate = 0) noexcept
        : m_nToolId(nToolId), m_nTemplate(nTemplate) {}
    virtual ~CTool();
    CTool(const CTool&) = default;
    CTool& operator=(const CTool&) = default;

    // Destroys a tool made by new.
    virtual void Delete();
    virtual void Reset() {}
    virtual void OnSelect() {}
    virtual void OnUnselect() {}

    long GetToolId() const noexcept { return m_nToolId; }
    long GetTemplate() const noexcept { return m_nTemplate; }
    void SetTemplate(long nTemplate) noexcept { m_nTemplate = nTemplate; }
    std::uint32_t GetToolFlags() const noexcept { return m_nToolFlags; }
    void SetToolFlags(std::uint32_t nFlags) noexcept { m_nToolFlags = nFlags; }
    void SetSelectingUpdateFlag(long nFlag) noexcept { m_nSelectingUpdateFlag = nFlag; }
    long GetSelectingUpdateFlag() const noexcept { return m_nSelectingUpdateFlag; }
    // Where the tool's messages come from (253: a page designer's area).
    void SetMessageSource(long nSource) noexcept { m_nMessageSource = nSource; }
    long GetMessageSource() const noexcept { return m_nMessageSource; }
    // The object told when a press begins and ends; not owned.
    void SetMessageSourceObject(IToolMessageSource* pSource) noexcept { m_pMessageSource = pSource; }
    IToolMessageSource* GetMessageSourceObject() const noexcept { return m_pMessageSource; }

    // The context of the next press (see SToolInitInfo), then OnInitContext.
    void InitContext(const SToolInitInfo& context);
    virtual void OnInitContext() {}
    const SToolInitInfo& GetContext() const noexcept { return m_context; }

    // Mouse and keys. Points are in the area's window client pixels when `convert` is non-zero, else
    // already in the area's logical units. The answers are tool_result codes; 0 means not used.
    virtual int OnLButtonDown(int x, int y, int convert);
    virtual int OnLButtonUp(int x, int y, int convert);
    virtual int OnLButtonDblClk(int x, int y, int convert);
    virtual int OnRButtonDown(int x, int y, int convert);
    virtual int OnRButtonUp(int x, int y, int convert);
    virtual int OnMouseMove(int x, int y, int flag);
    virtual int OnKeyDown(UINT nKey, UINT nRepeat);
    virtual int OnKeyUp(UINT nKey, UINT nRepeat);
    // Adds the tool's commands to a context menu at (x, y) (client pixels); answers how many.
    virtual int BuildContextMenu(int x, int y, CMenu* pMenu, long nFlags);
    // Runs another tool for a shape's part; the base answers 0.
    virtual int RunTool(int x, int y, CTool* pTool, CTracker* pTracker, CShape* pShape);
    // The tool's own modal loop; 0 in the base.
    virtual int RunMessageLoop() { return 0; }

    // Negative while Shift (100), Ctrl (101) or Alt (102) is down; 0 for other codes.
    short TestKeyState(long nCode) const;
    // A point of the context's window in the context area's logical units (unchanged without an area
    // or when `convert` is zero).
    POINT Convert(int x, int y, int convert) const;
    std::uint32_t GetActivationFlags() const noexcept { return m_nActivationFlags; }
    void SetActivationFlags(std::uint32_t nFlags) noexcept { m_nActivationFlags = nFlags; }
    bool can_activate(std::uint32_t nMask) const noexcept { return (m_nActivationFlags & nMask) != 0; }

protected:
    long m_nToolId;
    long m_nTemplate;
    // Bit 0 set by default: a tool that may be used plainly, without a bound item.
    std::uint32_t m_nToolFlags = 1;
    std::uint32_t m_nActivationFlags = 0xFFFFFFFFu;
    long m_nSelectingUpdateFlag = 0;
    long m_nMessageSource = 0;
    IToolMessageSource* m_pMessageSource = nullptr;
    SToolInitInfo m_context;
};

// An extra handle a tracker shows beside its shape (a link handle, for instance). Its place is found
// from the shape's rectangle: first the anchors (0x20 left, else 0x80 right; 0x10 top, else 0x40
// bottom), then the percentages (0x01: x = left + width * dx / 100; 0x02 likewise y with dy), then the
// offsets (0x04: x += dx; 0x08: y += dy), all in device pixels with divisions truncating.
struct STrackItem {
    enum : long {
        anchor_left = 0x20,
        anchor_right = 0x80,
        anchor_top = 0x10,
        anchor_bottom = 0x40,
        percent_x = 0x01,
        percent_y = 0x02,
        offset_x = 0x04,
        offset_y = 0x08,
    };
    long anchor = 0;
    long dx = 0;
    long dy = 0;
    long kind = 0;         // 1000 a link handle, 1001 a crew link handle
    CTool* tool = nullptr; // runs when the handle is dragged; not owned
    long id = 0;           // the hit code the handle answers
    long reserved0 = 0;
    // The icon a button handle shows: -1 the tracker's default, 0 none.
    long icon_id = -1;
    long reserved2 = 256;
    long cursor_x = 9; // the half size of the handle's square, in pixels
    long cursor_y = 9;

    // Where the handle stands for a normalised rectangle.
    POINT position(const RECT& r) const noexcept;
};

// Follows the selected shape with handles; one shared instance per tracker kind. It holds the shape
// it follows for the moment, six switches its subclasses use as they please, and sets of extra
// handles (copies deep-copy them).
class CTracker {
public:
    explicit CTracker(long nKind = 0) noexcept : m_nKind(nKind) {}
    virtual ~CTracker();
    CTracker(const CTracker&) = default;
    CTracker& operator=(const CTracker&) = default;

    virtual void Delete();
    long GetTrackerKind() const noexcept { return m_nKind; }

    virtual void SetShape(CShape* pShape) { m_pShape = pShape; }
    virtual CShape* GetCurrShape() const noexcept { return m_pShape; }

    // Switches 1-6.
    bool GetSwitch(int n) const noexcept { return n >= 1 && n <= 6 && m_switches[n - 1]; }
    void SetSwitch(int n, bool on) noexcept {
        if (n >= 1 && n <= 6)
            m_switches[n - 1] = on;
    }

    void AddTrackItem(const STrackItem& item, int nSet = 0);
    void RemoveAllTrackItems(int nSet = 0);
    // The set shown in an area; the base shows set 0.
    virtual const std::vector<STrackItem>& GetActiveTrackItemSet(const CDrawArea* pArea) const;

    // The module whose resources the tracker's cursors and icons come from (null: the program's).
    void set_dll_instance(void* hModule) noexcept { m_hDllInstance = hModule; }
    void* get_dll_instance() const noexcept { return m_hDllInstance; }

protected:
    long m_nKind;
    CShape* m_pShape = nullptr;
    void* m_hDllInstance = nullptr;
    bool m_switches[6] = {};
    std::vector<std::vector<STrackItem>> m_items;
};

// A shared tracker aimed at one shape for a scope: the shape is given to the tracker when the context
// is made and again when it ends, so whatever the scope called that re-aimed the shared tracker (a
// nested draw or hit test of another shape) leaves it on this one.
class CTrackerUsageContext {
public:
    CTrackerUsageContext(CTracker* pTracker, CShape* pShape) : m_pTracker(pTracker), m_pShape(pShape) {
        if (m_pTracker)
            m_pTracker->SetShape(m_pShape);
    }
    ~CTrackerUsageContext() {
        if (m_pTracker)
            m_pTracker->SetShape(m_pShape);
    }
    CTrackerUsageContext(const CTrackerUsageContext&) = delete;
    CTrackerUsageContext& operator=(const CTrackerUsageContext&) = default;

    CTracker* GetTracker() const noexcept { return m_pTracker; }
    CShape* GetShape() const noexcept { return m_pShape; }

private:
    CTracker* m_pTracker;
    CShape* m_pShape;
};

// A service the program plugs into the library under a number (selectors, the printer commander,
// the task arranger, ...). Each id has one instance, made on first request and owned by the manager.
class Custom_tool {
public:
    Custom_tool() = default;
    virtual ~Custom_tool();
    Custom_tool(const Custom_tool&) = default;
    Custom_tool& operator=(const Custom_tool&) = default;
};

// What a chart's draw area gets its shapes through: the chart's rows as elements, kept in the quad
// index the area draws and hit-tests with. A new one per chart area; its owner frees it. The base
// answers every optional operation with nothing.
class Shapes_collection_tool : public Tree_data_container {
public:
    Shapes_collection_tool() = default;
    ~Shapes_collection_tool() override;

    virtual long collect_shapes(long) { return 0; }
    virtual void edit_chart_columns() {}
    virtual void edit_presentation_columns() {}
    virtual void request_full_refresh() {}
    virtual void edit_successor_columns() {}
    virtual void apply_successor_collector() {}
    virtual void set_shape_manager(CEntityShapeManager* pManager) = 0;
    virtual void set_draw_area(CDrawArea* pArea) = 0;
    virtual void register_shape(CShape* pShape) = 0;
    virtual void attach_to_ui_thread() {}
    virtual void detach_from_ui_thread() {}
    virtual void rebuild_quad_index(long) {}
    virtual CShape* find_shape_by_item(const qItem*) { return nullptr; }
    // The shape of the element. A chart may make its elements' shapes only while they are hit, chosen
    // or dragged (Quad_element_info::draw_shape_on_demand): such an element's shape is made when first
    // asked for here.
    virtual CShape* shape_of(Quad_element_info& element);
    // Paints an element whose shape is made on demand and not made now, as its shape would; false when
    // the tool paints no such element.
    virtual bool draw_element(Quad_element_info& element, HDC dc, CDrawArea& area) {
        (void)element;
        (void)dc;
        (void)area;
        return false;
    }
    // The area painted the tool's elements, marking those it drew with their shapes
    // (Quad_element_info::draw_shown): the shapes made on demand for the others may go.
    virtual void shapes_painted(CDrawArea& area) { (void)area; }
    virtual Quad_element_info* make_element(const Quad_rect& rect, const Shape_info& info) = 0;
    // The element of a stable handle, null for a handle that went.
    virtual Quad_element_info* element_of(std::uint32_t) { return nullptr; }
    // The area is going away: the tool forgets it (and the area forgets the tool's index).
    virtual void forget_draw_area(CDrawArea* pArea) { (void)pArea; }
};
