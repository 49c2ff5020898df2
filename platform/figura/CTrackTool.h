// The tools that drag: the track tool moves or sizes the shapes of its area while the left button is
// held, in a message loop of its own, and the standard pointer selects and starts the track tool.
#pragma once

#include "figura/CTool.h"

#include "win32/win32_types.h"

#include <vector>

class CDrawArea;
class CShape;

// Where a drag stands, in the area's logical units.
struct STrackContext {
    CDrawArea* area = nullptr;
    // The shape pressed and the part of it (1 body, 16-23 a handle).
    CShape* shape = nullptr;
    long hit_code = 0;
    POINT start{0, 0};
    POINT last{0, 0};
    POINT current{0, 0};
    // The step of this move and the whole way from the start.
    long dx = 0, dy = 0;
    long total_dx = 0, total_dy = 0;
    bool moved = false;
};

// Drags the selected shapes of its context's area (or the shape pressed, for a handle). A press
// begins the drag and runs the message loop until the button comes up (answer 16, or 4112 without a
// move), Escape, a lost capture or WM_QUIT (the shapes go back; answer 0). Derived tools that drag
// across several areas override the three notification steps.
class CTrackTool : public CTool {
public:
    explicit CTrackTool(long nToolId = 60001) noexcept : CTool(nToolId) {}
    ~CTrackTool() override;

    int OnLButtonDown(int x, int y, int convert) override;
    int OnMouseMove(int x, int y, int flag) override;
    int OnLButtonUp(int x, int y, int convert) override;
    int OnKeyDown(UINT nKey, UINT nRepeat) override;
    int RunMessageLoop() override;

    // Without the loop the host feeds the moves and the release itself.
    void SetModal(bool bModal) noexcept { m_bModal = bModal; }
    bool IsModal() const noexcept { return m_bModal; }
    bool IsTracking() const noexcept { return m_bTracking; }

    // Sets the drag's start from the context; the shapes have not moved yet.
    virtual void InitPrimitives();
    STrackContext& GetTrackContext() noexcept { return m_track; }
    const STrackContext& GetTrackContext() const noexcept { return m_track; }

    // Moves the tracked shapes by the context's step.
    virtual void DoMove();
    virtual void NofifyObjectsOnBeginTracking();
    virtual void NofifyObjectsOnEndTracking();

protected:
    // The shapes a drag moves: the pressed shape for a handle, else the area's trackable selection.
    virtual std::vector<CShape*> tracked_shapes() const;
    // What the track tool's own drag moves: the pressed shape for a handle, else the trackable selection.
    std::vector<CShape*> pressed_or_selected_shapes() const;
    // Ends the drag; without `bCommit` every shape goes back by the whole way.
    void end_tracking(bool bCommit);
    // While the drag ends: whether it is kept (the release) or taken back (Escape, a lost capture).
    bool IsEnding() const noexcept { return m_bEnding; }
    bool IsCommitting() const noexcept { return m_bEnding && m_bCommitting; }

private:
    void step_to(POINT logical);

    STrackContext m_track;
    bool m_bTracking = false;
    bool m_bEnding = false;
    bool m_bCommitting = false;
    bool m_bModal = true;
};

// The standard pointer (id 60000): a click selects the shape under it (Ctrl toggles, Shift adds), a
// press on a selected shape or on a handle drags with the track tool, and a press on nothing drags a
// rubber band that selects the shapes inside it.
class CPointerTool : public CTool {
public:
    explicit CPointerTool(long nToolId = 60000) noexcept : CTool(nToolId) {}
    ~CPointerTool() override;

    int OnLButtonDown(int x, int y, int convert) override;
    int OnMouseMove(int x, int y, int flag) override;
    int OnLButtonUp(int x, int y, int convert) override;
    // 2 when the other tool reports a press without a move, 1 otherwise; 0 without a tool.
    int RunTool(int x, int y, CTool* pTool, CTracker* pTracker, CShape* pShape) override;

    bool IsBanding() const noexcept { return m_bBanding; }
    // The tool a press handed its drag to, fed move by move; null when none drags.
    CTrackTool* GetDraggingTool() const noexcept { return m_pDragging; }
    // The band in logical units, normalised.
    RECT GetBandRect() const noexcept;

private:
    void draw_band(const RECT& logical) const;
    // A click without a move on one of several selected shapes keeps only that one.
    void after_drag(int result, CShape* shape, bool bWasSelected, bool bShift);

    bool m_bBanding = false;
    // A drag that the host feeds move by move (no window to run a loop on).
    CTrackTool* m_pDragging = nullptr;
    CShape* m_pPressed = nullptr;
    bool m_bPressedWasSelected = false;
    bool m_bPressShift = false;
    POINT m_bandStart{0, 0};
    POINT m_bandEnd{0, 0};
};
