#include "forms/CEntityModalSheet.h"
#include "forms/Document_page_set.h"

#include "controls/Modal_counter_guard.h"
#include "forms/CDynPropertyPage.h"
#include "forms/modal_window.h"

#include "document/CRureVevDoc.h"
#include "figura/CursorItem.h"
#include "figura/icon_manager.h"
#include "mfc/afx_app.h"
#include "mfc/afx_resource.h"
#include "vqframe/CFocusState.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/ui_storage.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include "qvm_os/process_point.h"
#include "vqcore/vq_exception.h"

#include <algorithm>

using CEntitySheetTabCtrl = CEntityModalSheet::CEntitySheetTabCtrl;

namespace {

CEntityModalSheet* running_sheet = nullptr;

// The string table's texts of the close button and of the question asked on closing.
constexpr UINT close_text_id = 62783;
constexpr UINT save_question_id = 62868;

const CPageTemplate* find_template(const std::vector<CPageTemplate>& templates, std::int32_t dialog_id) {
    for (const CPageTemplate& t : templates)
        if (t.dialog_id == dialog_id)
            return &t;
    return nullptr;
}

} // namespace

// ---- The tab control

// A request of the set is a page definition of the item it names; a request without an item, or whose
// dialog is gone, is none.
bool CEntitySheetTabCtrl::GetPageInstance(std::uint64_t identifier, Dynamic_page_definition& out) const {
    const SPageRequestInfo* request = GetPagesSet().Find(identifier);
    if (request == nullptr || request->item == nullptr)
        return false;
    const std::vector<CPageTemplate> templates = CUIStorage::instance().GetPageTemplates();
    const CPageTemplate* t = find_template(templates, PageIdentifier2PageId(identifier));
    if (t == nullptr || CUIStorage::instance().GetDialogDef(t->dialog_id) == nullptr)
        return false;
    out = Dynamic_page_definition{};
    out.page = *t;
    out.item = request->item;
    out.pages_set = request->group;
    return true;
}

BEGIN_MESSAGE_MAP(CEntitySheetTabCtrl, CFitDlgTabCtrl)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CEntitySheetTabCtrl::CEntitySheetTabCtrl(const Multi_tab_ctrl_info& info)
    : CFitDlgTabCtrl(info), m_creator(std::make_unique<Dynamic_page_creator>(*this)) {
    SetPageCreator(m_creator.get());
    SetPageCreatorFlag(page_creator_without_ui_server);
    SetUIHolder(this);
}

CEntitySheetTabCtrl::~CEntitySheetTabCtrl() {
    // The pages go before the creator they came from.
    RemoveAllPages();
    SetPageCreator(nullptr);
    SetUIHolder(nullptr);
}

void CEntitySheetTabCtrl::PrepareContextAllowedPages() {
    const CPagesSet& pages = GetPagesSet();
    if (!pages.IsSingleGroup()) {
        CFitDlgTabCtrl::PrepareContextAllowedPages(); // the set's own order
        return;
    }
    // The tabs are made afresh from the requests.
    ResetContent();
    std::vector<const SPageRequestInfo*> requests;
    for (int i = 0; i < pages.GetCount(); ++i)
        if (pages.GetPtrAt(i)->id != static_cast<std::uint64_t>(-1))
            requests.push_back(pages.GetPtrAt(i));
    std::stable_sort(
        requests.begin(), requests.end(),
        [](const SPageRequestInfo* a, const SPageRequestInfo* b) { return a->sort_value < b->sort_value; });
    for (const SPageRequestInfo* r : requests)
        AddEnabledPage(r->id);
    PutPages(0, TRUE);
}

void CEntitySheetTabCtrl::OnContextMenu(CWnd*, CPoint point) {
    CPoint client = point;
    ScreenToClient(&client);
    CWnd* sheet = GetParent();
    if (sheet == nullptr || m_document == nullptr || HitTestTab(client) < 0 || GetActivePage() == nullptr)
        return;
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    menu.AppendMenu(MF_STRING, CEntityModalSheet::open_definition_command, "Page definition");
    const UINT chosen = static_cast<UINT>(::TrackPopupMenu(menu.GetSafeHmenu(), TPM_RETURNCMD | TPM_LEFTALIGN,
                                                           point.x, point.y, 0, m_hWnd, nullptr));
    if (chosen != 0)
        sheet->SendMessage(WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

// ---- The page host

CEntitySheetPage::CEntitySheetPage(const CPageTemplate& pageTemplate, qItem* item, CVQSuperDoc* document)
    : CVQPage(template_id), m_template(pageTemplate), m_item(item), m_document(document) {
    // The identifier of no page definition until the page factory gives it one.
    SetPageIdentifier(MakePageIdentifier(0, -1));
    SetMaximizeWhenOnlyActive(pageTemplate.maximize ? TRUE : FALSE);
}

CEntitySheetPage::~CEntitySheetPage() {
    if (m_page != nullptr && m_page->GetSafeHwnd() != nullptr)
        m_page->DestroyWindow();
}

CSize CEntitySheetPage::GetTemplateSize() const {
    // The run-time page says how much room its definition wants; the host is only a frame round it.
    CDynPropertyPage probe(m_document);
    probe.SetPageTemplate(m_template);
    int width = 0, height = 0;
    if (!probe.WantSpecialSize(width, height))
        return CVQPage::GetTemplateSize();
    return CSize(width, height);
}

HICON CEntitySheetPage::GetPageIcon() const {
    const CDialogDef* def = CUIStorage::instance().GetDialogDef(m_template.dialog_id);
    if (def == nullptr || def->icon_id == 0)
        return nullptr;
    SIZE size{};
    return icon_manager.GetIconHandleById(def->icon_id, 16, 16, CIconManager::fit_largest, &size, 0);
}

void CEntitySheetPage::RefreshPageIcon() {
    if (CVQDlgTabCtrl* tabs = GetTabCtrl())
        tabs->SetExtraPageIcon(this, GetPageIcon());
}

BOOL CEntitySheetPage::OnInitDialog() {
    CVQPage::OnInitDialog();
    RefreshPageIcon();
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_page = MakeRunTimePage();
    if (!m_page->Create(this, client, 1)) {
        m_page.reset();
        return TRUE;
    }
    m_page->SetItem(m_item.get());
    return TRUE;
}

std::unique_ptr<CDynPropertyPage> CEntitySheetPage::MakeRunTimePage() const {
    auto page = std::make_unique<CDynPropertyPage>(m_document);
    page->SetPageIdentifier(GetPageIdentifier());
    page->SetPageTemplate(m_template);
    page->SetPermanentActive(m_permanent);
    page->GetPageServer().SetUserGate(m_permanent ? 0 : 1);
    page->GetBuilder().SetWorksWithUIServer(m_withUIServer);
    return page;
}

void CEntitySheetPage::Rebind(qItem* item) {
    m_item = item;
    if (m_page != nullptr)
        m_page->Rebind(item);
}

BOOL CEntitySheetPage::OnSetActive() {
    if (m_page != nullptr) {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        ::MoveWindow(m_page->GetSafeHwnd(), 0, 0, client.right, client.bottom, FALSE);
        m_page->OnSetActive();
    }
    return CVQPage::OnSetActive();
}

CSize CEntitySheetPage::CalcOptimalSize() const {
    return m_page != nullptr ? m_page->CalcOptimalSize(CVQPage::CalcOptimalSize())
                             : CVQPage::CalcOptimalSize();
}

CSize CEntitySheetPage::GetMinimalDialogSize() const {
    return m_page != nullptr ? m_page->GetMinimalDialogSize(CVQPage::GetMinimalDialogSize())
                             : CVQPage::GetMinimalDialogSize();
}

BOOL CEntitySheetPage::CanUnlink() {
    return m_page != nullptr ? (m_page->CanUnlink() ? TRUE : FALSE) : CVQPage::CanUnlink();
}

void CEntitySheetPage::resetContextMenu() {
    CDynPropertyPage::resetContextMenu();
}

void CEntitySheetPage::makeContextMenu(CWnd*, CPoint, CMenu* pMenu) {
    if (m_page != nullptr)
        m_page->makeContextMenu(pMenu);
}

BOOL CEntitySheetPage::OnKillActive() {
    if (m_page != nullptr && m_page->IsActive())
        m_page->OnKillActive();
    return CVQPage::OnKillActive();
}

// ---- The sheet

BEGIN_MESSAGE_MAP(CEntityModalSheet, CFitModalSheet)
ON_WM_CONTEXTMENU()
ON_COMMAND(CEntityModalSheet::open_definition_command, OnOpenActivePageDefinition)
END_MESSAGE_MAP()

CEntityModalSheet::CEntityModalSheet(const Multi_tab_ctrl_info& info, CFitServer* server,
                                     const CString& caption, const CString& closeText,
                                     const CString& thirdText, const CString& saveQuestion)
    : CFitModalSheet(info, server, caption, closeText, thirdText, saveQuestion),
      m_entityTabs(new CEntitySheetTabCtrl(info)) {
    ReplaceTabCtrl(m_entityTabs);
}

CEntityModalSheet::~CEntityModalSheet() {
    if (running_sheet == this)
        running_sheet = nullptr;
}

CEntityModalSheet* CEntityModalSheet::GetRunning() {
    return running_sheet;
}

void CEntityModalSheet::OnContextMenu(CWnd*, CPoint) {
    // The sheet offers no menu of its own.
}

qItem* CEntityModalSheet::GetActivePageDefinition() const {
    auto* page = dynamic_cast<CEntitySheetPage*>(m_entityTabs->GetActivePage());
    if (page == nullptr || page->GetRunTimePage() == nullptr)
        return nullptr;
    // The project's kept page template of that definition.
    return CUIStorage::FindTemplateItem(page->GetDialogId());
}

namespace {

// The calling kernel thread's state word, clear while the guard lives and put back after.
class Thread_state_cleared {
public:
    Thread_state_cleared() : m_thread(Qarta_server::get_current_calling_thread()) {
        if (m_thread != nullptr) {
            m_saved = m_thread->m_nStateFlags;
            m_thread->m_nStateFlags = 0;
        }
    }
    ~Thread_state_cleared() {
        if (m_thread != nullptr)
            m_thread->m_nStateFlags = m_saved;
    }
    Thread_state_cleared(const Thread_state_cleared&) = delete;
    Thread_state_cleared& operator=(const Thread_state_cleared&) = delete;

private:
    qThread* m_thread;
    std::uint32_t m_saved = 0;
};

} // namespace

void CEntityModalSheet::OnOpenActivePageDefinition() {
    const Thread_state_cleared cleared;
    CVQSuperDoc* document = m_entityTabs->GetDocument();
    if (document == nullptr)
        return;
    if (qItem* definition = GetActivePageDefinition())
        document->ShowItemInExplorer(definition);
}

bool modal_sheet_fourth_setting_query() {
    return false;
}

int show_entity_modal_sheet(CFitServer* server, const CString& caption, CString closeText,
                            const CString& thirdText, bool firstFlag, int number, int pageGroup,
                            bool secondFlag, unsigned options) {
    qItem* item = server != nullptr ? server->GetServerItem() : nullptr;
    if (item == nullptr)
        return -1;
    // Declared in this order, they go in the reverse one: the sheet, then the script machine's fields
    // as they were, then the focus.
    CFocusState focus(true);
    qThread* thread = Qarta_server::get_current_calling_thread();
    // The sheet runs in a modal loop of the script machine: changes made before it stay whatever it
    // answers; those of its pages are kept unless it is cancelled.
    Qarta_vm_commander commander;
    commander.begin_do_modal_loop(0);
    const auto text = [](UINT id, const char* fallback) {
        CString loaded;
        return AfxLoadString(id, loaded) ? loaded : CString(fallback);
    };
    if (closeText.IsEmpty())
        closeText = text(close_text_id, "Chiudi");
    const CString question =
        (options & 1) != 0 ? text(save_question_id, "Vuoi salvare le modifiche?") : CString();
    Multi_tab_ctrl_info info;
    info.nKind = 2;
    CEntityModalSheet sheet(info, server, caption, closeText, thirdText, question);
    CEntitySheetTabCtrl* tabs = sheet.GetEntityTabCtrl();
    // The sheet's tabs are the pages of its set and no others.
    tabs->SetCreateOnlyFromSet(TRUE);
    if (pageGroup >= 0)
        tabs->GetPagesSet().SetSingleGroup(true, pageGroup);
    tabs->SetDocument(thread != nullptr ? thread->m_pDocument : nullptr);
    fill_item_pages(thread != nullptr ? thread->m_pDocument : nullptr, item, tabs->GetPagesSet());
    tabs->PrepareContextAllowedPages();
    sheet.SetSettings(firstFlag, number, secondFlag, modal_sheet_fourth_setting_query());

    CWnd* const savedModal = g_pModalWnd;
    CEntityModalSheet* const savedRunning = running_sheet;
    int result;
    {
        Modal_counter_guard guard;
        g_pModalWnd = &sheet;
        running_sheet = &sheet;
        {
            // The cursor item keeps still while the sheet runs, until its changes are settled.
            const CursorItem::Modal_dialog_scope modal;
            result = static_cast<int>(sheet.DoModal(0));
            if (result == IDCANCEL)
                commander.rollback_do_modal_loop(0);
            else
                commander.commit_do_modal_loop(0);
        }
        // The main view's last focus window gets the focus back; the focus state of the start has the
        // last word as it goes.
        QartaMainViewFocusState::Restore();
        g_pModalWnd = savedModal;
        running_sheet = savedRunning;
    }
    return result;
}

namespace {

kernel::script::Value popup_item(kernel::script::Script_machine&, kernel::script::Args args) {
    using kernel::script::Value;
    qItem* item = nullptr;
    if (!args.empty())
        if (kernel::script::Script_object* object = args[0].object())
            item = kernel::binding::object_item(object);
    if (item == nullptr) {
        AfxMessageBox("Error 1 in PopupItem argument", MB_ICONSTOP);
        return Value::from_long(IDCANCEL);
    }
    // A run without a display has nobody to look at the sheet or close it: it answers as a sheet that
    // was closed without a choice.
    if (nobody_to_ask)
        return Value::from_long(IDCANCEL);
    // The further arguments, in order: caption, close text, third text, first flag, number, page group,
    // second flag and options; those left out are empty, false, 0, all groups and 0.
    const auto text = [&](std::size_t i) {
        return args.size() > i ? CString(kernel::script::to_text(args[i]).c_str()) : CString();
    };
    const auto number = [&](std::size_t i, long otherwise) {
        return args.size() > i ? kernel::script::to_long(args[i]) : otherwise;
    };
    // The profiler sees the thread waiting on the sheet for as long as it is open.
    const Process_point waiting(process_point_modal_dialog);
    // A sheet that fails on the way answers as one closed without a choice; a stop of the script
    // (252) goes on to the script.
    try {
        CFitServer server;
        server.SetServerItem(item);
        return Value::from_long(show_entity_modal_sheet(
            &server, text(1), text(2), text(3), number(4, 0) != 0, static_cast<int>(number(5, 0)),
            static_cast<int>(number(6, -1)), number(7, 0) != 0, static_cast<unsigned>(number(8, 0))));
    } catch (const vq_exception& e) {
        if (e.code() == 252)
            throw;
        return Value::from_long(IDCANCEL);
    }
}

} // namespace

void register_entity_sheet_script_members() {
    kernel::script::Script_machine::current().ns().system().set_function("PopupItem", popup_item, 1, 9);
}
