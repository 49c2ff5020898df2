#include "vqframe/CSplashWnd.h"

#include "mfc/afx_app.h"
#include "mfc/afx_gdi.h"
#include "win32/gdi_scoped.h"
#include "win32/mouse_messages.h"

IMPLEMENT_DYNAMIC(CSplashWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplashWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {
// One splash for the process.
CSplashWnd* g_splash = nullptr;
// The splash picture, kept to the end of the process (the drawing tables it lives in may go first).
win32::Bitmap& splash_bitmap() {
    static auto* bitmap = new win32::Bitmap;
    return *bitmap;
}
bool g_enabled = false;

SIZE bitmap_size(HBITMAP hBitmap) {
    BITMAP bm{};
    if (hBitmap == nullptr || ::GetObject(hBitmap, sizeof(bm), &bm) == 0)
        return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

bool is_input(UINT message) {
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || win32::is_button_press(message);
}
} // namespace

CSplashWnd::~CSplashWnd() {
    if (g_splash == this)
        g_splash = nullptr;
}

void CSplashWnd::EnableSplashScreen(HBITMAP hBitmap, BOOL bEnable) {
    if (hBitmap != nullptr && hBitmap != splash_bitmap().get()) {
        splash_bitmap().reset(hBitmap);
        if (g_splash != nullptr && g_splash->m_hWnd != nullptr)
            g_splash->Invalidate();
    }
    g_enabled = bEnable != FALSE;
    if (!g_enabled)
        HideSplashScreen();
}

BOOL CSplashWnd::IsSplashEnabled() noexcept {
    return g_enabled ? TRUE : FALSE;
}

void CSplashWnd::ShowSplashScreen(CWnd* pParentWnd) {
    if (!g_enabled || splash_bitmap().get() == nullptr)
        return;
    const SIZE size = bitmap_size(splash_bitmap().get());
    if (size.cx <= 0 || size.cy <= 0)
        return;
    if (pParentWnd == nullptr)
        pParentWnd = AfxGetMainWnd();
    if (g_splash == nullptr) {
        g_splash = new CSplashWnd;
        LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursorA(nullptr, IDC_ARROW));
        if (!g_splash->CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, cls, "", WS_POPUP, 0, 0, size.cx, size.cy,
                                pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : nullptr, nullptr)) {
            delete g_splash;
            g_splash = nullptr;
            return;
        }
    } else {
        g_splash->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    g_splash->CenterWindow(pParentWnd);
    g_splash->ShowWindow(SW_SHOWNOACTIVATE);
    g_splash->UpdateWindow();
}

void CSplashWnd::HideSplashScreen() {
    if (g_splash != nullptr && g_splash->m_hWnd != nullptr)
        g_splash->DestroyWindow(); // deletes itself when its window is gone
}

BOOL CSplashWnd::IsSplashVisible() {
    return g_splash != nullptr && g_splash->m_hWnd != nullptr && g_splash->IsWindowVisible();
}

BOOL CSplashWnd::PreTranslateAppMessage(MSG* pMsg) {
    if (pMsg == nullptr || !IsSplashVisible() || !is_input(pMsg->message))
        return FALSE;
    HideSplashScreen();
    return TRUE;
}

void CSplashWnd::OnPaint() {
    CPaintDC dc(this);
    if (splash_bitmap().get() == nullptr)
        return;
    const SIZE size = bitmap_size(splash_bitmap().get());
    const win32::Memory_dc mem(dc.GetSafeHdc());
    const win32::Selection selected(mem.get(), splash_bitmap().get());
    ::BitBlt(dc.GetSafeHdc(), 0, 0, size.cx, size.cy, mem.get(), 0, 0, SRCCOPY);
}

BOOL CSplashWnd::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CSplashWnd::PostNcDestroy() {
    delete this;
}
