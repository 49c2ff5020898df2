// The control factory's builders of the controls that draw: the charts' drawing controls, the mouse
// zoomer beside them and the report editor.
#include "charts/CEntityDrawingCtrl.h"
#include "charts/CMouseZoomer.h"
#include "charts/CTimeAxisDrawingCtrl.h"
#include "charts/CVorelDrawingCtrl.h"
#include "desktop/CReportEditorCtrl.h"
#include "figura/CGraphicsManager.h"
#include "forms/CDynControlsBuilder.h"
#include "vqkernel/CVQSuperDoc.h"

#include <memory>

namespace {

// Bits of a drawing's "_ggcFlags".
constexpr long drawing_flag_1 = 0x1;
constexpr long drawing_flag_0 = 0x2;
constexpr long drawing_clipboard_locked = 0x4;
constexpr long drawing_detached = 0x8;

} // namespace

bool CDynControlsBuilder::ApplyDrawingProperties(CEntityDrawingCtrl& control, CVQSuperDoc* document,
                                                 const RECT& rect, const std::string& /*presentation*/,
                                                 const std::string& data_expression,
                                                 const std::string& action_code, CWnd* host, int id) {
    // A clear bit leaves the control's own default: the form only switches on.
    const long flags = GetPresentationLong("_ggcFlags");
    if (flags & drawing_flag_1)
        control.SetFlag(1, true);
    if (flags & drawing_flag_0)
        control.SetFlag(0, true);
    if (flags & drawing_clipboard_locked)
        control.SetClipboardLock(true, true, true);
    if (flags & drawing_detached)
        control.SetDetached(true);
    control.SetDocument(document);
    control.SetDataExpression(data_expression);
    control.SetActionCode(action_code);
    ReadDragDropExpressions(control.GetDragDropExpressions());
    return control.Create(0x50010000, rect, host, static_cast<UINT>(id)) != FALSE;
}

CFitDlgControl* CDynControlsBuilder::AttachDrawingControl(std::unique_ptr<CEntityDrawingCtrl> control,
                                                          const RECT& rect, const CControlDef& def) {
    if (!ApplyDrawingProperties(*control, GetDocument(), rect, def.presentation, def.data_expression,
                                def.action_code, m_host, def.id)) {
        Fail(def, "the drawing's window could not be made");
        return nullptr;
    }
    CFitDlgControl* part = control.get();
    Append(std::move(control), part, def.id, def.name);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreateEntityDrawing(const RECT& rect, const CControlDef& def) {
    auto drawing = std::make_unique<CEntityDrawingCtrl>();
    CEntityDrawingCtrl* made = drawing.get();
    CFitDlgControl* part = AttachDrawingControl(std::move(drawing), rect, def);
    // A drawing the form links to its target sets up no links of its own.
    if (part != nullptr)
        made->SetLinkedByForm(def.link_target != 0);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreateVorelDrawing(const RECT& rect, const CControlDef& def) {
    return AttachDrawingControl(std::make_unique<CVorelDrawingCtrl>(), rect, def);
}

CFitDlgControl* CDynControlsBuilder::CreateTimeAxisDrawing(const RECT& rect, const CControlDef& def) {
    return AttachDrawingControl(std::make_unique<CTimeAxisDrawingCtrl>(), rect, def);
}

CFitDlgControl* CDynControlsBuilder::CreateMouseZoomer(const RECT& rect, const CControlDef& def) {
    auto zoomer = std::make_unique<CMouseZoomer>();
    if (!zoomer->Create(0x50010000, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the mouse zoomer's window could not be made");
        return nullptr;
    }
    Graph_resources* resources = Graph_resources::get_instance();
    zoomer->SetGraphMan(resources != nullptr ? resources->m_pGraphicsManager : nullptr);
    Append(std::move(zoomer), nullptr, def.id, def.name);
    return nullptr;
}

CFitDlgControl* CDynControlsBuilder::CreateReportEditor(const RECT& rect, const CControlDef& def) {
    if (def.action_code.empty()) {
        Fail(def, "a report editor needs the name of its template as its action");
        return nullptr;
    }
    auto editor = std::make_unique<CReportEditorCtrl>(GetDocument());
    // Editing with the interface server, or browsing only; the pane grids take it when they are made.
    editor->SetUIMode((def.style & 0x200) != 0 ? 2 : 3);
    if (!editor->Create(0x50810000, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the report editor's window could not be made");
        return nullptr;
    }
    if (!editor->SetTemplate(GetDocument(), def.action_code, def.data_expression))
        Fail(def, editor->GetTemplateError());
    editor->FollowDataServer(m_ownerServer);
    Append(std::move(editor), nullptr, def.id, def.name);
    return nullptr;
}
