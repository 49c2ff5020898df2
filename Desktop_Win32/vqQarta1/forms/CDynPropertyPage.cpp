#include "forms/CDynPropertyPage.h"
#include "forms/Page_collection.h"
#include "forms/page_templates.h"

#include "forms/CEntityComboGrid.h"
#include "forms/CFormGridControl.h"

#include "controls/control_window.h"
#include "entity_grids/CFitDlgControl.h"
#include "entity_grids/CFitEntityGrid.h"
#include "entity_grids/entity_cells.h"

#include "document/CRureVevDoc.h"
#include "document/build_commands.h"
#include "document/document_data_part.h"
#include "document/focus_items.h"
#include "document/uiFocus_activator.h"

#include "figura/CursorItem.h"
#include "figura/menu_manager.h"
#include "figura/ui_settings.h"
#include "vqframe/CFitDlgTabCtrl.h"
#include "vqframe/CVQApp.h"
#include "vqframe/CVQPage.h"
#include "vqframe/CVQPropertySheet.h"
#include "vqframe/CVQTabCtrl.h"

#include "mfc/afx_gdi.h"
#include "mfc/afx_menu.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_object.h"
#include "win32/win32_controls.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr const char* page_class = "VQDynPropertyPage";

CDynPropertyPage::Activated_hook activated_hook = nullptr;

std::vector<CDynPropertyPage*>& page_cache() {
    static std::vector<CDynPropertyPage*> cache;
    return cache;
}

Qvm_interpreter& page_interpreter(CVQSuperDoc* document, std::unique_ptr<Qvm_interpreter>& local) {
    if (document != nullptr)
        if (Qvm_interpreter* vm = document->GetBasicInterpreter())
            return *vm;
    local = std::make_unique<Qvm_interpreter>();
    return *local;
}

std::string read_text(Qvm_interpreter& vm, const char* name) {
    const kernel::script::Value v = vm.GetValue(name);
    return v.is_invalid() || v.is_nullish() ? std::string() : kernel::script::to_text(v);
}

} // namespace

BEGIN_MESSAGE_MAP(CDynPropertyPage, Common_wnd)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_KEYDOWN()
ON_MESSAGE(WM_MEASUREITEM, OnMeasureItem)
ON_MESSAGE(WM_DRAWITEM, OnDrawItem)
ON_MESSAGE(WM_EXITMENULOOP, OnExitMenuLoop)
ON_MESSAGE(WM_NCPAINT, OnNcPaint)
ON_MESSAGE(WM_HELP, OnHelpInfo)
END_MESSAGE_MAP()

iSensor_class& CDynPropertyPage::sensor_class() {
    static iSensor_id id;
    // A change of the disabled state makes every control of the page look at its state again.
    static const auto changed = [](CFitClient* client, long, long, long, void*) {
        if (auto* server = dynamic_cast<Page_server*>(client)) {
            CFitDlgControlUpdater::shared().UpdateHost(&server->GetPage());
            server->GetPage().ApplyDisabledState();
        }
    };
    static iSensor_class c(nullptr, 1, 0, "CDynPropertyPage", {{sensor_disabled, &id, 0x44A, changed}});
    return c;
}

int CDynPropertyPage::Page_server::GetDataInfo(CFitDataInfo& info, long) {
    info.m_bEnabled = true;
    info.m_bReadOnly = false;
    return 1;
}

namespace {
// The number a page asks of its tab control's server.
constexpr long tab_ctrl_data_id = 143000;
// The request a page's data server adds its context-menu entries with.
constexpr long context_menu_request = static_cast<long>(0xB0000000u);

// The frame-library page that holds a run-time page: the page plays its part in the tab control.
CVQPage* holding_page(HWND page) {
    for (HWND hwnd = page != nullptr ? ::GetParent(page) : nullptr; hwnd != nullptr; hwnd = ::GetParent(hwnd))
        if (auto* holder = dynamic_cast<CVQPage*>(CWnd::FromHandlePermanent(hwnd)))
            return holder;
    return nullptr;
}
} // namespace

int CDynPropertyPage::Page_server::GetLongData(long& out, long id) {
    if (id == Document_data_part::data_document) {
        auto* document = dynamic_cast<CRureVevDoc*>(m_page.m_document);
        if (CFitClient* part = document != nullptr ? document->GetDataServerPart() : nullptr) {
            out = static_cast<long>(part->get_fit_handle());
            return 1;
        }
    }
    if (id == tab_ctrl_data_id) {
        CFitDlgTabCtrl* tabs = m_page.GetTabCtrl();
        return tabs != nullptr ? static_cast<CFitServer*>(tabs)->GetLongData(out, id) : 0;
    }
    return CFitServer::GetLongData(out, id);
}

CFitDlgTabCtrl* CDynPropertyPage::GetTabCtrl() const {
    if (m_hWnd == nullptr)
        return nullptr;
    for (HWND hwnd = ::GetParent(m_hWnd); hwnd != nullptr; hwnd = ::GetParent(hwnd))
        if (auto* tabs = dynamic_cast<CFitDlgTabCtrl*>(CWnd::FromHandlePermanent(hwnd)))
            return tabs;
    return nullptr;
}

bool CDynPropertyPage::MaximizeWhenOnlyActive() const {
    return m_maximizeWhenOnlyActive || IsSingleServerMode();
}

bool CDynPropertyPage::IsSingleServerMode() const {
    const CFitDlgTabCtrl* tabs = GetTabCtrl();
    return tabs != nullptr && tabs->GetServerMode() == 1;
}

CFitServer* CDynPropertyPage::GetSinglePageServer() const {
    if (!IsSingleServerMode())
        return nullptr;
    const std::vector<CFitServer*> servers = GetTabCtrl()->GetPageServers(m_pageIdentifier);
    return servers.size() == 1 ? servers.front() : nullptr;
}

bool CDynPropertyPage::IsOnTopView() const {
    // The project window holding the page is the first child of the multi-document client area.
    for (HWND hwnd = m_hWnd; hwnd != nullptr; hwnd = ::GetParent(hwnd)) {
        const HWND parent = ::GetParent(hwnd);
        char cls[32] = {};
        if (parent != nullptr && ::GetClassNameA(parent, cls, sizeof cls) > 0 &&
            std::strcmp(cls, WC_MDICLIENT) == 0)
            return ::GetWindow(parent, GW_CHILD) == hwnd;
    }
    return false;
}

CSize CDynPropertyPage::CalcOptimalSize(CSize base) const {
    if ((m_builder.GetArrangeMode() & 0x2) != 0)
        return CSize(m_optimalWidth, m_optimalHeight);
    return base;
}

bool CDynPropertyPage::IsFramed() const {
    if ((GetUIMode() & 0x4) == 0 || m_hWnd == nullptr)
        return false;
    const CVQPage* holder = holding_page(m_hWnd);
    const CVQDlgTabCtrl* tabs = holder != nullptr ? holder->GetTabCtrl() : nullptr;
    if (tabs == nullptr)
        return false;
    if (const auto* fit = dynamic_cast<const CFitDlgTabCtrl*>(tabs);
        fit != nullptr && fit->GetServerMode() == 1)
        return tabs->GetVisiblePageCount() < 2;
    if (!tabs->FramesPages())
        return false;
    for (HWND hwnd = ::GetParent(tabs->GetSafeHwnd()); hwnd != nullptr; hwnd = ::GetParent(hwnd))
        if (auto* bar = dynamic_cast<CVQMultiDlgBar*>(CWnd::FromHandlePermanent(hwnd))) {
            const auto* sheet = dynamic_cast<CVQPropertySheet*>(bar);
            return sheet == nullptr || sheet->IsThinGripper() == FALSE;
        }
    return false;
}

void CDynPropertyPage::makeContextMenu(CMenu* menu) {
    const CFitDlgTabCtrl* tabs = GetTabCtrl();
    if (menu == nullptr || (tabs != nullptr && tabs->IsExtendedTabCtrl()))
        return;
    const int before = menu->GetMenuItemCount();
    m_server.CallServer(context_menu_request, 1, menu, nullptr, 0, 0, 0);
    if (menu->GetMenuItemCount() != before)
        menu->AppendMenu(MF_SEPARATOR, 0, static_cast<LPCTSTR>(nullptr));
}

int CDynPropertyPage::Page_server::OnRun(long code, long index, CFitFace* sender, long extra) {
    if (code == 8 && m_page.m_document == nullptr) {
        CFitFace* data = GetDocItem() != nullptr ? static_cast<CFitFace*>(GetDocItem()) : sender;
        long handle = 0;
        if (data != nullptr && data != this &&
            data->GetLongData(handle, Document_data_part::data_document) != 0 && handle != 0) {
            if (CRureVevDoc* document = Document_data_part::document_of(handle)) {
                m_page.m_document = document;
                m_page.m_builder.SetDocument(document);
            }
        }
    }
    return CFitServer::OnRun(code, index, sender, extra);
}

CDynPropertyPage::CDynPropertyPage(CVQSuperDoc* document)
    : m_document(document), m_pageIdentifier(MakePageIdentifier(0, -1)), m_server(*this) {
    m_server.sensor_set_sensor_class(&sensor_class());
    controls::register_control_class(page_class, CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS, COLOR_BTNFACE + 1);
    m_builder.SetHostWindow(this);
    m_builder.SetOwnerServer(&m_server);
    m_builder.SetDocument(document);
}

CDynPropertyPage::~CDynPropertyPage() {
    RemoveFromCache(this);
    m_builder.DestroyControls();
    m_server.SetServerItem(nullptr);
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
    m_server.sensor_set_sensor_class(nullptr);
}

void CDynPropertyPage::SetPageTemplate(const CPageTemplate& pageTemplate) {
    m_hasDialogDefinition = true;
    m_dialogId = pageTemplate.dialog_id;
    m_templateName = pageTemplate.name;
    m_optimalWidth = 200;
    m_optimalHeight = 100;
    if (const CDialogDef* def = CUIStorage::instance().GetDialogDef(m_dialogId)) {
        m_designWidth = def->design_width;
        m_designHeight = def->design_height;
        m_optimalWidth = def->width > 0 ? def->width : 200;
        m_optimalHeight = def->height >= 1 ? def->height : 100;
    }
    m_maximizeWhenOnlyActive = pageTemplate.maximize;
}

BOOL CDynPropertyPage::Create(CWnd* parent, const RECT& rect, UINT id) {
    return CWnd::Create(page_class, m_templateName.c_str(), WS_CHILD | WS_CLIPCHILDREN, rect, parent, id);
}

void CDynPropertyPage::SetItem(qItem* item) {
    if (qItem* shown = GetItem(); shown != nullptr && shown != item && m_built)
        OnItemDetaching();
    qType* type = item != nullptr ? item->get_type() : nullptr;
    if (m_built && type != m_builtForType && !m_permanentActive)
        ResetPage();
    m_server.SetServerItem(item);
    // The disabled expression reads the shown item.
    rebind_sensors_container(m_server.get_sensors_container(), item, false);
    m_server.refresh_clients(-1, &m_server);
}

void CDynPropertyPage::Rebind(qItem* item) {
    m_server.SetServerItem(nullptr);
    SetItem(item);
    std::vector<CFitDlgControl*> controls;
    GetFitControls(controls);
    for (CFitDlgControl* control : controls)
        control->on_data_server_changed(&m_server, 0, 0);
}

bool CDynPropertyPage::WantSpecialSize(int& w, int& h) const {
    w = CDynControlsBuilder::ScaleX(std::max(m_designWidth, m_optimalWidth));
    h = CDynControlsBuilder::ScaleY(std::max(m_designHeight, m_optimalHeight));
    w = std::max(w, 300) + 4;
    h = std::max(h, 200) + 4;
    return true;
}

void CDynPropertyPage::ReadPageProperties(const CDialogDef& def) {
    std::unique_ptr<Qvm_interpreter> local;
    Qvm_interpreter& vm = page_interpreter(m_document, local);
    for (const char* name :
         {"_ppPageInitCode", "_ppPageSetActive", "_ppPageKillActive", "_ppPageItemDetaching",
          "_ppIsPageDisabledExpr", "_ppHelpTopicIdExpr", "_ppPopupHelpTextFile", "_ppPageSignature"})
        vm.SetValue(kernel::script::Value::null(), name);
    // The repository's own reset of the page properties runs first, where it defines one.
    {
        kernel::script::Value ignored;
        (void)vm.Evaluate(ignored, "_ppReset", VM_EXECUTE);
    }
    if (!def.page_code.empty()) {
        kernel::script::Value result;
        if (!vm.Evaluate(result, def.page_code, VM_EXECUTE)) {
            const basic_exeption* e = vm.GetLastError();
            m_builder.AddBuildError("page properties: " +
                                    std::string(e != nullptr ? e->what() : "do not run"));
        }
    }
    m_initCode = read_text(vm, "_ppPageInitCode");
    m_setActiveCode = read_text(vm, "_ppPageSetActive");
    m_killActiveCode = read_text(vm, "_ppPageKillActive");
    m_server.SensorSetExpression_Idx(m_server.SensorIdToIdx(sensor_disabled),
                                     read_text(vm, "_ppIsPageDisabledExpr"), false, false);
    m_itemDetachingCode = read_text(vm, "_ppPageItemDetaching");
    m_helpTopicIdExpr = read_text(vm, "_ppHelpTopicIdExpr");
    m_popupTopicTextFile = read_text(vm, "_ppPopupHelpTextFile");
    const kernel::script::Value signature = vm.GetValue("_ppPageSignature");
    m_pageSignature =
        signature.is_invalid() || signature.is_nullish() ? 0 : kernel::script::to_long(signature);
}

bool CDynPropertyPage::BuildPage() {
    if (GetSafeHwnd() != nullptr)
        ::EnableWindow(m_hWnd, TRUE);
    m_generated = false;
    qItem* item = GetItem();
    qType* type = item != nullptr ? item->get_type() : nullptr;
    if (m_built && (type == m_builtForType || m_permanentActive))
        return false;
    if (m_built)
        ResetPage();
    if (GetSafeHwnd() == nullptr)
        return false;
    // The builder keeps the tab control's external observer for the page.
    if (const CFitDlgTabCtrl* tabs = GetTabCtrl(); tabs != nullptr && tabs->GetExternObserver() != nullptr)
        m_builder.SetExternalObserver(tabs->GetExternObserver(), tabs->GetExternObserverChannel());
    if (!m_hasDialogDefinition) {
        if (type == nullptr)
            return false;
        m_dialogId = -1;
        // The layout counts as generated only where the frame application allows generated pages.
        const CVQApp* app = CVQApp::GetVQApp();
        m_generatedLayout = app != nullptr && app->GetGeneratedPages() != FALSE;
        m_generatedDialog = MakeTypeDialog(*type, item);
        m_builder.Build(m_generatedDialog, nullptr, [this](const CControlDef& def, const RECT& rect) {
            return MakeGeneratedControl(def, rect);
        });
        m_builder.SetArrangeMode(CDynControlsBuilder::arrange_mode_generated);
        m_generated = true;
        m_generatedPageName = type->GetName();
        m_optimalWidth = m_generatedDialog.width;
        m_optimalHeight = m_generatedDialog.height;
        m_built = true;
        m_builtForType = type;
        return true;
    }
    // Dialog id 0 names no definition: the page stays empty.
    const CDialogDef* def = m_dialogId != 0 ? CUIStorage::instance().GetDialogDef(m_dialogId) : nullptr;
    if (def == nullptr)
        return false;
    m_generatedLayout = false;
    m_builder.Build(*def);
    m_initCode.clear();
    m_setActiveCode.clear();
    m_killActiveCode.clear();
    ReadPageProperties(*def);
    m_built = true;
    m_builtForType = type;
    RunPageCode(m_initCode, "page init code");
    return true;
}

CDialogDef CDynPropertyPage::MakeTypeDialog(const qType& type, qItem* item) {
    constexpr int margin = 8, row = 28, height = 22, label_width = 110, field_x = 124, field_width = 220;
    CDialogDef dialog;
    dialog.id = -1;
    dialog.name = type.GetName();
    dialog.entity_type = type.GetName();
    std::int32_t id = 1;
    int y = margin;
    const auto add = [&](int kind, int x, int width, std::string text, std::string data, std::string action,
                         std::string name) {
        CControlDef c;
        c.id = id++;
        c.kind = static_cast<std::int16_t>(kind);
        c.x = static_cast<std::uint16_t>(x);
        c.y = static_cast<std::uint16_t>(y);
        c.width = static_cast<std::uint16_t>(width);
        c.height = height;
        c.text = std::move(text);
        c.data_expression = std::move(data);
        c.action_code = std::move(action);
        c.name = std::move(name);
        if (kind != 0 || x == field_x)
            c.right = CControlAnchor{static_cast<std::int16_t>(-margin), 100, 0, true};
        dialog.controls.push_back(std::move(c));
    };
    for (int no = 0; no < type.get_members_count(); ++no) {
        const qMember* m = type.get_member(no);
        // A collection of the shown item (the port of its elements) is named by a label alone.
        if (m != nullptr && m->kind == member_collection) {
            if (item != nullptr && item->get_collection(m->name) != nullptr) {
                add(0, margin, label_width, m->name, "", "", "");
                y += row;
            }
            continue;
        }
        CControlDef field;
        if (m == nullptr || !page_templates::property_field(*m, field))
            continue;
        if (m->value_type == variant::vt_date)
            field.kind = generated_date_combo;
        else if (m->value_type == variant::vt_item)
            field.kind = generated_entity_combo;
        // A check box carries its own caption; every other field has a label before it.
        const bool labelled = field.kind != 3;
        if (labelled)
            add(0, margin, label_width, m->name, "", "", "");
        add(field.kind, field_x, field_width, labelled ? "" : field.text, field.data_expression, field.action_code,
            field.name);
        y += row;
    }
    dialog.width = field_x + field_width + margin;
    dialog.height = std::max(y, 2 * margin);
    return dialog;
}

bool CDynPropertyPage::Rebuild() {
    ResetPage();
    // The definition's sizes may have changed with it.
    if (m_hasDialogDefinition)
        if (const CDialogDef* def = CUIStorage::instance().GetDialogDef(m_dialogId)) {
            m_designWidth = def->design_width;
            m_designHeight = def->design_height;
            m_optimalWidth = def->width > 0 ? def->width : 200;
            m_optimalHeight = def->height >= 1 ? def->height : 100;
        }
    if (!m_active)
        return true;
    if (!BuildPage())
        return false;
    if (GetSafeHwnd() != nullptr)
        m_builder.Relayout();
    m_builder.NotifyPageFirstShow();
    CFitDlgControl::ActivateAll(this);
    ApplyDisabledState();
    return true;
}

void CDynPropertyPage::ApplyDisabledState() {
    if (!HasDisabledExpression() || GetSafeHwnd() == nullptr)
        return;
    // While the interface is rebuilt or the toolbar presets are applied the page keeps its window
    // enabled: the expression may read what is being rebuilt.
    const bool disable = vqdoc::interface_rebuild_flags() == 0 && IsDisabled();
    ::EnableWindow(m_hWnd, disable ? FALSE : TRUE);
}

bool CDynPropertyPage::FindReferenceChoices(qItem* item, const std::string& property, qItem*& owner,
                                            std::string& collection, std::string& typeName) {
    // The project: the item at the top of the owners' chain.
    qItem* root = item;
    for (int depth = 0; root != nullptr && depth < 64; ++depth) {
        qCollection* c = root->get_owner_collection();
        if (c == nullptr || c->get_owner() == nullptr)
            break;
        root = c->get_owner();
    }
    const qType* rootType = root != nullptr ? root->get_type() : nullptr;
    if (rootType == nullptr)
        return false;
    std::size_t best = 0;
    for (int no = 0; no < rootType->get_members_count(); ++no) {
        const qMember* m = rootType->get_member(no);
        const qType* element = m != nullptr && m->kind == member_collection
                                   ? qEngine_resources::instance().get_qtype(m->value_type)
                                   : nullptr;
        if (element == nullptr)
            continue;
        const std::string& name = element->GetName();
        if (name.size() > best && property.size() >= name.size() &&
            property.compare(property.size() - name.size(), name.size(), name) == 0) {
            best = name.size();
            owner = root;
            collection = "self." + m->name;
            typeName = name;
        }
    }
    return best > 0;
}

bool CDynPropertyPage::MakeGeneratedControl(const CControlDef& def, const RECT& rect) {
    if (def.kind == generated_date_combo) {
        m_builder.EvaluatePresentationData(def.presentation, true);
        m_builder.CreateDateComboGrid(rect, def);
        return true;
    }
    if (def.kind != generated_entity_combo)
        return false;
    const std::string prefix = "self.";
    const std::string property =
        def.data_expression.rfind(prefix, 0) == 0 ? def.data_expression.substr(prefix.size()) : std::string();
    qItem* owner = nullptr;
    std::string collection, typeName;
    if (!FindReferenceChoices(GetItem(), property, owner, collection, typeName)) {
        // No elements to choose from: the reference shows as read-only text.
        CControlDef text = def;
        text.kind = 0;
        m_builder.CreateControlAt(text, rect);
        return true;
    }
    auto* combo = dynamic_cast<CEntityComboGrid*>(m_builder.CreateEntityComboGrid(rect, def));
    if (combo == nullptr)
        return true;
    CEntityListGridItem* cell = combo->GetGridItem();
    cell->SetCollectionExpression(collection);
    cell->SetChoiceSource(owner);
    cell->SetTypeAccepted(typeName);
    cell->UpdateOptions();
    cell->Update();
    return true;
}

void CDynPropertyPage::ResetPage() {
    if (!m_built)
        return;
    m_builder.DestroyControls();
    m_built = false;
    m_builtForType = nullptr;
}

bool CDynPropertyPage::EvaluateOnItem(const std::string& code, int mode, kernel::script::Value& result,
                                      std::string* error) {
    std::unique_ptr<Qvm_interpreter> local;
    Qvm_interpreter& vm = page_interpreter(m_document, local);
    const kernel::script::Value previous = vm.GetSelfRef();
    qItem* item = GetItem();
    vm.SetSelfRef(item != nullptr ? kernel::script::Value::from_object(kernel::binding::item_object(item))
                                  : kernel::script::Value());
    const bool ok = vm.Evaluate(result, code, mode);
    if (!ok && error != nullptr) {
        const basic_exeption* e = vm.GetLastError();
        *error = e != nullptr ? e->what() : "does not run";
    }
    vm.SetSelfRef(previous);
    return ok;
}

void CDynPropertyPage::RunPageCode(const std::string& code, const char* what) {
    if (code.empty())
        return;
    kernel::script::Value result;
    std::string error;
    if (!EvaluateOnItem(code, VM_EXECUTE, result, &error))
        m_builder.AddBuildError(std::string(what) + ": " + error);
}

void CDynPropertyPage::RunSetActiveCode() {
    if (m_scriptPhase == 1)
        return;
    m_scriptPhase = 1;
    RunPageCode(m_setActiveCode, "set-active code");
}

void CDynPropertyPage::RunKillActiveCode() {
    if (m_scriptPhase == 2)
        return;
    m_scriptPhase = 2;
    RunPageCode(m_killActiveCode, "kill-active code");
}

void CDynPropertyPage::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (nChar != VK_TAB || m_hWnd == nullptr) {
        Common_wnd::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    const HWND focus = ::GetFocus();
    const HWND from = focus != nullptr && ::IsChild(m_hWnd, focus) ? focus : nullptr;
    if (HWND next = ::GetNextDlgTabItem(m_hWnd, from, ::GetKeyState(VK_SHIFT) < 0 ? TRUE : FALSE))
        ::SetFocus(next);
}

void CDynPropertyPage::FocusPageServer() {
    CFitServer* server = GetSinglePageServer();
    focus_data_object_item(server);
}

void CDynPropertyPage::TakePageServer() {
    CFitDlgTabCtrl* tabs = IsSingleServerMode() ? GetTabCtrl() : nullptr;
    if (tabs == nullptr)
        return;
    BOOL isNew = FALSE;
    CFitServer* server = tabs->GetPageServer(m_pageIdentifier, isNew);
    if (server == nullptr)
        return;
    // The page shows the item of its own server; it is linked again after every leaving.
    m_server.link(server, 0);
    if (isNew || GetItem() != server->GetServerItem())
        SetItem(server->GetServerItem());
    m_server.Run(1024, -1, &m_server, 0);
    m_server.Run(2, -1, &m_server, 0);
    FocusActivatorTakes(server);
}

void CDynPropertyPage::FocusActivatorTakes(CFitServer* server) {
    if (!m_builder.GetWorksWithUIServer() || !IsOnTopView())
        return;
    vqdoc::uiFocus_activator& activator = vqdoc::focus_activator;
    if (activator.page_server_word() == server)
        return;
    activator.focus_after_delay(server);
    activator.set_page_server_word(server);
    set_focus_target(activator, server);
    activator.set_activated(false);
}

BOOL CDynPropertyPage::OnSetActive() {
    RemoveFromCache(this);
    // A page of no page definition in front of its tab control: its server part hears its data object
    // was linked anew (and a page without a document takes the data object's).
    if (PageIdentifier2PageId(m_pageIdentifier) == -1)
        if (const CVQPage* holder = holding_page(m_hWnd); holder != nullptr &&
                                                          holder->GetTabCtrl() != nullptr &&
                                                          holder->GetTabCtrl()->GetActivePage() == holder)
            m_server.Run(8, -1, &m_server, 0);
    FocusPageServer();
    TakePageServer();
    const bool built_now = BuildPage();
    m_active = true;
    if (GetSafeHwnd() != nullptr) {
        m_builder.Relayout();
        ShowWindow(SW_SHOW);
    }
    if (built_now) {
        m_builder.NotifyPageFirstShow();
    } else {
        m_sensorsForgotten = false;
        m_builder.NotifyPageShowAgain();
    }
    // The set-active code runs first; activation then carries out the state updates owed since the
    // page was last shown, and what the code changed shows at once rather than at the next timer.
    RunSetActiveCode();
    CFitDlgControl::ActivateAll(this);
    CFitDlgControl::ProcessQueuedSensorsAll(this);
    ApplyDisabledState();
    if (activated_hook != nullptr)
        activated_hook(*this);
    return TRUE;
}

void CDynPropertyPage::SetActivatedHook(Activated_hook hook) noexcept {
    activated_hook = hook;
}

bool CDynPropertyPage::CanUnlink() {
    // The frame page holding this one has its say first.
    if (CVQPage* holder = holding_page(m_hWnd); holder != nullptr && holder->CVQPage::CanUnlink() == FALSE)
        return false;
    std::vector<CFitDlgControl*> controls;
    GetFitControls(controls);
    for (CFitDlgControl* control : controls)
        if (auto* grid = dynamic_cast<CFormGridControl*>(control);
            grid != nullptr && grid->GetGrid() != nullptr)
            if (!grid->GetGrid()->ClearFocusedItem())
                return false;
    return true;
}

BOOL CDynPropertyPage::OnKillActive() {
    // Controls of a page out of sight take no state updates until it is shown again.
    CFitDlgControl::DeactivateAll(this);
    // Their sensors watch nothing meanwhile; showing the page again re-evaluates its controls.
    if (!m_sensorsForgotten) {
        run_forget_me_for_every_sensor(m_server.get_sensors_container());
        std::vector<CFitDlgControl*> controls;
        GetFitControls(controls);
        for (CFitDlgControl* control : controls)
            run_forget_me_for_every_sensor(control->get_sensors_container());
        m_sensorsForgotten = true;
    }
    if (GetSafeHwnd() != nullptr) {
        const HWND focus = ::GetFocus();
        if (focus != nullptr && (focus == m_hWnd || ::IsChild(m_hWnd, focus)))
            ::SetFocus(nullptr);
    }
    deactivate_controls(0);
    if (const CFitDlgTabCtrl* tabs = IsSingleServerMode() ? GetTabCtrl() : nullptr) {
        m_server.link(nullptr, 0);
        if (tabs->GetExternObserver() != nullptr) {
            // The observer hears of the change even where its channel held nothing to let go of.
            const bool forced = CFitClient::SetForceDataServerChange(true);
            m_server.link(nullptr, 0, tabs->GetExternObserverChannel());
            CFitClient::SetForceDataServerChange(forced);
        }
        CursorItem::CheckFocusAndCursorOnIdle(m_document);
    }
    if (GetSafeHwnd() != nullptr)
        ShowWindow(SW_HIDE);
    m_active = false;
    InsertIntoCache(this);
    return TRUE;
}

void CDynPropertyPage::GetFitControls(std::vector<CFitDlgControl*>& controls) {
    for (int i = 0; i < m_builder.GetControlCount(); ++i)
        if (const SCtrlInfo* info = m_builder.GetControlInfo(i); info != nullptr && info->control != nullptr)
            controls.push_back(info->control);
}

bool CDynPropertyPage::HasDisabledExpression() const {
    return m_server.SensorHasExpression(sensor_disabled);
}

bool CDynPropertyPage::IsDisabled() {
    return HasDisabledExpression() && m_server.SensorGetValue(sensor_disabled).ToLong() != 0;
}

void CDynPropertyPage::Deactualize() {
    m_builtForType = nullptr;
    if (GetSafeHwnd() != nullptr && (vqdoc::interface_rebuild_flags() &
                                     (vqdoc::rebuild_applying_presets | vqdoc::rebuild_interface)) == 0)
        ::EnableWindow(m_hWnd, FALSE);
}

BOOL CDynPropertyPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const unsigned id = LOWORD(wParam);
    if ((id >= 9000 && id <= 9900) || id == 8100 || id == 8101 || id == 33001 || id == 33003) {
        auto* tab = dynamic_cast<CVQDlgTabCtrl*>(GetParent());
        auto* bar = tab != nullptr ? dynamic_cast<CVQMultiDlgBar*>(tab->GetParent()) : nullptr;
        if (bar == nullptr || bar->GetSafeHwnd() == nullptr)
            return FALSE;
        bar->SendMessage(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    if (menu_manager.ExecuteAction(id, 1))
        return FALSE;
    return Common_wnd::OnCommand(wParam, lParam);
}

void CDynPropertyPage::resetContextMenu() {
    menu_manager.ResetPopupContextMenus();
}

long CDynPropertyPage::getHelpTopicId() {
    if (m_helpTopicIdExpr.empty())
        return 0;
    kernel::script::Value result;
    return EvaluateOnItem(m_helpTopicIdExpr, VM_EXECUTE, result) ? kernel::script::to_long(result) : 0;
}

void CDynPropertyPage::OnItemDetaching() {
    RunKillActiveCode();
    RunPageCode(m_itemDetachingCode, "item-detaching code");
}

CFitDlgControl* CDynPropertyPage::GetControl(const std::string& name) const {
    return m_builder.FindFitControlByName(name);
}

CFitEntityGrid* CDynPropertyPage::GetGrid(const std::string& name) const {
    auto* grid = dynamic_cast<CFormGridControl*>(m_builder.FindFitControlByName(name));
    return grid != nullptr ? grid->GetGrid() : nullptr;
}

CDynPropertyPage* CDynPropertyPage::FromScriptHandle(kernel::handle_t handle) {
    auto* server = dynamic_cast<Page_server*>(CFitFace::from_fit_handle(handle));
    return server != nullptr ? &server->GetPage() : nullptr;
}

kernel::script::Value CDynPropertyPage::GetScriptObject() {
    using namespace kernel::script;
    const kernel::handle_t handle = m_server.get_fit_handle();
    auto page = make_ref<Name_table>("CDynPropertyPage");
    // The name must be text, and a control of that name must stand on the page now.
    const auto lookup = [handle](Args args,
                                 const char* command) -> std::pair<CDynPropertyPage*, std::string> {
        if (args.size() != 1 || args[0].type() != Vt::text)
            throw basic_exeption(err_type, std::string(command) + " needs the control's name as text");
        CDynPropertyPage* self = FromScriptHandle(handle);
        if (self == nullptr)
            throw basic_exeption(err_contract, std::string(command) + ": the page is gone");
        return {self, to_text(args[0])};
    };
    page->set_function(
        "GetControl",
        [lookup](Script_machine&, Args args) {
            auto [self, name] = lookup(args, "GetControl");
            const SCtrlInfo* info = nullptr;
            for (int i = 0; i < self->m_builder.GetControlCount(); ++i)
                if (self->m_builder.GetControlInfo(i)->name == name)
                    info = self->m_builder.GetControlInfo(i);
            if (info == nullptr || info->control == nullptr)
                throw basic_exeption(err_unknown_name, "GetControl: no control \"" + name + "\" on the page");
            auto control = make_ref<Name_table>("CFitDlgControl");
            control->set_value("Name", Value::from_text(name));
            control->set_value("Id", Value::from_long(info->id));
            return Value::from_object(control);
        },
        1, 1);
    page->set_function(
        "GetGrid",
        [lookup](Script_machine&, Args args) {
            auto [self, name] = lookup(args, "GetGrid");
            // An entity grid or a spreadsheet: either shows the rows of a collection.
            auto* grid = dynamic_cast<Collection_rows_control*>(self->m_builder.FindFitControlByName(name));
            if (grid == nullptr)
                throw basic_exeption(err_unknown_name, "GetGrid: no grid \"" + name + "\" on the page");
            auto object = make_ref<Name_table>("Grid");
            object->set_value("Name", Value::from_text(name));
            if (qCollection* rows = grid->GetBoundCollection())
                object->set_value("Collection", Value::from_object(kernel::binding::collection_object(rows)));
            return Value::from_object(object);
        },
        1, 1);
    return Value::from_object(page);
}

const std::vector<CDynPropertyPage*>& CDynPropertyPage::GetPageCache() {
    return page_cache();
}

void CDynPropertyPage::RemoveFromCache(CDynPropertyPage* page) {
    auto& cache = page_cache();
    cache.erase(std::remove(cache.begin(), cache.end(), page), cache.end());
}

void CDynPropertyPage::InsertIntoCache(CDynPropertyPage* page) {
    auto& cache = page_cache();
    if (std::find(cache.begin(), cache.end(), page) != cache.end())
        return;
    cache.insert(cache.begin(), page);
    // Built pages past the limit give up their controls and leave; an unbuilt one holds nothing to give
    // up and keeps its place (its destructor takes it out).
    for (std::size_t i = cache_limit; i < cache.size();) {
        CDynPropertyPage* old = cache[i];
        if (!old->IsBuilt()) {
            ++i;
            continue;
        }
        old->ResetPage();
        cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CDynPropertyPage::PostNcDestroy() {
    m_builtForType = nullptr;
    m_builder.DestroyControls();
    Common_wnd::PostNcDestroy();
}

LRESULT CDynPropertyPage::OnMeasureItem(WPARAM, LPARAM lParam) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the item's structure
    auto* item = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
    if (item != nullptr && item->CtlType == ODT_MENU && menu_manager.MeasureItem(item))
        return TRUE;
    return Default();
}

LRESULT CDynPropertyPage::OnDrawItem(WPARAM, LPARAM lParam) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the item's structure
    auto* item = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    if (item != nullptr && item->CtlType == ODT_MENU && menu_manager.DrawItem(item))
        return TRUE;
    return Default();
}

LRESULT CDynPropertyPage::OnExitMenuLoop(WPARAM wParam, LPARAM) {
    menu_manager.OnExitMenuLoop(wParam == 0);
    return 0;
}

LRESULT CDynPropertyPage::OnNcPaint(WPARAM, LPARAM) {
    return 0;
}

LRESULT CDynPropertyPage::OnHelpInfo(WPARAM, LPARAM lParam) {
    if (CVQApp* app = CVQApp::GetVQApp())
        // NOLINTNEXTLINE(performance-no-int-to-ptr): WM_HELP carries the window system's help record
        app->ShowContextHelp(reinterpret_cast<const HELPINFO*>(lParam));
    return TRUE;
}

void CDynPropertyPage::OnSize(UINT, int, int) {
    m_builder.Relayout();
}

BOOL CDynPropertyPage::OnEraseBkgnd(CDC*) {
    // The window class's button-face brush.
    return static_cast<BOOL>(Default());
}

void CDynPropertyPage::OnPaint() {
    CPaintDC paint(this);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    controls::fill(paint.m_hDC, client, ::GetSysColor(COLOR_BTNFACE));
    if (IsFramed()) {
        const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
        paint.Draw3dRect(&client, shadow, shadow);
    }
}

bool CDynPropertyPage::ArrangesControls() const {
    const auto& layout = m_builder.GetLayout();
    return std::any_of(layout.begin(), layout.end(), [](const auto& e) { return e.arranged; });
}
