#include "shell/explorer_script_members.h"

#include "shell/CRureVevView.h"
#include "shell/CVQPropertyExplorer.h"

#include "document/CRureVevDoc.h"
#include "forms/CFormsExplorer.h"
#include "print/CMFCPrintingDevice.h"
#include "vqframe/CVQApp.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

namespace shell {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

// The document of the calling script, whatever its class.
CVQSuperDoc* calling_document() {
    qThread* thread = Qarta_server::get_current_calling_thread();
    return thread != nullptr ? dynamic_cast<CVQSuperDoc*>(thread->m_pDocument) : nullptr;
}

// The application's page in hundredths of a millimetre (the printing device's paper, portrait or
// landscape as set; A4 portrait without a device), asked through the calling project when there is one.
Value page_side(bool width) {
    CSize size(CMFCPrintingDevice::a4_width, CMFCPrintingDevice::a4_height);
    if (auto* project = dynamic_cast<CRureVevDoc*>(calling_document()))
        project->GetPageSize(size);
    else if (CVQApp* app = CVQApp::GetVQApp())
        size = app->GetPageSize();
    return Value::from_long(static_cast<std::int32_t>(width ? size.cx : size.cy));
}

} // namespace

int show_first_explorer_page(CView* view) {
    CVQPropertyExplorer* explorer = view != nullptr ? property_explorer_of_window(view) : nullptr;
    CFormsExplorer* forms = explorer != nullptr ? explorer->GetFormsExplorer() : nullptr;
    if (forms == nullptr || forms->GetPageCount() == 0)
        return 0;
    return forms->ShowPage(0, nullptr, true) ? 1 : 0;
}

void install_explorer_script_members(kernel::script::Name_table& system) {
    system.set_function("GetPageWidth", [](Script_machine&, Args) { return page_side(true); }, 0, 0);
    system.set_function("GetPageHeight", [](Script_machine&, Args) { return page_side(false); }, 0, 0);
    system.set_function(
        "SetInfoBarTemplate",
        [](Script_machine&, Args a) {
            if (CVQSuperDoc* doc = calling_document())
                CInfoBarCtrl::SetDocumentTemplate(kernel::script::to_long(a[0]), doc);
            return Value::null();
        },
        1, 1);
    // The explorer of the calling project's active view: the one the planner works in.
    system.set_function(
        "ShowFirstExplorerPage",
        [](Script_machine&, Args) {
            auto* project = dynamic_cast<CRureVevDoc*>(calling_document());
            return Value::from_long(
                project != nullptr ? show_first_explorer_page(project->GetActiveProjectView()) : 0);
        },
        0, 0);
}

} // namespace shell
