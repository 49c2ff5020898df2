#include "desktop/CInvariantsWizardDlg.h"

#include "vqgrid/CFitGrid.h"
#include "vqgrid/CVQItemFactory.h"
#include "vqkernel/ports/Doc_item.h"
#include "win32/win32_user.h"

BEGIN_MESSAGE_MAP(CInvariantsWizardDlg, CVQDialog)
ON_COMMAND(CInvariantsWizardDlg::go_to_code_id, OnGoToCode)
ON_WM_SIZE()
END_MESSAGE_MAP()

CInvariantsWizardDlg::CInvariantsWizardDlg(CVQItemFactory* factory, CWnd* pParent)
    : CVQDialog(IDD, pParent), m_pFactory(factory) {}

CInvariantsWizardDlg::~CInvariantsWizardDlg() {
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.DestroyWindow();
}

BOOL CInvariantsWizardDlg::OnInitDialog() {
    CVQDialog::OnInitDialog();
    m_strFirst.Empty();
    m_strSecond.Empty();
    m_strThird.Empty();
    RECT frame{};
    if (HWND holder = ::GetDlgItem(m_hWnd, frame_id)) {
        ::GetWindowRect(holder, &frame);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&frame), 2);
    }
    if (m_grid.Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP, frame, this, grid_id))
        m_grid.InitGrid(m_pFactory.get());
    ShowWindow(SW_MAXIMIZE);
    PlaceControls();
    return TRUE;
}

// The grid takes the room the buttons leave under it; the buttons keep to the bottom right corner.
void CInvariantsWizardDlg::PlaceControls() {
    if (m_hWnd == nullptr)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    constexpr int margin = 8;
    constexpr int gap = 6;
    int x = client.right - margin;
    int button_top = client.bottom - margin;
    for (int id : {IDCANCEL, IDOK, static_cast<int>(go_to_code_id)}) {
        HWND button = ::GetDlgItem(m_hWnd, id);
        if (button == nullptr)
            continue;
        RECT r{};
        ::GetWindowRect(button, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        x -= w;
        button_top = client.bottom - margin - h;
        ::MoveWindow(button, x, button_top, w, h, TRUE);
        x -= gap;
    }
    const RECT area{margin, margin, client.right - margin, button_top - gap};
    for (HWND w : {::GetDlgItem(m_hWnd, frame_id), m_grid.GetSafeHwnd()})
        if (w != nullptr)
            ::MoveWindow(w, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}

void CInvariantsWizardDlg::OnSize(UINT type, int cx, int cy) {
    CVQDialog::OnSize(type, cx, cy);
    PlaceControls();
}

void CInvariantsWizardDlg::OnGoToCode() {
    auto* grid = dynamic_cast<CFitGrid*>(m_grid.GetHostedGrid());
    Doc_item* entry = grid != nullptr ? grid->GetFocusedItem() : nullptr;
    if (auto* face = dynamic_cast<CFitFace*>(entry)) {
        const std::pair<long, CString*> texts[] = {
            {data_first, &m_strFirst}, {data_second, &m_strSecond}, {data_third, &m_strThird}};
        for (const auto& [id, text] : texts) {
            vq_string value;
            if (face->GetStringData(value, id) != 0)
                *text = value.c_str();
        }
    }
    EndDialog(static_cast<int>(go_to_code_id));
}
