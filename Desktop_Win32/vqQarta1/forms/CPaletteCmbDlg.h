// The colour palette that drops down under a palette cell of an entity grid: modal, placed under the
// cell (above it when the main window has no room below), closed by a picked colour, Enter, Escape or a
// double click. The cell may refuse to let it close with an answer.
#pragma once

#include "mfc/afx_dialog.h"

#include <memory>
#include <string>

class CColorManager;
class CPaletteControl;
class CVQPaletteComboBoxOb;
class CPaletteGridItem;

class CPaletteCmbDlg : public CDialog {
public:
    static constexpr UINT template_id = 3128;
    static constexpr int palette_id = 1;

    explicit CPaletteCmbDlg(CWnd* parent = nullptr);
    ~CPaletteCmbDlg() override;

    void SetOwnerRect(const RECT& screen) noexcept { m_owner = screen; }
    const RECT& GetOwnerRect() const noexcept { return m_owner; }
    // The colour the palette shows selected when it opens.
    void SetColor(COLORREF color);
    COLORREF GetColor() const;
    void SetUserPaletteMode(int mode);
    void SetLockPaletteMode(bool on);
    void SetLocalMode(bool on);
    // What the palette starts with: the cell it drops down for, the cell's data expression and the
    // colour manager of the cell's document (null: the dialog's own).
    void Setup(CPaletteGridItem* cell, const std::string& text, CColorManager* manager);
    CPaletteGridItem* GetCell() const noexcept { return m_pCell; }
    const std::string& GetDataExpression() const noexcept { return m_text; }
    CPaletteControl* GetPalette() const noexcept { return m_palette.get(); }

    // Where a drop-down of the size goes under the owner, inside the main window's client rectangle
    // (in screen coordinates).
    static POINT ComputePosition(const RECT& owner, SIZE size, const RECT& main);

    // Palette cells of the entity grids drop this palette down from now on.
    static void InstallCellOpener();

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The palette cell's button; it is asked whether the drop-down may close.
    CVQPaletteComboBoxOb* m_pOwner = nullptr;

protected:
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnClose();
    afx_msg LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    bool MayClose(int accept) const;
    bool TryEnd(int result);

    // The generated palette the drop-down offers; it outlives the control that shows it.
    std::unique_ptr<CColorManager> m_manager;
    CColorManager* m_pSharedManager = nullptr;
    CPaletteGridItem* m_pCell = nullptr;
    std::string m_text;
    std::unique_ptr<CPaletteControl> m_palette;
    COLORREF m_color = 0;
    int m_userMode = 0;
    bool m_locked = false;
    bool m_local = false;
    RECT m_owner{};
    int m_width = 0, m_height = 0;
    bool m_ended = false;
};
