// The control factory's builders of the date and colour edit boxes and the colour control.
#include "forms/CDynControlsBuilder.h"

#include "controls/CFitColorControll.h"
#include "controls/Color_combo_ctrl.h"
#include "controls/Date_combo_ctrl.h"

#include <memory>

namespace {

// A date or colour edit box: the edit box's steps without its alignment and multi-line rule.
template <class Box>
Box* make_edit_box(std::unique_ptr<Box>& box, const RECT& rect, CWnd* host, const CControlDef& def,
                   CVQSuperDoc* document) {
    if (!box->CreateEditWindow(CDynControlsBuilder::default_child_style, rect, host,
                               static_cast<UINT>(def.id)))
        return nullptr;
    box->SetDocument(document);
    box->SetActionCode(def.action_code);
    box->SetDataExpression(def.data_expression);
    return box.get();
}

} // namespace

CFitDlgControl* CDynControlsBuilder::CreateDateCombo(const RECT& rect, const CControlDef& def) {
    auto box = std::make_unique<Date_combo_ctrl>();
    if (make_edit_box(box, rect, m_host, def, m_document) == nullptr) {
        Fail(def, "the date box's window could not be made");
        return nullptr;
    }
    CFitDlgControl* part = box.get();
    Append(std::move(box), part, def.id, def.name);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreateColorCombo(const RECT& rect, const CControlDef& def) {
    auto box = std::make_unique<Color_combo_ctrl>();
    if (make_edit_box(box, rect, m_host, def, m_document) == nullptr) {
        Fail(def, "the colour box's window could not be made");
        return nullptr;
    }
    box->SetTooltipExpression(GetPresentationText("_ppTooltipExpr"));
    CFitDlgControl* part = box.get();
    Append(std::move(box), part, def.id, def.name);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreateColorControl(const RECT& rect, const CControlDef& def) {
    auto colour = std::make_unique<CFitColorControll>();
    if (!colour->Create(0x50010000, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the colour control's window could not be made");
        return nullptr;
    }
    colour->SetDataExpression(def.data_expression);
    if (!def.action_code.empty())
        colour->SetDestExpression(def.action_code);
    colour->SetDocument(m_document);
    CFitDlgControl* part = colour.get();
    Append(std::move(colour), part, def.id, def.name);
    return part;
}
