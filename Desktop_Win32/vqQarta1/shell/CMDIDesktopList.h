// The bare desktop: while desktops are on, the MDI client's background shows the items of the model's
// desktop source as a list of icons with their names; a double click opens one. The list takes over the
// client window's procedure (and gives it back), so the item windows stay the client's own children,
// and it carries out the desktop buttons' context-menu commands.
#pragma once

#include "vqkernel/fit_binding.h"
#include "vqkernel/qItem.h"

#include <windows.h>

#include <string>
#include <vector>

class CDesktopButton;
class CRureVevDoc;

// Its data-client part is linked to the scripts' data item of the document while desktops are on.
class CMDIDesktopList : public CFitClient {
public:
    static constexpr int cell_height = 22;
    static constexpr int cell_width = 180;
    static constexpr int margin = 8;

    CMDIDesktopList() = default;
    ~CMDIDesktopList() override;
    CMDIDesktopList(const CMDIDesktopList&) = delete;
    CMDIDesktopList& operator=(const CMDIDesktopList&) = delete;

    bool SubclassWindow(HWND client);
    void UnsubclassWindow();
    HWND GetSafeHwnd() const noexcept { return m_hWnd; }

    // The document whose interpreter evaluates the data expression (with the project as self).
    void SetCreateParams(CRureVevDoc* document, const std::string& data_expression, DWORD style);
    // Evaluates the data expression again and repaints.
    void RefreshContent();
    int GetItemCount() const noexcept { return static_cast<int>(m_items.size()); }
    qItem* GetItem(int index) const;
    // The cell of an item in client coordinates: top to bottom, then the next column.
    RECT GetCellRect(int index) const;
    int HitTest(POINT client_point) const;

    // The button whose context menu runs a command here.
    void SetContextButton(HWND button) noexcept { m_hContextButton = button; }
    void OnCloseGroup();
    void OnCloseItem();
    // The model's operations of the item under the point (screen coordinates; -1, -1 from the keyboard:
    // the selected item), else of the project, with "uoDesktopContext" true while the menu is up and
    // runs what the user picks. False when the menu offered nothing.
    bool OnContextMenu(POINT screen);

private:
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT Default(UINT msg, WPARAM wp, LPARAM lp);
    // The client's MDI messages, after which a maximised child keeps no caption buttons in the menu bar.
    LRESULT OnMDIMessage(UINT msg, WPARAM wp, LPARAM lp);
    void Paint();

    HWND m_hWnd = nullptr;
    WNDPROC m_pfnOld = nullptr;
    CRureVevDoc* m_pDocument = nullptr;
    std::string m_strExpression;
    std::vector<qItemPtr> m_items;
    int m_nSelected = -1;
    HWND m_hContextButton = nullptr;
};
