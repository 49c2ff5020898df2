// A narrow bar beside a script text view that marks the row of the editor's execution line with a
// small triangle.
#pragma once

#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

class CEditViewer;

class CBasicInfoEditBar {
public:
    CBasicInfoEditBar() = default;
    ~CBasicInfoEditBar();
    CBasicInfoEditBar(const CBasicInfoEditBar&) = delete;
    CBasicInfoEditBar& operator=(const CBasicInfoEditBar&) = delete;

    static constexpr const char* class_name = "CBasicInfoEditBar";
    // Registers the window class once; true when it is registered.
    static bool register_class();

    BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id);
    HWND GetSafeHwnd() const { return m_hWnd; }
    void SetViewer(CEditViewer* viewer) { m_pViewer = viewer; }
    CEditViewer* GetViewer() const { return m_pViewer; }
    void SetPartner(void* partner) { m_pPartner = partner; }
    void* GetPartner() const { return m_pPartner; }
    void Refresh();
    // Draws the bar into a device context of the given client size.
    void Draw(HDC dc, const RECT& client) const;

private:
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    HWND m_hWnd = nullptr;
    CEditViewer* m_pViewer = nullptr;
    void* m_pPartner = nullptr;
};
