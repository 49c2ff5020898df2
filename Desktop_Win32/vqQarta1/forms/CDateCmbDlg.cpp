#include "forms/CDateCmbDlg.h"

#include "controls/Modal_counter_guard.h"
#include "forms/cell_on_screen.h"

#include "controls/CCalendarViewContainer.h"
#include "entity_grids/entity_cells.h"

#include "mfc/afx_app.h"
#include "vqframe/CVQDialog.h"
#include "win32/win32_user.h"

BEGIN_MESSAGE_MAP(CDateCmbDlg, CDialog)
ON_WM_CLOSE()
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

CDateCmbDlg::CDateCmbDlg(CWnd* parent) : CDialog(template_id, parent) {}

CDateCmbDlg::~CDateCmbDlg() {
    if (m_calendar != nullptr && m_calendar->GetSafeHwnd() != nullptr)
        m_calendar->DestroyWindow();
}

void CDateCmbDlg::SetDate(const vq_date& date) {
    m_date = date;
    if (m_calendar != nullptr && !date.IsNull())
        m_calendar->SetDate(date);
}

vq_date CDateCmbDlg::GetDate() const {
    return m_calendar != nullptr ? m_calendar->GetDate() : m_date;
}

POINT CDateCmbDlg::ComputePosition(const RECT& owner, SIZE size, const RECT& main) {
    return drop_down_position(owner, size, main, Drop_down_left_edge::on_screen);
}

BOOL CDateCmbDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The template's placeholder gives way to the calendar, which sizes itself.
    if (HWND holder = ::GetDlgItem(m_hWnd, calendar_id))
        ::DestroyWindow(holder);
    m_calendar = std::make_unique<CCalendarViewContainer>();
    if (!m_calendar->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 150}, this, calendar_id)) {
        m_calendar.reset();
        return TRUE;
    }
    if (!m_date.IsNull())
        m_calendar->SetDate(m_date);
    RECT calendar{};
    ::GetWindowRect(m_calendar->GetSafeHwnd(), &calendar);
    m_width = calendar.right - calendar.left + 6;
    m_height = calendar.bottom - calendar.top + 6;
    RECT main{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (CWnd* frame = AfxGetMainWnd(); frame != nullptr && frame->GetSafeHwnd() != nullptr)
        ::GetWindowRect(frame->GetSafeHwnd(), &main);
    const POINT at = ComputePosition(m_owner, SIZE{m_width, m_height}, main);
    ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, m_width, m_height, SWP_NOZORDER);
    ::MoveWindow(m_calendar->GetSafeHwnd(), 1, 1, calendar.right - calendar.left,
                 calendar.bottom - calendar.top, TRUE);
    ::SetFocus(m_calendar->GetSafeHwnd());
    return FALSE;
}

bool CDateCmbDlg::MayClose(int accept) const {
    return m_pOwner == nullptr || m_pOwner->CanCloseDropDown(accept);
}

bool CDateCmbDlg::TryEnd(int answer) {
    // Once ended, the calendar losing the focus asks nothing more.
    if (m_answer != 0)
        return true;
    if (!MayClose(answer == 1 ? 1 : 0))
        return false;
    m_answer = answer;
    if (m_calendar != nullptr)
        m_date = m_calendar->GetDate();
    EndDialog(answer == 1 ? IDOK : IDCANCEL);
    return true;
}

BOOL CDateCmbDlg::PreTranslateMessage(MSG* pMsg) {
    if (const int answer = drop_down_key_answer(*pMsg); answer != 0) {
        TryEnd(answer);
        return TRUE;
    }
    if (pMsg->message == WM_LBUTTONDBLCLK || (pMsg->message == WM_CLOSE && pMsg->hwnd == m_hWnd)) {
        // A double click in the calendar, or a close posted to the dialog, accepts.
        TryEnd(1);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CDateCmbDlg::OnOK() {
    TryEnd(1);
}

void CDateCmbDlg::OnCancel() {
    TryEnd(2);
}

void CDateCmbDlg::OnClose() {
    // The calendar closes the dialog with its answer: a picked day accepts, anything else cancels.
    const int answer = m_calendar != nullptr ? m_calendar->GetCloseResult() : 0;
    if (answer == CCalendarViewContainer::close_ok && TryEnd(1))
        return;
    TryEnd(2);
}

namespace {

bool open_date_drop_down(CDateGridItem& cell, vq_date& date) {
    HWND grid = nullptr;
    const RECT owner = cell_on_screen(cell, grid);
    CDateCmbDlg dialog(CWnd::FromHandle(grid));
    dialog.m_pOwner = &cell.GetDropDownButton();
    dialog.SetOwnerRect(owner);
    dialog.SetDate(date);
    Modal_counter_guard guard;
    if (dialog.DoModal() != IDOK)
        return false;
    date = dialog.GetDate();
    return true;
}

} // namespace

void CDateCmbDlg::InstallCellOpener() {
    set_date_drop_down_opener(open_date_drop_down);
}

LRESULT CDateCmbDlg::OnKickIdle(WPARAM, LPARAM lParam) {
    // The application's idle work goes on while the drop-down is open.
    return vqRunModalIdle(static_cast<LONG>(lParam));
}
