#include "controls/CBasicButton.h"

#include "controls/action_parts.h"
#include "controls/control_window.h"
#include "controls/pending_edits_hook.h"
#include "entity_grids/Fit_controls_host.h"

#include "figura/button_utils.h"
#include "figura/icon_manager.h"
#include "mfc/afx_app.h"
#include "vqkernel/focus/Fit_selection_server.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/operations/User_operation_info.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_kernel.h"
#include "win32/win32_user.h"

#include <algorithm>

namespace {

iSensor_id g_dataSensor, g_iconSensor, g_captionSensor, g_hintSensor;
int g_nextSerial = 1000;
CBasicButton* g_clickedButton = nullptr;
bool g_showToolTips = true;
CBasicButton::Resolving_button g_resolving;

CBasicButton::Drop_down_opener& drop_down_opener() {
    static CBasicButton::Drop_down_opener opener;
    return opener;
}

void on_button_sensor(CFitClient* client, long, long, long, void*) {
    if (auto* button = dynamic_cast<CBasicButton*>(client); button != nullptr)
        button->Refresh();
}

// Marks the button being pressed for the script system object while one press runs.
class Clicked_scope {
public:
    explicit Clicked_scope(CBasicButton* button) : m_previous(g_clickedButton) { g_clickedButton = button; }
    ~Clicked_scope() { g_clickedButton = m_previous; }
    Clicked_scope(const Clicked_scope&) = delete;
    Clicked_scope& operator=(const Clicked_scope&) = delete;

private:
    CBasicButton* m_previous;
};

} // namespace

BEGIN_MESSAGE_MAP(CBasicButton, CPushButton)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

const CBasicButton::Resolving_button& CBasicButton::GetResolvingButton() {
    return g_resolving;
}

HICON CBasicButton::LoadIcon(SIZE& size) {
    // Published for the icon expression; it stays until the next button resolves its icon, and a
    // button that goes takes itself out.
    g_resolving = Resolving_button{m_serial, m_hWnd, this};
    size = SIZE{};
    long id = m_iconId;
    HDC dc = GetSafeHwnd() != nullptr ? ::GetDC(m_hWnd) : nullptr;
    if (!m_iconExpression.empty() && dc != nullptr) {
        const variant value = SensorGetValue(1);
        id = value.GetType() == variant::vt_string ? std::atol(value.ToString().c_str()) : value.ToLong();
    }
    const RECT content = GetContentRect();
    const SIZE best = Button_utils::GetBestIconSize(dc, content, GetCaptionText(), m_style);
    if (dc != nullptr)
        ::ReleaseDC(m_hWnd, dc);
    if (id == 0)
        return nullptr;
    return icon_manager.GetIconHandleById(id, best.cx, best.cy, CIconManager::fit_largest, &size);
}

bool CBasicButton::CaptureMouse() {
    if (g_showToolTips && GetSafeHwnd() != nullptr && (HasToolTip() || !m_hintText.empty()))
        EnableToolTips(TRUE);
    return CPushButton::CaptureMouse();
}

void CBasicButton::OnBeforeCreateWindow(RECT*, DWORD* style, const char**, UINT) {
    *style = (*style & ~WS_TABSTOP) | 0x42000100;
}

void CBasicButton::Deactivate(bool keep_updating) {
    CFitDlgControl::Deactivate(keep_updating);
    // Without kept windows an inactive page's buttons give theirs up; a button being hidden keeps it.
    if (!keep_control_windows && m_nControlState != state_hidden && GetSafeHwnd() != nullptr)
        DestroyControlWindow();
}

void CBasicButton::SetShowToolTips(bool on) {
    g_showToolTips = on;
}

bool CBasicButton::GetShowToolTips() {
    return g_showToolTips;
}

INT_PTR CBasicButton::OnToolHitTest(CPoint, TOOLINFOA* pTI) const {
    if (GetSafeHwnd() == nullptr || !HasToolTip())
        return -1;
    if (pTI != nullptr) {
        pTI->hwnd = m_hWnd;
        pTI->uId = 0;
        ::GetClientRect(m_hWnd, &pTI->rect);
        pTI->lpszText = LPSTR_TEXTCALLBACKA;
    }
    return 0;
}

BOOL CBasicButton::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
    if (pNMHDR == nullptr || pNMHDR->code != static_cast<UINT>(TTN_NEEDTEXTA))
        return FALSE;
    auto& info = *reinterpret_cast<NMTTDISPINFOA*>(pNMHDR);
    m_tipText = GetToolTipText();
    info.szText[0] = '\0';
    info.lpszText = m_tipText.data();
    if (pResult != nullptr)
        *pResult = 0;
    return TRUE;
}

iSensor_class& CBasicButton::sensor_class() {
    static iSensor_class c(&CFitDlgControl::sensor_class(), 4, 1, "CBasicButton",
                           {{0, &g_dataSensor, 0x448, &on_button_sensor},
                            {1, &g_iconSensor, 0x448, &on_button_sensor},
                            {2, &g_captionSensor, 0x448, &on_button_sensor},
                            {3, &g_hintSensor, 0x448, &on_button_sensor}});
    return c;
}

void CBasicButton::RegisterWindowClasses() {
    controls::register_control_class("BasicButton", CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS,
                                     COLOR_WINDOW + 1);
    CPushButton::RegisterWindowClass();
}

CBasicButton::CBasicButton(iSensor_class* sensor_class)
    : CFitDlgControl(sensor_class != nullptr ? sensor_class : &CBasicButton::sensor_class()),
      m_serial(g_nextSerial++) {
    RegisterWindowClasses();
}

CBasicButton::~CBasicButton() {
    if (g_clickedButton == this)
        g_clickedButton = nullptr;
    if (g_resolving.button == this)
        g_resolving = Resolving_button{};
}

CBasicButton* CBasicButton::GetClickedButton() {
    return g_clickedButton;
}

void CBasicButton::SetDataExpression(const std::string& text) {
    m_dataExpression = text;
    if (!text.empty())
        SensorSetExpression(0, text);
}

void CBasicButton::SetIconExpression(const std::string& text) {
    m_iconExpression = text;
    if (!text.empty()) {
        SensorSetExpression(1, text);
        SetButtonStyle(style_icon, true);
    }
}

void CBasicButton::SetCaptionExpression(const std::string& text) {
    m_captionExpression = text;
    if (!text.empty())
        SensorSetExpression(2, text);
}

void CBasicButton::SetHintExpression(const std::string& text) {
    m_hintExpression = text;
    if (!text.empty())
        SensorSetExpression(3, text);
}

bool CBasicButton::IsThreePartMode() const {
    return (m_style & style_three_actions) != 0 || m_kind == kind_radio || m_kind == kind_check ||
           m_kind == kind_spin;
}

void CBasicButton::SetActionCode(const std::string& text) {
    if (!text.empty() || IsThreePartMode()) {
        m_actionCode.clear();
        m_actionChecked.clear();
        m_actionThird.clear();
    }
    if (!IsThreePartMode()) {
        m_actionCode = text;
        ScanActionCodeForUserInput(text);
        return;
    }
    auto parts = controls::split_action_parts(text);
    m_actionCode = std::move(parts[0]);
    m_actionChecked = std::move(parts[1]);
    m_actionThird = std::move(parts[2]);
    ScanActionCodeForUserInput(m_actionCode);
}

const std::string& CBasicButton::GetActionCode(int check_state) const {
    return check_state == 1 ? m_actionChecked : check_state == 2 ? m_actionThird : m_actionCode;
}

void CBasicButton::SetButtonInfo(const long* info, const std::string& target, const std::string& drop_down) {
    if (info != nullptr)
        for (std::size_t i = 0; i < m_info.size(); ++i)
            m_info[i] = info[i];
    m_targetExpression = target;
    m_dropDownExpression = drop_down;
    const long flags = m_info[5];
    if (flags & 0x1) {
        m_arrows = arrow_right;
        m_partSize = 12;
        m_bHorizontalArrows = false;
    } else if (m_kind == kind_spin) {
        m_bHorizontalArrows = true;
        m_bHorizontalSpin = (flags & 0x20) != 0;
        m_arrows = m_bHorizontalSpin ? (arrow_left | arrow_right) : (arrow_up | arrow_down);
        RECT client{};
        if (GetSafeHwnd() != nullptr)
            ::GetClientRect(m_hWnd, &client);
        m_partSize = static_cast<WORD>(m_bHorizontalSpin ? (client.right - client.left) / 2
                                                         : (client.bottom - client.top) / 2);
    }
    m_bAutoRepeat = (flags & 0x10) != 0;
    m_iconId = m_info[1];
    m_bHorizontalArrows = m_kind == kind_spin;
    m_infoKind = m_info[0];
    if (m_infoKind == 16)
        m_bDefault = true;
    SetButtonStyle(style_icon, m_info[1] != 0 || !m_iconExpression.empty());
    SetButtonStyle(style_three_actions, (flags & 0x4) != 0);
    SetButtonStyle(style_tab_stop, (flags & 0x2) != 0);
    const bool icon = (m_style & style_icon) != 0;
    switch (m_info[3]) {
    case 0:
        if (!icon)
            SetButtonStyle(0x200 | 0x4000, true);
        else
            SetButtonStyle(0x200, false);
        break;
    case 1:
        SetButtonStyle(0x200 | 0x4000, true);
        SetButtonStyle(0x2000, false);
        break;
    case 2:
        SetButtonStyle(0x200 | 0x2000 | 0x8000, true);
        SetButtonStyle(0x4000, false);
        break;
    case 3:
        SetButtonStyle(0x200 | 0x8000, true);
        SetButtonStyle(0x4000, false);
        break;
    case 4:
        SetButtonStyle(0x200 | 0x80000, true);
        SetButtonStyle(0x4000, false);
        break;
    default:
        break;
    }
    static constexpr DWORD layout_bits[6] = {0x4, 0x2, 0x1, 0x8, 0x10, 0x20};
    if (m_info[2] >= 0 && m_info[2] < 6) {
        SetButtonStyle(style_layout_mask, false);
        SetButtonStyle(layout_bits[m_info[2]], true);
    }
    m_commandId = m_info[4];
    m_actionMode = static_cast<int>((flags >> 16) & 0xFF);
    m_dialogResult = static_cast<int>((flags >> 24) & 0xFF);
    if (g_showToolTips && HasToolTip() && GetSafeHwnd() != nullptr &&
        (!GetToolTipText().empty() || !m_hintExpression.empty()))
        EnableToolTips(TRUE);
}

variant CBasicButton::ReadData() {
    return m_dataExpression.empty() ? variant() : SensorGetValue(0);
}

void CBasicButton::Refresh() {
    if (!SensorIsValid_Idx(SensorIdToIdx(1000)))
        RequestStateUpdate();
    if (m_nControlState == state_hidden)
        return;
    for (long id : {1L, 2L, 0L, 3L}) {
        if (SensorGetExpression(id).empty())
            continue;
        const variant value = SensorGetValue(id);
        TakeValueFlags(value);
        if (id == 3)
            m_hintText = value.ToString().c_str();
    }
    if (GetSafeHwnd() != nullptr && ::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

void CBasicButton::on_data_server_changed(CFitServer* server, long a, long b) {
    CFitDlgControl::on_data_server_changed(server, a, b);
    Refresh();
}

void CBasicButton::Activate() {
    if (!keep_control_windows && GetSafeHwnd() == nullptr && GetCreateParent() != nullptr) {
        const RECT& r = GetCreateRect();
        CreateControlWindow(r.left, r.top, r.right, r.bottom, GetCreateStyle(), GetCreateText().c_str(),
                            GetCreateId(), GetCreateParent());
    }
    if (m_mode != mode_never && m_nControlState != state_hidden && !m_hintExpression.empty())
        m_hintText = SensorGetValue(3).ToString().c_str();
    CFitDlgControl::Activate();
}

std::string CBasicButton::GetCaptionText() const {
    if (m_captionExpression.empty())
        return CPushButton::GetCaptionText();
    return const_cast<CBasicButton*>(this)->SensorGetValue(2).ToString().c_str();
}

bool CBasicButton::HasToolTip() const {
    return !m_hintExpression.empty() || CPushButton::HasToolTip();
}

std::string CBasicButton::GetToolTipText() const {
    if (!HasToolTip())
        return {};
    return m_hintExpression.empty() ? GetCaptionText() : m_hintText;
}

void CBasicButton::DrawContent(CDC* dc, int left, int top, int right, int bottom, int a, int b) {
    const variant value = ReadData();
    if (value.IsEmpty() && m_dataExpression.empty())
        UpdateStateIfEvaluated();
    else
        TakeValueFlags(value);
    if (m_bSuppressDrawing)
        return;
    if (m_bCheckFollowsData && !m_dataExpression.empty())
        m_checkState = value.GetType() == variant::vt_item ? (value.GetItem() != nullptr ? 1 : 0)
                                                           : (value.ToLong() != 0 ? 1 : 0);
    // A spin button is its two strips, drawn by the component.
    if (m_kind != kind_spin)
        CPushButton::DrawContent(dc, left, top, right, bottom, a, b);
}

bool CBasicButton::RunAction(const std::string& code, long user_input) {
    if (code.empty())
        return false;
    return RunWithUserInput(code, kernel::script::Value::from_long(user_input));
}

int CBasicButton::DataServer(void** out) const {
    const int answer = get_data_server(out, 0, 0);
    if (answer != server_multi || out == nullptr || *out == nullptr)
        return answer;
    const auto* server = static_cast<const CFitServer*>(*out);
    const auto* selection = dynamic_cast<const Fit_selection_server*>(server);
    return selection != nullptr ? selection->get_data_server(out, 0, 0) : answer;
}

void CBasicButton::OnClick(int x, int y) {
    const Clicked_scope clicked(this);
    const variant value = ReadData();
    if (m_dataExpression.empty())
        UpdateStateIfEvaluated();
    else
        TakeValueFlags(value);
    if (EvaluateState() != state_normal)
        return;
    // The operations the press reaches are offered for the button's one item; over several, none.
    void* out = nullptr;
    set_operation_context(DataServer(&out) == server_item ? static_cast<qItem*>(out) : nullptr);
    if (IsInactive() || m_kind == kind_spin)
        return;
    const std::weak_ptr<int> alive = Alive();
    CPushButton::OnClick(x, y);
    // Text still being typed elsewhere is committed before the action reads it.
    commit_pending_edits(1);
    if (!alive.expired())
        OnClicked();
}

void CBasicButton::SetDropDownOpener(Drop_down_opener opener) {
    drop_down_opener() = std::move(opener);
}

std::unique_ptr<CFitServer> CBasicButton::MakeTargetServer() {
    if (m_targetExpression.empty())
        return nullptr;
    void* out = nullptr;
    const int answer = get_data_server(&out, 0, 0);
    if (answer == server_item && out != nullptr) {
        qItem* item = TargetOf(GetEvaluatorItem());
        if (item == nullptr)
            return nullptr;
        auto server = std::make_unique<CFitServer>();
        server->SetServerItem(item);
        return server;
    }
    // Over a selection the dialog acts on every selected row's target, row by row.
    auto* selection =
        answer == server_multi ? dynamic_cast<Fit_selection_server*>(static_cast<CFitServer*>(out)) : nullptr;
    if (selection == nullptr)
        return nullptr;
    auto targets = std::make_unique<Fit_selection_server>();
    targets->set_rows(selection->get_rows());
    for (long row = 0; row < selection->get_rows(); ++row)
        if (CFitServer* row_server = selection->get_row_server(row))
            if (qItem* item = TargetOf(row_server->GetServerItem()))
                targets->link_item(row, item);
    return targets;
}

qItem* CBasicButton::TargetOf(qItem* self) {
    kernel::script::Value result;
    if (!EvaluateOn(self, result, m_targetExpression, VM_EVALUATE))
        return nullptr;
    // Only an item will do: an error, a number or a text gives nothing to act on.
    return kernel::binding::to_variant(result).GetItem();
}

bool CBasicButton::OpenDropDown() {
    if (m_dropDownExpression.empty())
        return false;
    kernel::script::Value name_value;
    if (!Evaluate(name_value, m_dropDownExpression, VM_EVALUATE))
        return false;
    Button_drop_down_request request;
    request.dialog_name = kernel::binding::to_variant(name_value).ToString().c_str();
    if (request.dialog_name.empty())
        return false;
    request.target = MakeTargetServer();
    if (request.target == nullptr || !drop_down_opener())
        return false;
    request.button = this;
    request.document = m_pDocument;
    if (GetSafeHwnd() != nullptr)
        ::GetWindowRect(m_hWnd, &request.anchor);
    return drop_down_opener()(request);
}

void CBasicButton::OnClicked() {
    SetServerFlags(server_flag_pressing, false);
    const long user_input = m_checkState == 0 ? 1 : 0;
    const std::weak_ptr<int> alive = Alive();
    if (!m_preActionCode.empty())
        RunAction(m_preActionCode, user_input);
    if (alive.expired())
        return;
    // A button without an action is a drop-down button.
    if (m_actionCode.empty() && !m_dropDownExpression.empty()) {
        if (!OpenDropDown() && !alive.expired())
            ResetHotParts();
        if (alive.expired())
            return;
    }
    switch (m_actionMode) {
    case action_set_data:
        SetData(data_id_action_text, variant(m_actionCode.c_str()));
        break;
    case action_command:
        if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->GetSafeHwnd() != nullptr)
            ::SendMessage(main->m_hWnd, WM_COMMAND, static_cast<WPARAM>(m_commandId), 0);
        break;
    default: {
        const int state = std::clamp(m_checkState, 0, 2);
        const std::string& own = GetActionCode(state);
        const std::string& code = own.empty() ? m_actionCode : own;
        if (state == 0 && (GetFlags() & flag_action_on_item) != 0 && !code.empty()) {
            // Aimed at the button's data: its one item, or the first item of its selection.
            kernel::script::Value out;
            const kernel::script::Value input = kernel::script::Value::from_long(user_input);
            control_on_target(*this, out, code, true, &input);
        } else {
            RunAction(code, user_input);
        }
        break;
    }
    }
    // The action may have closed the form: nothing of the window is touched once it is gone.
    if (alive.expired() || GetSafeHwnd() == nullptr || !::IsWindow(m_hWnd))
        return;
    if (!m_postActionCode.empty())
        RunAction(m_postActionCode, user_input);
    if (alive.expired() || GetSafeHwnd() == nullptr || !::IsWindow(m_hWnd))
        return;
    if (m_dialogResult == result_ok || m_dialogResult == result_cancel) {
        if (HWND dialog = ::GetParent(m_hWnd); dialog != nullptr) {
            // A drop-down is queued for closing and left alone; a dialog built from the repository
            // ends itself (and may be deleted with the button); any other ends as a plain dialog.
            Fit_controls_host* host = GetControlsHost(dialog);
            const bool drop_down = host != nullptr && host->IsDropDownHost();
            if (host == nullptr || !host->CloseWithResult(m_dialogResult))
                ::EndDialog(dialog, m_dialogResult == result_ok ? IDOK : IDCANCEL);
            if (drop_down || alive.expired() || GetSafeHwnd() == nullptr || !::IsWindow(m_hWnd))
                return;
        }
    }
    SetServerFlags(server_flag_pressing, true);
    // While the archive is busy with a document (state bit 4) the data is left as read.
    if ((qarta_archive::instance().m_nDocumentState & 0x10) == 0)
        SensorInvalidate_Idx(SensorIdToIdx(0));
    Refresh();
}

long CBasicButton::perform_action(long action, long flag) {
    return push(action, flag);
}

long CBasicButton::push(long, long) {
    if (GetSafeHwnd() == nullptr || !::IsWindow(m_hWnd))
        return 0;
    const HWND window = m_hWnd;
    const RECT content = GetContentRect();
    const LPARAM at = MAKELPARAM((content.left + content.right) / 2, (content.top + content.bottom) / 2);
    const std::weak_ptr<int> alive = Alive();
    ::SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    if (::IsWindow(window))
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ::Sleep(200);
    // The release runs the action, which may close the form with the button.
    if (!alive.expired() && ::IsWindow(window))
        ::SendMessage(window, WM_LBUTTONUP, 0, at);
    if (!alive.expired() && ::IsWindow(window))
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return 1;
}

long CBasicButton::spare_op_1(long) {
    return 0;
}

int CBasicButton::OnRun(long code, long index, CFitFace* sender, long extra) {
    if ((code & ~1L) == command_set_focus && (index != 0 || sender != nullptr)) {
        AfxMessageBox("CBasicButton::Run(...) - fiCommand == FIC_SETFOCUS!!!!", MB_OK);
        if (GetSafeHwnd() != nullptr && ::IsWindow(m_hWnd))
            SetFocus();
        return 1;
    }
    return CFitDlgControl::OnRun(code, index, sender, extra);
}

void CBasicButton::Step(WORD part, int delta) {
    if (EvaluateState() != state_normal)
        return;
    if ((m_hotParts & part) != 0) {
        m_hotParts = static_cast<WORD>(m_hotParts & ~part);
        return;
    }
    if (m_bDropDownOpen)
        return;
    if (m_kind == kind_spin) {
        // The step reaches the action as UserInput, as every other value of the button does.
        RunAction(m_actionCode, delta);
        if (GetSafeHwnd() != nullptr && ::IsWindow(m_hWnd)) {
            SensorInvalidate_Idx(SensorIdToIdx(0));
            Refresh();
        }
        return;
    }
    m_highlightedParts = static_cast<WORD>(m_highlightedParts | part);
    m_bDropDownOpen = true;
    const std::weak_ptr<int> alive = Alive();
    // Without a dialog to show nothing stays marked.
    if (!OpenDropDown() && !alive.expired())
        ResetHotParts();
}

LRESULT CBasicButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
        if ((m_kind == kind_radio || m_kind == kind_check) &&
            (wParam == VK_UP || wParam == VK_LEFT || wParam == VK_DOWN || wParam == VK_RIGHT)) {
            if (HWND parent = ::GetParent(m_hWnd); parent != nullptr)
                if (HWND next = ::GetNextDlgTabItem(parent, m_hWnd, wParam == VK_UP || wParam == VK_LEFT);
                    next != nullptr)
                    ::SetFocus(next);
            return 0;
        }
        return CPushButton::WindowProc(message, wParam, lParam);
    case WM_KILLFOCUS: {
        const LRESULT r = CPushButton::WindowProc(message, wParam, lParam);
        // The window taking the focus is a handle the window system gives.
        RememberMainViewFocus(
            CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); // NOLINT(performance-no-int-to-ptr)
        return r;
    }
    case WM_SETTEXT:
        // The window's text is the caption.
        SetCaption(lParam != 0 ? reinterpret_cast<const char*>(lParam) // NOLINT(performance-no-int-to-ptr)
                               : "");
        return CPushButton::WindowProc(message, wParam, lParam);
    case WM_PAINT: {
        const LRESULT r = CPushButton::WindowProc(message, wParam, lParam);
        if (IsHighlighted()) {
            HDC dc = ::GetDC(m_hWnd);
            RECT c{};
            ::GetClientRect(m_hWnd, &c);
            ::InflateRect(&c, -1, -1);
            CDC::FromHandle(dc)->Draw3dRect(&c, RGB(255, 0, 0), RGB(255, 0, 0));
            ::ReleaseDC(m_hWnd, dc);
        }
        return r;
    }
    default:
        return CPushButton::WindowProc(message, wParam, lParam);
    }
}
