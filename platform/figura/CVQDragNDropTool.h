// Dragging kernel items between windows: the items a drag carries, the windows that take part as
// drop sites, and the tool that runs one drag from the press of the left button to its release.
#pragma once

#include "vqkernel/qItem.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_types.h"

#include <functional>
#include <string>
#include <vector>

class CDocument;

// The drag-and-drop scripts a form gives a control that items are dragged from and dropped on.
struct Drag_drop_expressions {
    std::string can_drag;
    std::string on_start_dragging;
    std::string on_cancel_dragging;
    std::string can_drop;
    std::string on_drop;
};

// The items a drag carries, each held by a kernel reference for as long as the drag runs.
class CDragItemSet {
public:
    void Add(qItem* item);
    bool IsEmpty() const noexcept { return m_items.empty(); }
    int GetCount() const noexcept { return static_cast<int>(m_items.size()); }
    qItem* GetAt(int i) const;
    bool Contains(const qItem* item) const;

private:
    std::vector<qItemPtr> m_items;
};

// A window that takes part in drags of items: it may scroll while a drag passes over it and may take
// the items dropped on it. Sites register their windows so that a drag finds them under the cursor.
class Item_drop_site {
public:
    virtual ~Item_drop_site() = default;
    // 0: no scrolling at this client point; other values are the site's own scroll requests.
    virtual int GetAutoScrollStatus(POINT client) {
        (void)client;
        return 0;
    }
    virtual void DoAutoScroll(int status) { (void)status; }
    virtual bool CanDrop(const CDragItemSet& items, POINT client) = 0;
    // Takes the items; false when it did not.
    virtual bool OnDrop(const CDragItemSet& items, POINT client) = 0;

    static void Register(HWND hwnd, Item_drop_site* site);
    static void Unregister(HWND hwnd);
    // The site of a registered, live window; null otherwise.
    static Item_drop_site* FromWindow(HWND hwnd);
};

class CVQDragNDropTool {
public:
    enum class Outcome { none, cancelled, dropped, refused };
    static constexpr int default_no_drag_radius = 3;

    explicit CVQDragNDropTool(CDocument* document = nullptr);
    ~CVQDragNDropTool();
    CVQDragNDropTool(const CVQDragNDropTool&) = delete;
    CVQDragNDropTool& operator=(const CVQDragNDropTool&) = delete;

    CDocument* GetDocument() const noexcept { return m_pDocument; }
    void SetNoDragRadius(int radius) noexcept { m_nRadius = radius < 0 ? 0 : radius; }
    int GetNoDragRadius() const noexcept { return m_nRadius; }

    // After a press at `start` (client point of `window`), follows the mouse while the left button is
    // held: true once it moves further than the no-drag radius from the start; false when the button
    // comes up first, Escape is pressed or the capture goes elsewhere.
    bool detect_vertical_drag(HWND window, POINT start);
    // The picture that follows the cursor: `size` pixels painted by `paint`, held at `hotSpot`.
    void PrepareDragImage(SIZE size, POINT hotSpot, const std::function<void(HDC)>& paint);
    // The drag: until the left button comes up (a drop on the site under the cursor, when it takes the
    // items), Escape, the right button or a lost capture (cancelled). `start` is where the drag began on
    // the screen. False when there was nothing to drag.
    bool StartDragging(const CDragItemSet& items, POINT start, int mode);

    Outcome GetOutcome() const noexcept { return m_outcome; }
    // The window of the picture while a drag runs; null otherwise.
    HWND GetImageWindow() const noexcept { return m_hImage; }

    // One step of the loop, for callers and tests that move the mouse themselves: the site under a
    // screen point and whether it takes the items there.
    Item_drop_site* FindDropSite(POINT screen, HWND* window = nullptr);
    bool CanDropAt(const CDragItemSet& items, POINT screen);

private:
    void ShowImage(POINT screen);
    void HideImage();

    CDocument* m_pDocument;
    int m_nRadius = default_no_drag_radius;
    HWND m_hCapture = nullptr;
    win32::Bitmap m_hBitmap;
    SIZE m_imageSize{0, 0};
    POINT m_hotSpot{0, 0};
    HWND m_hImage = nullptr;
    Outcome m_outcome = Outcome::none;
};
