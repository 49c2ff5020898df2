#include "entity_grids/CFitEntityGrid.h"

#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/Entity_grid_watch.h"
#include "entity_grids/RowInfoSensored.h"
#include "entity_grids/entity_cells.h"

#include "vqframe/CFocusState.h"
#include "vqgrid/cell_binding.h"
#include "vqkernel/focus/UserSelection.h"

#include "figura/CEntityClipboard.h"
#include "figura/CEntityDocItem.h"
#include "figura/CVQDragNDropTool.h"
#include "figura/CZadIvoruDoc.h"
#include "figura/IVQDragNdrop.h"
#include "figura/menu_manager.h"
#include "figura/packed_picture.h"
#include "figura/ui_settings.h"
#include "mfc/afx_app.h"
#include "mfc/afx_dialog.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_menu.h"
#include "vqcore/update_request.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/grid_type_def.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "vqutil/CVQMenu.h"
#include "win32/ctl_common.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>

// ---- CBaseGrid

namespace {
CBaseGrid::Properties_handler g_propertiesHandler = nullptr;

// Groups of entries are parted by one separator, never two in a row nor one at the top.
void append_separator(CMenu* menu) {
    const int count = menu->GetMenuItemCount();
    if (count > 0 && (menu->GetMenuState(static_cast<UINT>(count - 1), MF_BYPOSITION) & MF_SEPARATOR) == 0)
        menu->AppendMenu(MF_SEPARATOR);
}
} // namespace

void CBaseGrid::SetPropertiesHandler(Properties_handler handler) noexcept {
    g_propertiesHandler = handler;
}

CBaseGrid::CBaseGrid() = default;
CBaseGrid::~CBaseGrid() = default;

bool CBaseGrid::OnContextMenuBuild() {
    m_propertiesCaption = "Proprietà";
    return true;
}

void CBaseGrid::OnContextMenuPropertiesClick() {
    if (g_propertiesHandler != nullptr)
        g_propertiesHandler(this);
}

void CBaseGrid::BuildContextMenu(CMenu* menu, POINT point) {
    CFitGrid::BuildContextMenu(menu, point);
    if (menu == nullptr || !OnContextMenuBuild() || m_propertiesCaption.empty())
        return;
    append_separator(menu);
    menu->AppendMenu(MF_STRING | (g_propertiesHandler ? 0 : MF_GRAYED), properties_command,
                     m_propertiesCaption.c_str());
}

bool CBaseGrid::OnCommand(UINT id) {
    if (id == properties_command) {
        OnContextMenuPropertiesClick();
        return true;
    }
    return CFitGrid::OnCommand(id);
}

void CBaseGrid::OnMenuSelect(UINT id, UINT flags, HMENU menu) {
    // A closed menu (no handle) changes nothing.
    if (menu == nullptr)
        return;
    if (id >= 1 && id <= CVQMenuManager::max_command_id) {
        auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
        // A popup highlighted with the mouse clears the status text.
        const std::string hint = flags == 0x8090 ? std::string() : menu_manager.GetHintString(id);
        if (frame != nullptr && frame->m_hWnd != nullptr)
            frame->SetMessageText(hint.c_str());
    }
    menu_manager.onInitMenuAssocjatedWith(id, menu, flags & MF_POPUP);
}

LRESULT CBaseGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (mi != nullptr && mi->CtlType == ODT_MENU && menu_manager.MeasureItem(mi))
            return TRUE;
        break;
    }
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (di != nullptr && di->CtlType == ODT_MENU && menu_manager.DrawItem(di))
            return TRUE;
        break;
    }
    case WM_MENUCHAR: {
        unsigned item = 0;
        const int code =
            menu_manager.OnMenuChar(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam), 1, item);
        // Entries the manager does not know keep the window's own handling.
        if (code != MNC_IGNORE)
            return (static_cast<LRESULT>(code) << 16) | (item & 0xFFFF);
        break;
    }
    case WM_MENUSELECT: {
        const LRESULT r = CFitGrid::WindowProc(message, wParam, lParam);
        OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
        return r;
    }
    case WM_INITMENUPOPUP: {
        const LRESULT r = CFitGrid::WindowProc(message, wParam, lParam);
        if (HIWORD(lParam) == 0)
            menu_manager.onInitSubMenu(reinterpret_cast<HMENU>(wParam), 1);
        return r;
    }
    case WM_EXITMENULOOP:
        menu_manager.OnExitMenuLoop(wParam == FALSE);
        break;
    case WM_KILLFOCUS: {
        const LRESULT r = CFitGrid::WindowProc(message, wParam, lParam);
        // Panels hand the focus back to the main view's last focus window.
        remember_main_view_focus(m_hWnd);
        return r;
    }
    default:
        break;
    }
    return CFitGrid::WindowProc(message, wParam, lParam);
}

void CBaseGrid::Init(CVQItemFactory* factory) {
    CFitGrid::Init(factory);
    if (factory != nullptr)
        ReportConnectorLinked();
}

void CBaseGrid::OnFocusChanged(int oldShown, long oldData) {
    CFitGrid::OnFocusChanged(oldShown, oldData);
    if (oldData < 0 || GetFocusedItem() != nullptr)
        return;
    ReportFocusItemLost();
}

// ---- CFitEntityGrid

// How the collection port asks the grid's user for an order, a filter or an element to find.
class CFitEntityGrid::Port_user_part : public Port_user_view {
public:
    explicit Port_user_part(CFitEntityGrid& grid) : m_grid(grid) {}

    bool ChooseUserOrder(std::vector<std::string>& columns, bool& ascending) override {
        CEntityItemFactory* f = m_grid.GetEntityFactory();
        const int all = f ? f->ColumnsShownToAll(m_grid.GetFocusShownCol()) : -1;
        const Grid_column* column = all >= 0 ? f->GetColumn(all) : nullptr;
        if (column == nullptr)
            return false;
        // Sorting again by the same column turns the order round.
        const bool again = columns.size() == 1 && columns.front() == column->name;
        ascending = again ? !ascending : true;
        columns = {column->name};
        return true;
    }
    bool AskFilterCondition(std::string& condition, qItem*) override {
        // The condition is the user's own script, run on each element; an empty one shows them all.
        return m_grid.GetCollection() != nullptr && m_grid.AskFilter(condition);
    }
    Doc_item* AskItemToFind() override {
        m_grid.StartISearch("", 1);
        return nullptr;
    }

private:
    CFitEntityGrid& m_grid;
};

namespace {
// The entity grid as a place where dragged items may land.
class Entity_grid_drop_site : public Item_drop_site {
public:
    explicit Entity_grid_drop_site(CFitEntityGrid& grid) : m_grid(grid) {}
    int GetAutoScrollStatus(POINT client) override { return m_grid.GetAutoScrollStatus(client.x, client.y); }
    void DoAutoScroll(int status) override {
        if (status == 1)
            m_grid.ScrollUp();
        else if (status == 2)
            m_grid.ScrollDown();
    }
    bool CanDrop(const CDragItemSet& items, POINT client) override {
        return m_grid.CanDropItems(items, client);
    }
    bool OnDrop(const CDragItemSet& items, POINT client) override { return m_grid.DropItems(items, client); }

private:
    CFitEntityGrid& m_grid;
};

// The entity grid in the row drags of the graphics library (the sheets' rows): the rows dragged come
// as kernel handles, looked up, never taken as pointers; a handle that names no live item is passed
// over.
class Entity_grid_row_drag : public IVQDragNdrop {
public:
    explicit Entity_grid_row_drag(CFitEntityGrid& grid) : m_grid(grid) {}
    int GetAutoScrollStatus(POINT client) override { return m_grid.GetAutoScrollStatus(client.x, client.y); }
    void DoAutoScroll(int status, POINT) override {
        if (status == 1)
            m_grid.ScrollUp();
        else if (status == 2)
            m_grid.ScrollDown();
    }
    // As a source: the rows a press at the focused row would drag.
    Row_drag_items put_on_drag_clipboard(const Row_drag_contract&) override {
        Row_drag_items out;
        const int row = m_grid.DataRowToGridRow(std::max(0L, m_grid.GetFocusDataRow()));
        CVQGridItem* cell = m_grid.GetGridItem(m_grid.GetHeaderColumnsNo(), row);
        if (cell == nullptr)
            return out;
        const RECT r = cell->GetRect();
        for (qItem* item : m_grid.GetDragItems(POINT{r.left + 1, r.top + 1}))
            out.records.push_back({item->get_handle(), item->get_type_code()});
        return out;
    }
    qItem* get_drag_source_item() const override { return m_grid.GetDragSourceItem(); }
    bool can_paste(const Row_drag_items& items, POINT client, unsigned) override {
        const CDragItemSet set = live_items(items);
        return m_grid.CanDropItems(set, client);
    }
    bool paste(const Row_drag_items& items, POINT client, unsigned) override {
        return m_grid.DropItems(live_items(items), client);
    }
    CEntityDocItem* GetDropTarget(POINT client) override {
        // The communicator of the row's item, whatever document item the port lists it by.
        CEntityDocItem* row = CEntityDocItem::CreateItemCommunicator(m_grid.GetDropTarget(client));
        return row != nullptr ? row : IVQDragNdrop::GetDropTarget(client);
    }
    CVQSuperDoc* GetDropDocument() const override {
        return dynamic_cast<CVQSuperDoc*>(m_grid.GetDropDocument());
    }
    bool CanStartDrag(CDragItemSet& set, POINT client, unsigned flags) override {
        return m_grid.CanStartDrag(set, client, flags);
    }

private:
    static CDragItemSet live_items(const Row_drag_items& items) {
        CDragItemSet set;
        for (const Drag_item_record& record : items.records)
            if (qItem* item = qItem::from_handle(record.handle); item != nullptr && !set.Contains(item))
                set.Add(item);
        return set;
    }
    CFitEntityGrid& m_grid;
};
} // namespace

CFitEntityGrid::CFitEntityGrid()
    : m_portUserView(std::make_unique<Port_user_part>(*this)),
      m_rowDrag(std::make_unique<Entity_grid_row_drag>(*this)) {
    SetColSize(-1, 0);
    SetUserGate(1);
    SetISearchMode(1);
}

CFitEntityGrid::~CFitEntityGrid() {
    if (m_dropSite != nullptr && m_hWnd != nullptr)
        Item_drop_site::Unregister(m_hWnd);
    if (m_rowDrag != nullptr && m_hWnd != nullptr)
        IVQDragNdrop::unregister_window(m_hWnd);
    // No sensor may reach a grid that is going.
    m_watch.reset();
}

void CFitEntityGrid::SetRemoteSlave(std::unique_ptr<Grid_remote_slave> slave) {
    m_remoteSlave = std::move(slave);
}

void CFitEntityGrid::SetAutoRefresh(bool on) {
    m_bAutoRefresh = on;
    if (!on)
        m_watch.reset();
    else if (GetFactory() != nullptr)
        RereadRows(-1, 1, 1);
}

void CFitEntityGrid::RequestRefresh() {
    if (!m_bAutoRefresh)
        return;
    if (Update_request_list* list = thread_update_requests())
        list->request_content_update(static_cast<User_assistance_interface*>(this), refresh_request);
}

long CFitEntityGrid::update_content(long code, Update_content_commands* commands) {
    long done = 0;
    if (commands != nullptr && commands->has_command(watch_request) && m_watch) {
        m_watch->Arm();
        // A change between loading and watching would otherwise go unseen.
        if (kernel::current_change_stamp() != m_loadStamp)
            RequestRefresh();
        done = 1;
    }
    if (commands != nullptr && commands->has_command(refresh_request) && GetFactory() != nullptr) {
        // The rows a filter or user order chose may be others now.
        if (CEntityItemFactory* f = GetEntityFactory())
            f->InvalidateView();
        RereadRows(-1, 1, 1);
        done = 1;
    }
    return CBaseGrid::update_content(code, commands) | done;
}

int CFitEntityGrid::OnRun(long code, long index, CFitFace* sender, long extra) {
    if (code != CEntityItemFactory::run_insert_item_row)
        return CBaseGrid::OnRun(code, index, sender, extra);
    CEntityItemFactory* f = GetEntityFactory();
    auto* doc = dynamic_cast<Doc_item*>(sender);
    if (f == nullptr || doc == nullptr)
        return 0;
    return f->InsertItemRow(doc->GetQItem(), false) >= 0 ? 1 : 0;
}

CEntityItemFactory* CFitEntityGrid::GetEntityFactory() const {
    return dynamic_cast<CEntityItemFactory*>(GetFactory());
}

qCollection* CFitEntityGrid::GetCollection() const {
    auto* port = dynamic_cast<CVQCollectionDocPort*>(GetDocPort());
    return port ? port->GetCollection() : nullptr;
}

bool CFitEntityGrid::IsReadOnly() const {
    const CEntityItemFactory* f = GetEntityFactory();
    return CBaseGrid::IsReadOnly() || (f != nullptr && f->IsReadOnly());
}

qItem* CFitEntityGrid::GetFocusedQItem() {
    Doc_item* doc = GetFocusedItem();
    return doc ? doc->GetQItem() : nullptr;
}

Doc_item* CFitEntityGrid::GetRememberedFocusedItem() {
    CVQGridItem* cell = GetRememberedFocusItem();
    int col = -1;
    int row = -1;
    if (cell == nullptr || GetFactory() == nullptr || !ItemToPos(cell, col, row))
        return nullptr;
    const long data = GridRowToDataRow(row);
    return data >= 0 ? GetFactory()->GetRowDocItem(data) : nullptr;
}

bool CFitEntityGrid::ClearFocusedItem() {
    SetFocusedItem(nullptr);
    return GetFocusedItem() == nullptr;
}

bool CFitEntityGrid::SetReadOnly(bool on) {
    CEntityItemFactory* f = GetEntityFactory();
    const bool was = f != nullptr && f->IsReadOnly();
    if (f != nullptr && was != on) {
        f->SetReadOnly(on);
        f->RefreshGridContents(0, -1);
    }
    return was;
}

bool CFitEntityGrid::OnOpenSearch() {
    const bool opened = CBaseGrid::OnOpenSearch();
    if (opened)
        if (CVQCollectionDocPort* port = GetEntityPort())
            if (auto* list = dynamic_cast<CEntityListGridItem*>(GetFocusItem()))
                port->SetSearchExpression(list->GetSearchExpression());
    return opened;
}

void CFitEntityGrid::OnCloseSearch() {
    CBaseGrid::OnCloseSearch();
    if (CVQCollectionDocPort* port = GetEntityPort())
        port->SetSearchExpression(std::string());
}

bool CFitEntityGrid::FindFirst(const std::string* text, long context) {
    m_lastSearchText = text != nullptr ? *text : std::string();
    return SearchPort(&m_lastSearchText, context, 1);
}

bool CFitEntityGrid::FindNext(const std::string* text, long context) {
    return SearchPort(text, context, 2);
}

bool CFitEntityGrid::FindPrev(const std::string* text, long context) {
    return SearchPort(text, context, 3);
}

bool CFitEntityGrid::FindLast(const std::string* text, long context) {
    return SearchPort(text, context, 4);
}

bool CFitEntityGrid::SearchPort(const std::string* text, long context, int mode) {
    CVQCollectionDocPort* port = GetEntityPort();
    if (port == nullptr)
        return false;
    if (CEntityItemFactory* f = GetEntityFactory(); context == 0 && f != nullptr)
        context = f->GetContext();
    const vq_string what(text != nullptr ? *text : m_lastSearchText);
    Doc_item* current = mode == 2 || mode == 3 ? GetFocusedItem() : nullptr;
    if (current == nullptr && (mode == 2 || mode == 3))
        mode = 1;
    Doc_item* found = mode == 1   ? port->FindFirst(context, what)
                      : mode == 2 ? port->FindNext(context, current, what)
                      : mode == 3 ? port->FindPrev(context, current, what)
                                  : port->FindLast(context, what);
    qItem* item = found != nullptr ? found->GetQItem() : nullptr;
    if (item == nullptr)
        return false;
    // The found element takes the focus at once, as a queued demand served now.
    PostFocus(CPostFocusSruct::For(item, CPostFocusSruct::code_find_and_focus));
    OnRun(run_post_focus_now, 0, nullptr, 0);
    return true;
}

namespace {
// The window a script of `hwnd` runs in: its owner, else its parent; null for none.
HWND evaluation_host(HWND hwnd) {
    if (hwnd == nullptr || !::IsWindow(hwnd))
        return nullptr;
    HWND owner = ::GetWindow(hwnd, GW_OWNER);
    return owner != nullptr ? owner : ::GetParent(hwnd);
}
} // namespace

long CFitEntityGrid::PreEvaluate(Doc_item* item) {
    HWND parent = evaluation_host(m_hWnd);
    if (parent == nullptr)
        return 0;
    return ctrlPreEvaluate(evaluation_host(parent), dynamic_cast<CFitClient*>(item));
}

void CFitEntityGrid::PostEvaluate(long token) {
    PostEvaluate(nullptr, token);
}

void CFitEntityGrid::PostEvaluate(CFitClient* server, long token) {
    if (token != 0)
        ctrlPostEvaluate(server, token);
}

bool CFitEntityGrid::EvaluateOn(qItem* item, const std::string& action, std::string* error) {
    return EvaluateOn(item, nullptr, action, VM_EXECUTE, error);
}

bool CFitEntityGrid::EvaluateOn(qItem* item, variant* result, const std::string& action, long flags,
                                std::string* error) {
    if (item == nullptr || action.empty())
        return false;
    // The item is held for the call: the script may take it out of every list that keeps it.
    const qItemPtr pinned(item);
    Doc_item* doc = CVQDocItem::GetItemCommunicator(item);
    const long token = PreEvaluate(doc);
    const bool ok =
        vqgrid::run_with_user_input(item, action, static_cast<int>(flags), variant(), result, error);
    // An object the script deleted is no longer the one the evaluation ends for.
    CEntityItemFactory* f = GetEntityFactory();
    if (!item->is_deleted())
        PostEvaluate(dynamic_cast<CFitClient*>(doc), token);
    else
        PostEvaluate(f != nullptr ? static_cast<CFitClient*>(f) : nullptr, token);
    return ok;
}

void CFitEntityGrid::RepaintNow() {
    Common_wnd::UpdateWindow();
}

void CFitEntityGrid::OnMouseIn() {
    Common_wnd::InvalidateRect(nullptr, TRUE);
    CBaseGrid::OnMouseIn();
}

void CFitEntityGrid::OnMouseOut() {
    ClearMouseOver();
    Common_wnd::InvalidateRect(nullptr, TRUE);
    CBaseGrid::OnMouseOut();
}

bool CFitEntityGrid::DoChoiceRowAction(qItem* item) {
    CEntityItemFactory* f = GetEntityFactory();
    if (item == nullptr || f == nullptr)
        return false;
    const std::string action = f->GetAction("_ppActionOnRowChoice");
    if (action.empty())
        return false;
    // A tree row tells the action the path of its node.
    auto* node = dynamic_cast<CSuperDocItem*>(GetFocusedItem());
    if (node != nullptr && node->GetQItem() == item) {
        auto* document = dynamic_cast<CVQSuperDoc*>(f->GetDocument());
        Qvm_interpreter own;
        Qvm_interpreter* interpreter = document != nullptr && document->GetBasicInterpreter() != nullptr
                                           ? document->GetBasicInterpreter()
                                           : &own;
        interpreter->SetValue(kernel::script::Value::from_text(node->GetPath()), "choicepath");
        EvaluateOn(item, action);
        interpreter->EvaluateCode("choicepath = \"\"");
        return true;
    }
    EvaluateOn(item, action);
    return true;
}

bool CFitEntityGrid::DoLButtonDblClk(UINT flags, POINT point) {
    CEntityItemFactory* f = GetEntityFactory();
    int col = -1;
    int row = -1;
    const bool onCell = PosToItem(point, col, row);
    CVQGridItem* cell = onCell ? GetGridItem(col, row) : nullptr;
    if (cell != nullptr && cell->GetServerItem() == nullptr)
        cell = nullptr;
    const long data = onCell ? GridRowToDataRow(row) : -1;
    Doc_item* doc = f != nullptr && data >= 0 ? f->GetRowDocItem(data) : nullptr;
    // The row's own script opens it only where the grid works for the user-interface server and
    // navigates a viewer: a tree cell's node, else the row's item.
    if (GetUIMode() == 2 && GetNavigationViewer() != nullptr && cell != nullptr && doc != nullptr) {
        qItem* target =
            dynamic_cast<CVQTreeGridItem*>(cell) != nullptr ? cell->GetServerItem() : doc->GetQItem();
        const std::string action = target != nullptr ? f->GetAction("_ppActionOnRowDblClick") : std::string();
        if (!action.empty()) {
            HWND self = m_hWnd;
            EvaluateOn(target, action);
            // A script that closed the grid's window ends the handling here.
            if (!::IsWindow(self) || GetEntityFactory() != f)
                return true;
        }
    }
    if (f == nullptr)
        return false;
    if (f->RunChoiceAction(cell))
        return true;
    if (CBaseGrid::DoLButtonDblClk(flags, point))
        return true;
    return doc != nullptr && AskHostsToShow(doc->GetQItem());
}

bool CFitEntityGrid::AskHostsToShow(qItem* item) {
    if (item == nullptr || m_hWnd == nullptr)
        return false;
    // The item stays alive while the hosts act on it.
    const qItemPtr held(item);
    for (HWND host = ::GetParent(m_hWnd); host != nullptr; host = ::GetParent(host))
        if (::SendMessageA(host, show_row_item_message, 0, reinterpret_cast<LPARAM>(item)) != 0)
            return true;
    return false;
}

void CFitEntityGrid::OnContextMenuPropertiesClick() {
    CEntityItemFactory* f = GetEntityFactory();
    qItem* item = GetFocusedQItem();
    const std::string action = f != nullptr && item != nullptr ? f->GetAction("_ppActionOnRowDblClick") : "";
    if (!action.empty()) {
        EvaluateOn(item, action);
        return;
    }
    if (item != nullptr && AskHostsToShow(item))
        return;
    CBaseGrid::OnContextMenuPropertiesClick();
}

bool CFitEntityGrid::RunKeyHandlers(UINT key, UINT, UINT) {
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU)
        return false;
    CEntityItemFactory* f = GetEntityFactory();
    if (f == nullptr)
        return false;
    int modifiers = 0;
    if (::GetKeyState(VK_SHIFT) & 0x8000)
        modifiers += 4;
    if (::GetKeyState(VK_CONTROL) & 0x8000)
        modifiers += 2;
    if (::GetKeyState(VK_MENU) & 0x8000)
        modifiers += 1;
    const std::string variables =
        "_ppKeyCode=" + std::to_string(key) + ";_ppKeyModifiers=" + std::to_string(modifiers);
    Qvm_interpreter interpreter;
    auto run = [&](qItem* target, Doc_item* doc, const std::string& action) {
        if (target == nullptr || action.empty())
            return false;
        // The key reaches the script as two variables, set by a statement before the handler and reset
        // by one after it.
        interpreter.SetSelfRef(kernel::script::Value::from_object(kernel::binding::item_object(target)));
        const long token = PreEvaluate(doc);
        kernel::script::Value ignored;
        interpreter.Evaluate(ignored, variables, 0, 0x10);
        kernel::script::Value result;
        const bool ok = interpreter.Evaluate(result, action, 0, 0x810);
        interpreter.Evaluate(ignored, "_ppKeyCode=0;_ppKeyModifiers=0", 0, 0x10);
        PostEvaluate(token);
        if (!ok)
            return false;
        const variant v = kernel::binding::to_variant(result);
        return !v.IsEmpty() && v.ToLong() != 0;
    };
    // The row's handler runs on the focused cell's document item.
    Doc_item* doc = GetRememberedFocusedItem();
    if (run(doc != nullptr ? doc->GetQItem() : nullptr, doc, f->GetAction("_ppActionOnKeyInRow")))
        return true;
    CFitServer* server = f->GetDocPortServer();
    return run(server ? server->GetServerItem() : nullptr, nullptr, f->GetAction("_ppActionOnKeyInGrid"));
}

int CFitEntityGrid::GetRowZone(int row) const {
    const int h = GetHeaderRowsNo();
    const int f = GetFooterRowsNo();
    const int n = GetRowNo();
    if (row < h - f)
        return zone_header;
    if (row >= n - f)
        return zone_footer;
    return zone_body;
}

void CFitEntityGrid::MoveFocusToZone(int zone) {
    const int h = GetHeaderRowsNo();
    const int f = GetFooterRowsNo();
    const int n = GetRowNo();
    // A zone takes the focus only when it has a row to take it: its first row, the focused column kept.
    int row = -1;
    if (zone == zone_header && h - f >= 2)
        row = 1;
    else if (zone == zone_body && n - h >= 2)
        row = h - f;
    else if (zone == zone_footer && f >= 1)
        row = n - f;
    if (row >= 0)
        SetFocusAt(GetHeaderColumnsNo() + std::max(0, GetFocusShownCol()), row);
}

int CFitEntityGrid::NextRowZone(int zone, bool down) const {
    if ((down && zone >= zone_footer) || (!down && zone <= zone_header))
        return -1;
    const int to = down ? zone + 1 : zone - 1;
    // A grid without body rows goes from the header straight to the footer and back.
    if (to == zone_body && GetRowNo() - GetHeaderRowsNo() < 2)
        return down ? zone_footer : zone_header;
    return to;
}

CVQCollectionDocPort* CFitEntityGrid::GetEntityPort() const {
    return dynamic_cast<CVQCollectionDocPort*>(GetDocPort());
}

namespace {

// The tree cell a grid item is, or null.
CFitTreeGridItem* as_tree_cell(CVQGridItem* item) {
    return dynamic_cast<CFitTreeGridItem*>(item);
}

// The document item a grid cell shows (long data 200082 of its server).
Doc_item* doc_item_of(CVQGridItem* item) {
    return item != nullptr ? dynamic_cast<Doc_item*>(item->GetServer(0)) : nullptr;
}

// The node after `node` in the tree's order, when it lies deeper than `node` (with `deeperOnly`) or
// at least as deep (without); else null.
Doc_item* next_below(CSuperDocPort& port, CSuperDocItem* node, bool deeperOnly) {
    auto* next = dynamic_cast<CSuperDocItem*>(port.ReadNext(node));
    if (next == nullptr)
        return nullptr;
    const bool keep = deeperOnly ? next->GetLevel() > node->GetLevel() : next->GetLevel() >= node->GetLevel();
    return keep ? next : nullptr;
}

// The port of the collection that lists a node's item: for a top node the tree's root collection (or
// a collection of its root item), else a collection of the parent node's item. Null when none lists it.
CVQCollectionDocPort* node_port(CVQTreeDocPort* tree, CSuperDocItem* node) {
    qItem* item = node != nullptr ? node->GetQItem() : nullptr;
    if (tree == nullptr || item == nullptr)
        return nullptr;
    if (node->GetParentNode() == nullptr)
        if (qCollection* root = tree->GetRootCollection(); root != nullptr && root->find_position(item) >= 0)
            return CVQCollectionDocPort::GetCollectionCommunicator(root, 0);
    qItem* owner = node->GetParentNode() != nullptr ? node->GetParentNode()->GetQItem() : tree->GetRootItem();
    qType* type = owner != nullptr ? owner->get_type() : nullptr;
    for (int no = 0; type != nullptr && no < type->get_members_count(); ++no) {
        const qMember* member = type->get_member(no);
        if (member == nullptr || member->kind != member_collection)
            continue;
        if (qCollection* collection = owner->get_collection(no);
            collection != nullptr && collection->find_position(item) >= 0)
            return CVQCollectionDocPort::GetCollectionCommunicator(collection, 0);
    }
    return nullptr;
}

// The port of a tree's top nodes when they are a collection's elements.
CVQCollectionDocPort* root_port(CVQTreeDocPort* tree) {
    qCollection* root = tree != nullptr ? tree->GetRootCollection() : nullptr;
    return root != nullptr ? CVQCollectionDocPort::GetCollectionCommunicator(root, 0) : nullptr;
}

// One undo step for what runs while it lives.
class External_undo_section {
public:
    explicit External_undo_section(qThread* thread) : m_thread(thread) {
        Qvm_interpreter::OpenExternalUndoSection(m_thread);
    }
    ~External_undo_section() { Qvm_interpreter::CloseExternalUndoSection(m_thread); }
    External_undo_section(const External_undo_section&) = delete;
    External_undo_section& operator=(const External_undo_section&) = delete;

private:
    qThread* m_thread;
};

} // namespace

bool CFitEntityGrid::NewElement(bool f4Mode) {
    CEntityItemFactory* f = GetEntityFactory();
    if (f == nullptr)
        return false;
    // A read-only grid adds nothing, and that is no failure.
    if (IsReadOnly())
        return true;
    // The context: the focused cell and row, the tree the rows belong to and the port that adds.
    CVQGridItem* focusCell = GetRememberedFocusItem();
    auto* treePort = dynamic_cast<CSuperDocPort*>(GetDocPort());
    CVQCollectionDocPort* entityPort = GetEntityPort();
    Doc_item* rowItem = GetRememberedFocusedItem();
    auto* treeItem = dynamic_cast<CSuperDocItem*>(focusCell != nullptr ? doc_item_of(focusCell) : rowItem);
    if (treeItem == nullptr)
        treeItem = dynamic_cast<CSuperDocItem*>(rowItem);
    const bool lastLevel = treeItem != nullptr && (treeItem->GetLastMarks() & 0xA) == 0xA;
    // A tree's rows add to the collection of the focused node, else to that of its top nodes.
    if (entityPort == nullptr && treePort != nullptr)
        entityPort = treeItem != nullptr && node_port(treePort, treeItem) != nullptr
                         ? node_port(treePort, treeItem)
                         : root_port(treePort);
    const POINT focus = GetFocusPoint();
    // In a tree the operation works on the row's tree cell, the leftmost shown one.
    if (treeItem != nullptr && as_tree_cell(focusCell) == nullptr) {
        for (int col = GetHeaderColumnsNo(); col < GetColNo(); ++col)
            if (CFitTreeGridItem* cell = as_tree_cell(GetGridItem(col, focus.y))) {
                focusCell = cell;
                break;
            }
    }
    // Where the new row goes: below the focused one, the rows scrolled so that it shows.
    const int rows = GetRowNo();
    const int footers = GetFooterRowsNo();
    const int headers = GetHeaderRowsNo();
    int insertRow = focus.y + 1;
    if (insertRow == rows - footers - 1 && doc_item_of(GetGridItem(0, insertRow)) != nullptr) {
        insertRow = focus.y;
        ScrollDown(1);
    } else if (insertRow == rows - footers) {
        insertRow = focus.y - 1;
        ScrollDown(1);
        ScrollDown(1);
    }
    RepaintNow();
    if (insertRow > rows - footers)
        insertRow = rows - footers - 1;
    if (insertRow < headers - footers)
        insertRow = headers - footers;

    // The tree keeps its expansion around the new element, unless the port asks for its own.
    const std::string f4Action = f->GetAction("_ppActionOnF4");
    const std::string newAction = f->GetAction("_ppActionOnNewElement");
    const bool keepExpanded =
        !(f4Mode && treePort != nullptr && (treePort->GetFlags() & (0x20000UL | 0x200UL)) != 0);
    h_ptr pinnedCell(focusCell);
    int rememberedState = -1;
    if (treeItem != nullptr && keepExpanded) {
        if (CFitTreeGridItem* cell = as_tree_cell(focusCell)) {
            rememberedState = cell->GetExpandState();
            auto* tree = dynamic_cast<CVQTreeDocPort*>(GetDocPort());
            if ((f4Mode && !f4Action.empty()) || lastLevel) {
                if (rememberedState != CFitTreeGridItem::state_collapsed) {
                    const bool wasFlag8 = treePort != nullptr && (treePort->GetFlags() & 8UL) != 0;
                    if (treePort != nullptr)
                        treePort->SetFlag(8UL, true);
                    if (tree != nullptr)
                        tree->Expand(treeItem, false);
                    cell->SetMark(1);
                    cell->SetExpandState(CFitTreeGridItem::state_collapsed);
                    cell->SetMark(0);
                    cell->RefreshSubtree();
                    if (treePort != nullptr && !wasFlag8)
                        treePort->SetFlag(8UL, false);
                }
                // The new node goes before the next one below the focused node, none past its level.
                if (treePort != nullptr)
                    treePort->SetInsertionSibling(next_below(*treePort, treeItem, true));
            } else if (entityPort != nullptr || !newAction.empty()) {
                if (rememberedState == CFitTreeGridItem::state_collapsed) {
                    if (tree != nullptr)
                        tree->Expand(treeItem, true);
                    cell->SetMark(1);
                    cell->SetExpandState(CFitTreeGridItem::state_expanded);
                    cell->SetMark(0);
                    cell->RefreshSubtree();
                }
                if (treePort != nullptr)
                    treePort->SetInsertionSibling(next_below(*treePort, treeItem, false));
            }
        }
    }
    // The rows as they were, so that the synchronisation after the new row tells what moved.
    TakeSyncSnapshot();
    RepaintNow();
    f->SetPendingFocusRow(insertRow);

    qItem* created = nullptr;
    CreateElement(f4Mode, rowItem, treeItem, entityPort, created);

    bool reapply = f4Mode;
    if (treePort != nullptr && keepExpanded && treeItem != nullptr)
        reapply = !RefreshTreeAfterAdding(*treePort, treeItem, f4Mode || lastLevel);
    else
        f->KickSensorTimers();
    // The element the port made takes the focus.
    if (created != nullptr && !created->is_deleted())
        FindAndFocus(CPostFocusSruct::For(created, CPostFocusSruct::code_refresh_keep));
    f->SetPendingFocusRow(-1);

    // The tree cell shows its node as the port sees it now; a cell the scripts destroyed is left be.
    CFitTreeGridItem* cell =
        keepExpanded && treeItem != nullptr ? dynamic_cast<CFitTreeGridItem*>(pinnedCell.get()) : nullptr;
    auto* tree = dynamic_cast<CVQTreeDocPort*>(GetDocPort());
    if (cell != nullptr) {
        if (reapply && rememberedState >= 0) {
            cell->SetMark(1);
            cell->SetExpandState(rememberedState);
        }
        CNodeViewInfo info;
        if (tree != nullptr && tree->IsValidItem(treeItem) && tree->GetViewInfo(treeItem, info))
            cell->ApplyExpansionBits(info);
        if (reapply) {
            cell->SetMark(0);
            const RECT r = cell->GetRect();
            RereadRows(YToRow(r.top + (r.bottom - r.top) / 2) + 1, 1, 1);
        }
        // The re-read may have let the cell go.
        if (auto* still = dynamic_cast<CFitTreeGridItem*>(pinnedCell.get()))
            still->Update();
    }
    RepaintNow();
    return true;
}

bool CFitEntityGrid::CreateElement(bool f4Mode, Doc_item* rowItem, CSuperDocItem* treeItem,
                                   CVQCollectionDocPort* entityPort, qItem*& created) {
    created = nullptr;
    CEntityItemFactory* f = GetEntityFactory();
    if (f == nullptr)
        return false;
    const std::string expression = f->GetDocPortServer() == nullptr
                                       ? std::string()
                                       : f->GetAction(f4Mode ? "_ppActionOnF4" : "_ppActionOnNewElement");
    if (!expression.empty()) {
        if (RunElementAction(expression, rowItem, treeItem) || f4Mode)
            return true;
    }
    if (entityPort == nullptr || !entityPort->CanCreateElement(this))
        return false;
    created = entityPort->CreateNewElement(0);
    if (created == nullptr)
        return false;
    if (auto* doc = dynamic_cast<CVQDocItem*>(CVQDocItem::GetItemCommunicator(created)))
        doc->UpdateItem();
    return true;
}

bool CFitEntityGrid::RefreshTreeAfterAdding(CSuperDocPort& treePort, CSuperDocItem* treeItem, bool itself) {
    CSuperDocItem* parent = itself ? treeItem : treeItem->GetParentNode();
    bool confirmed = false;
    if (parent != nullptr) {
        treePort.SetRefreshItems(parent, treeItem);
        LockPostFocus(true);
        treePort.KickAllSensors(0);
        LockPostFocus(false);
        if (treePort.IsFlagSet(16UL)) {
            treePort.SetFlag(16UL, false);
            treePort.RefreshTree();
        }
        confirmed = treePort.IsRefreshConfirmed();
    }
    treePort.ClearRefreshFields();
    // A top node has no parent to refresh around: the rows are read again all the same.
    GetEntityFactory()->KickSensorTimers();
    return confirmed;
}

bool CFitEntityGrid::RunElementAction(const std::string& expression, Doc_item* rowItem,
                                      CSuperDocItem* treeItem) {
    CEntityItemFactory* f = GetEntityFactory();
    CFitServer* server = f != nullptr ? f->GetDocPortServer() : nullptr;
    qItem* target = server != nullptr ? server->GetServerItem() : nullptr;
    if (expression.empty() || target == nullptr)
        return false;
    auto* document = dynamic_cast<CVQSuperDoc*>(f->GetDocument());
    Qvm_interpreter own;
    Qvm_interpreter* interpreter = document != nullptr && document->GetBasicInterpreter() != nullptr
                                       ? document->GetBasicInterpreter()
                                       : &own;
    // The row's item is the script's element while the action runs.
    qItem* element = rowItem != nullptr ? rowItem->GetQItem() : nullptr;
    kernel::script::Value previous;
    interpreter->SetElementRef(element != nullptr
                                   ? kernel::script::Value::from_object(kernel::binding::item_object(element))
                                   : kernel::script::Value(),
                               0x130000, &previous);
    const kernel::script::Value previousSelf = interpreter->GetSelfRef();
    interpreter->SetSelfRef(kernel::script::Value::from_object(kernel::binding::item_object(target)));
    if (treeItem != nullptr)
        treeItem->SetUpTreeVariables();
    const long token = PreEvaluate(nullptr);
    kernel::script::Value result;
    const bool ok = interpreter->Evaluate(result, expression, 0, 0x810);
    PostEvaluate(token);
    if (treeItem != nullptr)
        CSuperDocItem::ClearTreeVariables();
    interpreter->SetSelfRef(previousSelf);
    interpreter->SetElementRef(previous, 0x130000, nullptr);
    if (!ok)
        return false;
    const variant v = kernel::binding::to_variant(result);
    return !v.IsEmpty() && v.ToLong() != 0;
}

bool CFitEntityGrid::DeleteFocusedElement() {
    CEntityItemFactory* f = GetEntityFactory();
    Doc_item* docItem = GetRememberedFocusedItem();
    if (f == nullptr || docItem == nullptr || docItem->GetQItem() == nullptr)
        return false;
    // Held while deleting: the rows and their cells let go of it on the way; the node is observed.
    const qItemPtr held(docItem->GetQItem());
    auto* treePort = dynamic_cast<CVQTreeDocPort*>(GetDocPort());
    const h_ptr treeNode(dynamic_cast<CSuperDocItem*>(docItem));
    // The focus goes by row: the row the deleted one leaves takes it afterwards.
    const POINT focus = GetFocusPoint();
    qThread* thread = Qarta_server::get_current_calling_thread();
    const std::string action = f->GetAction("_ppActionOnDeleteElement");
    if (!action.empty()) {
        // The form's own deletion runs on a read-only grid too: the form decides what may go. The
        // script's changes and what follows them are one undo step.
        External_undo_section undo(thread);
        auto* node = dynamic_cast<CSuperDocItem*>(treeNode.get());
        if (node != nullptr)
            node->SetUpTreeVariables();
        EvaluateOn(held.get(), action);
        // The script may have taken the row's document item away with its item: only the held item counts.
        FinishRemoval(held.get(), treeNode, treePort, focus);
        if (node != nullptr)
            CSuperDocItem::ClearTreeVariables();
        return true;
    }
    if (IsReadOnly())
        return false;
    CVQCollectionDocPort* entityPort = GetEntityPort();
    auto* treeItem = dynamic_cast<CSuperDocItem*>(docItem);
    // A tree's row goes from the collection that lists its node's item.
    const bool fromTree = entityPort == nullptr && treePort != nullptr && treeItem != nullptr;
    if (fromTree)
        entityPort = node_port(treePort, treeItem);
    if (entityPort == nullptr || !entityPort->CanDeleteElement(docItem, this))
        return false;
    // No cell shows the focus on the element while it goes.
    SetFocusedItem(nullptr);
    {
        External_undo_section undo(thread);
        entityPort->DeleteElement(docItem, 1);
    }
    // Gone also when the collection only listed the item and took it out (it is then not deleted).
    const qCollection* collection = entityPort->GetCollection();
    const bool gone =
        held->is_deleted() || collection == nullptr || collection->find_position(held.get()) < 0;
    MultiSelectionRemoveItem(held.get());
    f->KickSensorTimers();
    if (fromTree)
        return FinishRemoval(held.get(), treeNode, treePort, focus) || gone;
    RepaintNow();
    return gone;
}

bool CFitEntityGrid::FinishRemoval(qItem* item, const h_ptr& treeNode, CVQTreeDocPort* treePort,
                                   POINT focus) {
    const bool deleted = item == nullptr || item->is_deleted();
    if (auto* super = dynamic_cast<CSuperDocPort*>(treePort)) {
        auto* node = dynamic_cast<CSuperDocItem*>(treeNode.get());
        super->SetRefreshItems(node != nullptr ? node->GetParentNode() : nullptr, node);
        super->KickAllSensors(1);
        super->ClearRefreshFields();
    } else if (treePort != nullptr) {
        treePort->RefreshTree();
    }
    if (CEntityItemFactory* f = GetEntityFactory())
        f->KickSensorTimers();
    DoPostFocus();
    RepaintNow();
    SetFocusedItemFromPos(std::max(focus.x, GetHeaderColumnsNo()), focus.y);
    UpdateItemsState(0, 0);
    return deleted;
}

bool CFitEntityGrid::Copy() {
    if (!CanUseClipboard())
        return false;
    std::vector<qItem*> items;
    items.reserve(10);
    if (IsMultiSelection()) {
        for (Doc_item* doc : GetMultiSelection())
            if (doc != nullptr && doc->GetQItem() != nullptr)
                items.push_back(doc->GetQItem());
    } else if (Doc_item* focused = GetRememberedFocusedItem(); focused != nullptr && focused->GetQItem()) {
        items.push_back(focused->GetQItem());
    }
    return CEntityClipboard().CopyItem(items);
}

bool CFitEntityGrid::Cut() {
    CEntityItemFactory* f = GetEntityFactory();
    CVQCollectionDocPort* entityPort = GetEntityPort();
    Doc_item* docItem = GetRememberedFocusedItem();
    // A form with its own deletion decides what goes: the grid cuts nothing behind its back.
    if (!CanUseClipboard() || f == nullptr || IsReadOnly() ||
        !f->GetAction("_ppActionOnDeleteElement").empty() || entityPort == nullptr || docItem == nullptr ||
        !entityPort->CanDeleteElement(docItem, this))
        return false;
    const bool cut = CEntityClipboard().CutItem({docItem->GetQItem()});
    f->KickSensorTimers();
    RepaintNow();
    return cut;
}

bool CFitEntityGrid::Paste() {
    CEntityItemFactory* f = GetEntityFactory();
    CVQCollectionDocPort* entityPort = GetEntityPort();
    qCollection* target = entityPort != nullptr ? entityPort->GetPasteTarget() : nullptr;
    if (!CanUseClipboard() || f == nullptr || target == nullptr || IsReadOnly() ||
        !entityPort->CanCreateElement(this))
        return false;
    const std::vector<qItem*> pasted =
        CEntityClipboard().PasteItem(Qarta_server::get_current_calling_thread(), *target);
    f->KickSensorTimers();
    RepaintNow();
    return !pasted.empty();
}

bool CFitEntityGrid::HandleKey(UINT key, UINT, UINT flags, bool) {
    const bool ctrl = (::GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0 && (flags & 0x2000) == 0;
    const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (ctrl) {
        switch (key) {
        case VK_UP:
        case VK_DOWN: {
            const int to = NextRowZone(GetRowZone(GetFocusPoint().y), key == VK_DOWN);
            if (to >= 0)
                MoveFocusToZone(to);
            return true;
        }
        case VK_INSERT:
        case 'C':
            Copy();
            return true;
        case 'V':
            Paste();
            return true;
        case 'X':
            Cut();
            return true;
        default:
            break;
        }
    }
    if (shift) {
        switch (key) {
        case VK_INSERT:
            Paste();
            return true;
        case VK_DELETE:
            Cut();
            return true;
        case VK_F7:
            FindPrev(static_cast<const std::string*>(nullptr));
            return true;
        default:
            break;
        }
    }
    switch (key) {
    case VK_RETURN:
        return DoChoiceRowAction(GetFocusedQItem());
    case VK_DELETE:
        return DeleteFocusedElement();
    case VK_F3:
        return NewElement(false);
    case VK_F4:
        // A drop-down cell opens its list with F4; on any other cell F4 adds in F4 mode.
        if (CVQGridItem* item = GetFocusItem(); item != nullptr && item->OnKeyDown(key, flags))
            return true;
        return NewElement(true);
    case VK_F7:
        FindNext(static_cast<const std::string*>(nullptr));
        return true;
    default:
        return false;
    }
}

BOOL CFitEntityGrid::PreTranslateMessage(MSG* msg) {
    // Enter with Ctrl or Shift opens the row as a double click does.
    if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN &&
        ((::GetKeyState(VK_CONTROL) & 0x8000) != 0 || (::GetKeyState(VK_SHIFT) & 0x8000) != 0)) {
        if (Doc_item* doc = GetFocusedItem()) {
            CEntityItemFactory* f = GetEntityFactory();
            const std::string action = f != nullptr ? f->GetAction("_ppActionOnRowDblClick") : std::string();
            if (!action.empty())
                EvaluateOn(doc->GetQItem(), action);
            return TRUE;
        }
    }
    return CBaseGrid::PreTranslateMessage(msg);
}

bool CFitEntityGrid::OnKeyDown(UINT key, UINT flags) {
    RememberFocusItem();
    if (RunKeyHandlers(key, 1, flags))
        return true;
    // An open drop-down takes the keys before the grid's table.
    if (CVQGridItem* item = GetFocusItem()) {
        auto* list = dynamic_cast<CListGridItem*>(item);
        auto* palette = dynamic_cast<CPaletteGridItem*>(item);
        if (((list && list->IsDroppedDown()) || (palette && palette->IsDroppedDown())) &&
            item->OnKeyDown(key, flags))
            return true;
    }
    if (HandleKey(key, 1, flags))
        return true;
    if (key == VK_RETURN)
        return true;
    return CBaseGrid::OnKeyDown(key, flags);
}

LRESULT CFitEntityGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A focus change while the grid handles the user's input comes from the user.
    const CVQItemFactory::User_input_scope input(CVQItemFactory::User_input_scope::is_input_message(message));
    switch (message) {
    case WM_CREATE:
        if (m_dropSite == nullptr)
            m_dropSite = std::make_unique<Entity_grid_drop_site>(*this);
        Item_drop_site::Register(m_hWnd, m_dropSite.get());
        IVQDragNdrop::register_window(m_hWnd, m_rowDrag.get());
        break;
    case WM_NCDESTROY:
        Item_drop_site::Unregister(m_hWnd);
        IVQDragNdrop::unregister_window(m_hWnd);
        break;
    case WM_LBUTTONDOWN:
        if (DragRows(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, static_cast<UINT>(wParam)))
            return 0;
        break;
    case WM_RBUTTONDOWN: {
        // A tree's context menu is about the node under the mouse and its row's item.
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int col = -1;
        int row = -1;
        CVQGridItem* cell = PointToItem(point);
        const long data = cell != nullptr && PosToItem(point, col, row) ? GridRowToDataRow(row) : -1;
        Doc_item* doc = data >= 0 && GetFactory() != nullptr ? GetFactory()->GetRowDocItem(data) : nullptr;
        // The cell's server, else the row's document item (our cells of a tree's row are bound to
        // the row's item, not linked to its node).
        auto* node = cell != nullptr ? dynamic_cast<CSuperDocItem*>(cell->GetServer(0)) : nullptr;
        if (node == nullptr)
            node = dynamic_cast<CSuperDocItem*>(doc);
        if (node != nullptr && doc != nullptr)
            CSuperDocPort::SetMenuInfo(node, doc->GetQItem());
        break;
    }
    case item_key_message:
        // A key a cell's editor passes on goes to the key table only, never to the key scripts.
        RememberFocusItem();
        if (HandleKey(static_cast<UINT>(wParam), 1, 0, true))
            return 1;
        OnGridItemKeyDownNotify(static_cast<UINT>(wParam), lParam);
        return 0;
    case WM_COMMAND:
        // The hosting dialog asks whether Enter in the grid is a choice of its row.
        if (HIWORD(wParam) == choice_query_notification) {
            CEntityItemFactory* f = GetEntityFactory();
            return f != nullptr && !f->GetAction("_ppActionOnRowChoice").empty() && ::GetFocus() == m_hWnd
                       ? 1
                       : 0;
        }
        break;
    default:
        break;
    }
    return CBaseGrid::WindowProc(message, wParam, lParam);
}

// ---- Context menu

void CFitEntityGrid::BuildContextMenu(CMenu* menu, POINT point) {
    if (menu == nullptr)
        return;
    // The entries act on the row the menu was opened on.
    int col = -1;
    int row = -1;
    if (PosToItem(point, col, row) && GridRowToDataRow(row) >= 0)
        SetFocusAt(col, row);
    RememberFocusItem();
    // The grid's own entries come from its system menu; without a port of a collection there is
    // nothing to copy, cut or paste.
    CVQCollectionDocPort* port = GetEntityPort();
    CVQMenu own(this);
    if (!isContextMenuLocked(menu_lock_own) && menu_manager.loadSysMenu(own, context_menu_id)) {
        if (port == nullptr)
            for (const UINT id : {cmd_cut, cmd_copy, cmd_paste})
                own.DeleteMenu(id, MF_BYCOMMAND);
        const bool first = menu->GetMenuItemCount() == 0;
        CVQMenu built;
        built.Attach(menu->GetSafeHmenu());
        built.AppendOtherMenu(&own);
        built.Detach();
        // The separator that sets the entries off from those before them has nothing to set off first.
        if (first && menu->GetMenuItemCount() > 0 && ::GetMenuItemID(menu->GetSafeHmenu(), 0) == 0)
            menu->DeleteMenu(0, MF_BYPOSITION);
        if (port != nullptr) {
            // The port says what can be added and deleted; a read-only grid cuts and deletes nothing.
            Doc_item* focused = GetRememberedFocusedItem();
            const bool canAdd = port->CanCreateElement(nullptr);
            const bool canCut = !IsReadOnly() && port->CanDeleteElement(focused, nullptr);
            const auto enable = [&](UINT id, bool on) {
                menu->EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
            };
            enable(cmd_add, canAdd);
            // Only the program's items paste into the collection; plain text does not.
            enable(cmd_paste, canAdd && CEntityClipboard().CanPaste());
            enable(cmd_cut, canCut);
            enable(cmd_delete, canCut && focused != nullptr);
            enable(cmd_copy, true);
        }
    }
    // The factory keeps where the menu opened (for its special-row and column commands) and adds its
    // entry; a grid on a dialog then takes the dialog's entries.
    if (CEntityItemFactory* f = GetEntityFactory()) {
        append_separator(menu);
        const bool byMouse = !IsContextMenuFromKeyboard();
        // Below the last row counts as the data.
        if (row < 0)
            row = GetHeaderRowsNo() - GetFooterRowsNo();
        f->BuildContextMenu(*menu, byMouse, byMouse ? row : 0, byMouse ? std::max(col, 0) : 0);
        f->RedirectContextMenu2Dialog(*menu, point);
    }
    CBaseGrid::BuildContextMenu(menu, point);
}

bool CFitEntityGrid::OnCommand(UINT id) {
    // A command acts on the row focused when it arrived.
    RememberFocusItem();
    switch (id) {
    case cmd_sort:
        if (CVQCollectionDocPort* port = GetEntityPort(); port != nullptr && GetEntityFactory() != nullptr) {
            const long context = GetEntityFactory()->GetContext();
            port->AttachUserView(context, m_portUserView.get());
            if (port->SetUserOrder(context, 2, 1, nullptr))
                RereadFromPort();
        }
        return true;
    case cmd_filter:
        if (CVQCollectionDocPort* port = GetEntityPort(); port != nullptr && GetEntityFactory() != nullptr) {
            CEntityItemFactory* f = GetEntityFactory();
            CGridTypeDef* type = f->GetGridTypeDef();
            if (port->FilterFindItem(f->GetContext(), m_portUserView.get(),
                                     type != nullptr ? type->GetItem() : nullptr))
                RereadFromPort();
        }
        return true;
    case cmd_find:
        if (CVQCollectionDocPort* port = GetEntityPort(); port != nullptr && GetEntityFactory() != nullptr) {
            const long context = GetEntityFactory()->GetContext();
            port->AttachUserView(context, m_portUserView.get());
            Doc_item* found = port->FindItem(context);
            if (qItem* item = found != nullptr ? found->GetQItem() : nullptr) {
                PostFocus(CPostFocusSruct::For(item, CPostFocusSruct::code_find_and_focus));
                OnRun(run_post_focus_now, 0, nullptr, 0);
            }
        }
        return true;
    case cmd_add:
        NewElement();
        return true;
    case cmd_delete:
        DeleteFocusedElement();
        return true;
    case cmd_copy:
        Copy();
        return true;
    case cmd_cut:
        Cut();
        return true;
    case cmd_paste:
        Paste();
        return true;
    default: {
        CEntityItemFactory* f = GetEntityFactory();
        if (f != nullptr && f->OnCommand(id, 0) != 0)
            return true;
        if (CBaseGrid::OnCommand(id))
            return true;
        // What neither the grid nor its factory knows may be an entry the dialog added.
        return f != nullptr && f->IsOnDialog() && f->ExecuteCommandByDialog(id, 0) != 0;
    }
    }
}

namespace {

class Filter_dialog : public CDialog {
public:
    Filter_dialog(CWnd* parent, const std::string& condition)
        : CDialog(CFitEntityGrid::filter_dialog, parent), m_condition(condition.c_str()) {}
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, CFitEntityGrid::filter_condition_field, m_condition);
    }
    CString m_condition;
};

} // namespace

Port_user_view& CFitEntityGrid::GetPortUserView() noexcept {
    return *m_portUserView;
}

void CFitEntityGrid::RereadFromPort() {
    if (CEntityItemFactory* f = GetEntityFactory())
        f->InvalidateView();
    RereadRows(-1, 1, 1);
}

bool CFitEntityGrid::AskFilter(std::string& condition) {
    Filter_dialog dialog(this, condition);
    if (dialog.DoModal() != IDOK)
        return false;
    condition = static_cast<const char*>(dialog.m_condition);
    return true;
}

// ---- Dragging rows

std::vector<qItem*> CFitEntityGrid::GetDragItems(POINT point) const {
    std::vector<qItem*> items;
    CVQGridItem* under = nullptr;
    qItem* item = GetDropTarget(point, &under);
    if (item == nullptr)
        return items;
    CVQItemFactory* f = GetFactory();
    const long data = GridRowToDataRow(YToRow(point.y));
    if (IsDataRowSelected(data)) {
        for (long row : GetSelectedRows())
            if (Doc_item* doc = f->GetRowDocItem(row); doc != nullptr && doc->GetQItem() != nullptr)
                items.push_back(doc->GetQItem());
    } else {
        items.push_back(item);
    }
    return items;
}

SIZE CFitEntityGrid::GetDragImageSize(const std::vector<qItem*>& items) const {
    RECT all{0, 0, 0, 0};
    bool any = false;
    for (int row = GetHeaderRowsNo() - GetFooterRowsNo(); row < GetRowNo() - GetFooterRowsNo(); ++row) {
        qItem* item = RowItem(row);
        if (item == nullptr || std::find(items.begin(), items.end(), item) == items.end())
            continue;
        for (int col = 0; col < GetColNo(); ++col)
            if (CVQGridItem* cell = GetGridItem(col, row)) {
                const RECT r = cell->GetRect();
                if (r.right <= r.left || r.bottom <= r.top)
                    continue;
                if (!any)
                    all = r;
                else
                    ::UnionRect(&all, &all, &r);
                any = true;
            }
    }
    if (!any)
        return SIZE{0, 0};
    return SIZE{std::min<LONG>(all.right - all.left, max_drag_image),
                std::min<LONG>(all.bottom - all.top, max_drag_image)};
}

int CFitEntityGrid::DrawDragImage(CDC* dc, const std::vector<qItem*>& items) const {
    std::vector<int> rows;
    int top = -1;
    int left = 0;
    bool leftSet = false;
    for (int row = GetHeaderRowsNo() - GetFooterRowsNo(); row < GetRowNo() - GetFooterRowsNo(); ++row) {
        qItem* item = RowItem(row);
        if (item == nullptr || std::find(items.begin(), items.end(), item) == items.end())
            continue;
        rows.push_back(row);
        const int y = RowToY(row);
        top = top < 0 ? y : std::min(top, y);
        for (int col = 0; col < GetColNo(); ++col)
            if (CVQGridItem* cell = GetGridItem(col, row)) {
                const LONG x = cell->GetRect().left;
                left = leftSet ? std::min<int>(left, x) : x;
                leftSet = true;
            }
    }
    if (dc == nullptr || rows.empty())
        return top;
    HDC hdc = dc->GetSafeHdc();
    // Each row goes right under the one before, whatever lies between them in the grid.
    int stacked = 0;
    for (int row : rows) {
        POINT old{};
        ::SetViewportOrgEx(hdc, -left, stacked - RowToY(row), &old);
        for (int col = 0; col < GetColNo(); ++col) {
            auto* cell = dynamic_cast<CVQColorGridItem*>(GetGridItem(col, row));
            if (cell == nullptr) {
                if (CVQGridItem* plain = GetGridItem(col, row))
                    plain->Draw(dc);
                continue;
            }
            const int mode = cell->GetDisplayMode();
            cell->SetDisplayMode(mode | 16);
            cell->Draw(dc);
            cell->SetDisplayMode(mode);
        }
        ::SetViewportOrgEx(hdc, old.x, old.y, nullptr);
        stacked += GetRealRowSize(row);
    }
    return top;
}

// ---- Dropping on the grid

int CFitEntityGrid::GetAutoScrollStatus(int, int y) const {
    RECT client{};
    if (m_hWnd != nullptr)
        ::GetClientRect(m_hWnd, &client);
    if (y < 15)
        return 1;
    if (y > client.bottom - 10)
        return 2;
    return 0;
}

qItem* CFitEntityGrid::GetDropTarget(POINT point, CVQGridItem** gridItem) const {
    CVQGridItem* item = PointToItem(point);
    if (gridItem != nullptr)
        *gridItem = nullptr;
    if (item == nullptr || dynamic_cast<CVQEmptyRowGridItem*>(item) != nullptr)
        return nullptr;
    const long data = GridRowToDataRow(YToRow(point.y));
    Doc_item* doc = data >= 0 && GetFactory() ? GetFactory()->GetRowDocItem(data) : nullptr;
    if (doc == nullptr || doc->GetQItem() == nullptr)
        return nullptr;
    if (gridItem != nullptr)
        *gridItem = item;
    return doc->GetQItem();
}

CDocument* CFitEntityGrid::GetDropDocument() const {
    return GetFactory() ? GetFactory()->GetDocument() : nullptr;
}

bool CFitEntityGrid::CanDropItems(const CDragItemSet& items, POINT) const {
    qCollection* collection = GetCollection();
    if (items.IsEmpty() || collection == nullptr || collection->is_all_items() || IsReadOnly())
        return false;
    for (int i = 0; i < items.GetCount(); ++i) {
        qItem* item = items.GetAt(i);
        if (item == nullptr || item->is_deleted() || item->get_type() != collection->get_element_type() ||
            collection->find_position(item) >= 0)
            return false;
    }
    return true;
}

bool CFitEntityGrid::DropItems(const CDragItemSet& items, POINT point) {
    if (!CanDropItems(items, point))
        return false;
    qCollection* collection = GetCollection();
    qItem* before = GetDropTarget(point);
    int position = before != nullptr ? collection->find_position(before) : -1;
    qThread* thread = Qarta_server::get_current_calling_thread();
    // The drop is one undo step of its own: edits made before it stay a step apart.
    if (thread != nullptr && thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    for (int i = 0; i < items.GetCount(); ++i)
        if (collection->add_element(thread, items.GetAt(i), position) && position >= 0)
            ++position;
    if (thread != nullptr && thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    RereadRows(-1, 1, 1);
    return true;
}

bool CFitEntityGrid::CanStartDrag(CDragItemSet& set, POINT point, UINT) const {
    for (qItem* item : GetDragItems(point))
        set.Add(item);
    return !set.IsEmpty();
}

qItem* CFitEntityGrid::GetDragSourceItem() const {
    CWnd* parent = m_hWnd != nullptr ? GetParent() : nullptr;
    CWnd* grandparent = parent != nullptr ? parent->GetParent() : nullptr;
    auto* server = dynamic_cast<CFitServer*>(grandparent);
    qItem* item = server != nullptr ? server->GetServerItem() : nullptr;
    return item != nullptr && !item->is_deleted() ? item : nullptr;
}

bool CFitEntityGrid::DragRows(POINT point, UINT flags) {
    const bool ctrl = (flags & MK_CONTROL) != 0 || ::GetKeyState(VK_CONTROL) < 0;
    // The program's mode: the grid's own UI mode says whether it edits at all.
    const bool dragMode = (::GetUIMode() & ui_mode_drag) != 0;
    if (m_hWnd == nullptr || (!ctrl && !dragMode))
        return false;
    CDragItemSet set;
    if (!m_rowDrag->CanStartDrag(set, point, flags))
        return false;
    std::vector<qItem*> rows;
    rows.reserve(static_cast<std::size_t>(set.GetCount()));
    for (int i = 0; i < set.GetCount(); ++i)
        rows.push_back(set.GetAt(i));
    CVQDragNDropTool tool(m_rowDrag->GetDropDocument());
    if (dragMode)
        tool.SetNoDragRadius(drag_mode_radius);
    if (!tool.detect_vertical_drag(m_hWnd, point))
        return false;
    const SIZE size = GetDragImageSize(rows);
    const int top = DrawDragImage(nullptr, rows);
    const int left = ColToX(GetHeaderColumnsNo());
    tool.PrepareDragImage(size, POINT{point.x - std::max(0, left), point.y - std::max(0, top)},
                          [&](HDC dc) { DrawDragImage(CDC::FromHandle(dc), rows); });
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    return tool.StartDragging(set, screen, 1);
}

// ---- The user's selection

void CFitEntityGrid::OnRowSelected(long data, bool on) {
    CVQItemFactory* factory = GetFactory();
    Doc_item* doc = factory != nullptr ? factory->GetRowDocItem(data) : nullptr;
    qItem* item = doc != nullptr ? doc->GetQItem() : nullptr;
    if (item == nullptr)
        return;
    if (on)
        MultiSelectionAddItem(item);
    else
        MultiSelectionRemoveItem(item);
}

void CFitEntityGrid::OnSelectionCleared() {
    MultiSelectionRemoveAll();
}

void CFitEntityGrid::MultiSelectionAddItem(qItem* item) {
    UserSelection::AddItem(GetDropDocument(), item, true);
}

void CFitEntityGrid::MultiSelectionRemoveItem(qItem* item) {
    UserSelection::RemoveItem(GetDropDocument(), item, true);
}

void CFitEntityGrid::MultiSelectionRemoveAll() {
    UserSelection::RemoveAll(GetDropDocument(), true);
}

// ---- Row synchronisation

bool CFitEntityGrid::SyncCondition() const {
    const CEntityItemFactory* f = GetEntityFactory();
    return f != nullptr && f->IsRowSyncOn();
}

qItem* CFitEntityGrid::RowItem(int row) const {
    const long data = GridRowToDataRow(row);
    if (data < 0 || GetFactory() == nullptr || GetGridItem(GetHeaderColumnsNo(), row) == nullptr)
        return nullptr;
    Doc_item* doc = GetFactory()->GetRowDocItem(data);
    return doc ? doc->GetQItem() : nullptr;
}

qItem* CFitEntityGrid::SyncTargetOf(long rowId) const {
    CEntityItemFactory* f = GetEntityFactory();
    auto* row = f != nullptr ? dynamic_cast<RowInfoSensored*>(f->GetRowInfo(rowId)) : nullptr;
    h_target* target = row != nullptr ? row->GetSyncTarget() : nullptr;
    if (auto* doc = dynamic_cast<Doc_item*>(target))
        return doc->GetQItem();
    return dynamic_cast<qItem*>(target);
}

int CFitEntityGrid::SyncRowClass(int row, CVQGridItem* item) const {
    const CEntityItemFactory* f = GetEntityFactory();
    return f != nullptr ? static_cast<int>(f->GetRowClass(row, item)) : GetRowClass(row);
}

qItem* CFitEntityGrid::RowRootItem(int row) const {
    const long data = GridRowToDataRow(row);
    auto* node = data >= 0 && GetFactory() != nullptr
                     ? dynamic_cast<CSuperDocItem*>(GetFactory()->GetRowDocItem(data))
                     : nullptr;
    if (node == nullptr)
        return nullptr;
    while (node->GetParentNode() != nullptr)
        node = node->GetParentNode();
    return node->GetQItem();
}

void CFitEntityGrid::DropSnapshot() {
    m_savedRows.clear();
    m_savedRowIndex.clear();
    m_syncSnapshotTaken = false;
}

void CFitEntityGrid::TakeSyncSnapshot() {
    if (m_syncSnapshotTaken || !SyncCondition())
        return;
    m_syncSnapshotTaken = true;
    const int n = GetRowNo();
    m_savedRows.assign(n, CSavedSyncRow{});
    for (int r = 0; r < n; ++r) {
        CVQGridItem* item = GetGridItem(GetHeaderColumnsNo(), r);
        const int cls = SyncRowClass(r, item);
        // A data row without an item abandons the snapshot; special rows stand for no element.
        if (item == nullptr && (GetRowClass(r) == row_item || GetRowClass(r) == row_placeholder)) {
            DropSnapshot();
            SetSimpleSyncMode(false);
            return;
        }
        CSavedSyncRow& s = m_savedRows[r];
        s.row = r;
        s.top = RowToY(r);
        s.height = GetRealRowSize(r);
        s.rowClass = cls;
        s.rowId = item ? item->GetFactoryData()[0] : 0;
        s.item = RowItem(r);
        s.rootItem = s.item ? RowRootItem(r) : nullptr;
        if (s.item)
            m_savedRowIndex[{s.item.get(), s.rootItem.get()}] = r;
    }
}

void CFitEntityGrid::Synchronise() {
    CEntityItemFactory* f = GetEntityFactory();
    f->ClearSyncRecords();
    auto current = [this](int r) {
        CSyncRowInfo info;
        CVQGridItem* item = GetGridItem(GetHeaderColumnsNo(), r);
        info.item = RowItem(r);
        info.rootItem = info.item ? RowRootItem(r) : nullptr;
        info.row = r;
        info.rowClass = SyncRowClass(r, item);
        info.height = GetRealRowSize(r);
        info.top = RowToY(r);
        info.rowId = item ? item->GetFactoryData()[0] : 0;
        info.syncItem = item ? SyncTargetOf(info.rowId) : nullptr;
        return info;
    };
    auto gone = [](const CSavedSyncRow& s) {
        CSyncRowInfo info;
        info.events = CSyncRowInfo::ev_gone;
        info.oldRow = s.row;
        info.oldTop = s.top;
        info.oldHeight = s.height;
        info.item = s.item.get();
        info.rootItem = s.rootItem.get();
        info.rowId = s.rowId;
        info.rowClass = s.rowClass;
        return info;
    };
    const int n = GetRowNo();
    if (IsSimpleSyncMode()) {
        for (CSavedSyncRow& s : m_savedRows) {
            f->ResolveSyncTarget(gone(s));
            s.matched = true;
        }
        for (int events : {static_cast<int>(CSyncRowInfo::ev_listed), static_cast<int>(CSyncRowInfo::ev_new)})
            for (int r = 0; r < n; ++r) {
                if (GetGridItem(GetHeaderColumnsNo(), r) == nullptr)
                    continue;
                CSyncRowInfo info = current(r);
                info.events = events;
                f->ResolveSyncTarget(info);
            }
        return;
    }
    // A row paired with its place in the snapshot: its top and height are compared, the place is taken.
    const auto pair_with_saved = [](CSyncRowInfo& info, CSavedSyncRow& s) {
        if (s.top != info.top)
            info.events |= CSyncRowInfo::ev_top;
        if (s.height != info.height)
            info.events |= CSyncRowInfo::ev_height;
        info.oldRow = s.row;
        info.oldTop = s.top;
        info.oldHeight = s.height;
        s.matched = true;
    };
    std::vector<CSyncRowInfo> pending;
    for (int r = 0; r < n; ++r) {
        qItem* item = RowItem(r);
        if (item == nullptr)
            continue;
        CSyncRowInfo info = current(r);
        const auto it = m_savedRowIndex.find({item, info.GetRootItem()});
        if (it != m_savedRowIndex.end() && !m_savedRows[it->second].matched) {
            CSavedSyncRow& s = m_savedRows[it->second];
            if (s.row != r)
                info.events |= CSyncRowInfo::ev_row;
            pair_with_saved(info, s);
        } else {
            info.events = CSyncRowInfo::ev_new;
        }
        if (info.events != 0)
            pending.push_back(info);
    }
    // Rows that stand for no element (headers, footers, the placeholder) pair by position.
    for (int r = 0; r < n; ++r) {
        if (SyncRowClass(r, GetGridItem(GetHeaderColumnsNo(), r)) == CEntityItemFactory::row_class_item)
            continue;
        CSyncRowInfo info = current(r);
        if (r < static_cast<int>(m_savedRows.size()) && m_savedRows[r].rowClass == info.rowClass) {
            CSavedSyncRow& s = m_savedRows[r];
            if (s.matched)
                continue;
            pair_with_saved(info, s);
        } else {
            info.events = CSyncRowInfo::ev_new;
        }
        if (info.events != 0)
            pending.push_back(info);
    }
    for (CSavedSyncRow& s : m_savedRows)
        if (!s.matched) {
            f->ResolveSyncTarget(gone(s));
            s.matched = true;
        }
    for (const CSyncRowInfo& info : pending)
        f->ResolveSyncTarget(info);
}

void CFitEntityGrid::OnValidatingGrid() {
    TakeSyncSnapshot();
    CBaseGrid::OnValidatingGrid();
}

void CFitEntityGrid::OnBeginScrollUp() {
    TakeSyncSnapshot();
    CBaseGrid::OnBeginScrollUp();
}

void CFitEntityGrid::OnBeginScrollDown() {
    TakeSyncSnapshot();
    CBaseGrid::OnBeginScrollDown();
}

void CFitEntityGrid::OnBeginScrollLeft() {
    TakeSyncSnapshot();
    CBaseGrid::OnBeginScrollLeft();
}

void CFitEntityGrid::OnBeginScrollRight() {
    TakeSyncSnapshot();
    CBaseGrid::OnBeginScrollRight();
}

void CFitEntityGrid::OnBeginScrollPageUp() {
    TakeSyncSnapshot();
    CBaseGrid::OnBeginScrollPageUp();
}

void CFitEntityGrid::OnBeginScrollPageDown() {
    TakeSyncSnapshot();
    CBaseGrid::OnBeginScrollPageDown();
}

void CFitEntityGrid::OnStartSizesCalculating() {
    CBaseGrid::OnStartSizesCalculating();
    TakeSyncSnapshot();
}

void CFitEntityGrid::OnEndCalculating() {
    if (m_syncSnapshotTaken && SyncCondition())
        Synchronise();
    if (m_syncSnapshotTaken)
        SetSimpleSyncMode(false);
    DropSnapshot();
    if (m_bAutoRefresh && GetEntityFactory() != nullptr) {
        if (!m_watch)
            m_watch = std::make_unique<Entity_grid_watch>(this);
        m_loadStamp = kernel::current_change_stamp();
        if (Update_request_list* list = thread_update_requests())
            list->request_content_update(static_cast<User_assistance_interface*>(this), watch_request);
    }
    CBaseGrid::OnEndCalculating();
}

// ---- CSuperGrid

bool CSuperGrid::OnPostFocusDemand(const CPostFocusSruct& request, int flag, const CPostFocusSruct* pending) {
    if (!flag || pending == nullptr)
        return CBaseGrid::OnPostFocusDemand(request, flag, pending);
    qItem* p = pending->GetRereadItemPtrOrId();
    qItem* n = (request.code & 0x20) ? request.GetRereadItemPtrOrId() : nullptr;
    if (p == nullptr)
        return true;
    if (n == nullptr)
        return CBaseGrid::OnPostFocusDemand(request, flag, pending);
    const int depthN = m_depth ? m_depth(n) : 0;
    const int depthP = m_depth ? m_depth(p) : 0;
    if (depthN <= depthP)
        return true;
    return CBaseGrid::OnPostFocusDemand(request, flag, pending);
}

LRESULT CSuperGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_LBUTTONDOWN && message != WM_KEYDOWN)
        return CBaseGrid::WindowProc(message, wParam, lParam);
    const bool outer = std::exchange(m_bUserMove, true);
    const LRESULT result = CBaseGrid::WindowProc(message, wParam, lParam);
    m_bUserMove = outer;
    return result;
}

void CSuperGrid::OnFocusChanged(int oldShown, long oldData) {
    CBaseGrid::OnFocusChanged(oldShown, oldData);
    CFitServer* owner =
        (GetOwnerServerFlags() & owner_follows_user_moves) != 0 && m_bUserMove ? GetOwnerServer() : nullptr;
    Doc_item* focused = owner != nullptr ? GetFocusedItem() : nullptr;
    qItem* item = focused != nullptr ? focused->GetQItem() : nullptr;
    if (item == nullptr || item->is_deleted())
        return;
    owner->CallServer(call_explore_item, 0, item, nullptr, 0, 0, 0);
}

// ---- Background picture

void CFitEntityGrid::SetBackgroundPicture(const variant& value) {
    // An item is no bitmap id: its address never becomes a number.
    const long id = value.GetType() == variant::vt_item ? 0 : value.ToLong();
    if (id <= 0)
        return;
    CEntityItemFactory* factory = GetEntityFactory();
    auto* document = factory != nullptr ? dynamic_cast<CZadIvoruDoc*>(factory->GetDocument()) : nullptr;
    if (document == nullptr)
        return;
    document->GetBitmapById(id, m_backgroundPicture);
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CFitEntityGrid::DrawGridBackground(HDC hdc, const RECT& client) {
    long width = 0;
    long height = 0;
    if (!figura::packed_picture_size(m_backgroundPicture, width, height))
        return;
    RECT target = client;
    if (CEntityItemFactory* factory = GetEntityFactory()) {
        ::OffsetRect(&target, static_cast<int>(factory->GetBkgBitmapX()),
                     static_cast<int>(factory->GetBkgBitmapY()));
        figura::apply_image_stretch_mode(target, width, height,
                                         static_cast<unsigned long>(factory->GetBkgBitmapStretchMode()));
    }
    figura::paint_packed_picture(hdc, target, m_backgroundPicture);
}
