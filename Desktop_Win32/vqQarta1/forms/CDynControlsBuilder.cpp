#include "forms/CDynControlsBuilder.h"

#include "forms/CDynSplitterCtrl.h"
#include "forms/CFormGridControl.h"
#include "forms/CVQGroupFrameCtrl.h"
#include "forms/CVQStatic.h"
#include "forms/page_templates.h"

#include "controls/CBasicButton.h"
#include "controls/CColorManager.h"
#include "controls/CVQEditBoxCtrl.h"
#include "document/CRureVevDoc.h"
#include "document/document_data_part.h"
#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitEntityGrid.h"
#include "entity_grids/CVQXYEntityGridControl.h"
#include "entity_grids/Fit_controls_host.h"

#include "mfc/afx_wnd.h"
#include "vqframe/CVQDialog.h"
#include "vqframe/CVQPropertySheet.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"
#include "vqkernel/type_events.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <set>

using Sheet_create_info = CDynControlsBuilder::Sheet_create_info;

namespace {

// The presentation variables the builders read; a reset gives each of them its default (empty) before
// the next definition's text runs, so no control sees the values of the one before.
const char* const presentation_variables[] = {
    "_ppAutoHide",
    "_ppLockContextMenu",
    "_ppReadOnly",
    "_ppLockSettings",
    "_ppNoSettings",
    "_ppRowSyncModeEnable",
    "_ppRowSyncModeAction",
    "_ppRowSyncModeSizeQuestion",
    "_ppActionOnKeyInRow",
    "_ppActionOnKeyInGrid",
    "_ppSmartRereadOff",
    "_ppRowHeightExpression",
    "_ppCenterObject",
    "_ppFontNameExpression",
    "_ppFontSizeExpression",
    "_ppFontAttrExpression",
    "_ppBkgBitmap",
    "_ppFocusFollowsMouse",
    "_ppBkgBitmapX",
    "_ppBkgBitmapY",
    "_ppBkgBitmapStretchMode",
    "_ppKeyDownDefaultAction",
    "_ppHelpTopicIdExpr",
    "_ppHelpPopupTextIdExpr",
    "_ppCtrlFormat",
    "_ppDefaultAction",
    "_ppPasswordEdit",
    "_ppTooltipExpr",
    "_ppIconExpression",
    "_ppCaptionStr",
    "_ppHintStr",
    "_ppPreEvalAction",
    "_ppPostEvalAction",
    "_ppPresetExpression",
    "_ppActionOnNewElement",
    "_ppActionOnF4",
    "_ppActionOnRowDblClick",
    "_ppActionOnHeaderDblClick",
    "_ppCommandsExpression",
    "_ppActionOnRowSelect",
    "_ppActionOnRowChoice",
    "_ppMultiSelect",
    "_ppActionOnDeleteElement",
    "_ppComboFilter",
    "_ppOnDropFiles",
    "_ppMenuContext",
    "_ppCanDragItem",
    "_ppOnStartDragging",
    "_ppOnCancelDragging",
    "_ppCanDropItem",
    "_ppOnDropItem",
    "_ppEnableLocalMode",
    "_ppUserPaletteMode",
    "_ppLockPaletteMode",
    "_ppType",
    "_ppCollection",
    "_ppSelectAction",
    "_ppNewDataAction",
    "_ppComboColumnsSource",
    "_ppComboFocusItem",
    "_ppComboMainColumn",
    "_ppComboContext",
    "_ppComboWidth",
    "_ppComboHeight",
    "_ppTypeAccepted",
    "_ppAllowNone",
    "_ppComboOptionsItemSource",
    "_ppComboOrderExpr",
    "_ppListMode",
    "_ppBkgColorExpression",
    "_ppTextColorExpression",
    "_ppOnKeyDown",
    "_ppActionOnItemChoice",
    "_ppActionOnItemDblClick",
    "_ppLabelChangeExpr",
    // Read by the drawing controls; a form's flags must not pass to the next drawing.
    "_ggcFlags",
    // Read by the entity grids and the text editors.
    "_ppAllowUserSort",
    "_ppIconSizeExpression",
    "_ppSelectItem",
    "_ppScrollOverLastItemExpr",
    "_ppLeftMarginExpression",
    "_ppExtendedISearchEnabled",
    "_ppISearch2ItemExpression",
    "_ppSelfTypeExpression",
    "_ppTokensInfoPath",
    "_ppTokenCollection",
    "_ppTokenSelectAction",
    "_ppTokenComboFilter",
    "_ppWantKeyExpr",
    "_ppCursorPos",
    "_ppLineNo",
    "_ppSelectionEnd",
    "_ppCursorX",
    "_ppCursorY",
    "_ppSysCtrlKind",
};

int g_dpiX = 0, g_dpiY = 0;

void measure_dpi() {
    if (g_dpiX != 0)
        return;
    // A memory context compatible with the screen reports the screen's resolution without a
    // surface the size of the screen behind it.
    const win32::Memory_dc dc(nullptr);
    g_dpiX = ::GetDeviceCaps(dc.get(), LOGPIXELSX);
    g_dpiY = ::GetDeviceCaps(dc.get(), LOGPIXELSY);
    if (g_dpiX <= 0)
        g_dpiX = 96;
    if (g_dpiY <= 0)
        g_dpiY = 96;
}

// v * dpi / 96, halves rounded up.
int scale(int v, int dpi) {
    return static_cast<int>(std::floor(static_cast<double>(v) * dpi / 96.0 + 0.5));
}

} // namespace

bool CDynControlsBuilder::IsEntityGridDataType(std::uint32_t code) {
    switch (code) {
    case 0x41000004:
    case 0x40800068:
    case 0x4080005C:
    case 0x4080005F:
    case 0x4080008D:
    case 0x4100002B:
    case 0x4080005D:
    case 0x40800058:
    case 0x408000F2:
        return true;
    default:
        return false;
    }
}

CDynControlsBuilder::CDynControlsBuilder() = default;

CVQSuperDoc* CDynControlsBuilder::GetDocument() const {
    if (m_document != nullptr)
        return m_document;
    if (m_ownerServer == nullptr)
        return nullptr;
    // The form's server answers with the checked handle of the document's data part, never a pointer.
    long handle = 0;
    if (m_ownerServer->GetLongData(handle, Document_data_part::data_document) == 0 || handle == 0)
        return nullptr;
    return Document_data_part::document_of(handle);
}

CDynControlsBuilder::~CDynControlsBuilder() {
    DestroyControls();
}

int CDynControlsBuilder::ScaleX(int v) {
    measure_dpi();
    return scale(v, g_dpiX);
}

int CDynControlsBuilder::ScaleY(int v) {
    measure_dpi();
    return scale(v, g_dpiY);
}

void CDynControlsBuilder::ScaleToScreenDpi(RECT& rect) {
    rect = RECT{ScaleX(rect.left), ScaleY(rect.top), ScaleX(rect.right), ScaleY(rect.bottom)};
}

void CDynControlsBuilder::SetScreenDpiForTesting(int dpiX, int dpiY) {
    g_dpiX = dpiX;
    g_dpiY = dpiY;
}

CWnd* CDynControlsBuilder::GetControl(int i) const {
    return i >= 0 && i < GetControlCount() ? m_controls[static_cast<std::size_t>(i)].window.get() : nullptr;
}

const SCtrlInfo* CDynControlsBuilder::GetControlInfo(int i) const {
    return i >= 0 && i < GetControlCount() ? &m_controls[static_cast<std::size_t>(i)] : nullptr;
}

CWnd* CDynControlsBuilder::FindControlById(int id) const {
    for (const SCtrlInfo& c : m_controls)
        if (c.id == id)
            return c.window.get();
    return nullptr;
}

CWnd* CDynControlsBuilder::FindControlByName(const std::string& name) const {
    if (name.empty())
        return nullptr;
    for (const SCtrlInfo& c : m_controls)
        if (c.name == name)
            return c.window.get();
    return nullptr;
}

CFitDlgControl* CDynControlsBuilder::FindFitControlByName(const std::string& name) const {
    if (name.empty())
        return nullptr;
    for (const SCtrlInfo& c : m_controls)
        if (c.name == name)
            return c.control;
    return nullptr;
}

void CDynControlsBuilder::AddWindow(CWnd* window) {
    SCtrlInfo info;
    info.window.reset(window);
    info.owned = false;
    m_controls.push_back(std::move(info));
}

void CDynControlsBuilder::Append(std::unique_ptr<CWnd> window, CFitDlgControl* control, int id,
                                 std::string name) {
    SCtrlInfo info;
    info.window = std::move(window);
    info.control = control;
    info.id = id;
    info.name = std::move(name);
    m_controls.push_back(std::move(info));
}

void CDynControlsBuilder::Fail(const CControlDef& def, const std::string& message) {
    m_errors.push_back("control " + std::to_string(def.id) +
                       (def.source_line > 0 ? " (line " + std::to_string(def.source_line) + ")" : "") + ": " +
                       message);
}

void CDynControlsBuilder::NotifyPageFirstShow() {
    for (SCtrlInfo& c : m_controls)
        if (c.control != nullptr && !c.control->OnPageFirstShow(0))
            c.control->RefreshContent();
}

void CDynControlsBuilder::NotifyPageShowAgain() {
    for (SCtrlInfo& c : m_controls)
        if (c.control != nullptr) {
            // The item may have changed while the page was away: the values are read again.
            c.control->invalidate_all_sensors();
            c.control->OnPageShowAgain(0);
        }
}

void CDynControlsBuilder::NotifyPageHide(int arg) {
    for (SCtrlInfo& c : m_controls)
        if (c.control != nullptr)
            c.control->OnPageHide(arg);
}

void CDynControlsBuilder::DestroyControls() {
    for (SCtrlInfo& c : m_controls) {
        ForgetPairedEditor(c.control);
        if (c.window && c.window->GetSafeHwnd() != nullptr) {
            if (::GetFocus() == c.window->GetSafeHwnd())
                ::SetFocus(nullptr);
            if (c.owned)
                c.window->DestroyWindow();
        }
        if (c.owned)
            c.window.reset();
        else
            c.window.release();
    }
    m_controls.clear();
    m_controls.shrink_to_fit();
    m_layout.clear();
    m_arrangeDesign = SIZE{0, 0};
    m_constArea = SIZE{0, 0};
    m_arrangeMode = 0;
}

// ---- Presentation data

void CDynControlsBuilder::EvaluatePresentationData(const std::string& text, bool reset) {
    std::unique_ptr<Qvm_interpreter> local;
    Qvm_interpreter& vm = page_templates::document_interpreter(GetDocument(), local);
    if (reset) {
        for (const char* name : presentation_variables)
            vm.SetValue(kernel::script::Value::null(), name);
        // Then the repository's own defaults, where it defines the routine; a failure changes nothing.
        kernel::script::Value ignored;
        (void)vm.Evaluate(ignored, "_ppReset", VM_EXECUTE);
    }
    if (text.empty())
        return;
    kernel::script::Value result;
    if (!vm.Evaluate(result, text, VM_EXECUTE)) {
        const basic_exeption* e = vm.GetLastError();
        m_errors.push_back("presentation data: " + std::string(e != nullptr ? e->what() : "does not run"));
    }
}

bool CDynControlsBuilder::IsPresentationDefined(const char* name) const {
    std::unique_ptr<Qvm_interpreter> local;
    const kernel::script::Value v = page_templates::document_interpreter(GetDocument(), local).GetValue(name);
    return !v.is_invalid() && !v.is_nullish();
}

std::string CDynControlsBuilder::GetPresentationText(const char* name) const {
    std::unique_ptr<Qvm_interpreter> local;
    const kernel::script::Value v = page_templates::document_interpreter(GetDocument(), local).GetValue(name);
    return v.is_invalid() || v.is_nullish() ? std::string() : kernel::script::to_text(v);
}

long CDynControlsBuilder::GetPresentationLong(const char* name) const {
    std::unique_ptr<Qvm_interpreter> local;
    const kernel::script::Value v = page_templates::document_interpreter(GetDocument(), local).GetValue(name);
    return v.is_invalid() || v.is_nullish() ? 0 : kernel::script::to_long(v);
}

// ---- Layout

void CDynControlsBuilder::RegisterControlLayout(const CControlDef& def) {
    Layout_entry e;
    e.id = def.id;
    e.kind = def.kind;
    e.design = RECT{ScaleX(def.x), ScaleY(def.y), ScaleX(def.x + def.width), ScaleY(def.y + def.height)};
    e.arranged = m_currentDialog != nullptr && m_currentDialog->arrange;
    const auto scaled = [](CControlAnchor a, bool horizontal) {
        a.offset = static_cast<std::int16_t>(horizontal ? ScaleX(a.offset) : ScaleY(a.offset));
        return a;
    };
    e.left = scaled(def.left, true);
    e.right = scaled(def.right, true);
    e.top = scaled(def.top, false);
    e.bottom = scaled(def.bottom, false);
    if (def.kind == 20 || def.kind == 21)
        AnchorSplitterBar(e, def);
    m_layout.push_back(e);
}

void CDynControlsBuilder::AnchorSplitterBar(Layout_entry& e, const CControlDef& def) {
    // The bar lies on the line its near anchor gives (the centre of its design rectangle when the
    // definition anchors no near edge) and is 2d wide across it; along the line it spans its reference.
    const std::int16_t d = (def.style & 0x40) ? 1 : 2;
    const auto on_line = [](CControlAnchor a, int design_centre) {
        if (!a.set)
            a = CControlAnchor{static_cast<std::int16_t>(design_centre), 0, 0, true};
        return a;
    };
    if (def.kind == 20) {
        e.top = CControlAnchor{0, 0, e.top.reference, true};
        e.bottom = CControlAnchor{0, 100, e.bottom.reference, true};
        const CControlAnchor line = on_line(e.left, (e.design.left + e.design.right) / 2);
        e.right =
            CControlAnchor{static_cast<std::int16_t>(line.offset + d), line.percent, line.reference, true};
        e.left = line;
        e.left.offset = static_cast<std::int16_t>(line.offset - d);
        return;
    }
    const CControlAnchor line = on_line(e.top, (e.design.top + e.design.bottom) / 2);
    e.bottom = CControlAnchor{static_cast<std::int16_t>(line.offset + d), line.percent, line.reference, true};
    e.top = line;
    e.top.offset = static_cast<std::int16_t>(line.offset - d);
    if (e.left.reference == 0)
        e.left = CControlAnchor{0, 0, 0, true};
    if (e.right.reference == 0)
        e.right = CControlAnchor{0, 100, 0, true};
}

CDynControlsBuilder::Layout_entry* CDynControlsBuilder::GetLayoutEntry(int id) {
    for (Layout_entry& e : m_layout)
        if (e.id == id)
            return &e;
    return nullptr;
}

Calculated_positions CDynControlsBuilder::CalculatePositions(int width, int height) const {
    width = std::max(width, static_cast<int>(m_constArea.cx));
    height = std::max(height, static_cast<int>(m_constArea.cy));
    std::map<int, RECT> done;
    std::set<int> busy;
    std::map<int, const Layout_entry*> by_id;
    for (const Layout_entry& e : m_layout)
        by_id.emplace(e.id, &e);
    // An edge is measured from its reference: the host, or another control's rectangle. A reference that
    // is unknown or leads back to the control itself counts as the host.
    std::function<RECT(const Layout_entry&)> place = [&](const Layout_entry& e) -> RECT {
        if (const auto it = done.find(e.id); it != done.end())
            return it->second;
        busy.insert(e.id);
        const auto ref_rect = [&](int ref) -> RECT {
            if (ref != 0 && !busy.count(ref))
                if (const auto it = by_id.find(ref); it != by_id.end())
                    return place(*it->second);
            return RECT{0, 0, width, height};
        };
        const auto edge = [&](const CControlAnchor& a, bool horizontal) {
            const RECT r = ref_rect(a.reference);
            const int lo = horizontal ? r.left : r.top;
            const int extent = horizontal ? r.right - r.left : r.bottom - r.top;
            return lo + extent * a.percent / 100 + a.offset;
        };
        // An unset left or top edge stays where the design put it; an unset right or bottom edge keeps
        // the design size, so anchoring the far edge alone stretches a control and the near one moves it.
        RECT r = e.design;
        if (e.arranged && m_arrangeDesign.cx > 0 && m_arrangeDesign.cy > 0) {
            const auto share = [](long v, long extent, long design) {
                return static_cast<int>((v * extent + design / 2) / design);
            };
            r = RECT{share(e.design.left, width, m_arrangeDesign.cx),
                     share(e.design.top, height, m_arrangeDesign.cy),
                     share(e.design.right, width, m_arrangeDesign.cx),
                     share(e.design.bottom, height, m_arrangeDesign.cy)};
            busy.erase(e.id);
            done[e.id] = r;
            return r;
        }
        const int w = e.design.right - e.design.left, h = e.design.bottom - e.design.top;
        if (e.left.set)
            r.left = edge(e.left, true);
        if (e.right.set)
            r.right = edge(e.right, true);
        else
            r.right = r.left + w;
        if (e.top.set)
            r.top = edge(e.top, false);
        if (e.bottom.set)
            r.bottom = edge(e.bottom, false);
        else
            r.bottom = r.top + h;
        r.right = std::max(r.right, r.left);
        r.bottom = std::max(r.bottom, r.top);
        busy.erase(e.id);
        done[e.id] = r;
        return r;
    };
    Calculated_positions out;
    for (const Layout_entry& e : m_layout) {
        if (std::any_of(out.begin(), out.end(), [&](const Calculated_position& p) { return p.id == e.id; }))
            continue;
        out.push_back({e.id, place(e)});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Calculated_position& a, const Calculated_position& b) { return a.id < b.id; });
    return out;
}

void CDynControlsBuilder::Relayout() {
    if (m_host == nullptr || m_host->GetSafeHwnd() == nullptr)
        return;
    RECT client{};
    ::GetClientRect(m_host->GetSafeHwnd(), &client);
    const Calculated_positions positions = CalculatePositions(client.right, client.bottom);
    for (const SCtrlInfo& c : m_controls) {
        if (c.id < 0 || !c.window || c.window->GetSafeHwnd() == nullptr)
            continue;
        const auto it = std::lower_bound(positions.begin(), positions.end(), c.id,
                                         [](const Calculated_position& p, int id) { return p.id < id; });
        if (it == positions.end() || it->id != c.id)
            continue;
        RECT r = it->rect;
        if (auto* bar = dynamic_cast<CDynSplitterCtrl*>(c.control))
            r = CDynSplitterCtrl::BarRect(r, bar->IsVertical(), bar->Thickness() == 2);
        ::MoveWindow(c.window->GetSafeHwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

// ---- Build

bool CDynControlsBuilder::Build(long dialogId, qType* fallbackGridType) {
    const CDialogDef* def = CUIStorage::instance().GetDialogDef(static_cast<std::int32_t>(dialogId));
    if (def == nullptr) {
        m_errors.push_back("dialog " + std::to_string(dialogId) + " is not in the repository");
        return false;
    }
    return Build(*def, fallbackGridType);
}

bool CDynControlsBuilder::Build(const CDialogDef& dialog, qType* fallbackGridType,
                                const Own_control_maker& own) {
    if (m_host == nullptr || m_host->GetSafeHwnd() == nullptr)
        return false;
    m_currentDialog = &dialog;
    m_errors.clear();
    for (const std::string& e : dialog.errors)
        m_errors.push_back("dialog " + std::to_string(dialog.id) + ": " + e);
    const HWND host = m_host->GetSafeHwnd();
    const bool was_visible = ::IsWindowVisible(host) != FALSE;
    // Controls appear together: the host stays hidden while they are made.
    ::SetWindowPos(host, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_HIDEWINDOW |
                       SWP_NOSENDCHANGING | SWP_DEFERERASE);
    ::SetWindowLongPtrA(host, GWL_STYLE, ::GetWindowLongPtrA(host, GWL_STYLE) | WS_CLIPCHILDREN);

    // An arranged form shares its design size out among its controls; the others follow their anchors.
    // The others keep at least the form's constant area.
    m_arrangeDesign = SIZE{0, 0};
    m_constArea = SIZE{0, 0};
    m_arrangeMode = dialog.arrange ? arrange_mode_arranged : arrange_mode_anchored;
    if (dialog.arrange)
        m_arrangeDesign = SIZE{ScaleX(dialog.design_width > 0 ? dialog.design_width : dialog.width),
                               ScaleY(dialog.design_height > 0 ? dialog.design_height : dialog.height)};
    else
        SetConstArea(0, ScaleY(dialog.const_area_height));
    std::vector<const CControlDef*> creation;
    for (const CControlDef& c : dialog.controls)
        creation.push_back(&c);
    for (const CControlDef* c : CUIStorage::instance().GetExtraControls(dialog.id, false))
        creation.push_back(c);
    for (const CControlDef* c : creation) {
        const bool bar = c->kind == 20 || c->kind == 21;
        if (c->kind != -1 && !(bar && !(c->style & 0x20)))
            RegisterControlLayout(*c);
    }
    RECT client{};
    ::GetClientRect(host, &client);
    const Calculated_positions positions = CalculatePositions(client.right, client.bottom);
    m_sheetOption = FindSheetOption(m_host);
    for (const CControlDef* c : creation) {
        if (own) {
            const auto it = std::lower_bound(positions.begin(), positions.end(), c->id,
                                             [](const Calculated_position& p, int id) { return p.id < id; });
            const RECT rect =
                it != positions.end() && it->id == c->id
                    ? it->rect
                    : RECT{ScaleX(c->x), ScaleY(c->y), ScaleX(c->x + c->width), ScaleY(c->y + c->height)};
            if (own(*c, rect))
                continue;
        }
        CreateControl(*c, &positions, fallbackGridType);
    }
    LinkControls(creation);
    SetDefaultFontOnChildren();
    // The controls evaluate their states together; a host that keeps no list of its controls has
    // each of the builder's evaluate its own.
    if (CFitDlgControl::GetControlsHost(m_host) != nullptr) {
        CFitDlgControlUpdater updater;
        updater.UpdateDialog(m_host);
    } else {
        for (SCtrlInfo& c : m_controls)
            if (c.control != nullptr)
                c.control->UpdateState(true);
    }
    if (was_visible)
        ::ShowWindow(host, SW_SHOWNA);
    m_currentDialog = nullptr;
    return true;
}

bool CDynControlsBuilder::FindSheetOption(CWnd* host) {
    for (CWnd* w = host; w != nullptr; w = w->GetParent())
        if (const auto* sheet = dynamic_cast<const CVQPropertySheet*>(w))
            return (sheet->GetTabOptions() & 1) != 0;
    return false;
}

bool CDynControlsBuilder::BuildForItem(qItem* item, qType* fallbackGridType) {
    return item != nullptr && Build(static_cast<long>(item->GetId()), fallbackGridType);
}

void CDynControlsBuilder::NotifyPageHideAgain() {
    for (SCtrlInfo& c : m_controls)
        if (c.control != nullptr)
            c.control->OnPageHideAgain(0);
}

void CDynControlsBuilder::RegisterLayoutIfShown(const CControlDef& def) {
    const bool bar = def.kind == 20 || def.kind == 21;
    if (def.kind != -1 && !(bar && !(def.style & 0x20)))
        RegisterControlLayout(def);
}

void CDynControlsBuilder::SetDefaultFontOnChildren() {
    const HWND host = m_host != nullptr ? m_host->GetSafeHwnd() : nullptr;
    if (host == nullptr)
        return;
    const CFont* font = vqGetDefaultDialogFont();
    const HFONT handle = font != nullptr ? static_cast<HFONT>(font->m_hObject) : nullptr;
    for (HWND child = ::GetWindow(host, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(handle), TRUE);
}

SIZE CDynControlsBuilder::GetDefaultFontCellSize() {
    const CFont* font = vqGetDefaultDialogFont();
    LOGFONTA lf{};
    if (font == nullptr || font->m_hObject == nullptr || ::GetObject(font->m_hObject, sizeof(lf), &lf) == 0)
        return SIZE{1, 1};
    return SIZE{lf.lfWidth, lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight};
}

void CDynControlsBuilder::SetGridUIMode(CVQGrid* grid, int mode) {
    if (grid != nullptr)
        grid->SetUIMode(mode);
}

void CDynControlsBuilder::LinkControls(const std::vector<const CControlDef*>& defs) {
    std::map<int, const CControlDef*> by_id;
    for (const CControlDef* d : defs)
        by_id.emplace(d->id, d);
    const auto record = [&](int id) -> SCtrlInfo* {
        for (SCtrlInfo& c : m_controls)
            if (c.id == id)
                return &c;
        return nullptr;
    };
    // The target of a definition, or 0 when it has none that can serve it (reported once).
    std::map<int, int> target_of;
    for (const CControlDef* d : defs) {
        if (d->link_target == 0 || target_of.count(d->id))
            continue;
        // A control never serves itself, neither directly nor round a ring of links.
        std::set<int> seen{d->id};
        bool ring = false;
        for (int next = d->link_target; next != 0;) {
            if (!seen.insert(next).second) {
                ring = true;
                break;
            }
            const auto it = by_id.find(next);
            next = it != by_id.end() ? it->second->link_target : 0;
        }
        SCtrlInfo* target = record(d->link_target);
        int linked = 0;
        if (d->link_target == d->id)
            Fail(*d, "links to itself; it shows the form's item instead");
        else if (ring)
            Fail(*d, "its links run in a ring; it shows the form's item instead");
        else if (target == nullptr || target->control == nullptr)
            Fail(*d, "links to control " + std::to_string(d->link_target) + ", which was not built");
        else
            linked = d->link_target;
        target_of[d->id] = linked;
    }
    // A linked control follows its target's link server, one level deeper than the target; the target
    // is linked first, so a chain resolves whatever the definitions' order.
    std::set<int> linked;
    std::function<void(const CControlDef*)> link_one = [&](const CControlDef* d) {
        if (!linked.insert(d->id).second)
            return;
        SCtrlInfo* self = record(d->id);
        if (self == nullptr || self->control == nullptr)
            return;
        CFitServer* server = m_ownerServer;
        int depth = 0;
        if (const auto it = target_of.find(d->id); it != target_of.end() && it->second != 0) {
            link_one(by_id.at(it->second));
            CFitDlgControl* target = record(it->second)->control;
            if (CFitServer* follow = target->GetLinkServer()) {
                server = follow;
                depth = target->GetLinkDepth() + 1;
            }
        }
        self->control->SetSensorGroupToParent();
        if (server != nullptr)
            self->control->link(server, 0, 0);
        self->control->SetLinkDepth(depth);
        self->control->SetOwnerServer(m_ownerServer);
    };
    for (const CControlDef* d : defs)
        link_one(d);
}

qType* CDynControlsBuilder::GetExpressionEntityType(const std::string& expression) const {
    // The collection's element type, for the dialog's entity type when the expression is "self.<name>".
    if (m_currentDialog == nullptr || m_currentDialog->entity_type.empty())
        return nullptr;
    auto& engine = qEngine_resources::instance();
    const std::string prefix = "self.";
    qType* owner = engine.get_qtype(m_currentDialog->entity_type);
    if (owner == nullptr || expression.rfind(prefix, 0) != 0)
        return nullptr;
    const int no = owner->get_member_no(expression.substr(prefix.size()));
    const qMember* m = no >= 0 ? owner->get_member(no) : nullptr;
    return m != nullptr && m->kind == member_collection ? engine.get_qtype(m->value_type) : nullptr;
}

qType* CDynControlsBuilder::ResolveEntityType(const CControlDef& def, qType* fallback) const {
    auto& engine = qEngine_resources::instance();
    if (def.data_type != 0 && !IsEntityGridDataType(def.data_type))
        if (qType* t = engine.get_qtype(def.data_type))
            return t;
    // A grid linked to another control shows what its target gives it: its own data does not decide.
    if (def.link_target == 0 && !def.data_expression.empty())
        if (qType* t = GetExpressionEntityType(def.data_expression))
            return t;
    CVQSuperDoc* document = GetDocument();
    if (document != nullptr && !def.action_code.empty())
        if (qType* t = document->GetEntityType(def.action_code))
            return t;
    if (fallback != nullptr)
        return fallback;
    return document != nullptr ? document->GetEntityType("EMPTY_TYPE") : nullptr;
}

// ---- The factory

CFitDlgControl* CDynControlsBuilder::CreateControl(const CControlDef& def,
                                                   const Calculated_positions* positions,
                                                   qType* fallbackGridType) {
    RECT rect{ScaleX(def.x), ScaleY(def.y), ScaleX(def.x + def.width), ScaleY(def.y + def.height)};
    if (positions != nullptr) {
        const auto it = std::lower_bound(positions->begin(), positions->end(), def.id,
                                         [](const Calculated_position& p, int id) { return p.id < id; });
        if (it != positions->end() && it->id == def.id)
            rect = it->rect;
    }
    return CreateControlAt(def, rect, fallbackGridType);
}

CFitDlgControl* CDynControlsBuilder::CreateControlAt(const CControlDef& def, const RECT& rect,
                                                     qType* fallbackGridType) {
    EvaluatePresentationData(def.presentation, true);
    CFitDlgControl* control = nullptr;
    switch (def.kind) {
    case 0:
    case 54:
        control = CreateStatic(rect, def);
        break;
    case 1:
        control = CreateEditBox(rect, def);
        break;
    case 2:
        control = IsEntityGridDataType(def.data_type) ? CreateEntityGrid(rect, def, fallbackGridType)
                                                      : CreateSpreadsheet(rect, def);
        break;
    case 3:
    case 4:
    case 5:
    case 52:
        control = CreateButton(rect, def);
        break;
    case 6:
        control = CreateComboBox(rect, def);
        break;
    case 7:
        control = CreateGroupFrame(rect, def);
        break;
    case 20:
    case 21:
        if (!(def.style & 0x20))
            return nullptr; // a bar switched off in its definition
        control = CreateSplitter(rect, def);
        break;
    case 103:
        control = CreateEntityGrid(rect, def, fallbackGridType);
        break;
    case 10:
        control = CreateReportPreview(rect, def);
        break;
    case 11:
        control = CreateWebView(rect, def);
        break;
    case 18:
        return CreateOleControl(rect, def);
    case 53:
        control = CreatePicture(rect, def);
        break;
    case 45:
        control = CreateIconSet(rect, def);
        break;
    case 300:
        // The toolbar is listed and gets the page's events, but is no data-bound control of the form.
        CreateContextToolbar(rect, def);
        return nullptr;
    case 15:
        control = CreateDateCombo(rect, def);
        break;
    case 17:
        control = CreatePaletteControl(rect, def);
        break;
    case 40:
        control = CreateTextEditor(rect, def);
        break;
    case 43:
        control = CreateColorControl(rect, def);
        break;
    case 101:
        control = CreateStringCombo(rect, def);
        break;
    case 102:
        control = CreateItemCombo(rect, def);
        break;
    case 44:
        control = CreateColorCombo(rect, def);
        break;
    case 104:
        control = CreateSpreadsheet(rect, def);
        break;
    case 100:
        control = CreateDataGrid(rect, def, fallbackGridType);
        break;
    case 62:
        control = CreateSheetView(rect, def);
        break;
    case 8:
        return CreateXYEntityGrid(rect, def);
    case 50:
        control = CreateEntityDrawing(rect, def);
        break;
    case 51:
        control = CreateVorelDrawing(rect, def);
        break;
    case 60:
        control = CreateTimeAxisDrawing(rect, def);
        break;
    case 42:
        return CreateMouseZoomer(rect, def);
    case 55:
        return CreateReportEditor(rect, def);
    case -1:
        return nullptr;
    default:
        Fail(def, "kind " + std::to_string(def.kind) + " builds no control");
        return nullptr;
    }
    if (control != nullptr)
        ApplyCommonProperties(control, def);
    return control;
}

void CDynControlsBuilder::ReadDragDropExpressions(Drag_drop_expressions& drag) const {
    drag.can_drag = GetPresentationText("_ppCanDragItem");
    drag.on_start_dragging = GetPresentationText("_ppOnStartDragging");
    drag.on_cancel_dragging = GetPresentationText("_ppOnCancelDragging");
    drag.can_drop = GetPresentationText("_ppCanDropItem");
    drag.on_drop = GetPresentationText("_ppOnDropItem");
}

void CDynControlsBuilder::ApplyCommonProperties(CFitDlgControl* control, const CControlDef& def) {
    // The window the kind's builder made is described again by the creation parameters.
    if (HWND hwnd = control->GetControlHwnd(); hwnd != nullptr && ::IsWindow(hwnd)) {
        HWND parent = ::GetAncestor(hwnd, GA_PARENT);
        RECT rect{};
        ::GetWindowRect(hwnd, &rect);
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
        char text[512] = {};
        ::GetWindowTextA(hwnd, text, static_cast<int>(sizeof text));
        control->SetCreateParams(rect.left, rect.top, rect.right, rect.bottom,
                                 static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_STYLE)), text,
                                 static_cast<UINT>(::GetDlgCtrlID(hwnd)), CWnd::FromHandle(parent));
    }
    control->SetDocument(GetDocument());
    control->SetControlId(def.id);
    control->SetStateExpression(def.state_expression);
    control->SetDefinitionTexts(def.action_code, def.data_expression);
    // Each definition decides auto-hide afresh; the context menu lock is only ever added.
    control->SetAutoHide(GetPresentationLong("_ppAutoHide") != 0);
    if (GetPresentationLong("_ppLockContextMenu") != 0)
        control->SetContextMenuLock(4);
    control->SetHelpTopicIdExpr(GetPresentationText("_ppHelpTopicIdExpr"));
    control->SetHelpPopupTextIdExpr(GetPresentationText("_ppHelpPopupTextIdExpr"));
    control->SetFlag(CFitDlgControl::flag_on_property_sheet, m_sheetOption);
}

CFitDlgControl* CDynControlsBuilder::CreateStatic(const RECT& rect, const CControlDef& def) {
    auto s = std::make_unique<CVQStatic>();
    // Right wins over centred when a definition asks for both.
    if (def.style & 0x10)
        s->SetAlignment(CVQStatic::align_right);
    else if (def.style & 0x08)
        s->SetAlignment(CVQStatic::align_centre);
    const bool font_sample = def.kind == 54;
    s->SetFontSampleKind(font_sample);
    if (!s->Create(def.text.c_str(), 0x50000000, rect, m_host, static_cast<UINT>(def.id), font_sample)) {
        Fail(def, "the static's window could not be made");
        return nullptr;
    }
    s->SetTextExpression(def.data_expression);
    if (font_sample)
        s->SetFontDescription(def.font.get());
    CFitDlgControl* part = s.get();
    Append(std::move(s), part, def.id, def.name);
    return part;
}

void CDynControlsBuilder::RunPropertyInitOperation(const CControlDef& def) {
    Qvm_interpreter* interpreter = GetDocument() != nullptr ? GetDocument()->GetBasicInterpreter() : nullptr;
    if (interpreter == nullptr || m_currentDialog == nullptr)
        return;
    qType* type = GetDocument()->GetEntityType(m_currentDialog->entity_type);
    if (type == nullptr)
        return;
    // The property a name path of the dialog's item names ("self.Notes" or "Notes"); anything else
    // (a longer path, an expression) names none of the type's own.
    std::string name = def.data_expression;
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
        name.pop_back();
    name.erase(0, name.find_first_not_of(" \t"));
    if (name.rfind("self.", 0) == 0)
        name.erase(0, 5);
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        }))
        return;
    const int member = type->get_member_no(name);
    const qMember* m = type->get_member(member);
    if (m == nullptr || m->kind != member_property || !type->is_repository_class())
        return;
    const std::string* operation =
        kernel::find_type_event(*type, kernel::event_key(kernel::property_init_event, member));
    const int op = operation != nullptr ? type->get_member_no(*operation) : -1;
    const qMember* code = type->get_member(op);
    if (code == nullptr || code->kind != member_operation)
        return;
    // Without an item, on the interpreter as it stood; what the operation gives is dropped.
    const kernel::script::Value self = interpreter->GetSelfRef();
    interpreter->SetSelfRef(kernel::script::Value());
    kernel::script::Value result;
    (void)interpreter->Evaluate(result, code->text, VM_EXECUTE);
    interpreter->SetSelfRef(self);
}

CFitDlgControl* CDynControlsBuilder::CreateEditBox(const RECT& rect, const CControlDef& def) {
    auto box = std::make_unique<CVQEditBoxCtrl>();
    // Right wins over centred, as for statics.
    if (def.style & 0x10)
        box->SetTextAlignment(CVQEditBoxCtrl::align_right);
    else if (def.style & 0x08)
        box->SetTextAlignment(CVQEditBoxCtrl::align_centre);
    // A box at least two lines of the dialog font high takes several lines.
    constexpr int dialog_font_height = 13;
    DWORD style = default_child_style | ES_AUTOHSCROLL;
    if (rect.bottom - rect.top >= 2 * dialog_font_height)
        style = default_child_style | 0x2010C4;
    if (!box->CreateEditWindow(style, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the edit box's window could not be made");
        return nullptr;
    }
    box->SetDocument(GetDocument());
    box->SetActionCode(def.action_code);
    RunPropertyInitOperation(def);
    box->SetCtrlFormat(GetPresentationText("_ppCtrlFormat"));
    box->SetDefaultAction(GetPresentationText("_ppDefaultAction"));
    // A password travels only as the bound UserInput of the box's statement; the box shows it masked.
    box->SetPasswordEdit(GetPresentationLong("_ppPasswordEdit") != 0);
    box->SetDataExpression(def.data_expression);
    CFitDlgControl* part = box.get();
    Append(std::move(box), part, def.id, def.name);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreateButton(const RECT& rect, const CControlDef& def) {
    auto b = std::make_unique<CBasicButton>();
    b->SetDocument(GetDocument());
    switch (def.kind) {
    case 3:
        b->SetKind(CPushButton::kind_check);
        break;
    case 4:
        b->SetKind(CPushButton::kind_radio);
        break;
    case 52:
        b->SetKind(CPushButton::kind_spin);
        b->SetHorizontalSpin(true);
        break;
    default:
        break;
    }
    b->SetFlag(CFitDlgControl::flag_action_on_item, (def.style & 0x10000) != 0);
    if (!b->Create(def.text, default_child_style, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the button's window could not be made");
        return nullptr;
    }
    b->SetAlwaysShowCues((def.style & 0x04) != 0);
    b->SetDataExpression(def.data_expression);
    if (!def.presentation.empty()) {
        b->SetIconExpression(GetPresentationText("_ppIconExpression"));
        b->SetCaptionExpression(GetPresentationText("_ppCaptionStr"));
        b->SetHintExpression(GetPresentationText("_ppHintStr"));
        b->SetPreActionCode(GetPresentationText("_ppPreEvalAction"));
        b->SetPostActionCode(GetPresentationText("_ppPostEvalAction"));
    }
    if (def.has_button_info) {
        long info[6];
        for (int i = 0; i < 6; ++i)
            info[i] = def.button_info[i];
        b->SetButtonInfo(info, def.button_target, def.button_drop_down);
    }
    b->SetActionCode(def.action_code);
    CFitDlgControl* part = b.get();
    Append(std::move(b), part, def.id, def.name);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreateGroupFrame(const RECT& rect, const CControlDef& def) {
    auto f = std::make_unique<CVQGroupFrameCtrl>();
    if (!f->Create(def.text.c_str(), 0x50000007, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the frame's window could not be made");
        return nullptr;
    }
    f->SetCaptionExpression(def.data_expression);
    f->SetLineStyle((def.style & 0x200) != 0);
    CFitDlgControl* part = f.get();
    Append(std::move(f), part, def.id, def.name);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreateSplitter(const RECT& rect, const CControlDef& def) {
    auto bar = std::make_unique<CDynSplitterCtrl>(def.style);
    bar->SetDocument(GetDocument());
    bar->SetLayout(this);
    if (!def.data_expression.empty())
        bar->SetPositionExpression(def.data_expression);
    if (!def.action_code.empty())
        bar->SetActionCode(def.action_code);
    if (!bar->Create(m_host, rect, static_cast<UINT>(def.id), def.kind == 20)) {
        Fail(def, "the splitter's window could not be made");
        return nullptr;
    }
    if (m_host != nullptr && m_host->GetSafeHwnd() != nullptr)
        ::SetWindowLongPtrA(m_host->GetSafeHwnd(), GWL_STYLE,
                            ::GetWindowLongPtrA(m_host->GetSafeHwnd(), GWL_STYLE) | WS_CLIPCHILDREN);
    CFitDlgControl* part = bar.get();
    Append(std::move(bar), part, def.id, def.name);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreateEntityGrid(const RECT& rect, const CControlDef& def,
                                                      qType* fallbackGridType) {
    // The grid's data is its collection definition: the rows' collection is its first part.
    CControlDef collection = def;
    collection.data_expression = CEntityItemFactory::SplitCollectionDefinition(def.data_expression)[0];
    qType* type = ResolveEntityType(collection, fallbackGridType);
    if (type == nullptr) {
        Fail(def, "the grid's data '" + def.data_expression +
                      "' names no element type and there is no fallback type");
        return nullptr;
    }
    auto grid = std::make_unique<CFormGridControl>(type, def.id);
    // The grid's data is its collection definition; the rows come from its first part.
    grid->GetFactory()->SetCollectionDefinition(def.data_expression);
    grid->SetDataExpression(grid->GetFactory()->GetCollectionExpr(1));
    if (!grid->Create("GRID", 0x52010000, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the grid's window could not be made");
        return nullptr;
    }
    grid->GetFactory()->SetDocument(GetDocument());
    // The document serves the grid the data its own links leave unanswered.
    if (auto* document = dynamic_cast<CRureVevDoc*>(GetDocument()))
        grid->GetGrid()->SetOwnerServer(document->GetDataServerPart(), CFitGrid::owner_serves_data);
    ApplyGridType(*grid, def);
    // The presentation is read afresh for the grid; without an interpreter the grid keeps its own
    // settings, and it is still the form's, to go with it.
    if (GetDocument() != nullptr && GetDocument()->GetBasicInterpreter() != nullptr) {
        EvaluatePresentationData(def.presentation, true);
        ApplyEntityGridPresentation(*grid);
    }
    // The grid type's columns and the widths the user gave them are the grid's own, presentation or not.
    CEntityItemFactory* factory = grid->GetFactory();
    if (CGridTypeDef* gridType = factory->GetGridTypeDef())
        gridType->ReadDefaultPresetFromDef();
    factory->LoadState();
    CFitDlgControl* part = grid.get();
    Append(std::move(grid), part, def.id, def.name);
    return part;
}

void CDynControlsBuilder::ApplyGridType(CFormGridControl& grid, const CControlDef& def) {
    CEntityItemFactory* factory = grid.GetFactory();
    // The layout every grid of the type shares is kept in the "GridType" item of that id: the one the
    // control names, else the one its grid type definition names.
    std::shared_ptr<CGridTypeDef> shared;
    long gridTypeId = 0;
    if (def.grid_type_id != 0) {
        shared = CUIStorage::instance().findGridTypeDef(def.grid_type_id, std::string());
        gridTypeId = def.grid_type_id;
    }
    if (shared == nullptr && def.grid_type != nullptr) {
        shared = CUIStorage::instance().findGridTypeDef(def.grid_type->getID(), std::string());
        gridTypeId = def.grid_type->getID();
    }
    factory->SetGridTypeId(gridTypeId);
    factory->SetSettingsItem(shared != nullptr ? shared->GetItem() : nullptr);
    // Without an item the grid still knows what its definition says; it gets a copy, so that nothing a
    // grid does changes the form's definition for the next build.
    if (shared == nullptr && def.grid_type != nullptr)
        shared = std::make_shared<CGridTypeDef>(*def.grid_type);
    factory->SetGridTypeDef(shared);
    CFitEntityGrid* entityGrid = grid.GetGrid();
    entityGrid->SetNavigationViewer(m_navigationViewer);
    if (def.grid_type == nullptr)
        return;
    entityGrid->SetGridFlags(static_cast<long>(def.grid_type->grid_flags));
    if (def.grid_type->context != 0)
        factory->SetContext(def.grid_type->context);
    if (m_worksWithUIServer && def.grid_type->works_with_ui_server)
        entityGrid->SetUIMode(def.grid_type->server_mode ? 2 : 1);
}

void CDynControlsBuilder::ApplyEntityGridPresentation(CFormGridControl& grid) {
    CEntityItemFactory* factory = grid.GetFactory();
    CFitEntityGrid* entityGrid = grid.GetGrid();
    const auto flag = [this](const char* name) { return GetPresentationLong(name) != 0; };
    const auto text = [this](const char* name) { return GetPresentationText(name); };
    // Read in the order the form's variables are listed; the multi-select setting is script code whose
    // value switches the selection of several rows on, run when it is read.
    const std::string onRowSelect = text("_ppActionOnRowSelect");
    const std::string onRowChoice = text("_ppActionOnRowChoice");
    const std::string onRowDblClick = text("_ppActionOnRowDblClick");
    const std::string onF4 = text("_ppActionOnF4");
    const std::string onNewElement = text("_ppActionOnNewElement");
    const std::string onDeleteElement = text("_ppActionOnDeleteElement");
    const bool readOnly = flag("_ppReadOnly");
    const bool lockSettings = flag("_ppLockSettings");
    const bool noSettings = flag("_ppNoSettings");
    bool multiFocus = false;
    const std::string multiSelect = text("_ppMultiSelect");
    if (!multiSelect.empty()) {
        std::unique_ptr<Qvm_interpreter> local;
        kernel::script::Value on;
        const bool ran =
            page_templates::document_interpreter(GetDocument(), local).Evaluate(on, multiSelect, VM_EVALUATE);
        multiFocus = ran && !on.is_invalid() && !on.is_nullish() && kernel::script::to_long(on) != 0;
    }
    const bool rowSync = flag("_ppRowSyncModeEnable");
    const std::string rowSyncAction = text("_ppRowSyncModeAction");
    const std::string rowSyncSizeQuestion = text("_ppRowSyncModeSizeQuestion");
    const std::string onKeyInRow = text("_ppActionOnKeyInRow");
    const std::string onKeyInGrid = text("_ppActionOnKeyInGrid");
    // Sorting by a click on a header stays the grid's default unless the form says.
    const bool userSortSet = IsPresentationDefined("_ppAllowUserSort");
    const bool userSort = flag("_ppAllowUserSort");
    const bool smartRereadOff = flag("_ppSmartRereadOff");
    const long menuContext = GetPresentationLong("_ppMenuContext");
    const long lockContextMenu = GetPresentationLong("_ppLockContextMenu");
    const std::string rowHeight = text("_ppRowHeightExpression");
    const bool centerObject = flag("_ppCenterObject");
    const std::string iconSize = text("_ppIconSizeExpression");
    const std::string fontName = text("_ppFontNameExpression");
    const std::string fontSize = text("_ppFontSizeExpression");
    const std::string fontAttr = text("_ppFontAttrExpression");
    const std::string bkgColor = text("_ppBkgColorExpression");
    const std::string commands = text("_ppCommandsExpression");
    const std::string preset = text("_ppPresetExpression");
    const std::string selectItem = text("_ppSelectItem");
    // A bitmap id; anything else leaves the grid without a picture.
    const long bitmap = GetPresentationLong("_ppBkgBitmap");
    const bool focusFollowsMouse = flag("_ppFocusFollowsMouse");
    const std::string leftMargin = text("_ppLeftMarginExpression");
    const std::string textColor = text("_ppTextColorExpression");
    const std::string bitmapX = text("_ppBkgBitmapX");
    const std::string bitmapY = text("_ppBkgBitmapY");
    const long stretchMode = GetPresentationLong("_ppBkgBitmapStretchMode");
    // What a key does when no cell takes it, and the scroll past the last row, take effect as they are
    // read; the key stays the grid's own incremental search unless the form says.
    if (IsPresentationDefined("_ppKeyDownDefaultAction"))
        entityGrid->SetISearchMode(static_cast<int>(GetPresentationLong("_ppKeyDownDefaultAction")));
    factory->SetAction("_ppScrollOverLastItemExpr", text("_ppScrollOverLastItemExpr"));
    const std::string extendedISearch = text("_ppExtendedISearchEnabled");
    const std::string iSearch2Item = text("_ppISearch2ItemExpression");

    factory->SetAction("_ppActionOnF4", onF4);
    factory->SetAction("_ppActionOnDeleteElement", onDeleteElement);
    factory->SetAction("_ppActionOnNewElement", onNewElement);
    factory->SetAction("_ppActionOnRowSelect", onRowSelect);
    factory->SetAction("_ppActionOnRowChoice", onRowChoice);
    factory->SetAction("_ppActionOnRowDblClick", onRowDblClick);
    factory->SetReadOnly(readOnly);
    factory->SetSettingsFlag(CEntityItemFactory::settings_locked, lockSettings);
    factory->SetSettingsFlag(CEntityItemFactory::settings_none, noSettings);
    factory->EnableRowSync(rowSync);
    factory->SetAction("_ppRowSyncModeAction", rowSyncAction);
    factory->SetAction("_ppRowSyncModeSizeQuestion", rowSyncSizeQuestion);
    factory->SetAction("_ppActionOnKeyInRow", onKeyInRow);
    factory->SetAction("_ppActionOnKeyInGrid", onKeyInGrid);
    if (userSortSet)
        factory->AllowUserSort(userSort);
    factory->SetSmartReread(!smartRereadOff);
    if (!multiSelect.empty())
        entityGrid->EnableMultiFocus(multiFocus);
    entityGrid->setMenuContext(menuContext);
    entityGrid->setLockContextMenuFlags(lockContextMenu);
    factory->SetAction("_ppRowHeightExpression", rowHeight);
    factory->SetAction("_ppIconSizeExpression", iconSize);
    factory->SetAction("_ppFontNameExpression", fontName);
    factory->SetAction("_ppFontSizeExpression", fontSize);
    factory->SetAction("_ppFontAttrExpression", fontAttr);
    factory->SetAction("_ppBkgColorExpression", bkgColor);
    factory->SetCommandsExpression(commands);
    factory->SetPresetExpression(preset);
    factory->SetAction("_ppSelectItem", selectItem);
    if (bitmap > 0)
        entityGrid->SetBackgroundPicture(variant(bitmap));
    factory->SetFocusFollowsMouse(focusFollowsMouse);
    entityGrid->TrackMouse(focusFollowsMouse);
    factory->SetCenterObject(centerObject);
    factory->SetAction("_ppLeftMarginExpression", leftMargin);
    factory->SetAction("_ppTextColorExpression", textColor);
    factory->SetBkgBitmapPosition(bitmapX, bitmapY, stretchMode);
    entityGrid->SetExtendedISearchEnabled(extendedISearch);
    entityGrid->SetISearch2ItemExpression(iSearch2Item);
    ReadDragDropExpressions(entityGrid->GetDragDropExpressions());
}

namespace {
Grid_control_maker data_grid_maker;
Grid_control_maker sheet_view_maker;
CDynControlsBuilder::Spreadsheet_maker spreadsheet_maker;
} // namespace

void CDynControlsBuilder::SetSpreadsheetMaker(Spreadsheet_maker maker) {
    spreadsheet_maker = std::move(maker);
}

void CDynControlsBuilder::SetGridMakers(Grid_control_maker data_grid, Grid_control_maker sheet_view) {
    data_grid_maker = std::move(data_grid);
    sheet_view_maker = std::move(sheet_view);
}

CFitDlgControl* CDynControlsBuilder::AppendGrid(const Grid_control_maker& maker, const RECT& rect,
                                                const CControlDef& def, qType* entity_type) {
    if (!maker) {
        Fail(def, "no spreadsheet grids are installed");
        return nullptr;
    }
    Grid_control grid = maker(m_host, rect, def, GetDocument(), entity_type);
    if (!grid.window) {
        Fail(def, grid.error);
        return nullptr;
    }
    CFitDlgControl* part = grid.control;
    Append(std::move(grid.window), part, def.id, def.name);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreateDataGrid(const RECT& rect, const CControlDef& def,
                                                    qType* fallbackGridType) {
    return AppendGrid(data_grid_maker, rect, def, ResolveEntityType(def, fallbackGridType));
}

CFitDlgControl* CDynControlsBuilder::CreateSheetView(const RECT& rect, const CControlDef& def) {
    return AppendGrid(sheet_view_maker, rect, def, nullptr);
}

CFitDlgControl* CDynControlsBuilder::CreateXYEntityGrid(const RECT& rect, const CControlDef& def) {
    if (def.action_code.empty()) {
        Fail(def, "an XY entity grid needs the name of its template as its action");
        return nullptr;
    }
    auto grid = std::make_unique<CVQXYEntityGridControl>();
    ReadDragDropExpressions(grid->GetDragDropExpressions());
    // Working with the interface server, or browsing only; the pane grids take it when they are made.
    grid->SetUIMode((def.style & 0x200) != 0 ? 2 : 3);
    if (!grid->Create(0x50810000, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the XY entity grid's window could not be made");
        return nullptr;
    }
    if (!grid->SetTemplate(GetDocument(), def.action_code, def.data_expression))
        Fail(def, grid->GetTemplateError());
    // The cells read from the form's item, and from the next one the form is given.
    grid->FollowDataServer(m_ownerServer);
    Append(std::move(grid), nullptr, def.id, def.name);
    return nullptr;
}

CFitDlgControl* CDynControlsBuilder::CreateSpreadsheet(const RECT& rect, const CControlDef& def) {
    Sheet_create_info info;
    // The shared grid type definition is read, never changed: every build of the form starts alike.
    if (def.grid_type) {
        info.server_mode = def.grid_type->server_mode;
        info.grid_flags = def.grid_type->grid_flags;
    }
    info.preset_expression = GetPresentationText("_ppPresetExpression");
    info.new_element_action = GetPresentationText("_ppActionOnNewElement");
    info.f4_action = GetPresentationText("_ppActionOnF4");
    info.row_dblclick_action = GetPresentationText("_ppActionOnRowDblClick");
    info.header_dblclick_action = GetPresentationText("_ppActionOnHeaderDblClick");
    info.texts[1] = GetPresentationText("_ppCommandsExpression");
    info.row_select_action = GetPresentationText("_ppActionOnRowSelect");
    info.row_choice_action = GetPresentationText("_ppActionOnRowChoice");
    info.multi_select = GetPresentationText("_ppMultiSelect");
    info.delete_element_action = GetPresentationText("_ppActionOnDeleteElement");
    info.combo_filter = GetPresentationText("_ppComboFilter");
    info.drop_files_action = GetPresentationText("_ppOnDropFiles");
    info.menu_context = GetPresentationLong("_ppMenuContext");
    info.settings_flag_request = &m_sheetSettingsFlagRequest;
    m_lastSheetInfo = info;
    if (!spreadsheet_maker) {
        Fail(def, "no spreadsheet grids are installed");
        return nullptr;
    }
    // The drag-and-drop scripts, the grid type and the property sheet's option go to the control itself.
    Sheet_settings settings;
    ReadDragDropExpressions(settings.drag_drop);
    settings.grid_type_id = def.grid_type ? def.grid_type->id : 0;
    settings.on_property_sheet = m_sheetOption;
    settings.data_entry_mode = (def.style & 0x1000) != 0 ? 2 : (def.style & 0x800) != 0 ? 1 : 0;
    Grid_control sheet = spreadsheet_maker(m_host, rect, def, GetDocument(), info, settings);
    if (!sheet.window) {
        Fail(def, sheet.error);
        return nullptr;
    }
    CFitDlgControl* part = sheet.control;
    Append(std::move(sheet.window), part, def.id, def.name);
    return part;
}
