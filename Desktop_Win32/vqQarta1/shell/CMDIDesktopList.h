// The bare desktop: while desktops are on, the MDI client's background is an icon set of the items the
// model's desktop source gives, in the look its desktop presentation sets. The list takes over the client
// window's procedure (and gives it back), so the item windows stay the client's own children, and it
// carries out the desktop buttons' context-menu commands.
#pragma once

#include "forms/CIconSetCtrl.h"

#include <windows.h>

#include <string>

class CDesktopButton;

class CMDIDesktopList : public CIconSetCtrl {
public:
    // Cells run down a column, then into the next one, whatever the list mode.
    static constexpr DWORD desktop_style = style_column_flow;

    CMDIDesktopList();
    ~CMDIDesktopList() override;
    CMDIDesktopList(const CMDIDesktopList&) = delete;
    CMDIDesktopList& operator=(const CMDIDesktopList&) = delete;

    // Takes over the MDI client window; false when it is no window or another object holds it.
    bool SubclassClient(HWND client);
    void UnsubclassClient();

    // The icon set's set-up: the data expression and the "_pp" presentation variables the desktop
    // presentation has just set in the document's interpreter; the cells keep flowing down columns.
    void SetCreateParams(CVQSuperDoc* document, const std::string& data_expression, DWORD style);
    // The desktop never shows scroll bars.
    void UpdateScrollBars() override {}

    // The button whose context menu runs a command here.
    void SetContextButton(HWND button) noexcept { m_hContextButton = button; }
    void OnCloseGroup();
    void OnCloseItem();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    // The model's context menu of the item under the cursor (else of the list's data), with
    // "uoDesktopContext" true and the interface context 1 while it is up and runs.
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
    DECLARE_MESSAGE_MAP()

private:
    // The client's MDI messages, after which a maximised child keeps no caption buttons in the menu bar.
    LRESULT OnMDIMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hContextButton = nullptr;
};
