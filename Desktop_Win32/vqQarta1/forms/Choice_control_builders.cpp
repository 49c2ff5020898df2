// The control factory's builders of the choice controls: the date and colour edit boxes, the colour
// control, the palette and the combo boxes over plain values and over kernel items.
#include "forms/CDynControlsBuilder.h"

#include "forms/CEntityComboGrid.h"
#include "forms/Combo_box_ctrl.h"

#include "controls/CColorManager.h"
#include "controls/CFitColorControll.h"
#include "controls/CPaletteCombo.h"
#include "controls/CPaletteControl.h"
#include "controls/Color_combo_ctrl.h"
#include "controls/Date_combo_ctrl.h"
#include "controls/qCombo_box.h"
#include "document/CRureVevDoc.h"
#include "entity_grids/CVQOneItemFactory.h"
#include "entity_grids/entity_cells.h"
#include "figura/ui_settings.h"
#include "mfc/afx_app.h"
#include "vqkernel/CVQSuperDoc.h"

#include "entity_grids/entity_cells.h"
#include "vqkernel/CVQSuperDoc.h"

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
    if (make_edit_box(box, rect, m_host, def, GetDocument()) == nullptr) {
        Fail(def, "the date box's window could not be made");
        return nullptr;
    }
    RunPropertyInitOperation(def);
    CFitDlgControl* part = box.get();
    Append(std::move(box), part, def.id, def.name);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreateColorCombo(const RECT& rect, const CControlDef& def) {
    auto box = std::make_unique<Color_combo_ctrl>();
    if (make_edit_box(box, rect, m_host, def, GetDocument()) == nullptr) {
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
    colour->SetDocument(GetDocument());
    CFitDlgControl* part = colour.get();
    Append(std::move(colour), part, def.id, def.name);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreateComboBox(const RECT& rect, const CControlDef& def) {
    auto combo = std::make_unique<Combo_box_ctrl>();
    if (!combo->Create(0x52011000, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the combo box's window could not be made");
        return nullptr;
    }
    combo->SetExpressions(def.data_expression, def.action_code);
    combo->ReadPresentationData();
    CFitDlgControl* part = combo.get();
    Append(std::move(combo), part, def.id, def.name);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreatePaletteControl(const RECT& rect, const CControlDef& def) {
    // The document's colour manager; a page without a project document gets one of its own.
    auto* project = dynamic_cast<CRureVevDoc*>(GetDocument());
    CColorManager* manager = project != nullptr ? project->GetColorManager() : nullptr;
    if (manager == nullptr) {
        if (!m_colorManager) {
            m_colorManager = std::make_unique<CColorManager>();
            m_colorManager->Attach(GetDocument());
        }
        manager = m_colorManager.get();
    }
    auto palette = std::make_unique<CPaletteControl>(nullptr, manager);
    if (!palette->Create(0x50000000, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the palette's window could not be made");
        return nullptr;
    }
    palette->SetCellSizeFromItem(nullptr);
    palette->Setup(GetDocument(), def.action_code, def.data_expression);
    // Without presentation text the palette keeps the modes its colour manager gives it.
    if (!def.presentation.empty()) {
        if (GetPresentationLong("_ppEnableLocalMode") != 0)
            palette->EnableLocalMode();
        palette->SetUserPaletteMode(static_cast<int>(GetPresentationLong("_ppUserPaletteMode")));
        if (GetPresentationLong("_ppLockPaletteMode") != 0)
            palette->LockPaletteMode();
    }
    CFitDlgControl* part = palette.get();
    Append(std::move(palette), part, def.id, def.name);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreatePaletteComboGrid(const RECT& rect, const CControlDef& def) {
    auto combo = std::make_unique<CPaletteCombo>();
    if (!combo->Create("", 0x50011000, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the palette combo's window could not be made");
        return nullptr;
    }
    combo->SetPaletteExpression(def.data_expression, def.action_code);
    combo->SetColorSource(GetDocument());
    if (User_interface_settings::instance().show_palette_combo_tooltip())
        combo->SetTooltipExpression(GetPresentationText("_ppTooltipExpr"));
    if (CEntityPaletteGridItem* cell = combo->GetPaletteItem(); cell != nullptr) {
        cell->SetUserPaletteMode(GetPresentationLong("_ppUserPaletteMode") != 0);
        cell->SetLockPaletteMode(GetPresentationLong("_ppLockPaletteMode") != 0);
        if (GetPresentationLong("_ppEnableLocalMode") != 0)
            cell->EnableLocalMode();
    }
    CFitDlgControl* part = combo.get();
    Append(std::move(combo), part, def.id, def.name);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreateStringCombo(const RECT& rect, const CControlDef& def) {
    auto combo = std::make_unique<Combo_box_sys>(GetDocument());
    if (!combo->Create(0x50000000, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the combo box's window could not be made");
        return nullptr;
    }
    CFitDlgControl* part = combo.get();
    Append(std::move(combo), part, def.id, def.name);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreateItemCombo(const RECT& rect, const CControlDef& def) {
    auto combo = std::make_unique<qCombo_box>(GetDocument());
    if (!combo->Create(0x50000000, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the combo box's window could not be made");
        return nullptr;
    }
    combo->SetDataExpression(def.data_expression);
    CFitDlgControl* part = combo.get();
    Append(std::move(combo), part, def.id, def.name);
    return part;
}

// ---- The combo grids of run-time pages

void CDynControlsBuilder::SetComboGridProperties(CEntityListGridItem* cell,
                                                 const std::string& dataExpression) {
    if (cell == nullptr)
        return;
    const auto text = [this](const char* name, void (CEntityListGridItem::*set)(const std::string&),
                             CEntityListGridItem* c) {
        const std::string value = GetPresentationText(name);
        if (!value.empty())
            (c->*set)(value);
    };
    if (const long type = GetPresentationLong("_ppType"); type != 0)
        cell->SetDisplayType(static_cast<int>(type));
    text("_ppCollection", &CEntityListGridItem::SetCollectionExpression, cell);
    text("_ppSelectAction", &CEntityListGridItem::SetSelectAction, cell);
    text("_ppNewDataAction", &CEntityListGridItem::SetNewDataAction, cell);
    text("_ppComboColumnsSource", &CEntityListGridItem::SetColumnsSource, cell);
    text("_ppComboFocusItem", &CEntityListGridItem::SetFocusItemExpression, cell);
    text("_ppComboMainColumn", &CEntityListGridItem::SetMainColumn, cell);
    // Left undefined, the context stands at 4, which keeps the cell's own.
    const long context =
        IsPresentationDefined("_ppComboContext") ? GetPresentationLong("_ppComboContext") : 4;
    if (context != 4)
        cell->SetContext(context);
    // 1 allows "no element"; any other value but 0 forbids it.
    if (const long none = GetPresentationLong("_ppAllowNone"); none != 0)
        cell->SetAllowNone(none == 1 ? 1L : 0L, true);
    cell->SetDataExpression(dataExpression);
    cell->UpdateOptions();
    cell->SetComboSize(GetPresentationLong("_ppComboWidth"), GetPresentationLong("_ppComboHeight"));
    text("_ppTypeAccepted", &CEntityListGridItem::SetTypeAccepted, cell);
    cell->UpdateOptions();
    const std::string icon = GetPresentationText("_ppIconExpression");
    cell->SetIconExpression(icon.empty() ? cell->GetDefaultIconExpression() : icon);
}

CFitDlgControl* CDynControlsBuilder::CreateEntityComboGrid(const RECT& rect, const CControlDef& def) {
    auto combo = std::make_unique<CEntityComboGrid>(def.data_expression, def.action_code);
    combo->GetOneItemFactory()->SetDocument(GetDocument());
    combo->SetDocument(GetDocument());
    // The one control whose presentation errors are reported: the combo is built all the same, with what
    // its cell received.
    const std::size_t errors_before = m_errors.size();
    EvaluatePresentationData(def.presentation, true);
    const bool failed = m_errors.size() > errors_before;
    combo->SetPresentationData(def.presentation_number, def.presentation);
    if (failed)
        AfxMessageBox(("Error in presentation data (" + def.presentation + ")").c_str(), MB_OK);
    else
        SetComboGridProperties(combo->GetGridItem(), def.data_expression);
    if (m_ownerServer != nullptr)
        combo->link(m_ownerServer, 0, 0);
    if (!combo->Create(nullptr, 0x50011000, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the combo grid's window could not be made");
        return nullptr;
    }
    CFitDlgControl* part = combo.get();
    Append(std::move(combo), part, def.id, {});
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreateDateComboGrid(const RECT& rect, const CControlDef& def) {
    auto combo = std::make_unique<CDateCombo>();
    combo->SetDocument(GetDocument());
    if (!combo->Create(nullptr, 0x50011000, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the date combo's window could not be made");
        return nullptr;
    }
    combo->SetExpressions(def.action_code, def.data_expression);
    RunPropertyInitOperation(def);
    combo->SetDefaultAction(GetPresentationText("_ppDefaultAction"));
    CFitDlgControl* part = combo.get();
    Append(std::move(combo), part, def.id, {});
    return part;
}
