#include "forms/CPaletteCmbDlg.h"

#include "controls/Modal_counter_guard.h"
#include "forms/cell_on_screen.h"

#include "controls/CPaletteControl.h"
#include "document/CRureVevDoc.h"
#include "entity_grids/entity_cells.h"

#include "mfc/afx_app.h"
#include "vqframe/CVQDialog.h"
#include "win32/win32_user.h"

BEGIN_MESSAGE_MAP(CPaletteCmbDlg, CDialog)
ON_WM_CLOSE()
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CPaletteCmbDlg::CPaletteCmbDlg(CWnd* parent) : CDialog(template_id, parent) {}

CPaletteCmbDlg::~CPaletteCmbDlg() {
    if (m_palette != nullptr && m_palette->GetSafeHwnd() != nullptr)
        m_palette->DestroyWindow();
    m_palette.reset();
}

void CPaletteCmbDlg::SetColor(COLORREF color) {
    m_color = color;
}

COLORREF CPaletteCmbDlg::GetColor() const {
    return m_palette != nullptr ? m_palette->GetPrimaryColor() : m_color;
}

void CPaletteCmbDlg::SetUserPaletteMode(int mode) {
    m_userMode = mode;
    if (m_palette != nullptr)
        m_palette->SetUserPaletteMode(mode);
}

void CPaletteCmbDlg::SetLockPaletteMode(bool on) {
    m_locked = on;
    if (m_palette != nullptr)
        on ? m_palette->LockPaletteMode() : m_palette->UnlockPaletteMode();
}

void CPaletteCmbDlg::SetLocalMode(bool on) {
    m_local = on;
    if (m_palette != nullptr)
        on ? m_palette->EnableLocalMode() : m_palette->DisableLocalMode();
}

void CPaletteCmbDlg::Setup(CPaletteGridItem* cell, const std::string& text, CColorManager* manager) {
    m_pCell = cell;
    m_text = text;
    m_pSharedManager = manager;
}

POINT CPaletteCmbDlg::ComputePosition(const RECT& owner, SIZE size, const RECT& main) {
    return drop_down_position(owner, size, main, Drop_down_left_edge::in_main);
}

BOOL CPaletteCmbDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (HWND holder = ::GetDlgItem(m_hWnd, palette_id))
        ::DestroyWindow(holder);
    CColorManager* manager = m_pSharedManager;
    if (manager == nullptr) {
        m_manager = std::make_unique<CColorManager>();
        manager = m_manager.get();
    }
    m_palette = std::make_unique<CPaletteControl>(nullptr, manager);
    if (!m_palette->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 150}, this, palette_id)) {
        m_palette.reset();
        return TRUE;
    }
    SetUserPaletteMode(m_userMode);
    SetLockPaletteMode(m_locked);
    SetLocalMode(m_local);
    m_palette->SetPaletteItem(m_pCell);
    // The starting colour is only shown (the palette has nothing bound to write it to); in drop-down mode
    // a pick then ends the palette instead of writing the colour anywhere.
    m_palette->SetPrimaryColor(m_color);
    m_palette->StartDropDown(m_text);
    const SIZE needed = m_palette->GetNeededSize();
    m_palette->SetSize(needed.cx, needed.cy);
    m_width = needed.cx + 6;
    m_height = needed.cy + 16;
    // The main window's client area, on the screen, bounds the drop-down (the owner is on the screen).
    RECT main{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (CWnd* frame = AfxGetMainWnd(); frame != nullptr && frame->GetSafeHwnd() != nullptr) {
        ::GetClientRect(frame->GetSafeHwnd(), &main);
        POINT tl{0, 0};
        ::ClientToScreen(frame->GetSafeHwnd(), &tl);
        ::OffsetRect(&main, tl.x, tl.y);
    }
    const POINT at = ComputePosition(m_owner, SIZE{m_width, m_height}, main);
    ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, m_width, m_height, SWP_NOZORDER);
    ::SetFocus(m_palette->GetSafeHwnd());
    if (m_palette->IsDropDownMode() && ::GetCapture() != m_palette->GetSafeHwnd())
        ::SetCapture(m_palette->GetSafeHwnd());
    return FALSE;
}

bool CPaletteCmbDlg::MayClose(int accept) const {
    return m_pOwner == nullptr || m_pOwner->CanCloseDropDown(accept);
}

bool CPaletteCmbDlg::TryEnd(int result) {
    if (m_ended)
        return true;
    if (!MayClose(result == IDOK ? 1 : 0))
        return false;
    m_ended = true;
    if (m_palette != nullptr) {
        m_color = m_palette->GetPrimaryColor();
        if (::GetCapture() == m_palette->GetSafeHwnd())
            ::ReleaseCapture();
    }
    EndDialog(result);
    return true;
}

BOOL CPaletteCmbDlg::PreTranslateMessage(MSG* pMsg) {
    if (const int answer = drop_down_key_answer(*pMsg); answer != 0) {
        TryEnd(answer == 1 ? IDOK : IDCANCEL);
        return TRUE;
    }
    if (pMsg->message == WM_CLOSE && pMsg->hwnd == m_hWnd && TryEnd(IDOK))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CPaletteCmbDlg::OnOK() {
    TryEnd(IDOK);
}

void CPaletteCmbDlg::OnCancel() {
    TryEnd(IDCANCEL);
}

void CPaletteCmbDlg::OnLButtonDblClk(UINT, CPoint) {
    m_ended = true;
    if (m_palette != nullptr)
        m_color = m_palette->GetPrimaryColor();
    EndDialog(IDOK);
}

void CPaletteCmbDlg::OnClose() {
    // The palette ends a drop-down with its answer: a picked colour accepts, anything else cancels.
    const int answer = m_palette != nullptr ? m_palette->GetCloseResult() : 0;
    if (answer == CPaletteControl::result_accepted && TryEnd(IDOK))
        return;
    TryEnd(IDCANCEL);
}

namespace {

bool open_color_drop_down(CPaletteGridItem& cell, COLORREF& color) {
    HWND grid = nullptr;
    const RECT owner = cell_on_screen(cell, grid);
    CPaletteCmbDlg dialog(CWnd::FromHandle(grid));
    dialog.m_pOwner = &cell.GetDropDownButton();
    dialog.SetOwnerRect(owner);
    dialog.SetColor(color);
    // The modes the cell's button opened the drop-down with.
    const CPaletteGridItem::Drop_down_modes& modes = cell.GetDropDownModes();
    dialog.SetUserPaletteMode(modes.userPalette ? 1 : 0);
    dialog.SetLockPaletteMode(modes.lock);
    dialog.SetLocalMode(modes.localMode);
    auto* document = dynamic_cast<CRureVevDoc*>(cell.GetDocument());
    dialog.Setup(&cell, modes.text, document != nullptr ? document->GetColorManager() : nullptr);
    Modal_counter_guard guard;
    if (dialog.DoModal() != IDOK)
        return false;
    const COLORREF picked = dialog.GetColor();
    if (picked == CPaletteControl::empty_value)
        return false;
    color = picked;
    return true;
}

} // namespace

void CPaletteCmbDlg::InstallCellOpener() {
    set_color_drop_down_opener(open_color_drop_down);
}

LRESULT CPaletteCmbDlg::OnKickIdle(WPARAM, LPARAM lParam) {
    // The application's idle work goes on while the drop-down is open.
    return vqRunModalIdle(static_cast<LONG>(lParam));
}
