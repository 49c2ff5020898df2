// The library's mouse tools for editing drawings and dialog layouts, with the settings a program
// chooses when it installs them: which control a dialog-control tool places and with which cursor,
// which link a link tool draws, how an arranger lines figures up.
#pragma once

#include "figura/CTool.h"
#include "figura/CTrackTool.h"

#include <string>
#include <vector>

class CEntityShapeManager;
class CShapeManager;

// Moves the selected shapes: the track tool under the id the library's pointer asks for.
class CMoverTool : public CTrackTool {
public:
    static constexpr long default_id = 60001;
    explicit CMoverTool(long nToolId = default_id) noexcept : CTrackTool(nToolId) {}
};

// Sizes one shape by its handles: the track tool on the handle pressed.
class CSizerTool : public CTrackTool {
public:
    static constexpr long default_id = 60002;
    explicit CSizerTool(long nToolId = default_id) noexcept : CTrackTool(nToolId) {}
};

// Inserts a figure of its template (the draw object registered under that id): a drag in the area
// shows the figure's rectangle as it grows, the release makes the figure there and selects it, Escape
// or a lost capture makes none. A click without a drag makes nothing either.
// A derived tool may make its figure at the press instead (CreateShapes): the drag then sizes that
// figure from the press to the mouse, the release selects it, and a drag given up deletes it again.
class CInsertFigureTool : public CSizerTool {
public:
    explicit CInsertFigureTool(long nToolId) noexcept : CSizerTool(nToolId) {}
    ~CInsertFigureTool() override;

    // The drag begins at (x, y) (logical units); the flags are the press's keys. Asks CreateShapes
    // for the figure of the press.
    virtual int OnBeginTracking(int x, int y, int nFlags);
    // The figure made at the press at (x, y) (logical units), held by the area's manager, for the drag
    // to size; null: none, and the release makes the template's figure. The base makes none.
    virtual CShape* CreateShapes(int x, int y);
    // The figure CreateShapes gave for the drag under way; null when none, or when it has left the
    // area's manager since.
    CShape* GetCreatedShape() const noexcept;
    // The manager of the area's shapes when it manages the shapes of items; null otherwise.
    CEntityShapeManager* GetEntityShapeManager() const noexcept;
    // The drag ended with the release: the figure is made over the rectangle dragged (null: none).
    virtual CShape* OnEndTracking();
    // Forgets what the drag reached so far; answers 0.
    virtual int ResetTracking();
    // The drag was given up: the feedback goes, nothing is made.
    virtual void OnCancelTracking();
    // Whether the tool keeps the shapes' own tracking; the base answers 0 (it moves none).
    virtual int TracksShapes() const { return 0; }

    // The rectangle dragged so far (logical units, normalised), and how far the mouse went.
    RECT GetInsertRect() const noexcept;
    long GetTrackingValue() const noexcept { return m_nTrackingValue; }
    // The figure the last release made (null: none); it belongs to the area's manager.
    CShape* GetInsertedFigure() const noexcept { return m_pInserted; }

    void NofifyObjectsOnBeginTracking() override;
    void DoMove() override;
    void NofifyObjectsOnEndTracking() override;

protected:
    std::vector<CShape*> tracked_shapes() const override { return {}; }
    // A tool that ends its drag itself forgets the figure of the press, leaving it where it is.
    void forget_created_shape() noexcept {
        m_pCreated = nullptr;
        m_pCreatedIn = nullptr;
    }

private:
    void draw_feedback() const;

    POINT m_start{0, 0};
    POINT m_end{0, 0};
    long m_nTrackingValue = 0;
    bool m_bFeedback = false;
    CShape* m_pInserted = nullptr;
    CShape* m_pCreated = nullptr;
    // The manager that held the created figure when it was made (null: the tool had no area).
    const CShapeManager* m_pCreatedIn = nullptr;
};

// Sizes every selected shape together.
class CMultiSelSizerTool : public CTool {
public:
    explicit CMultiSelSizerTool(long nToolId) noexcept : CTool(nToolId) {}
};

// Makes every selected shape as large as the largest.
class CMultiSelLargerTool : public CTool {
public:
    explicit CMultiSelLargerTool(long nToolId) noexcept : CTool(nToolId) {}
};

// Places a dialog control of one kind, showing its cursor while it is selected.
class CDlgCtrlTool : public CTool {
public:
    CDlgCtrlTool(long nToolId, long nControlKind, long nCursorId) noexcept
        : CTool(nToolId), m_nControlKind(nControlKind), m_nCursorId(nCursorId) {}
    long GetControlKind() const noexcept { return m_nControlKind; }
    long GetCursorId() const noexcept { return m_nCursorId; }

private:
    long m_nControlKind;
    long m_nCursorId;
};

// Draws a link of one code between two shapes: pressed on a shape's link handle, it follows the mouse
// with a line and, released over another shape, asks the shape manager to make the link.
// The drag's steps are the tool's own to change: OnBeginTracking at the press takes the pressed shape
// as the tracked one, EndLinkAction at a release that moved makes the link to the target. The link's
// template (the template id, else the link code) may hold the scripts of its actions.
class CLinkTool : public CInsertFigureTool {
public:
    CLinkTool(long nToolId, long nLinkCode) noexcept : CInsertFigureTool(nToolId), m_nLinkCode(nLinkCode) {}
    ~CLinkTool() override;
    long GetLinkCode() const noexcept { return m_nLinkCode; }
    void SetDrawLinkLineMode(long nMode) noexcept { m_nLineMode = nMode; }
    long GetDrawLinkLineMode() const noexcept { return m_nLineMode; }
    // The template of the links the tool makes; 0 or less: its link code stands for it.
    void SetTemplateId(long nTemplateId) noexcept { m_nTemplateId = nTemplateId; }
    long GetTemplateId() const noexcept { return m_nTemplateId; }
    long GetLinkTemplate() const noexcept { return m_nTemplateId > 0 ? m_nTemplateId : m_nLinkCode; }

    // A field of the link template (empty when the repository keeps no such template or field).
    std::string GetTemplateString(const char* field) const;
    // The scripts of the link's actions kept in its template: made, its start taken, its end let go.
    std::string GetCreateAction() const { return GetTemplateString("Create"); }
    std::string GetStartLinkAction() const { return GetTemplateString("StartLink"); }
    std::string GetEndLinkAction() const { return GetTemplateString("EndLink"); }

    // The tracker the tracked shape follows the drag with once the link is begun; not owned.
    void SetAfterCreateTracker(CTracker* pTracker) noexcept { m_pAfterCreate = pTracker; }
    CTracker* GetAfterCreateTracker() const noexcept { return m_pAfterCreate; }

    // The shape whose link the drag draws; null without one, or once it has left the area's manager.
    CShape* GetTrackedShape() const noexcept;
    void SetTrackedShape(CShape* pShape) noexcept;
    // Where the drag stands now (logical units).
    POINT GetEndPoint() const noexcept { return GetTrackContext().current; }

    // The shape a release at a point (logical units) links to: another shape's body, else none.
    CShape* FindTarget(POINT logical) const;
    // The target in the tool's own area and the part of it hit; null (hit 0) for none.
    virtual CShape* GetLinkTarget(POINT logical, long& hit) const;
    // Whether a link may end on a shape of another view; the base keeps to its own area.
    virtual bool CanLinkBetweenViews() const { return false; }
    // The target for a tool that links between views, with the area it lies in: the base looks in its
    // own area only.
    virtual CShape* get_link_target(POINT logical, long& hit, CDrawArea** ppTargetArea) const;

    // The press at (x, y): the pressed shape becomes the tracked one; the line starts there.
    int OnBeginTracking(int x, int y, int nFlags) override;
    // The release after a move: links the tracked shape to the target under the end point through the
    // area's manager (nothing without a tracked shape or a target).
    virtual void EndLinkAction();

    void NofifyObjectsOnBeginTracking() override;
    void DoMove() override;
    void NofifyObjectsOnEndTracking() override;

protected:
    std::vector<CShape*> tracked_shapes() const override { return pressed_or_selected_shapes(); }

private:
    // The line from the press to the mouse, drawn and taken away again by inverting.
    void draw_line(POINT to) const;

    long m_nLinkCode;
    long m_nLineMode = 0;
    long m_nTemplateId = 0;
    bool m_bLineShown = false;
    POINT m_lineEnd{0, 0};
    CTracker* m_pAfterCreate = nullptr;
    CShape* m_pTracked = nullptr;
    const CShapeManager* m_pTrackedIn = nullptr;
};

// Selects a range of the area with the mouse: the press takes its first corner, the moves its second,
// the release completes the range and runs the range action; Escape gives the range up. It works fed
// move by move by its host (points in logical units when `convert` is zero), with or without a window
// to draw the range's feedback in.
class CSelectRangeTool : public CTool {
public:
    explicit CSelectRangeTool(long nToolId) noexcept : CTool(nToolId) {}
    ~CSelectRangeTool() override;

    int OnLButtonDown(int x, int y, int convert) override;
    int OnMouseMove(int x, int y, int flag) override;
    int OnLButtonUp(int x, int y, int convert) override;
    int OnKeyDown(UINT nKey, UINT nRepeat) override;
    void OnUnselect() override { EndRange(false); }

    bool IsSelecting() const noexcept { return m_bSelecting; }
    // The range as recorded: the first corner (the press) and the second (the mouse), in logical units.
    const LONG* GetRange() const noexcept { return m_range; }
    POINT GetFirstCorner() const noexcept { return POINT{m_range[0], m_range[1]}; }
    POINT GetSecondCorner() const noexcept { return POINT{m_range[2], m_range[3]}; }
    RECT GetRangeRect() const noexcept;
    // The manager of the area's shapes when it manages the shapes of items; null otherwise.
    CEntityShapeManager* GetEntityShapeManager() const noexcept;
    // Hands the range to the scripts: the globals "RangeX1", "RangeY1" (the first corner), "RangeX2"
    // and "RangeY2" (the second), whole logical units.
    void SetRangeParametersInBasic() const;
    static constexpr const char* range_variables[4] = {"RangeX1", "RangeY1", "RangeX2", "RangeY2"};

protected:
    // The range is complete; the base does nothing.
    virtual void OnRangeSelected() {}
    // Shows (or takes away) the range's feedback: the base inverts a dotted rectangle in the window.
    virtual void ShowRange(bool bShow);
    // Ends the range; with `bComplete` the range action runs.
    void EndRange(bool bComplete);
    // The range shown so far goes, and its second corner moves to the point.
    void move_range_end(int x, int y, int convert);

private:
    LONG m_range[4] = {0, 0, 0, 0};
    bool m_bSelecting = false;
    bool m_bShown = false;
};

// Inserts once the range is complete: a tool whose context holds what it inserts in gets the range
// action, insert_in_range, for each completed range.
class CDelayedInsertTool : public CSelectRangeTool {
public:
    explicit CDelayedInsertTool(long nToolId) noexcept : CSelectRangeTool(nToolId) {}
    ~CDelayedInsertTool() override;

    // Whether the context has somewhere to insert: an area or a tracker.
    virtual bool IsContextValid() const;
    // The range action.
    virtual void insert_in_range() = 0;

protected:
    void OnRangeSelected() override;
};

// Lines the selected figures up by an arrangement (a combination of the library's arrangement bits).
class CFigureArranger : public CTool {
public:
    CFigureArranger(long nToolId, long nArrangement) noexcept
        : CTool(nToolId), m_nArrangement(nArrangement) {}
    long GetArrangement() const noexcept { return m_nArrangement; }

private:
    long m_nArrangement;
};
