// The colour combo of forms: a grid host whose one cell is a palette cell with a drop-down button. The
// cell shows the colour the data expression gives for the control's item and writes a picked colour
// through the action (the colour bound as UserInput).
#pragma once

#include "entity_grids/CFitDlgControl.h"

#include "entity_grids/CGrid4EntityCombo.h"

#include <string>

class CDocument;
class CEntityPaletteGridItem;

class CPaletteCombo : public One_cell_grid_host {
public:
    static constexpr const char* window_class = "PaletteCombo";

    CPaletteCombo();
    ~CPaletteCombo() override;

    BOOL Create(const char* name, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The data expression the cell shows and the statement that writes a pick.
    void SetPaletteExpression(const std::string& data_expression, const std::string& action_code);
    // The document the cell takes its colours from.
    void SetColorSource(CDocument* source);
    // The factory's cell as a palette cell; null when it is of another kind.
    CEntityPaletteGridItem* GetPaletteItem() const;
    bool WasUpdatedOnce() const { return m_bUpdatedOnce; }
    // The script expression whose value, as text, is the combo's tip; empty for none.
    void SetTooltipExpression(const std::string& expression) { m_tooltipExpr = expression; }
    const std::string& GetTooltipExpression() const noexcept { return m_tooltipExpr; }
    std::string GetTooltipText();
    // The whole combo is the tool while its expression gives a text.
    INT_PTR OnToolHitTest(CPoint point, TOOLINFOA* pTI) const override;

    using CFitClient::Run;
    // The host's run; a state refresh (8) reads the cell again.
    long Run(long code) override;
    int OnRun(long code, long index, CFitFace* sender, long extra) override;
    // The first activation reads the cell; later ones leave it to the refreshes.
    void Activate() override;
    bool ProcessQueuedSensors() override;
    HWND GetControlHwnd() const override { return m_hWnd; }

protected:
    void on_data_server_changed(CFitServer* server, long a, long b) override;

private:
    explicit CPaletteCombo(CEntityPaletteGridItem* cell);
    void UpdateCell();

    bool m_bUpdatedOnce = false;
    std::string m_tooltipExpr;
    mutable std::string m_tipText;
};
