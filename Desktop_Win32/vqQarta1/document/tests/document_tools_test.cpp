#include "document/document_tools.h"

#include "shell/Application_document_host.h"

#include "figura/CGraphicsManager.h"
#include "figura/edit_tools.h"

#include <gtest/gtest.h>

namespace {

TEST(Document_tools, TableInstalledAndPointerSelected) {
    // The application's page wizard is among the tools, as after start-up.
    install_document_host();
    CGraphicsManager manager;
    EXPECT_TRUE(install_document_tools(&manager));
    EXPECT_EQ(manager.GetToolCount(), 35);
    EXPECT_EQ(manager.GetSelectedToolId(), 60000);

    struct Case {
        long id;
        long control_kind;
        long cursor;
    };
    const Case dialog_tools[] = {
        {61280, 0, 246}, {61286, 2, 250}, {61297, 15, 298}, {61300, 42, 125}, {61295, 21, 289}};
    for (const Case& c : dialog_tools) {
        auto* tool = dynamic_cast<CDlgCtrlTool*>(manager.GetTool(c.id));
        ASSERT_NE(tool, nullptr) << c.id;
        EXPECT_EQ(tool->GetControlKind(), c.control_kind) << c.id;
        EXPECT_EQ(tool->GetCursorId(), c.cursor) << c.id;
    }
    auto* link = dynamic_cast<CLinkTool*>(manager.GetTool(60237));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetLinkCode(), 163971073);
    EXPECT_EQ(link->GetDrawLinkLineMode(), 0);
    EXPECT_EQ(dynamic_cast<CLinkTool*>(manager.GetTool(60239))->GetDrawLinkLineMode(), 1);
    EXPECT_EQ(manager.GetTool(61296)->GetSelectingUpdateFlag(), 3);
    EXPECT_EQ(dynamic_cast<CFigureArranger*>(manager.GetTool(60025))->GetArrangement(), 512);
    EXPECT_NE(dynamic_cast<CMoverTool*>(manager.GetTool(CMoverTool::default_id)), nullptr);
    EXPECT_NE(dynamic_cast<CMultiSelLargerTool*>(manager.GetTool(60007)), nullptr);

    // A second project installs the table again; the tools the views hold stay valid.
    CTool* pointer = manager.GetTool(60000);
    EXPECT_TRUE(install_document_tools(&manager));
    EXPECT_EQ(manager.GetTool(60000), pointer);
    EXPECT_EQ(manager.GetToolCount(), 35);
    EXPECT_FALSE(install_document_tools(nullptr));
}

} // namespace
