// The library's mouse tools for editing drawings and dialog layouts, with the settings a program
// chooses when it installs them: which control a dialog-control tool places and with which cursor,
// which link a link tool draws, how an arranger lines figures up.
#pragma once

#include "figura/CTool.h"
#include "figura/CTrackTool.h"

#include <vector>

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
class CInsertFigureTool : public CSizerTool {
public:
    explicit CInsertFigureTool(long nToolId) noexcept : CSizerTool(nToolId) {}
    ~CInsertFigureTool() override;

    // The drag begins at (x, y) (logical units); the flags are the press's keys.
    virtual int OnBeginTracking(int x, int y, int nFlags);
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

private:
    void draw_feedback() const;

    POINT m_start{0, 0};
    POINT m_end{0, 0};
    long m_nTrackingValue = 0;
    bool m_bFeedback = false;
    CShape* m_pInserted = nullptr;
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
class CLinkTool : public CTrackTool {
public:
    CLinkTool(long nToolId, long nLinkCode) noexcept : CTrackTool(nToolId), m_nLinkCode(nLinkCode) {}
    ~CLinkTool() override;
    long GetLinkCode() const noexcept { return m_nLinkCode; }
    void SetDrawLinkLineMode(long nMode) noexcept { m_nLineMode = nMode; }
    long GetDrawLinkLineMode() const noexcept { return m_nLineMode; }
    // The template of the links the tool makes; 0 or less: its link code stands for it.
    void SetTemplateId(long nTemplateId) noexcept { m_nTemplateId = nTemplateId; }
    long GetTemplateId() const noexcept { return m_nTemplateId; }

    // The shape a release at a point (logical units) links to: another shape's body, else none.
    CShape* FindTarget(POINT logical) const;

    void NofifyObjectsOnBeginTracking() override;
    void DoMove() override;
    void NofifyObjectsOnEndTracking() override;

private:
    // The line from the press to the mouse, drawn and taken away again by inverting.
    void draw_line(POINT to) const;

    long m_nLinkCode;
    long m_nLineMode = 0;
    long m_nTemplateId = 0;
    bool m_bLineShown = false;
    POINT m_lineEnd{0, 0};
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
