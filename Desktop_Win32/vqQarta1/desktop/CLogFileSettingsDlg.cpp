#include "desktop/CLogFileSettingsDlg.h"

#include "vqframe/CVQDialog.h"

#include "win32/win32_controls.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {

constexpr int edit_ids[] = {
    CLogFileSettingsDlg::IDC_STEP_LIMIT,       CLogFileSettingsDlg::IDC_LIMIT_SIZE,
    CLogFileSettingsDlg::IDC_STEPS_RETAINED,   CLogFileSettingsDlg::IDC_RETAINED_SIZE,
    CLogFileSettingsDlg::IDC_RETAINED_PERCENT, CLogFileSettingsDlg::IDC_BLOCK_LIMIT,
    CLogFileSettingsDlg::IDC_BLOCK_GOAL,       CLogFileSettingsDlg::IDC_PHYSICAL_LIMIT,
    CLogFileSettingsDlg::IDC_PHYSICAL_GOAL,    CLogFileSettingsDlg::IDC_AVAILABLE_LIMIT,
    CLogFileSettingsDlg::IDC_AVAILABLE_GOAL,
};

// Steps as a percentage of the limit, in 64 bits so that no count overflows.
int percent_of(int steps, int limit, int when_no_limit) {
    if (limit == 0)
        return when_no_limit;
    return static_cast<int>(static_cast<long long>(steps) * 100 / limit);
}

void enable(HWND dialog, int id, bool on) {
    ::EnableWindow(::GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

} // namespace

BEGIN_MESSAGE_MAP(CLogFileSettingsDlg, CDialog)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
ON_CONTROL(BN_CLICKED, CLogFileSettingsDlg::IDC_CUT_NEVER, OnCutMode)
ON_CONTROL(BN_CLICKED, CLogFileSettingsDlg::IDC_CUT_AFTER_SAVE, OnCutMode)
ON_CONTROL(BN_CLICKED, CLogFileSettingsDlg::IDC_CUT_ON_STEPS, OnCutMode)
ON_CONTROL(BN_CLICKED, CLogFileSettingsDlg::IDC_CRITERION_BLOCKS, OnCriterion)
ON_CONTROL(BN_CLICKED, CLogFileSettingsDlg::IDC_CRITERION_PHYSICAL, OnCriterion)
ON_CONTROL(BN_CLICKED, CLogFileSettingsDlg::IDC_CRITERION_AVAILABLE, OnCriterion)
ON_CONTROL(EN_KILLFOCUS, CLogFileSettingsDlg::IDC_STEP_LIMIT, OnLeaveStepLimit)
ON_CONTROL(EN_KILLFOCUS, CLogFileSettingsDlg::IDC_STEPS_RETAINED, OnLeaveStepsRetained)
ON_CONTROL(EN_KILLFOCUS, CLogFileSettingsDlg::IDC_RETAINED_PERCENT, OnLeaveRetainedPercent)
ON_CONTROL(EN_KILLFOCUS, CLogFileSettingsDlg::IDC_BLOCK_LIMIT, OnLeaveBlocks)
ON_CONTROL(EN_KILLFOCUS, CLogFileSettingsDlg::IDC_BLOCK_GOAL, OnLeaveBlocks)
ON_CONTROL(EN_KILLFOCUS, CLogFileSettingsDlg::IDC_PHYSICAL_LIMIT, OnLeavePhysical)
ON_CONTROL(EN_KILLFOCUS, CLogFileSettingsDlg::IDC_PHYSICAL_GOAL, OnLeavePhysical)
ON_CONTROL(EN_KILLFOCUS, CLogFileSettingsDlg::IDC_AVAILABLE_LIMIT, OnLeaveAvailable)
ON_CONTROL(EN_KILLFOCUS, CLogFileSettingsDlg::IDC_AVAILABLE_GOAL, OnLeaveAvailable)
END_MESSAGE_MAP()

CLogFileSettingsDlg::CLogFileSettingsDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CLogFileSettingsDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_CUT_NEVER, m_nCutMode);
    DDX_Text(pDX, IDC_STEP_LIMIT, m_nStepLimit);
    DDX_Text(pDX, IDC_LIMIT_SIZE, m_nLimitSize);
    DDX_Text(pDX, IDC_STEPS_RETAINED, m_nStepsRetained);
    DDX_Text(pDX, IDC_RETAINED_SIZE, m_nRetainedSize);
    DDX_Text(pDX, IDC_RETAINED_PERCENT, m_nRetainedPercent);
    DDX_Radio(pDX, IDC_CRITERION_BLOCKS, m_nMemoryCriterion);
    DDX_Text(pDX, IDC_BLOCK_LIMIT, m_nBlockLimit);
    DDX_Text(pDX, IDC_BLOCK_GOAL, m_nBlockGoal);
    DDX_Text(pDX, IDC_PHYSICAL_LIMIT, m_nPhysicalLimit);
    DDX_Text(pDX, IDC_PHYSICAL_GOAL, m_nPhysicalGoal);
    DDX_Text(pDX, IDC_AVAILABLE_LIMIT, m_nAvailableLimit);
    DDX_Text(pDX, IDC_AVAILABLE_GOAL, m_nAvailableGoal);
}

BOOL CLogFileSettingsDlg::OnInitDialog() {
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        m_edits[i].SubclassDlgItem(static_cast<UINT>(edit_ids[i]), this);
    m_nRetainedPercent = percent_of(m_nStepsRetained, m_nStepLimit, 0);
    CDialog::OnInitDialog();
    EnableFields();
    return TRUE;
}

int CLogFileSettingsDlg::Read(int id, int fallback) const {
    char text[32] = {};
    ::GetDlgItemTextA(m_hWnd, id, text, sizeof text);
    const std::string s(text);
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty() ? value : fallback;
}

UINT CLogFileSettingsDlg::ReadUnsigned(int id, UINT fallback) const {
    char text[32] = {};
    ::GetDlgItemTextA(m_hWnd, id, text, sizeof text);
    const std::string s(text);
    UINT value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty() ? value : fallback;
}

void CLogFileSettingsDlg::Show() {
    UpdateData(FALSE);
    for (int id : {IDC_LIMIT_SIZE, IDC_RETAINED_SIZE})
        ::InvalidateRect(::GetDlgItem(m_hWnd, id), nullptr, TRUE);
}

void CLogFileSettingsDlg::EnableFields() {
    const bool on_steps = m_nCutMode == cut_on_steps;
    for (int id : {IDC_STEP_LIMIT, IDC_STEPS_RETAINED, IDC_RETAINED_PERCENT})
        enable(m_hWnd, id, on_steps);
    enable(m_hWnd, IDC_LIMIT_SIZE, false);
    enable(m_hWnd, IDC_RETAINED_SIZE, false);
    enable(m_hWnd, IDC_BLOCK_LIMIT, m_nMemoryCriterion == criterion_blocks);
    enable(m_hWnd, IDC_BLOCK_GOAL, m_nMemoryCriterion == criterion_blocks);
    enable(m_hWnd, IDC_PHYSICAL_LIMIT, m_nMemoryCriterion == criterion_physical);
    enable(m_hWnd, IDC_PHYSICAL_GOAL, m_nMemoryCriterion == criterion_physical);
    enable(m_hWnd, IDC_AVAILABLE_LIMIT, m_nMemoryCriterion == criterion_available);
    enable(m_hWnd, IDC_AVAILABLE_GOAL, m_nMemoryCriterion == criterion_available);
}

void CLogFileSettingsDlg::OnCutMode() {
    CDataExchange dx(this, TRUE);
    DDX_Radio(&dx, IDC_CUT_NEVER, m_nCutMode);
    EnableFields();
}

void CLogFileSettingsDlg::OnCriterion() {
    CDataExchange dx(this, TRUE);
    DDX_Radio(&dx, IDC_CRITERION_BLOCKS, m_nMemoryCriterion);
    EnableFields();
}

// A cut never keeps more steps than the limit; the percentage follows the steps kept.
void CLogFileSettingsDlg::TakeRetained(int retained) {
    m_nStepsRetained = retained;
    if (m_nStepsRetained > m_nStepLimit)
        m_nStepsRetained = m_nStepLimit;
    m_nRetainedPercent = percent_of(m_nStepsRetained, m_nStepLimit, 100);
    Show();
}

void CLogFileSettingsDlg::OnLeaveStepLimit() {
    m_nStepLimit = Read(IDC_STEP_LIMIT, m_nStepLimit);
    TakeRetained(Read(IDC_STEPS_RETAINED, m_nStepsRetained));
}

void CLogFileSettingsDlg::OnLeaveStepsRetained() {
    const int retained = Read(IDC_STEPS_RETAINED, m_nStepsRetained);
    if (retained != m_nStepsRetained)
        TakeRetained(retained);
}

void CLogFileSettingsDlg::OnLeaveRetainedPercent() {
    const int percent = Read(IDC_RETAINED_PERCENT, m_nRetainedPercent);
    if (percent == m_nRetainedPercent)
        return;
    m_nRetainedPercent = std::clamp(percent, 0, 100);
    m_nStepsRetained = static_cast<int>(static_cast<long long>(m_nStepLimit) * m_nRetainedPercent / 100);
    Show();
}

void CLogFileSettingsDlg::OnLeaveBlocks() {
    m_nBlockLimit = std::max(1u, ReadUnsigned(IDC_BLOCK_LIMIT, m_nBlockLimit));
    m_nBlockGoal = std::clamp(ReadUnsigned(IDC_BLOCK_GOAL, m_nBlockGoal), 1u, m_nBlockLimit);
    Show();
}

void CLogFileSettingsDlg::OnLeavePhysical() {
    m_nPhysicalLimit = ReadUnsigned(IDC_PHYSICAL_LIMIT, m_nPhysicalLimit);
    m_nPhysicalGoal = std::max(ReadUnsigned(IDC_PHYSICAL_GOAL, m_nPhysicalGoal), m_nPhysicalLimit);
    Show();
}

void CLogFileSettingsDlg::OnLeaveAvailable() {
    m_nAvailableLimit = ReadUnsigned(IDC_AVAILABLE_LIMIT, m_nAvailableLimit);
    m_nAvailableGoal = std::max(ReadUnsigned(IDC_AVAILABLE_GOAL, m_nAvailableGoal), m_nAvailableLimit);
    Show();
}

// The program's idle work goes on while the dialog is open.
LRESULT CLogFileSettingsDlg::OnKickIdle(WPARAM, LPARAM lParam) {
    return vqRunModalIdle(static_cast<LONG>(lParam));
}
