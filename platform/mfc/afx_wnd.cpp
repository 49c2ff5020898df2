#include "mfc/afx_wnd.h"

#include "mfc/afx_app.h"
#include "mfc/afx_exception.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_gdi.h"
#include "mfc/modal_loops.h"
#include "win32/win32_controls.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace {

// Objects attached to windows, shared by every thread so that any thread finds a window's object.
struct permanent_map {
    std::mutex lock;
    std::unordered_map<HWND, CWnd*> map;
};
permanent_map& permanent() {
    static permanent_map m;
    return m;
}

thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>> temporaries;
thread_local CWnd* pending_create = nullptr;
thread_local MSG current_message{};

// The thread's tip window and the one tool it serves at a time.
struct tip_thread_state {
    HWND tip = nullptr;
    HWND owner = nullptr;
    HWND tool_hwnd = nullptr;
    UINT_PTR tool_id = 0;
    bool tracking = false;
    bool has_tool = false;
    HWND leave_hwnd = nullptr; // the window whose leaving takes the tip away
    int users = 0;             // windows of the thread with tooltips enabled
};
thread_local tip_thread_state tips;

// A tracking tip sits this far below the pointer, clear of the cursor.
constexpr int tracking_tip_offset_y = 20;

bool is_tip_message(UINT message) {
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSELEAVE:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return true;
    default:
        return false;
    }
}

void drop_tool() {
    if (tips.has_tool && tips.tip != nullptr && ::IsWindow(tips.tip)) {
        TOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = tips.tool_hwnd;
        ti.uId = tips.tool_id;
        if (tips.tracking)
            ::SendMessageA(tips.tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
        ::SendMessageA(tips.tip, TTM_POP, 0, 0);
        ::SendMessageA(tips.tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    }
    tips.has_tool = false;
    tips.owner = tips.tool_hwnd = tips.leave_hwnd = nullptr;
    tips.tool_id = 0;
    tips.tracking = false;
}

HWND tip_window() {
    if (tips.tip != nullptr && !::IsWindow(tips.tip)) {
        tips.tip = nullptr;
        tips.has_tool = false;
    }
    if (tips.tip == nullptr)
        tips.tip =
            ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                              0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    return tips.tip;
}

// A window stops using the thread's tips (tooltips disabled, or the window is going); the tip window
// goes with the last user.
void tips_user_gone(HWND hWnd) {
    if (tips.owner == hWnd || tips.tool_hwnd == hWnd)
        drop_tool();
    if (tips.users > 0 && --tips.users == 0) {
        drop_tool();
        if (tips.tip != nullptr && ::IsWindow(tips.tip))
            ::DestroyWindow(tips.tip);
        tips.tip = nullptr;
    }
}

void map_add(HWND h, CWnd* w) {
    auto& p = permanent();
    std::lock_guard<std::mutex> g(p.lock);
    p.map[h] = w;
}
void map_remove(HWND h, CWnd* w) {
    auto& p = permanent();
    std::lock_guard<std::mutex> g(p.lock);
    auto it = p.map.find(h);
    if (it != p.map.end() && it->second == w)
        p.map.erase(it);
}

// Hides `this` from the optimiser so that the null test survives.
bool is_null_object(const void* self) {
    auto addr = reinterpret_cast<std::uintptr_t>(self);
    asm("" : "+r"(addr));
    return addr == 0;
}

// Stands for a window no object owns; never destroys it.
class CTempWnd : public CWnd {};

} // namespace

namespace mfc::detail {
void hook_window_create(CWnd* pWnd) {
    pending_create = pWnd;
}
void unhook_window_create() {
    pending_create = nullptr;
}
void report_exception(const std::exception& e); // defined with the application
} // namespace mfc::detail

HWND CWnd::GetSafeHwnd() const {
    return is_null_object(this) ? nullptr : m_hWnd;
}

CWnd::~CWnd() {
    if ((m_nFlags & WF_TEMPORARY) != 0) {
        m_hWnd = nullptr;
        return;
    }
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
        HWND h = m_hWnd;
        ::DestroyWindow(h);
        if (m_hWnd != nullptr) {
            map_remove(h, this);
            m_hWnd = nullptr;
        }
    }
}

// ---- Handle map -------------------------------------------------------------------------------------------

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    if (hWnd == nullptr)
        return nullptr;
    auto& p = permanent();
    std::lock_guard<std::mutex> g(p.lock);
    auto it = p.map.find(hWnd);
    return it == p.map.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    if (hWnd == nullptr)
        return nullptr;
    if (CWnd* w = FromHandlePermanent(hWnd))
        return w;
    auto it = temporaries.find(hWnd);
    if (it != temporaries.end())
        return it->second.get();
    if (!::IsWindow(hWnd))
        return nullptr;
    auto temp = std::make_unique<CTempWnd>();
    temp->m_hWnd = hWnd;
    temp->m_nFlags |= WF_TEMPORARY;
    CWnd* out = temp.get();
    temporaries.emplace(hWnd, std::move(temp));
    return out;
}

CWnd* CWnd::GetSafeOwner(CWnd* parent, HWND* top) {
    HWND owner = parent != nullptr ? parent->GetSafeHwnd() : nullptr;
    if (owner == nullptr) {
        CWnd* main = AfxGetMainWnd();
        owner = main != nullptr ? main->GetSafeHwnd() : nullptr;
    }
    while (owner != nullptr && (::GetWindowLongA(owner, GWL_STYLE) & WS_CHILD) != 0)
        owner = ::GetParent(owner);
    if (top != nullptr)
        *top = owner;
    if (parent == nullptr && owner != nullptr) {
        const HWND popup = ::GetLastActivePopup(owner);
        if (popup != nullptr && ::IsWindowVisible(popup) && ::IsWindowEnabled(popup))
            owner = popup;
    }
    return FromHandle(owner);
}

void CWnd::DeleteTempMap() {
    temporaries.clear();
}

BOOL CWnd::Attach(HWND hWndNew) {
    if (hWndNew == nullptr || m_hWnd != nullptr || FromHandlePermanent(hWndNew) != nullptr)
        return FALSE;
    temporaries.erase(hWndNew);
    m_hWnd = hWndNew;
    map_add(hWndNew, this);
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h != nullptr)
        map_remove(h, this);
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (!Attach(hWnd))
        return FALSE;
    PreSubclassWindow();
    auto old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    if (old != &AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND h = ::GetDlgItem(mfc::detail::hwnd_of(pParent), static_cast<int>(nID));
    return h != nullptr && SubclassWindow(h);
}

HWND CWnd::UnsubclassWindow() {
    if (m_pfnSuper != nullptr)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

// ---- Window procedure -------------------------------------------------------------------------------------

LRESULT AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    CWnd* w = CWnd::FromHandlePermanent(hWnd);
    if (w == nullptr && pending_create != nullptr) {
        w = pending_create;
        pending_create = nullptr;
        w->Attach(hWnd);
    }
    if (w == nullptr)
        return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
    return AfxCallWndProc(w, hWnd, nMsg, wParam, lParam);
}

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    const MSG saved = current_message;
    current_message = MSG{hWnd, nMsg, wParam, lParam, 0, {0, 0}};
    LRESULT result = 0;
    try {
        if ((pWnd->m_nFlags & WF_TOOLTIPS) != 0 && is_tip_message(nMsg)) {
            MSG m = current_message;
            ::GetCursorPos(&m.pt);
            pWnd->FilterToolTipMessage(&m);
        }
        result = pWnd->WindowProc(nMsg, wParam, lParam);
    } catch (const CUserException&) {
        // The user has been told already.
    } catch (const std::exception& e) {
        // An exception must not cross the window system; a failed creation is refused.
        mfc::detail::report_exception(e);
        if (nMsg == WM_CREATE)
            result = -1;
    }
    current_message = saved;
    if (nMsg == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == pWnd) {
        if ((pWnd->m_nFlags & WF_TOOLTIPS) != 0)
            tips_user_gone(hWnd);
        else if (tips.owner == hWnd || tips.tool_hwnd == hWnd)
            drop_tool();
        pWnd->m_nFlags &= ~(WF_TOOLTIPS | WF_TRACKINGTOOLTIPS);
        pWnd->Detach();
        pWnd->m_pfnSuper = nullptr;
        pWnd->PostNcDestroy();
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper != nullptr)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT local = 0;
    if (pResult == nullptr)
        pResult = &local;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        LRESULT r = 0;
        if (lParam == 0 || !OnNotify(wParam, lParam, &r))
            return FALSE;
        *pResult = r;
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), message);
    if (e == nullptr) {
        // An owner-drawn control of this window measures, draws and compares its own items.
        HWND control = nullptr;
        if (lParam != 0 &&
            (message == WM_DRAWITEM || message == WM_COMPAREITEM || message == WM_MEASUREITEM)) {
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries its item's record by address
            const void* record = reinterpret_cast<const void*>(lParam);
            if (message == WM_DRAWITEM)
                control = static_cast<const DRAWITEMSTRUCT*>(record)->hwndItem;
            else if (message == WM_COMPAREITEM)
                control = static_cast<const COMPAREITEMSTRUCT*>(record)->hwndItem;
            else if (m_hWnd != nullptr)
                control = ::GetDlgItem(
                    m_hWnd, static_cast<int>(static_cast<const MEASUREITEMSTRUCT*>(record)->CtlID));
        }
        CWnd* child = control != nullptr ? FromHandlePermanent(control) : nullptr;
        return child != nullptr && child->OnChildNotify(message, wParam, lParam, pResult);
    }
    mfc::detail::msg_call call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    *pResult = 0;
    call.pResult = pResult;
    e->pfn(this, call);
    return TRUE;
}

namespace {
// Answers whether the update handlers leave a command enabled, without changing any item.
class CTestCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    BOOL m_bEnabled = TRUE;
};
} // namespace

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT nID = LOWORD(wParam);
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    if (hWndCtrl == nullptr) {
        if (nCode == 1) // accelerator
            nCode = CN_COMMAND;
        // A command whose item has become disabled since it was shown is not carried out.
        CTestCmdUI state;
        state.m_nID = nID;
        OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
        if (!state.m_bEnabled)
            return TRUE;
    } else {
        if (CWnd* child = FromHandlePermanent(hWndCtrl);
            child != nullptr && child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr))
            return TRUE;
        if (nID == 0)
            return FALSE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (CWnd* child = FromHandlePermanent(hdr->hwndFrom);
        child != nullptr && child->OnChildNotify(WM_NOTIFY, 0, lParam, pResult))
        return TRUE;
    AFX_NOTIFY notify{pResult, hdr};
    const int nCode = static_cast<int>(MAKELONG(static_cast<WORD>(hdr->code), WM_NOTIFY));
    return OnCmdMsg(static_cast<UINT>(hdr->idFrom), nCode, &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    int code = 0;
    void* extra = nullptr;
    if (message == WM_COMMAND) {
        code = HIWORD(wParam);
    } else if (message == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        code = static_cast<int>(hdr->code);
        extra = hdr;
    } else {
        return FALSE;
    }
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap != nullptr;
         pMap = pMap->pfnGetBaseMap != nullptr ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->pfn != nullptr; ++e) {
            if (e->nKind != AfxEntryReflect || e->nMessage != message)
                continue;
            if (message == WM_COMMAND ? e->nCode != code
                                      : static_cast<UINT>(e->nCode) != static_cast<UINT>(code))
                continue;
            LRESULT ignored = 0;
            mfc::detail::msg_call call;
            call.message = message;
            call.wParam = wParam;
            call.lParam = lParam;
            call.pExtra = extra;
            call.pResult = pResult != nullptr ? pResult : &ignored;
            return e->pfn(this, call);
        }
    }
    return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG* pMsg) {
    // Tips of a window cover the windows inside it that have none of their own; its own messages, and
    // those of a window inside with tips, reach the filter on delivery.
    if (pMsg == nullptr || (m_nFlags & WF_TOOLTIPS) == 0 || pMsg->hwnd == m_hWnd ||
        !is_tip_message(pMsg->message))
        return FALSE;
    for (HWND h = pMsg->hwnd; h != nullptr && h != m_hWnd; h = ::GetParent(h)) {
        const CWnd* w = FromHandlePermanent(h);
        if (w != nullptr && (w->m_nFlags & WF_TOOLTIPS) != 0)
            return FALSE;
    }
    FilterToolTipMessage(pMsg);
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    for (HWND h = pMsg->hwnd; h != nullptr; h = ::GetParent(h)) {
        CWnd* w = FromHandlePermanent(h);
        if (w != nullptr && w->PreTranslateMessage(pMsg))
            return TRUE;
        if (h == hWndStop)
            break;
    }
    return FALSE;
}

// ---- Tooltips ---------------------------------------------------------------------------------------------

BOOL CWnd::EnableToolTips(BOOL bEnable) {
    const BOOL was = (m_nFlags & WF_TOOLTIPS) != 0 ? TRUE : FALSE;
    if (bEnable && !was) {
        m_nFlags |= WF_TOOLTIPS;
        ++tips.users;
    } else if (!bEnable && was) {
        m_nFlags &= ~WF_TOOLTIPS;
        tips_user_gone(m_hWnd);
    }
    return was;
}

BOOL CWnd::EnableTrackingToolTips(BOOL bEnable) {
    const BOOL was = (m_nFlags & WF_TRACKINGTOOLTIPS) != 0 ? TRUE : FALSE;
    if (bEnable)
        m_nFlags |= WF_TRACKINGTOOLTIPS;
    else
        m_nFlags &= ~WF_TRACKINGTOOLTIPS;
    // A tip that tracks because of this window stops with it.
    if (!bEnable && was && tips.has_tool && tips.tracking && m_hWnd != nullptr &&
        (tips.owner == m_hWnd || ::IsChild(m_hWnd, tips.owner)))
        drop_tool();
    return was;
}

HWND CWnd::GetThreadToolTipWindow() {
    return tip_window();
}

INT_PTR CWnd::OnToolHitTest(CPoint point, TOOLINFOA* pTI) const {
    HWND child = ::ChildWindowFromPoint(m_hWnd, point);
    if (child == nullptr || child == m_hWnd || !::IsWindowVisible(child))
        return -1;
    if (pTI != nullptr) {
        pTI->hwnd = m_hWnd;
        pTI->uId = reinterpret_cast<UINT_PTR>(child);
        pTI->uFlags |= TTF_IDISHWND;
        pTI->lpszText = LPSTR_TEXTCALLBACKA;
    }
    return ::GetDlgCtrlID(child);
}

void CWnd::FilterToolTipMessage(MSG* pMsg) {
    if (pMsg == nullptr || m_hWnd == nullptr)
        return;
    switch (pMsg->message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        break;
    case WM_MOUSELEAVE:
        // A late leave of a window the pointer crossed earlier leaves the new tip alone.
        if (tips.owner == m_hWnd && pMsg->hwnd == tips.leave_hwnd)
            drop_tool();
        return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (tips.owner == m_hWnd)
            drop_tool();
        return;
    default:
        return;
    }
    if (::GetKeyState(VK_LBUTTON) < 0 || ::GetKeyState(VK_RBUTTON) < 0 || ::GetKeyState(VK_MBUTTON) < 0)
        return;
    POINT pt{GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam)};
    if (pMsg->hwnd != nullptr && pMsg->hwnd != m_hWnd)
        ::MapWindowPoints(pMsg->hwnd, m_hWnd, &pt, 1);
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    const INT_PTR hit = OnToolHitTest(CPoint(pt.x, pt.y), &ti);
    if (hit < 0) {
        drop_tool();
        return;
    }
    if (ti.hwnd == nullptr)
        ti.hwnd = m_hWnd;
    // Tracking when this window, or one it lies in or belongs to, asks for it.
    bool tracking = false;
    HWND h = m_hWnd;
    for (int depth = 0; h != nullptr && depth < 64 && !tracking; ++depth) {
        const CWnd* w = FromHandlePermanent(h);
        tracking = w != nullptr && (w->m_nFlags & WF_TRACKINGTOOLTIPS) != 0;
        HWND up = ::GetParent(h);
        h = up != nullptr ? up : ::GetWindow(h, GW_OWNER);
    }
    HWND tip = tip_window();
    if (tip == nullptr)
        return;
    const bool same = tips.has_tool && tips.owner == m_hWnd && tips.tool_hwnd == ti.hwnd &&
                      tips.tool_id == ti.uId && tips.tracking == tracking;
    if (!same) {
        drop_tool();
        if (tracking)
            ti.uFlags |= TTF_TRACK | TTF_ABSOLUTE;
        if (!::SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)))
            return;
        tips.has_tool = true;
        tips.owner = m_hWnd;
        tips.tool_hwnd = ti.hwnd;
        tips.tool_id = ti.uId;
        tips.tracking = tracking;
    }
    // The tip goes when the pointer leaves the window it is over.
    HWND under = pMsg->hwnd != nullptr ? pMsg->hwnd : m_hWnd;
    if (tips.leave_hwnd != under) {
        tips.leave_hwnd = under;
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, under, 0};
        ::TrackMouseEvent(&tme);
    }
    if (tracking) {
        POINT at{};
        ::GetCursorPos(&at);
        ::SendMessageA(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y + tracking_tip_offset_y));
        if (!same)
            ::SendMessageA(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
        return;
    }
    // The tip window times the delay itself from the relayed moves, in the tool window's coordinates.
    MSG relay = *pMsg;
    relay.hwnd = (ti.uFlags & TTF_IDISHWND) != 0 ? reinterpret_cast<HWND>(ti.uId) : ti.hwnd;
    POINT rp = pt;
    ::MapWindowPoints(m_hWnd, relay.hwnd, &rp, 1);
    relay.lParam = MAKELPARAM(rp.x, rp.y);
    ::SendMessageA(tip, TTM_ACTIVATE, TRUE, 0);
    ::SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
}

void CWnd::CancelToolTips() {
    drop_tool();
}

CString mfc::detail::shown_tooltip_text() {
    const tooltip_state state = current_tooltip();
    if (state.tip == nullptr || state.tool_hwnd == nullptr || !::IsWindowVisible(state.tip))
        return CString();
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = state.tool_hwnd;
    ti.uId = state.tool_id;
    char text[1024] = {};
    ti.lpszText = text;
    ::SendMessageA(state.tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
    return CString(text);
}

mfc::detail::tooltip_state mfc::detail::current_tooltip() {
    tooltip_state out;
    if (tips.tip != nullptr && ::IsWindow(tips.tip))
        out.tip = tips.tip;
    if (tips.has_tool) {
        out.owner = tips.owner;
        out.tool_hwnd = tips.tool_hwnd;
        out.tool_id = tips.tool_id;
        out.tracking = tips.tracking;
    }
    return out;
}

LRESULT CWnd::Default() {
    const MSG& m = current_message;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

const MSG* CWnd::GetCurrentMessage() {
    return &current_message;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
    std::vector<HWND> children;
    for (HWND h = ::GetTopWindow(m_hWnd); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
        children.push_back(h);
    for (HWND h : children) {
        if (!::IsWindow(h))
            continue;
        if (bOnlyPerm) {
            if (CWnd* w = FromHandlePermanent(h))
                AfxCallWndProc(w, h, message, wParam, lParam);
        } else {
            ::SendMessageA(h, message, wParam, lParam);
        }
        if (bDeep && ::IsWindow(h)) {
            CWnd tmp;
            tmp.m_hWnd = h;
            tmp.m_nFlags |= WF_TEMPORARY;
            tmp.SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
        }
    }
}

// ---- Creation ---------------------------------------------------------------------------------------------

namespace {
std::once_flag framework_classes_once;
} // namespace

void AfxRegisterFrameworkClasses() {
    std::call_once(framework_classes_once, [] {
        ::InitCommonControls(); // the standard controls and the MDI client
        WNDCLASSA wc{};
        wc.lpfnWndProc = &AfxWndProc;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.style = CS_DBLCLKS;
        wc.lpszClassName = AFX_WND;
        ::RegisterClassA(&wc);
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(5 + 1)); // window colour
        wc.lpszClassName = AFX_WNDFRAMEORVIEW;
        ::RegisterClassA(&wc);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(12 + 1)); // workspace colour
        wc.lpszClassName = AFX_WNDMDIFRAME;
        ::RegisterClassA(&wc);
        wc.style = CS_DBLCLKS;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(15 + 1)); // face colour
        wc.lpszClassName = AFX_WNDCONTROLBAR;
        ::RegisterClassA(&wc);
    });
}

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    static std::mutex lock;
    static std::vector<std::unique_ptr<std::string>> names;
    char buf[128];
    std::snprintf(buf, sizeof buf, "Afx:%x:%p:%p:%p", nClassStyle, static_cast<void*>(hCursor),
                  static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
    std::lock_guard<std::mutex> g(lock);
    for (const auto& n : names)
        if (*n == buf)
            return n->c_str();
    WNDCLASSA wc{};
    wc.style = nClassStyle;
    wc.lpfnWndProc = &AfxWndProc;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = buf;
    WNDCLASSA existing{};
    if (!::GetClassInfoA(nullptr, buf, &existing) && ::RegisterClassA(&wc) == 0)
        return nullptr;
    names.push_back(std::make_unique<std::string>(buf));
    return names.back()->c_str();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AFX_WND;
    return TRUE;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, mfc::detail::hwnd_of(pParentWnd),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, mfc::detail::hwnd_of(pParentWnd),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x,
                    int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    if (m_hWnd != nullptr)
        return FALSE;
    AfxRegisterFrameworkClasses();
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    mfc::detail::hook_window_create(this);
    HWND h = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x,
                               cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    const bool hooked = pending_create == nullptr;
    mfc::detail::unhook_window_create();
    if (h == nullptr)
        return FALSE;
    if (!hooked)
        return SubclassWindow(h); // a class with its own procedure: take its messages from now on
    return m_hWnd == h;
}

BOOL CWnd::DestroyWindow() {
    HWND h = m_hWnd;
    if (h == nullptr)
        return FALSE;
    const bool mapped = FromHandlePermanent(h) == this;
    BOOL ok = ::DestroyWindow(h);
    // The procedure detached a mapped object (and may have deleted it); only an object attached without
    // our procedure is still here to detach.
    if (mapped && FromHandlePermanent(h) == this)
        Detach();
    else if (!mapped)
        m_hWnd = nullptr;
    return ok;
}

// ---- Tree -------------------------------------------------------------------------------------------------

CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}
CWnd* CWnd::GetOwner() const {
    return m_hWndOwner != nullptr ? FromHandle(m_hWndOwner) : GetParent();
}
CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
    return FromHandle(::SetParent(m_hWnd, mfc::detail::hwnd_of(pWndNewParent)));
}

CWnd* CWnd::GetTopLevelParent() const {
    HWND h = m_hWnd;
    while (h != nullptr && (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD) != 0) {
        HWND parent = ::GetParent(h);
        if (parent == nullptr)
            break;
        h = parent;
    }
    return FromHandle(h);
}

CFrameWnd* CWnd::GetParentFrame() const {
    for (HWND h = ::GetParent(m_hWnd); h != nullptr; h = ::GetParent(h)) {
        if (auto* f = DYNAMIC_DOWNCAST(CFrameWnd, FromHandlePermanent(h)))
            return f;
    }
    return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const {
    CFrameWnd* frame = DYNAMIC_DOWNCAST(CFrameWnd, FromHandlePermanent(m_hWnd));
    if (frame == nullptr)
        frame = GetParentFrame();
    while (frame != nullptr) {
        CFrameWnd* up = frame->GetParentFrame();
        if (up == nullptr)
            break;
        frame = up;
    }
    return frame;
}

CWnd* CWnd::GetWindow(UINT nCmd) const {
    return FromHandle(::GetWindow(m_hWnd, nCmd));
}
CWnd* CWnd::GetTopWindow() const {
    return FromHandle(::GetTopWindow(m_hWnd));
}
CWnd* CWnd::GetDlgItem(int nID) const {
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const {
    for (HWND h = ::GetTopWindow(m_hWnd); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(h) == nID) {
            CWnd* w = bOnlyPerm ? FromHandlePermanent(h) : FromHandle(h);
            if (w != nullptr)
                return w;
        }
        CTempWnd tmp;
        tmp.m_hWnd = h;
        tmp.m_nFlags |= WF_TEMPORARY;
        if (CWnd* found = tmp.GetDescendantWindow(nID, bOnlyPerm))
            return found;
    }
    return nullptr;
}

int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}
int CWnd::SetDlgCtrlID(int nID) {
    return static_cast<int>(::SetWindowLongPtrA(m_hWnd, GWLP_ID, nID));
}
BOOL CWnd::IsChild(const CWnd* pWnd) const {
    return ::IsChild(m_hWnd, mfc::detail::hwnd_of(pWnd));
}
CWnd* CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}
CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}
CWnd* CWnd::GetActiveWindow() {
    return FromHandle(::GetActiveWindow());
}
CWnd* CWnd::SetActiveWindow() {
    return FromHandle(::SetActiveWindow(m_hWnd));
}
CWnd* CWnd::GetCapture() {
    return FromHandle(::GetCapture());
}
CWnd* CWnd::SetCapture() {
    return FromHandle(::SetCapture(m_hWnd));
}

// ---- State ------------------------------------------------------------------------------------------------

DWORD CWnd::GetStyle() const {
    return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE));
}
DWORD CWnd::GetExStyle() const {
    return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE));
}

namespace {
BOOL modify(HWND h, int index, DWORD remove, DWORD add, UINT flags) {
    const DWORD old = static_cast<DWORD>(::GetWindowLongA(h, index));
    const DWORD now = (old & ~remove) | add;
    if (old == now)
        return FALSE;
    ::SetWindowLongA(h, index, static_cast<LONG>(now));
    if (flags != 0)
        ::SetWindowPos(h, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}
} // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return modify(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return modify(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}
void CWnd::SetWindowText(LPCTSTR lpszString) {
    ::SetWindowTextA(m_hWnd, lpszString);
}
void AfxSetWindowText(HWND hWnd, LPCTSTR lpszNew) {
    const std::string wanted = lpszNew ? lpszNew : "";
    const int length = ::GetWindowTextLengthA(hWnd);
    if (length == static_cast<int>(wanted.size())) {
        std::string now(static_cast<std::size_t>(length) + 1, '\0');
        ::GetWindowTextA(hWnd, now.data(), length + 1);
        now.resize(static_cast<std::size_t>(length));
        if (now == wanted)
            return;
    }
    ::SetWindowTextA(hWnd, wanted.c_str());
}
int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
    return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
}
void CWnd::GetWindowText(CString& rString) const {
    const int n = ::GetWindowTextLengthA(m_hWnd);
    ::GetWindowTextA(m_hWnd, rString.GetBuffer(n), n + 1);
    rString.ReleaseBuffer();
}
int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLengthA(m_hWnd);
}
BOOL CWnd::ShowWindow(int nCmdShow) {
    return ::ShowWindow(m_hWnd, nCmdShow);
}
BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}
BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}
BOOL CWnd::EnableWindow(BOOL bEnable) {
    return ::EnableWindow(m_hWnd, bEnable);
}
BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}
BOOL CWnd::IsZoomed() const {
    return ::IsZoomed(m_hWnd);
}

// ---- Geometry ---------------------------------------------------------------------------------------------

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    HWND after = pWndInsertAfter == nullptr ? nullptr : pWndInsertAfter->m_hWnd;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}
void CWnd::GetWindowRect(LPRECT lpRect) const {
    ::GetWindowRect(m_hWnd, lpRect);
}
void CWnd::GetClientRect(LPRECT lpRect) const {
    ::GetClientRect(m_hWnd, lpRect);
}
void CWnd::ClientToScreen(LPPOINT p) const {
    ::ClientToScreen(m_hWnd, p);
}
void CWnd::ClientToScreen(LPRECT r) const {
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(r), 2);
}
void CWnd::ScreenToClient(LPPOINT p) const {
    ::ScreenToClient(m_hWnd, p);
}
void CWnd::ScreenToClient(LPRECT r) const {
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(r), 2);
}
void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
    ::MapWindowPoints(m_hWnd, mfc::detail::hwnd_of(pwndTo), lpPoint, nCount);
}
void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT r) const {
    ::MapWindowPoints(m_hWnd, mfc::detail::hwnd_of(pwndTo), reinterpret_cast<LPPOINT>(r), 2);
}
BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* p) const {
    return ::GetWindowPlacement(m_hWnd, p);
}
BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* p) {
    return ::SetWindowPlacement(m_hWnd, p);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    RECT self{};
    ::GetWindowRect(m_hWnd, &self);
    RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    HWND over = pAlternateOwner != nullptr ? pAlternateOwner->m_hWnd : m_hWndOwner;
    if (over == nullptr)
        over = ::GetParent(m_hWnd);
    const bool child = (GetStyle() & WS_CHILD) != 0;
    if (over != nullptr) {
        if (child)
            ::GetClientRect(over, &area);
        else
            ::GetWindowRect(over, &area);
    }
    const int w = self.right - self.left;
    const int h = self.bottom - self.top;
    int x = (area.left + area.right - w) / 2;
    int y = (area.top + area.bottom - h) / 2;
    if (!child) {
        // Keep a top-level window on the screen.
        x = std::max(0, std::min(x, ::GetSystemMetrics(SM_CXSCREEN) - w));
        y = std::max(0, std::min(y, ::GetSystemMetrics(SM_CYSCREEN) - h));
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::BringWindowToTop() {
    ::BringWindowToTop(m_hWnd);
}
CWnd* CWnd::ChildWindowFromPoint(POINT point) const {
    return FromHandle(::ChildWindowFromPoint(m_hWnd, point));
}
CWnd* CWnd::WindowFromPoint(POINT point) {
    return FromHandle(::WindowFromPoint(point));
}

// ---- Painting, timers, scroll bars, items -----------------------------------------------------------------

void CWnd::Invalidate(BOOL bErase) {
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) {
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}
void CWnd::ValidateRect(LPCRECT lpRect) {
    ::ValidateRect(m_hWnd, lpRect);
}
void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}
void CWnd::Print(CDC* pDC, DWORD dwFlags) const {
    if (m_hWnd && pDC)
        ::SendMessageA(m_hWnd, WM_PRINT, reinterpret_cast<WPARAM>(pDC->GetSafeHdc()),
                       static_cast<LPARAM>(dwFlags));
}
void CWnd::PrintClient(CDC* pDC, DWORD dwFlags) const {
    if (m_hWnd && pDC)
        ::SendMessageA(m_hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(pDC->GetSafeHdc()),
                       static_cast<LPARAM>(dwFlags));
}
BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, HRGN hrgnUpdate, UINT flags) {
    return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgnUpdate, flags);
}
void CWnd::ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect, LPCRECT lpClipRect) {
    ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect);
}
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    return ::KillTimer(m_hWnd, nIDEvent);
}
int CWnd::GetScrollPos(int nBar) const {
    return ::GetScrollPos(m_hWnd, nBar);
}
int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) {
    return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw);
}
BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO info, UINT nMask) {
    info->cbSize = sizeof(SCROLLINFO);
    info->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, nBar, info);
}
BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO info, BOOL bRedraw) {
    info->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(m_hWnd, nBar, info, bRedraw);
    return TRUE;
}
void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) {
    ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow);
}
void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) {
    ::SetWindowTextA(::GetDlgItem(m_hWnd, nID), lpszString);
}
int CWnd::GetDlgItemText(int nID, CString& rString) const {
    rString.Empty();
    HWND h = ::GetDlgItem(m_hWnd, nID);
    if (h == nullptr)
        return 0;
    const int n = ::GetWindowTextLengthA(h);
    ::GetWindowTextA(h, rString.GetBuffer(n), n + 1);
    rString.ReleaseBuffer();
    return rString.GetLength();
}

// ---- Data exchange ----------------------------------------------------------------------------------------

HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND h = ::GetDlgItem(mfc::detail::hwnd_of(m_pDlgWnd), nIDC);
    if (h == nullptr)
        AfxThrowNotSupportedException();
    m_hWndLastControl = h;
    m_bEditLastControl = FALSE;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND h = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_hWndLastControl != nullptr)
        ::SetFocus(m_hWndLastControl);
    AfxThrowUserException();
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE; // the validator has told the user
    }
    return TRUE;
}

// ---- Modal loop -------------------------------------------------------------------------------------------

BOOL CWnd::ContinueModal() {
    return (m_nFlags & WF_CONTINUEMODAL) != 0;
}

void CWnd::EndModalLoop(int nResult) {
    m_nModalResult = nResult;
    if ((m_nFlags & WF_CONTINUEMODAL) != 0) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0); // wake the loop
    }
}

namespace {

std::atomic<Modal_loop_hook> modal_loop_hook{nullptr};

// Tells the hook of a modal loop's beginning and, on every way out, of its end.
class Modal_loop_notice {
public:
    Modal_loop_notice() : m_hook(modal_loop_hook.load()) {
        if (m_hook != nullptr)
            m_hook(true);
    }
    ~Modal_loop_notice() {
        if (m_hook != nullptr)
            m_hook(false);
    }
    Modal_loop_notice(const Modal_loop_notice&) = delete;
    Modal_loop_notice& operator=(const Modal_loop_notice&) = delete;

private:
    Modal_loop_hook m_hook;
};

} // namespace

Modal_loop_hook AfxSetModalLoopHook(Modal_loop_hook hook) noexcept {
    return modal_loop_hook.exchange(hook);
}

int CWnd::RunModalLoop(DWORD dwFlags) {
    const Modal_loop_notice notice;
    CWinThread* thread = AfxGetThread();
    MSG local{};
    MSG* msg = thread != nullptr ? &thread->m_msgCur : &local;
    bool idle = true;
    LONG idleCount = 0;
    const bool sendIdle = (dwFlags & MLF_NOIDLEMSG) == 0 && (GetStyle() & DS_NOIDLEMSG) == 0;
    HWND owner = ::GetParent(m_hWnd);
    m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
    HWND self = m_hWnd;
    while (ContinueModal()) {
        while (idle && !::PeekMessageA(msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (sendIdle && owner != nullptr && idleCount == 0)
                ::SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(self));
            if ((dwFlags & MLF_NOKICKIDLE) != 0 || !::IsWindow(self) ||
                !::SendMessageA(self, WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++))
                idle = false;
        }
        do {
            if (!ContinueModal())
                break;
            bool more = thread != nullptr ? thread->PumpMessage() != FALSE : [&] {
                if (!::GetMessageA(msg, nullptr, 0, 0))
                    return false;
                // Without a thread object the windows on the message's way still see it first, so that a
                // dialog's keys (Tab, Return, Escape) work in a program that has no application object.
                if (!CWnd::WalkPreTranslateTree(self, msg)) {
                    ::TranslateMessage(msg);
                    ::DispatchMessageA(msg);
                }
                return true;
            }();
            if (!more) {
                // The quit request belongs to the outer loop.
                ::PostQuitMessage(static_cast<int>(msg->wParam));
                m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
                return -1;
            }
            if (thread == nullptr || thread->IsIdleMessage(msg)) {
                idle = true;
                idleCount = 0;
            }
        } while (ContinueModal() && ::PeekMessageA(msg, nullptr, 0, 0, PM_NOREMOVE));
    }
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    return m_nModalResult;
}

// ---- Default handlers -------------------------------------------------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCT) {
    return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnNcDestroy() {
    Default();
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
void CWnd::OnNcPaint() {
    Default();
}
void CWnd::OnEnable(BOOL) {
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnMove(int, int) {
    Default();
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonUp(UINT, CPoint) {
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSysKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {
    Default();
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnContextMenu(CWnd*, CPoint) {
    Default();
}
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) {
    Default();
}
void CWnd::OnWindowPosChanged(WINDOWPOS*) {
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL) {
    Default();
}
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) {
    return static_cast<int>(Default());
}
void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
void CWnd::OnCaptureChanged(CWnd*) {
    Default();
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

void mfc::detail::finish_modal(CWnd& window, HWND owner, bool reenable_owner) {
    if (reenable_owner)
        ::EnableWindow(owner, TRUE);
    if (window.m_hWnd != nullptr)
        window.DestroyWindow();
    if (owner != nullptr && ::IsWindow(owner))
        ::SetActiveWindow(owner);
}
