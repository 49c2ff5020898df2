// Members of the application object that nothing else reaches yet: the "new" switch, the program's
// data on the clipboard, its own graphic tool set and the "gt" profile switch.
#include "shell/CPageWizardTool.h"
#include "shell/CRureVevApp.h"

#include "figura/CGraphicsManager.h"
#include "mfc/afx_cmdtarget.h"
#include "vqkernel/clipboard_renderer.h"
#include "win32/ctl_common.h"
#include "win32/win32_clipboard.h"

#include <gtest/gtest.h>

namespace {

TEST(App_members, TheNewSwitchAndTheProgramsDataOnTheClipboard) {
    CRureVevApp app;
    EXPECT_FALSE(app.GetNewSwitch());
    app.m_cmdLine.m_bNew = true;
    EXPECT_TRUE(app.GetNewSwitch());

    Clipboard_renderer& clipboard = Clipboard_renderer::instance();
    clipboard.begin_content();
    EXPECT_FALSE(app.IsDataOnClipboard());
    clipboard.promise(Clipboard_renderer::text_format, [] { return std::string("testo"); });
    EXPECT_FALSE(app.IsDataOnClipboard()) << "plain text is not the program's data";
    clipboard.begin_content();

    // The program's data put on the clipboard under its registered name, then a copy of plain text.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, 1);
    EXPECT_NE(SetClipboardData(RegisterClipboardFormatA("Nalqarta Data"), data), nullptr);
    CloseClipboard();
    EXPECT_TRUE(app.IsDataOnClipboard());
    win32::detail::clipboard_set_text("testo");
    EXPECT_FALSE(app.IsDataOnClipboard()) << "a copy of text replaces it";
}

TEST(App_members, TheGraphicToolSetIsMadeOnceWithTheProjectsTools) {
    CRureVevApp app;
    EXPECT_EQ(app.GetGraphicToolSet(), nullptr);
    CGraphicsManager* tools = app.SetupGraphicTools();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(app.SetupGraphicTools(), tools);
    EXPECT_EQ(app.GetGraphicToolSet(), tools);
    EXPECT_NE(dynamic_cast<CPageWizardTool*>(tools->GetTool(CPageWizardTool::tool_id)), nullptr);
}

class App_members_check : public CCmdUI {
public:
    void SetCheck(int nCheck) override { checked = nCheck; }
    int checked = -1;
};

TEST(App_members, TheGtSwitchTogglesBetweenZeroAndOne) {
    CRureVevApp app;
    const int before = static_cast<int>(app.GetProfileInt("gt", "gt", 0));
    App_members_check ui;
    app.OnUpdateToggleGt(&ui);
    EXPECT_EQ(ui.checked, before != 0 ? 1 : 0);
    app.OnToggleGt();
    app.OnUpdateToggleGt(&ui);
    EXPECT_EQ(ui.checked, before != 0 ? 0 : 1);
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("gt", "gt", 7)), before != 0 ? 0 : 1);
    app.OnToggleGt();
    app.OnUpdateToggleGt(&ui);
    EXPECT_EQ(ui.checked, before != 0 ? 1 : 0);
    app.WriteProfileInt("gt", "gt", before);
}

} // namespace
