// The grids of the watch list and of the call stack, and the context watch: a window of its own that
// shows a watch list of where the script stands at each stop.
#pragma once

#include "mfc/afx_frame.h"
#include "vqframe/CFitDlgTabCtrl.h"
#include "vqgrid/CFitGrid.h"
#include "vqkernel/fit_binding.h"

#include <memory>
#include <string>

class CDbgWndManager;
class CFitBasicWatchSetServer;
class CVQSuperDoc;

// The context menu of the debugger's grids: "Proprietà" shows the application's property panel.
struct Debugger_grid_menu {
    static constexpr UINT properties_command = 0xE2F0;
    // What shows the property panel; the application installs it (nothing happens without one).
    static void (*show_properties)();
    static void build(CMenu* menu);
    static bool command(UINT id);
};

// A grid that edits a watch list: one row per watch, the expression (typed in place) and its value,
// red when it changed at the last stop. Delete removes the focused row's watch, F3 adds an empty one.
class CWatchGrid : public CFitGrid {
public:
    CWatchGrid();
    ~CWatchGrid() override;
    void SetServer(CFitBasicWatchSetServer* set);
    CFitBasicWatchSetServer* GetServer() const { return m_pSet; }
    // The rows read again from the list (after a stop or an edit).
    void refresh();
    // The texts a row of the grid shows now (expression, value); empty past the rows.
    std::vector<std::string> row_texts(long row) const;
    // The colour the value of a row is painted in.
    COLORREF row_colour(long row) const;

    bool OnKeyDown(UINT key, UINT flags) override;
    void BuildContextMenu(CMenu* menu, POINT point) override;
    bool OnCommand(UINT id) override;

private:
    class Factory;
    CFitBasicWatchSetServer* m_pSet = nullptr;
    std::unique_ptr<Factory> m_pFactory;
};

// A grid of the call stack; a double click does nothing.
class CCallStackGrid : public CFitGrid {
public:
    void SetValue(void* value) { m_pValue = value; }
    void* GetValue() const { return m_pValue; }
    bool DoLButtonDblClk(UINT, POINT) override { return true; }
    void BuildContextMenu(CMenu* menu, POINT point) override;
    bool OnCommand(UINT id) override;

private:
    void* m_pValue = nullptr;
};

// The context watch window: a tab control over the whole client area with the watch list of the
// context (self, element, choice, Target, UserInput), which follows every stop.
class CWatchFrameWnd : public CFrameWnd, public CFitClient {
public:
    static constexpr UINT icon_id = 291;
    static const char* const class_name;
    CWatchFrameWnd(CCreateContext* context, CVQSuperDoc* doc, CDbgWndManager* manager);
    ~CWatchFrameWnd() override;

    // Registers the class once per process and makes the popup window, owned by the desktop.
    bool CreateWatchWindow();
    void Show(bool show);
    // Evaluates the watches where the script stands and shows them.
    void refresh();
    CWatchGrid& grid() { return m_grid; }
    CFitBasicWatchSetServer& watches() { return *m_pSet; }
    CFitDlgTabCtrl& tabs() { return m_tabs; }
    CVQSuperDoc* GetDocument() const { return m_pDocument; }
    int OnRun(long, long, CFitFace*, long) override { return 0; }

protected:
    // The manager owns the frame: its window going does not delete it.
    void PostNcDestroy() override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    CFitDlgTabCtrl m_tabs;
    CVQSuperDoc* m_pDocument;
    CDbgWndManager* m_pManager;
    std::unique_ptr<CFitBasicWatchSetServer> m_pSet;
    CWatchGrid m_grid;
};
