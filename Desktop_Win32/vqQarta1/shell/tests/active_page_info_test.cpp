// What the project window's active page answers the user operations: a user dialog that is modal now
// comes before the explorer's page, and an explorer page that is not a run-time page answers nothing.
#include "frame_test_support.h"

#include "document/context_operations.h"
#include "forms/CUserDialog.h"
#include "forms/modal_window.h"
#include "shell/CVQPropertyExplorer.h"
#include "vqcore/vq_exception.h"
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
    // Only a run-time page answers: the explorer's own page of the item does not, whatever the kind.
    for (int kind : {0, 1, 2, 3}) {
        v = Value::from_long(5);
        EXPECT_FALSE(get_active_page_info(m_doc, kind, v)) << kind;
        EXPECT_EQ(v.raw_long(), 5) << kind;
    }

    CUserDialog dialog;
    qItem* shown = new_item();
    dialog.SetServerItem(shown);
    CWnd* const before = g_pModalWnd;
    g_pModalWnd = &dialog;
    // The answer keeps the kind the value holds: an empty one takes the item; a text cannot hold it.
    v = Value::from_text("kept");
    try {
        get_active_page_info(m_doc, 1, v);
        ADD_FAILURE() << "a text cannot hold an item";
    } catch (const vq_exception& e) {
        EXPECT_EQ(e.code(), 50);
    }
    EXPECT_EQ(v.raw_text(), "kept");
    v = Value();
    ASSERT_TRUE(get_active_page_info(m_doc, 1, v));
    EXPECT_EQ(item_of(v), shown) << "the modal dialog's item";
    EXPECT_FALSE(get_active_page_info(m_doc, 0, v)) << "a dialog without a definition has no context number";
    v = Value::from_long(5);
    EXPECT_FALSE(get_active_page_info(m_doc, 4, v));
    EXPECT_EQ(v.raw_long(), 5);
    g_pModalWnd = before;
    EXPECT_FALSE(get_active_page_info(m_doc, 1, v)) << "back to the explorer's own page";
    dialog.SetServerItem(nullptr);
}

} // namespace
