// The splash window: a picture shown over the main window until the user presses a key or a button.
#pragma once

#include "mfc/afx_wnd.h"

class CSplashWnd : public CWnd {
    DECLARE_DYNAMIC(CSplashWnd)
public:
    // Gives the splash its picture (taken over: the splash deletes it) and switches it on or off.
    // A null bitmap keeps the current one.
    static void EnableSplashScreen(HBITMAP hBitmap, BOOL bEnable = TRUE);
    static BOOL IsSplashEnabled() noexcept;
    // Shows the picture centred over the window (the main window when null); nothing while disabled
    // or without a picture.
    static void ShowSplashScreen(CWnd* pParentWnd = nullptr);
    static void HideSplashScreen();
    static BOOL IsSplashVisible();
    // Every message of the thread passes here: while the splash shows, the first key or button press
    // hides it and is taken (TRUE).
    static BOOL PreTranslateAppMessage(MSG* pMsg);

    ~CSplashWnd() override;

protected:
    CSplashWnd() = default;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()
};
