// The grid tool of a cell of a grid: it drops down under a list cell, modal or modeless. The cell (the
// parent of the tool's graphic object) may refuse to let it close, and is told how it ended. A modeless
// tool deletes itself once its window is gone; switching to another application cancels it.
#pragma once

#include "forms/CVQGridTool.h"

class CListGridItem;
class CVQGraphObject;

class CGridToolForGridItem : public CVQGridTool {
public:
    CGridToolForGridItem(CVQGraphObject* object, CWnd* parent);
    ~CGridToolForGridItem() override;

    void SetGraphObject(CVQGraphObject* object) noexcept { m_object = object; }
    CVQGraphObject* GetGraphObject() const noexcept { return m_object; }
    // The cell the tool serves: the graphic object's parent; null without one.
    CListGridItem* GetCell() const;
    // Holds the frame library's focus propagation while the tool runs (false gives it back).
    void LockFocusPropagation(bool lock);

    // Opens a tool hosting the grid under the cell: modeless with modeless_cell_tool (the tool ends
    // itself; answers 0 once it is shown), else modal: the cell is told of the answer and the tool is
    // gone when this returns IDOK or IDCANCEL; -1 when it could not be made.
    static int OpenForCell(CListGridItem& cell, CVQGrid* grid, std::uint32_t flags, const CString& text,
                           SIZE requested);
    // The modeless tool open now, or null.
    static CGridToolForGridItem* GetCurrentTool();
    // List cells drop their choices down in a modal tool: a one-column grid of the choices, the
    // current one in front; a press on a choice or Enter takes it.
    static void InstallListCellOpener();
    // The modal cell tool running now, or null.
    static CGridToolForGridItem* GetModalTool();

    BOOL OnInitDialog() override;
    bool EndTool(bool ok, bool byMouse) override;

protected:
    void PostNcDestroy() override;
    afx_msg LRESULT OnActivateApp(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void RefreshCell();

    CVQGraphObject* m_object; // not owned
    bool m_lockTaken = false;
    bool m_savedLock = false;
};
