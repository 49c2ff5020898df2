// The grid tool: a small popup that hosts a grid and drops down under a grid cell. It keeps the mouse,
// passes presses and moves inside it to its grid, grows from the one corner that points away from the
// cell, and closes on a press outside it, on Enter and on Escape.
#pragma once

#include "mfc/afx_dialog.h"
#include "vqkernel/fit_binding.h"

#include <cstdint>

class CVQGrid;
class CVQGridControl;

class CVQGridTool : public CDialog, public CFitServer {
public:
    static constexpr UINT template_id = 190;
    static constexpr int grid_control_id = 112;
    // The grid asks the tool to close with the OK answer (wParam bit 4).
    static constexpr UINT end_tool_message = 0x423;
    // Tool flags: start an incremental search with the text; a cell tool that runs modeless and deletes
    // itself.
    enum : std::uint32_t { start_search = 1, modeless_cell_tool = 0x1000 };
    // Placement flags.
    enum : std::uint32_t {
        align_left = 1,  // on the cell's left edge, growing to the right
        align_right = 2, // on its right edge
        below = 4,
        above = 8,
        resizing = 16,
        sizing_cursor = 32
    };

    explicit CVQGridTool(CWnd* parent = nullptr);
    ~CVQGridTool() override;

    void SetCellRect(const RECT& screen) noexcept { m_cell = screen; }
    void SetRequestedSize(SIZE size) noexcept { m_requested = size; }
    void SetToolInfo(std::uint32_t word, std::uint32_t flags, const CString& text);
    // Hosts the grid without owning it; the tool becomes the grid's message target.
    void SetGrid(CVQGrid* grid);
    CVQGrid* GetGrid() const noexcept { return m_grid; }
    CVQGridControl* GetGridControl() const noexcept { return m_gridControl; }
    std::uint32_t GetPlacement() const noexcept { return m_placement; }
    std::uint32_t GetToolFlags() const noexcept { return m_toolFlags; }
    const CString& GetToolText() const noexcept { return m_toolText; }
    bool IsModeless() const noexcept { return m_modeless; }
    // How much the last placement changed the window's size; OnInitDialog gives it to the grid control.
    SIZE GetGridGrowth() const noexcept { return m_gridGrowth; }
    // Set once the window was hidden through a change of its position.
    int IsHidden() const noexcept { return m_hidden; }
    // Creates the tool modeless over the parent.
    BOOL Create(CWnd* parent);
    // Closes the tool with the OK or Cancel answer; true when it closed.
    virtual bool EndTool(bool ok, bool byMouse);

    // Where a tool of the window rectangle goes for the cell inside the work area, and the placement
    // flags that gives.
    static RECT ComputePlacement(const RECT& window, const RECT& cell, SIZE requested, const RECT& work,
                                 std::uint32_t& placement);
    // The hit code of the corner the tool grows from (HTBOTTOMRIGHT, HTTOPRIGHT, HTTOPLEFT, HTBOTTOMLEFT).
    static int ResizeCorner(std::uint32_t placement);
    // A window rectangle dragged at its resize corner to the point: no edge comes within 20 pixels of
    // the fixed one.
    static RECT ResizeTo(const RECT& window, POINT screen, std::uint32_t placement);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg LRESULT OnNcActivate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWindowPosChanging(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEndToolMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    bool AtResizeCorner(POINT screen) const;

    CVQGridControl* m_gridControl = nullptr; // made with the tool, its window a child of the tool's
    CVQGrid* m_grid = nullptr;
    std::uint32_t m_toolWord = 0;
    std::uint32_t m_toolFlags = 0;
    CString m_toolText;
    RECT m_cell{};
    SIZE m_requested{};
    std::uint32_t m_placement = 0;
    // The client rectangle of this tool's previous WM_SIZE, taken when the grid control is made: the grid
    // keeps its distances to the edges from it.
    RECT m_previousClient{};
    SIZE m_gridGrowth{};
    int m_hidden = 0;
    bool m_modeless = false;
};
