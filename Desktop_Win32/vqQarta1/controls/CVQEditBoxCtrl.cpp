#include "controls/CVQEditBoxCtrl.h"

#include "controls/control_window.h"

#include "mfc/afx_gdi.h"
#include "vqframe/CFocusState.h"
#include "vqgrid/CVQTextObject.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <utility>

using CVQEdtTextEdit = CVQEditBoxCtrl::CVQEdtTextEdit;

namespace {

constexpr const char* box_class = "EditControl";

iSensor_id g_dataSensor;

void on_data_sensor(CFitClient* client, long, long, long, void*) {
    if (auto* box = dynamic_cast<CVQEditBoxCtrl*>(client))
        box->OnDataChanged();
}

iSensor_class& edit_box_class() {
    static iSensor_class c(&CFitDlgControl::sensor_class(), 1, 1, "CVQEditBoxCtrl",
                           {{0, &g_dataSensor, 0x448, &on_data_sensor}});
    return c;
}

void register_class() {
    controls::register_control_class(box_class, CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS, COLOR_WINDOW + 1);
}

// One mask character per character of UTF-8 text.
std::string masked(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80 ? 1 : 0;
    return std::string(n, '*');
}

std::string window_text(HWND hwnd) {
    const int n = ::GetWindowTextLengthA(hwnd);
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    ::GetWindowTextA(hwnd, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// The text object whose in-place edit is open.
CVQEdtTextObject* active_text_object = nullptr;

bool key_held(int vk) {
    return ::GetKeyState(vk) < 0;
}

} // namespace

CVQEditBoxCtrl* CVQEdtTextObject::GetActiveEdit() noexcept {
    return active_text_object != nullptr ? active_text_object->m_owner : nullptr;
}

void CVQEdtTextObject::FlushActiveEdit() {
    if (CVQEditBoxCtrl* box = GetActiveEdit())
        box->CommitIfEditing();
}

CVQEdtTextObject::~CVQEdtTextObject() {
    DiscardEdit();
}

void CVQEdtTextObject::SetText(std::string text) {
    m_text = std::move(text);
    if (m_owner != nullptr && m_owner->IsEditing())
        if (CEdit* edit = GetEditWindow()) {
            edit->SetWindowText(m_text.c_str());
            edit->SetSel(0, -1);
        }
}

bool CVQEdtTextObject::BeginEdit() {
    if ((m_flags & (flag_editable | flag_edit_always)) == 0 || m_owner == nullptr ||
        m_owner->GetSafeHwnd() == nullptr)
        return false;
    // Only one in-place edit is open at a time: another box's edit hands over its text first.
    if (active_text_object != nullptr && active_text_object != this)
        if (CVQEditBoxCtrl* other = active_text_object->m_owner; other != nullptr && other != m_owner)
            other->CommitIfEditing();
    RECT r = m_rect;
    ::InflateRect(&r, -1, -1);
    DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_AUTOVSCROLL;
    if (IsMultiLine())
        style |= ES_MULTILINE;
    if (m_bPassword)
        style |= ES_PASSWORD;
    if (m_owner->GetControlState() == CFitDlgControl::state_disabled)
        style |= ES_READONLY;
    if (!m_edit)
        m_edit = std::make_unique<CVQEdtTextEdit>(*m_owner);
    if (!m_edit->Create(style, r, m_owner, CVQEditBoxCtrl::edit_id))
        return false;
    const HWND owner = m_owner->GetSafeHwnd();
    ::SendMessageA(m_edit->m_hWnd, WM_SETFONT, static_cast<WPARAM>(::SendMessageA(owner, WM_GETFONT, 0, 0)),
                   0);
    m_bCancelled = false;
    active_text_object = this;
    m_edit->SetWindowText(m_text.c_str());
    m_edit->SetSel(0, -1);
    m_edit->SetFocus();
    return true;
}

bool CVQEdtTextObject::EndEdit(int) {
    if (active_text_object == this)
        active_text_object = nullptr;
    if (!IsEditOpen())
        return false;
    bool changed = false;
    if (!m_bCancelled) {
        const std::string typed = window_text(m_edit->m_hWnd);
        changed = typed != m_text;
        m_text = typed;
    }
    // The edit object stays: this may run inside the edit's own focus handler.
    m_edit->DestroyWindow();
    return changed;
}

void CVQEdtTextObject::DiscardEdit() {
    m_bCancelled = true;
    EndEdit();
}

void CVQEdtTextObject::OnOwnerStateChanged(int oldState, int newState) {
    if (!IsEditOpen() || oldState == newState || m_owner == nullptr || !m_owner->IsEditing())
        return;
    // The owner closes the edit and opens it again, so that its editing flag follows.
    m_bCancelled = true;
    m_owner->CommitIfEditing();
    if (newState != CFitDlgControl::state_hidden)
        m_owner->RequestEdit();
}

int CVQEdtTextObject::GetLineHeight() const {
    const HWND owner = m_owner != nullptr ? m_owner->GetSafeHwnd() : nullptr;
    if (owner == nullptr)
        return -1;
    TEXTMETRIC tm{};
    HDC dc = ::GetDC(owner);
    ::GetTextMetrics(dc, &tm);
    ::ReleaseDC(owner, dc);
    return std::max<LONG>(1, tm.tmHeight);
}

bool CVQEdtTextObject::IsMultiLine() const {
    const int line = GetLineHeight();
    return line > 0 && m_rect.bottom - m_rect.top - 2 >= 2 * line;
}

void CVQEdtTextObject::Draw(HDC dc) {
    if (m_owner == nullptr)
        return;
    const std::string text = m_owner->GetPaintedText();
    const HWND owner = m_owner->GetSafeHwnd();
    // WM_GETFONT answers the window's font handle.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    const auto font = reinterpret_cast<HGDIOBJ>(::SendMessageA(owner, WM_GETFONT, 0, 0));
    HGDIOBJ old_font = ::SelectObject(dc, font != nullptr ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    const int old_mode = ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    // The text sits two pixels inside the object, left, right or centred.
    constexpr int margin = 2;
    int x = m_rect.left + margin;
    if ((m_flags & (flag_align_right | flag_align_centre)) != 0) {
        SIZE extent{};
        ::GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        x = (m_flags & flag_align_right) != 0 ? m_rect.right - margin - extent.cx
                                              : (m_rect.left + m_rect.right - extent.cx) / 2;
        x = std::max<int>(x, m_rect.left + margin);
    }
    ::TextOut(dc, x, m_rect.top + margin, text.c_str(), static_cast<int>(text.size()));
    ::SetBkMode(dc, old_mode);
    ::SelectObject(dc, old_font);
}

BEGIN_MESSAGE_MAP(CVQEdtTextEdit, CEdit)
ON_WM_KILLFOCUS()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_KEYUP()
END_MESSAGE_MAP()

bool CVQEditBoxCtrl::IsTypingKey(UINT vk, bool ctrl, bool shift) {
    if ((vk >= VK_TAB && vk <= VK_CAPITAL) || (vk >= VK_PRIOR && vk <= VK_DOWN))
        return false;
    if (ctrl && vk == 'C')
        return false;
    return !(shift && vk == VK_INSERT);
}

void CVQEdtTextEdit::OnKillFocus(CWnd* pNewWnd) {
    CEdit::OnKillFocus(pNewWnd);
    remember_main_view_focus(GetSafeHwnd());
    // Focus going elsewhere leaves the box that owns this edit: the box is the window that lost it.
    if (pNewWnd != nullptr && pNewWnd->GetSafeHwnd() != m_owner.GetSafeHwnd())
        remember_focus_window(m_owner.GetSafeHwnd());
    if ((m_owner.GetTextObject().GetStyleFlags() & CVQEdtTextObject::flag_no_focus_callbacks) == 0)
        m_owner.OnEditKillFocus();
}

void CVQEdtTextEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    m_bSwallowChar = false;
    if (nChar == VK_ESCAPE) {
        m_owner.OnEditEscape();
        return;
    }
    // A refused change swallows the key and the character it makes; the text stays as it was.
    if (CVQEditBoxCtrl::IsTypingKey(nChar, key_held(VK_CONTROL), key_held(VK_SHIFT)) &&
        !m_owner.CanChangeValue()) {
        m_bSwallowChar = true;
        return;
    }
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CVQEdtTextEdit::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // The character of a refused key came before its release, if it makes one.
    m_bSwallowChar = false;
    CEdit::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CVQEdtTextEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (std::exchange(m_bSwallowChar, false))
        return;
    // Characters that come without their key (an input method, a paste of typed text) ask as their key
    // would; Ctrl+C, Tab, Enter and Escape change nothing.
    const bool changes = nChar != 3 && nChar != '\t' && nChar != '\r' && nChar != '\n' && nChar != 27;
    if (changes && !m_owner.CanChangeValue())
        return;
    CEdit::OnChar(nChar, nRepCnt, nFlags);
}

BEGIN_MESSAGE_MAP(CVQEditBoxCtrl, Common_wnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CVQEditBoxCtrl::CVQEditBoxCtrl(iSensor_class* sensor_class)
    : CEditBoxFace(sensor_class != nullptr ? sensor_class : &edit_box_class()) {
    register_class();
    m_textObject.SetOwner(this);
    m_textObject.SetEditable(true);
}

CVQEditBoxCtrl::CVQEditBoxCtrl(const CVQEditBoxCtrl& other, iSensor_class* sensor_class)
    : CVQEditBoxCtrl(sensor_class) {
    SetDocument(other.GetDocument());
    SetActionCode(other.m_actionCode);
    SetDefaultAction(other.GetDefaultAction());
    SetDataExpression(other.SensorGetExpression(0));
    m_format = other.m_format;
    SetPasswordEdit(other.IsPasswordEdit());
    SetTextAlignment(other.GetTextAlignment());
}

CVQEditBoxCtrl::~CVQEditBoxCtrl() {
    // No statement runs from a box being destroyed (what is typed was flushed before a close): the edit
    // goes without its focus loss committing into a half-destroyed box.
    m_bEditing = false;
    m_bCommitting = true;
    m_textObject.DiscardEdit();
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL CVQEditBoxCtrl::CreateEditWindow(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::Create(box_class, nullptr, style | 0x52010100, rect, parent, id))
        return FALSE;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_textObject.SetRect(client);
    // A box hidden before it had a window starts shown and evaluates its state again.
    if (m_nControlState == state_hidden) {
        SetControlState(state_normal);
        UpdateState(true);
    } else if (m_nControlState == state_unknown) {
        m_nControlState = state_normal;
    }
    RefreshValue();
    return TRUE;
}

void CVQEditBoxCtrl::SetActionCode(const std::string& code) {
    m_actionCode = code;
    ScanActionCodeForUserInput(code);
}

void CVQEditBoxCtrl::SetDataExpression(const std::string& expression) {
    SensorSetExpression_Idx(SensorIdToIdx(0), expression);
}

std::string CVQEditBoxCtrl::GetDisplayText() {
    if (GetSafeHwnd() == nullptr || !IsWindowVisible())
        return std::string();
    return SensorGetValue(0).get_formatted_variant(m_format.empty() ? nullptr : m_format.c_str()).c_str();
}

std::string CVQEditBoxCtrl::GetPaintedText() const {
    return IsPasswordEdit() ? masked(GetShownText()) : GetShownText();
}

void CVQEditBoxCtrl::RefreshValue() {
    const variant value = SensorGetValue(0);
    ShowText(value.get_formatted_variant(m_format.empty() ? nullptr : m_format.c_str()).str());
    // A read-only or invalid value makes the box read-only.
    TakeValueFlags(value);
}

void CVQEditBoxCtrl::ShowText(std::string text) {
    m_textObject.SetText(std::move(text));
    if (GetSafeHwnd() != nullptr)
        Invalidate(TRUE);
}

bool CVQEditBoxCtrl::RequestEdit() {
    return m_bEditing || BeginEdit();
}

bool CVQEditBoxCtrl::BeginEdit() {
    if (GetSafeHwnd() == nullptr || !IsWindowEnabled() || !IsWindowVisible())
        return false;
    // Only one in-place edit is open at a time: another box's edit, and a grid cell's, hand over
    // their text first.
    if (CVQEditBoxCtrl* other = CVQEdtTextObject::GetActiveEdit(); other != nullptr && other != this)
        other->CommitIfEditing();
    CVQTextObject::FlushEditedData();
    if (m_nControlState != state_hidden)
        RefreshValue();
    // Editing before the edit opens: the text object shows the text in it.
    m_bEditing = true;
    if (!m_textObject.BeginEdit()) {
        m_bEditing = false;
        return false;
    }
    m_bChangeAllowed = false;
    return true;
}

void CVQEditBoxCtrl::CommitIfEditing() {
    if (m_bEditing)
        CommitEdit();
}

bool CVQEditBoxCtrl::CommitEdit() {
    m_bEditing = false;
    m_bCommitting = true;
    const bool changed = m_textObject.EndEdit();
    if (changed)
        ApplyUserInput();
    m_bCommitting = false;
    m_bChangeAllowed = false;
    Invalidate(TRUE);
    return changed;
}

bool CVQEditBoxCtrl::CanChangeValue() {
    if (m_bChangeAllowed || m_nControlState != state_normal)
        return true;
    void* answer = nullptr;
    CallServer(call_may_change, 0, nullptr, &answer, 0, 0, 0);
    if (answer != nullptr)
        return false;
    m_bChangeAllowed = true;
    return true;
}

void CVQEditBoxCtrl::ApplyUserInput() {
    if (!IsWindowEnabled())
        return;
    if (const auto value = UserInputValue(GetShownText()); value.has_value())
        ApplyValue(*value);
}

std::optional<kernel::script::Value> CVQEditBoxCtrl::UserInputValue(const std::string& text) const {
    return kernel::script::Value::from_text(text);
}

std::string CVQEditBoxCtrl::UserInputStatement() const {
    return choose_user_input_statement(m_actionCode, UsesUserInput(), m_defaultAction,
                                       SensorGetExpression(0));
}

bool CVQEditBoxCtrl::ApplyValue(const kernel::script::Value& value) {
    const std::string statement = UserInputStatement();
    return !statement.empty() && RunWithUserInput(statement, value);
}

bool CVQEditBoxCtrl::UpdateState(bool force) {
    const bool was_editing = m_bEditing;
    const int old_state = m_nControlState;
    if (!CFitDlgControl::UpdateState(force))
        return false;
    // A state the box does not know keeps it a Tab stop.
    if (m_nControlState > state_hidden && GetSafeHwnd() != nullptr)
        ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, ::GetWindowLongPtrA(m_hWnd, GWL_STYLE) | WS_TABSTOP);
    if (was_editing) {
        // The edit opens again in the new state (a hidden box's stays closed), without the text typed
        // so far.
        if (m_textObject.IsEditOpen() && old_state != m_nControlState)
            m_textObject.OnOwnerStateChanged(old_state, m_nControlState);
        else
            CancelEdit();
    }
    return true;
}

void CVQEditBoxCtrl::OnEditKillFocus() {
    CommitIfEditing();
}

void CVQEditBoxCtrl::CancelEdit() {
    if (!m_bEditing)
        return;
    m_textObject.CancelEdit();
    CommitEdit();
}

void CVQEditBoxCtrl::OnEditEscape() {
    if (!m_bEditing)
        return;
    if (m_textObject.IsMultiLine()) {
        CancelEdit();
        return;
    }
    // The data value comes back into the open edit; what is typed after it is a new edit, applied as
    // any other.
    RefreshValue();
}

void CVQEditBoxCtrl::UpdateStateIfStale() {
    if (const int idx = SensorIdToIdx(1000); idx >= 0 && !SensorIsValid_Idx(idx))
        RequestStateUpdate();
}

void CVQEditBoxCtrl::on_data_server_changed(CFitServer* server, long a, long b) {
    CFitDlgControl::on_data_server_changed(server, a, b);
    UpdateStateIfStale();
    if (GetSafeHwnd() != nullptr)
        RefreshValue();
}

void CVQEditBoxCtrl::OnDataChanged() {
    UpdateStateIfStale();
    if (GetSafeHwnd() != nullptr && GetControlState() != state_hidden)
        RefreshValue();
}

void CVQEditBoxCtrl::RefreshContent() {
    if (EvaluateState() != state_hidden)
        RefreshValue();
    // The state is evaluated again at its next request.
    if (const int idx = SensorIdToIdx(1000); idx >= 0)
        SensorInvalidate_Idx(idx);
}

void CVQEditBoxCtrl::Activate() {
    CFitDlgControl::Activate();
    if (GetSafeHwnd() != nullptr)
        Invalidate(TRUE);
}

int CVQEditBoxCtrl::OnRun(long code, long index, CFitFace* sender, long extra) {
    if ((code & ~1L) == run_take_focus && (index != 0 || sender != nullptr)) {
        if (GetSafeHwnd() != nullptr)
            SetFocus();
        return 1;
    }
    return CFitDlgControl::OnRun(code, index, sender, extra);
}

BOOL CVQEditBoxCtrl::OnCommand(WPARAM wParam, LPARAM) {
    // The in-place edit's notifications stop here: they are neither reflected nor passed on.
    if (HIWORD(wParam) != query_ctrl_enter || !key_held(VK_CONTROL))
        return FALSE;
    const HWND focus = ::GetFocus();
    const CEdit* edit = GetInPlaceEdit();
    if (focus != m_hWnd && (edit == nullptr || focus != edit->GetSafeHwnd()))
        return FALSE;
    return m_textObject.IsMultiLine() ? TRUE : FALSE;
}

BOOL CVQEditBoxCtrl::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_USER + 64 && pMsg->lParam == reinterpret_cast<LPARAM>(this))
        return TRUE;
    // Escape on the box with no edit open shows the data value again.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE && pMsg->hwnd == m_hWnd && !m_bEditing)
        RefreshValue();
    return Common_wnd::PreTranslateMessage(pMsg);
}

LRESULT CVQEditBoxCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE)
        return 0x1002085;
    if (message == WM_USER + 64)
        return 1;
    if (message == WM_SIZE) {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        m_textObject.SetRect(client);
    }
    if (message == WM_ENABLE) {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        Invalidate(TRUE);
        return r;
    }
    return Common_wnd::WindowProc(message, wParam, lParam);
}

void CVQEditBoxCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    Common_wnd::OnLButtonDown(nFlags, point);
    RequestEdit();
}

void CVQEditBoxCtrl::OnSetFocus(CWnd* pOldWnd) {
    Common_wnd::OnSetFocus(pOldWnd);
    if (!m_bCommitting)
        RequestEdit();
}

void CVQEditBoxCtrl::OnKillFocus(CWnd* pNewWnd) {
    Common_wnd::OnKillFocus(pNewWnd);
    // Focus moving into the box's own edit is no end of the edit.
    if (const CEdit* edit = GetInPlaceEdit();
        edit != nullptr && pNewWnd != nullptr && pNewWnd->GetSafeHwnd() == edit->GetSafeHwnd())
        return;
    CommitIfEditing();
    RememberMainViewFocus(pNewWnd);
}

BOOL CVQEditBoxCtrl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CVQEditBoxCtrl::OnPaint() {
    CPaintDC paint(this);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const HDC dc = paint.m_hDC;
    const bool live = IsWindowEnabled() && IsWindowVisible();
    ::FillRect(dc, &client,
               win32::Brush{::CreateSolidBrush(::GetSysColor(live ? COLOR_WINDOW : COLOR_BTNFACE))}.get());
    // A sunken border on the outer pixel row.
    auto line = [dc](int x0, int y0, int x1, int y1, COLORREF c) {
        const win32::Pen coloured{::CreatePen(PS_SOLID, 1, c)};
        const win32::Selection pen(dc, coloured.get());
        ::MoveToEx(dc, x0, y0, nullptr);
        ::LineTo(dc, x1, y1);
    };
    const COLORREF shadow = ::GetSysColor(COLOR_3DSHADOW), light = ::GetSysColor(COLOR_3DHIGHLIGHT);
    line(0, client.bottom - 1, 0, 0, shadow);
    line(0, 0, client.right, 0, shadow);
    line(client.right - 1, 0, client.right - 1, client.bottom, light);
    line(0, client.bottom - 1, client.right, client.bottom - 1, light);
    if (!m_bEditing)
        m_textObject.Draw(dc);
}
