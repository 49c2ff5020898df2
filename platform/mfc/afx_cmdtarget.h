// Command targets and their message maps, and the command user-interface state (CCmdUI).
// A map is a table of entries tried in order, most derived class first; the first match wins.
#pragma once

#include "mfc/afx_object.h"
#include "mfc/afx_string.h"
#include "win32/win32_controls.h"
#include "win32/win32_user.h"

#include <memory>

class CCmdTarget;
class CCmdUI;
class CMenu;
class CWnd;

// Automation tables and the dispatch part (mfc/afx_oledisp.h).
struct AFX_DISPMAP;
struct AFX_INTERFACEMAP;
struct IDispatch;
namespace mfc::detail {
class dispatch_part;
struct dispatch_part_deleter {
    void operator()(dispatch_part* p) const noexcept;
};
} // namespace mfc::detail

// Notification codes that OnCmdMsg receives besides the control notifications.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (-1)
#define CN_EVENT (-2)

// Messages private to the framework.
#define WM_SETMESSAGESTRING 0x0362
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_INITIALUPDATE 0x0364
#define WM_COMMANDHELP 0x0365
#define WM_HELPHITTEST 0x0366
#define WM_EXITHELPMODE 0x0367
#define WM_RECALCPARENT 0x0368
#define WM_SIZEPARENT 0x0361
#define WM_KICKIDLE 0x036A
#define WM_QUERYCENTERWND 0x036B
#define WM_FLOATSTATUS 0x036D

#define afx_msg

namespace mfc::detail {
// Everything a map entry's handler may need; the entry's thunk cracks the parameters it wants.
struct msg_call {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    UINT nID = 0;           // command and notification id
    void* pExtra = nullptr; // CCmdUI* for update handlers, NMHDR* for notifications
    LRESULT* pResult = nullptr;
};
// Calls the handler; FALSE when the handler declined (ON_COMMAND_EX answering FALSE).
using msg_thunk = BOOL (*)(CCmdTarget* target, msg_call& call);
} // namespace mfc::detail

enum AfxEntryKind : UINT {
    AfxEntryMessage = 0,    // a window message (nMessage)
    AfxEntryRegistered = 1, // a registered message number read through pnMessage
    AfxEntryCommand = 2,    // WM_COMMAND with a notification code over an id range
    AfxEntryNotify = 3,     // WM_NOTIFY with a notification code over an id range
    AfxEntryReflect = 4,    // a control's own notification sent back to it by its parent
};

struct AFX_MSGMAP_ENTRY {
    UINT nKind;
    UINT nMessage;
    const UINT* pnMessage;
    int nCode;
    UINT nID;
    UINT nLastID;
    mfc::detail::msg_thunk pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// What OnCmdMsg receives as pExtra for a notification.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Filled by OnCmdMsg instead of calling the handler, to ask whether one exists.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    const AFX_MSGMAP_ENTRY* pEntry;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // Commands (nCode CN_COMMAND or a control notification), update requests (CN_UPDATE_COMMAND_UI,
    // pExtra a CCmdUI*) and notifications (nCode MAKELONG(code, WM_NOTIFY)) go through the map;
    // overrides add further targets before or after.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // Automation within the process: the dispatch part answers from the dispatch map, queries from the
    // interface map (mfc/afx_oledisp.h).
    void EnableAutomation();
    virtual void OnFinalRelease() { delete this; }
    DWORD InternalAddRef() { return ++m_dwRef; }
    DWORD InternalRelease();
    DWORD ExternalAddRef() { return InternalAddRef(); }
    DWORD ExternalRelease() { return InternalRelease(); }
    // Null until automation is enabled.
    IDispatch* GetIDispatch(BOOL bAddRef);
    static CCmdTarget* FromIDispatch(IDispatch* lpDispatch);
    // S_OK with one reference added, or E_NOINTERFACE with *ppvObj null.
    HRESULT ExternalQueryInterface(const void* lpIID, void** ppvObj);
    static const AFX_DISPMAP* GetThisDispatchMap();
    virtual const AFX_DISPMAP* GetDispatchMap() const;
    static const AFX_INTERFACEMAP* GetThisInterfaceMap();
    virtual const AFX_INTERFACEMAP* GetInterfaceMap() const;

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

protected:
    // The first entry of this object's maps that takes the message; null when none.
    static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMessage);
    BOOL m_bAutomation = FALSE;
    DWORD m_dwRef = 1;
    std::unique_ptr<mfc::detail::dispatch_part, mfc::detail::dispatch_part_deleter> m_xDispatch;
};

// The state of one user-interface item (menu item, toolbar button, status pane, dialog-bar control)
// as the update handlers set it. The base records the calls; the kinds of item override the setters.
class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Routes the update request to pTarget; when no handler answers, an item with no command handler
    // is disabled if bDisableIfNoHndler. TRUE when a handler answered.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CMenu* m_pParentMenu = nullptr;
    CWnd* m_pOther = nullptr;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
};

// ---- Map declaration -------------------------------------------------------------------------------------
#define DECLARE_MESSAGE_MAP()                                                                                \
protected:                                                                                                   \
    static const AFX_MSGMAP* GetThisMessageMap();                                                            \
    const AFX_MSGMAP* GetMessageMap() const override;                                                        \
                                                                                                             \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                                      \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                                        \
        using ThisClass [[maybe_unused]] = theClass;                                                         \
        using TheBaseClass = baseClass;                                                                      \
        static const AFX_MSGMAP_ENTRY vq_entries[] = {

#define END_MESSAGE_MAP()                                                                                    \
    { 0, 0, nullptr, 0, 0, 0, nullptr }                                                                      \
    }                                                                                                        \
    ;                                                                                                        \
    static const AFX_MSGMAP vq_map = {&TheBaseClass::GetThisMessageMap, vq_entries};                         \
    return &vq_map;                                                                                          \
    }

#define VQ_SELF (static_cast<ThisClass*>(t))
#define VQ_MSG_ENTRY(msg, body)                                                                              \
    {AfxEntryMessage, msg, nullptr, 0, 0, 0, [](CCmdTarget* t, mfc::detail::msg_call& c) -> BOOL {           \
         (void)t;                                                                                            \
         (void)c;                                                                                            \
         body;                                                                                               \
         return TRUE;                                                                                        \
     }},

// ---- Commands, updates, notifications -------------------------------------------------------------------
// One routed entry: its kind, message, notification code and id range, and the handler's body, which
// returns whether the entry handled the message.
#define VQ_ROUTED_ENTRY(kind, msg, code, id, idLast, body)                                                   \
    {kind,                                                                                                   \
     msg,                                                                                                    \
     nullptr,                                                                                                \
     static_cast<int>(code),                                                                                 \
     static_cast<UINT>(id),                                                                                  \
     static_cast<UINT>(idLast),                                                                              \
     [](CCmdTarget* t, [[maybe_unused]] mfc::detail::msg_call& c) -> BOOL { body; }},
#define VQ_NM_ARGS static_cast<NMHDR*>(c.pExtra), c.pResult

#define ON_COMMAND(id, memberFxn)                                                                            \
    VQ_ROUTED_ENTRY(AfxEntryCommand, WM_COMMAND, CN_COMMAND, id, id, VQ_SELF->memberFxn(); return TRUE)
#define ON_COMMAND_EX(id, memberFxn)                                                                         \
    VQ_ROUTED_ENTRY(AfxEntryCommand, WM_COMMAND, CN_COMMAND, id, id, return VQ_SELF->memberFxn(c.nID))
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                              \
    VQ_ROUTED_ENTRY(AfxEntryCommand, WM_COMMAND, CN_COMMAND, id, idLast, VQ_SELF->memberFxn(c.nID);          \
                    return TRUE)
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                                                           \
    VQ_ROUTED_ENTRY(AfxEntryCommand, WM_COMMAND, CN_COMMAND, id, idLast, return VQ_SELF->memberFxn(c.nID))
#define ON_UPDATE_COMMAND_UI(id, memberFxn) ON_UPDATE_COMMAND_UI_RANGE(id, id, memberFxn)
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                                    \
    VQ_ROUTED_ENTRY(AfxEntryCommand, WM_COMMAND, CN_UPDATE_COMMAND_UI, id, idLast,                           \
                    VQ_SELF->memberFxn(static_cast<CCmdUI*>(c.pExtra));                                      \
                    return TRUE)
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                               \
    VQ_ROUTED_ENTRY(AfxEntryCommand, WM_COMMAND, wNotifyCode, id, id, VQ_SELF->memberFxn(); return TRUE)
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                                                 \
    VQ_ROUTED_ENTRY(AfxEntryCommand, WM_COMMAND, wNotifyCode, id, idLast, VQ_SELF->memberFxn(c.nID);         \
                    return TRUE)
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                                \
    VQ_ROUTED_ENTRY(AfxEntryNotify, WM_NOTIFY, wNotifyCode, id, id, VQ_SELF->memberFxn(VQ_NM_ARGS);          \
                    return TRUE)
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                                  \
    VQ_ROUTED_ENTRY(AfxEntryNotify, WM_NOTIFY, wNotifyCode, id, idLast,                                      \
                    VQ_SELF->memberFxn(c.nID, VQ_NM_ARGS);                                                   \
                    return TRUE)
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                                             \
    VQ_ROUTED_ENTRY(AfxEntryNotify, WM_NOTIFY, wNotifyCode, id, id,                                          \
                    return VQ_SELF->memberFxn(c.nID, VQ_NM_ARGS))
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn)                                               \
    VQ_ROUTED_ENTRY(AfxEntryNotify, WM_NOTIFY, wNotifyCode, id, idLast,                                      \
                    return VQ_SELF->memberFxn(c.nID, VQ_NM_ARGS))
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                                           \
    VQ_ROUTED_ENTRY(AfxEntryReflect, WM_COMMAND, wNotifyCode, 0, 0, VQ_SELF->memberFxn(); return TRUE)
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                                            \
    VQ_ROUTED_ENTRY(AfxEntryReflect, WM_NOTIFY, wNotifyCode, 0, 0, VQ_SELF->memberFxn(VQ_NM_ARGS);           \
                    return TRUE)

// ---- Plain and registered messages ----------------------------------------------------------------------
#define ON_MESSAGE(message, memberFxn)                                                                       \
    VQ_MSG_ENTRY(message, *c.pResult = VQ_SELF->memberFxn(c.wParam, c.lParam))
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                                   \
    {AfxEntryRegistered,                                                                                     \
     0,                                                                                                      \
     &(nMessageVariable),                                                                                    \
     0,                                                                                                      \
     0,                                                                                                      \
     0,                                                                                                      \
     [](CCmdTarget* t, mfc::detail::msg_call& c) -> BOOL {                                                   \
         *c.pResult = VQ_SELF->memberFxn(c.wParam, c.lParam);                                                \
         return TRUE;                                                                                        \
     }},
#define ON_THREAD_MESSAGE(message, memberFxn) VQ_MSG_ENTRY(message, VQ_SELF->memberFxn(c.wParam, c.lParam))

// ---- Window messages with their parameters cracked --------------------------------------------------------
#define VQ_PT                                                                                                \
    (CPoint(static_cast<int>(static_cast<short>(LOWORD(c.lParam))),                                          \
            static_cast<int>(static_cast<short>(HIWORD(c.lParam)))))
#define VQ_WP_HWND (CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)))

#define ON_WM_CREATE()                                                                                       \
    VQ_MSG_ENTRY(WM_CREATE, *c.pResult = VQ_SELF->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam)))
#define ON_WM_DESTROY() VQ_MSG_ENTRY(WM_DESTROY, VQ_SELF->OnDestroy())
#define ON_WM_NCDESTROY() VQ_MSG_ENTRY(WM_NCDESTROY, VQ_SELF->OnNcDestroy())
#define ON_WM_CLOSE() VQ_MSG_ENTRY(WM_CLOSE, VQ_SELF->OnClose())
#define ON_WM_PAINT() VQ_MSG_ENTRY(WM_PAINT, VQ_SELF->OnPaint())
#define ON_WM_NCPAINT() VQ_MSG_ENTRY(WM_NCPAINT, VQ_SELF->OnNcPaint())
#define ON_WM_ENABLE() VQ_MSG_ENTRY(WM_ENABLE, VQ_SELF->OnEnable(static_cast<BOOL>(c.wParam)))
#define ON_WM_ERASEBKGND()                                                                                   \
    VQ_MSG_ENTRY(WM_ERASEBKGND,                                                                              \
                 *c.pResult = VQ_SELF->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam))))
#define ON_WM_SIZE()                                                                                         \
    VQ_MSG_ENTRY(WM_SIZE, VQ_SELF->OnSize(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)))
#define ON_WM_MOVE()                                                                                         \
    VQ_MSG_ENTRY(WM_MOVE, VQ_SELF->OnMove(static_cast<short>(LOWORD(c.lParam)),                              \
                                          static_cast<short>(HIWORD(c.lParam))))
#define ON_WM_TIMER() VQ_MSG_ENTRY(WM_TIMER, VQ_SELF->OnTimer(static_cast<UINT_PTR>(c.wParam)))
#define ON_WM_SETFOCUS()                                                                                     \
    VQ_MSG_ENTRY(WM_SETFOCUS, VQ_SELF->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam))))
#define ON_WM_KILLFOCUS()                                                                                    \
    VQ_MSG_ENTRY(WM_KILLFOCUS, VQ_SELF->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam))))
#define ON_WM_SHOWWINDOW()                                                                                   \
    VQ_MSG_ENTRY(WM_SHOWWINDOW,                                                                              \
                 VQ_SELF->OnShowWindow(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam)))
#define VQ_MOUSE_ENTRY(msg, fn) VQ_MSG_ENTRY(msg, VQ_SELF->fn(static_cast<UINT>(c.wParam), VQ_PT))
#define ON_WM_MOUSEMOVE() VQ_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() VQ_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() VQ_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() VQ_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() VQ_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() VQ_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MBUTTONDOWN() VQ_MOUSE_ENTRY(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() VQ_MOUSE_ENTRY(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MOUSEWHEEL()                                                                                   \
    VQ_MSG_ENTRY(WM_MOUSEWHEEL, *c.pResult = VQ_SELF->OnMouseWheel(                                          \
                                    LOWORD(c.wParam), static_cast<short>(HIWORD(c.wParam)), VQ_PT))
#define VQ_KEY_ENTRY(msg, fn)                                                                                \
    VQ_MSG_ENTRY(msg, VQ_SELF->fn(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)))
#define ON_WM_KEYDOWN() VQ_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() VQ_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() VQ_KEY_ENTRY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() VQ_KEY_ENTRY(WM_SYSKEYDOWN, OnSysKeyDown)
#define VQ_SCROLL_ENTRY(msg, fn)                                                                             \
    VQ_MSG_ENTRY(msg, VQ_SELF->fn(LOWORD(c.wParam), static_cast<short>(HIWORD(c.wParam)),                    \
                                  reinterpret_cast<CScrollBar*>(VQ_WP_HWND)))
#define ON_WM_HSCROLL() VQ_SCROLL_ENTRY(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() VQ_SCROLL_ENTRY(WM_VSCROLL, OnVScroll)
#define ON_WM_SETCURSOR()                                                                                    \
    VQ_MSG_ENTRY(WM_SETCURSOR,                                                                               \
                 *c.pResult = VQ_SELF->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)),       \
                                                   LOWORD(c.lParam), HIWORD(c.lParam)))
#define ON_WM_CONTEXTMENU()                                                                                  \
    VQ_MSG_ENTRY(WM_CONTEXTMENU,                                                                             \
                 VQ_SELF->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)), VQ_PT))
#define ON_WM_GETMINMAXINFO()                                                                                \
    VQ_MSG_ENTRY(WM_GETMINMAXINFO, VQ_SELF->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(c.lParam)))
#define ON_WM_WINDOWPOSCHANGED()                                                                             \
    VQ_MSG_ENTRY(WM_WINDOWPOSCHANGED, VQ_SELF->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(c.lParam)))
#define ON_WM_ACTIVATE()                                                                                     \
    VQ_MSG_ENTRY(WM_ACTIVATE, VQ_SELF->OnActivate(LOWORD(c.wParam), VQ_WP_HWND, HIWORD(c.wParam)))
#define ON_WM_MOUSEACTIVATE()                                                                                \
    VQ_MSG_ENTRY(WM_MOUSEACTIVATE,                                                                           \
                 *c.pResult = VQ_SELF->OnMouseActivate(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)),   \
                                                       LOWORD(c.lParam), HIWORD(c.lParam)))
#define ON_WM_SYSCOMMAND()                                                                                   \
    VQ_MSG_ENTRY(WM_SYSCOMMAND, VQ_SELF->OnSysCommand(static_cast<UINT>(c.wParam), c.lParam))
#define ON_WM_CAPTURECHANGED() VQ_MSG_ENTRY(WM_CAPTURECHANGED, VQ_SELF->OnCaptureChanged(VQ_WP_HWND))
#define ON_WM_DROPFILES() VQ_MSG_ENTRY(WM_DROPFILES, VQ_SELF->OnDropFiles(reinterpret_cast<HDROP>(c.wParam)))
#define ON_WM_INITMENUPOPUP()                                                                                \
    VQ_MSG_ENTRY(WM_INITMENUPOPUP,                                                                           \
                 VQ_SELF->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(c.wParam)),              \
                                          LOWORD(c.lParam), HIWORD(c.lParam)))
