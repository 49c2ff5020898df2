// What the project window's active page answers the user operations: its item and size, and a user
// dialog that is modal now before the explorer's page.
#include "frame_test_support.h"

#include "document/context_operations.h"
#include "forms/CUserDialog.h"
#include "forms/modal_window.h"
#include "shell/CVQPropertyExplorer.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_value.h"

namespace {

class Active_page_info : public Explored_window_test {};

qItem* item_of(const kernel::script::Value& v) {
    return kernel::binding::object_item(v.object());
}

TEST_F(Active_page_info, TheModalDialogComesBeforeTheExplorersPage) {
    using kernel::script::Value;
    Value v = Value::from_long(77);
    EXPECT_FALSE(get_active_page_info(m_doc, 1, v)) << "no project window";
    EXPECT_EQ(v.raw_long(), 77) << "an unanswered question leaves the value alone";

    CRureVevChildFrame* frame = open_window();
    ASSERT_NE(frame, nullptr);
    CVQPropertyExplorer* explorer = frame->GetExplorer();
    explorer->AddPage("Generale");
    qItem* explored = new_item();
    explorer->ExploreItem(0, explored, 1);
    ASSERT_TRUE(get_active_page_info(m_doc, 1, v));
    EXPECT_EQ(item_of(v), explored);
    ASSERT_TRUE(get_active_page_info(m_doc, 2, v));
    EXPECT_GT(v.raw_long(), 0) << "the page's width in pixels";
    v = Value::from_long(5);
    EXPECT_FALSE(get_active_page_info(m_doc, 4, v));
    EXPECT_EQ(v.raw_long(), 5);

    CUserDialog dialog;
    qItem* shown = new_item();
    dialog.SetServerItem(shown);
    CWnd* const before = g_pModalWnd;
    g_pModalWnd = &dialog;
    ASSERT_TRUE(get_active_page_info(m_doc, 1, v));
    EXPECT_EQ(item_of(v), shown) << "the modal dialog's item";
    EXPECT_FALSE(get_active_page_info(m_doc, 0, v)) << "a dialog without a definition has no context number";
    g_pModalWnd = before;
    ASSERT_TRUE(get_active_page_info(m_doc, 1, v));
    EXPECT_EQ(item_of(v), explored);
    dialog.SetServerItem(nullptr);
}

} // namespace
