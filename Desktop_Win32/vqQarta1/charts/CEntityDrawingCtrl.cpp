#include "charts/CEntityDrawingCtrl.h"

#include "controls/Save_file_dialog.h"
#include "figura/CEntityDocItem.h"
#include "figura/CEntityGraphicClipboadUtil.h"
#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/CTool.h"
#include "figura/menu_manager.h"
#include "figura/ui_settings.h"
#include "mfc/afx_app.h"
#include "mfc/afx_doc.h"
#include "mfc/afx_resource.h"
#include "print/Page_renderer.h"
#include "vqframe/CUIServer.h"
#include "vqframe/CVQApp.h"
#include "vqgrid/cursor_focus.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "vqutil/CVQMenu.h"
#include "win32/win32_clipboard.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <filesystem>
#include <string>

IEntity_shape::~IEntity_shape() = default;

namespace {

iSensor_id g_edcTemplate, g_edcManagerId, g_edcEntryItem, g_edcFlag75, g_edcWidth, g_edcHeight,
    g_edcDataObject, g_edcBackColor, g_edcZoom, g_edcFitWidth, g_edcTool, g_edcToolTemplate, g_edcScrollX,
    g_edcScrollY, g_edcKeyAction, g_edcPasteTarget;

CEntityDrawingCtrl::Properties_handler g_propertiesHandler = nullptr;
CEntityDrawingCtrl::Explorer_focus_handler g_explorerFocusHandler = nullptr;

CEntityDrawingCtrl* entity_control_of(CFitClient* client) {
    return dynamic_cast<CEntityDrawingCtrl*>(client);
}

// The tips of shapes: up to 500 pixels wide, shown for 31 seconds.
constexpr LPARAM tool_tip_width = 500;
constexpr LPARAM tool_tip_show_ms = 31000;

// The key message's flag word: the key was down before (a repeat), Alt is held.
constexpr UINT entity_control_key_repeat = 0x4000;
constexpr UINT entity_control_key_alt = 0x2000;

bool entity_control_key_down(int key) {
    return (::GetKeyState(key) & 0x8000) != 0;
}

// Runs a text on the document's interpreter, or on the calling thread's machine without a document.
struct Entity_control_script {
    explicit Entity_control_script(CVQSuperDoc* document) {
        if (document != nullptr)
            vm = document->GetBasicInterpreter();
        if (vm == nullptr) {
            own = std::make_unique<Qvm_interpreter>();
            vm = own.get();
        }
    }
    std::unique_ptr<Qvm_interpreter> own;
    Qvm_interpreter* vm = nullptr;
};

kernel::script::Value entity_control_item_value(qItem* item) {
    if (item == nullptr)
        return kernel::script::Value::null();
    return kernel::script::Value::from_object(kernel::binding::item_object(item));
}

} // namespace

iSensor_class& CEntityDrawingCtrl::sensor_class() {
    static iSensor_class c(
        &CFitDlgControl::sensor_class(), 16, 1, "CEntityDrawingCtrl",
        {{EDC_TEMPLATE, &g_edcTemplate, 0x81, nullptr},
         {EDC_MANAGER_ID, &g_edcManagerId, 0x81, nullptr},
         {EDC_ENTRY_ITEM, &g_edcEntryItem, 0x81, nullptr},
         {EDC_FLAG_75, &g_edcFlag75, 0x81, nullptr},
         {EDC_WIDTH, &g_edcWidth, 0x81, nullptr},
         {EDC_HEIGHT, &g_edcHeight, 0x81, nullptr},
         {EDC_DATA_OBJECT, &g_edcDataObject, 0x408, &on_data_object_changed},
         {EDC_BACK_COLOR, &g_edcBackColor, 0x48, &on_back_color_changed},
         {EDC_ZOOM, &g_edcZoom, 0x48, &on_zoom_changed},
         {EDC_FIT_WIDTH, &g_edcFitWidth, 0x48, &sensor_calls<&CEntityDrawingCtrl::FitZoomToWidth>},
         {EDC_TOOL, &g_edcTool, 0x81, nullptr},
         {EDC_TOOL_TEMPLATE, &g_edcToolTemplate, 0x81, nullptr},
         {EDC_SCROLL_X, &g_edcScrollX, 0x444, &on_scroll_changed},
         {EDC_SCROLL_Y, &g_edcScrollY, 0x444, &on_scroll_changed},
         {EDC_KEY_ACTION, &g_edcKeyAction, 0x81, nullptr},
         {EDC_PASTE_TARGET, &g_edcPasteTarget, 0x81, nullptr}});
    return c;
}

void CEntityDrawingCtrl::SetPropertiesHandler(Properties_handler handler) {
    g_propertiesHandler = handler;
}

void CEntityDrawingCtrl::SetExplorerFocusHandler(Explorer_focus_handler handler) {
    g_explorerFocusHandler = handler;
}

CEntityDrawingCtrl::CEntityDrawingCtrl(iSensor_class* sensor_class)
    : CDrawingControl(sensor_class != nullptr ? sensor_class : &CEntityDrawingCtrl::sensor_class()) {
    m_dataEntryKind = 2;
}

CEntityDrawingCtrl::~CEntityDrawingCtrl() {
    if (m_hWnd != nullptr)
        Item_drop_site::Unregister(m_hWnd);
    DestroyDrawing();
}

bool CEntityDrawingCtrl::CreateDrawingWindow(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CDrawingControl::CreateDrawingWindow(style, rect, parent, id))
        return false;
    Item_drop_site::Register(m_hWnd, this);
    return true;
}

// ---- sensors ----

bool CEntityDrawingCtrl::SensorHasExpression(long id) const {
    return !SensorGetExpression(id).empty();
}

vq_date CEntityDrawingCtrl::SensorDate(long id) {
    return Var2Date(SensorGetValue(id));
}

long CEntityDrawingCtrl::SensorNumber(long id) {
    const variant v = SensorGetValue(id);
    if (v.GetType() == variant::vt_item)
        return v.GetItem() != nullptr ? 1 : 0;
    return v.ToLong();
}

qItem* CEntityDrawingCtrl::SensorItem(long id) {
    const variant v = SensorGetValue(id);
    return v.GetType() == variant::vt_item ? v.GetItem() : nullptr;
}

double CEntityDrawingCtrl::SensorZoom(long id) {
    const double zoom = SensorGetValue(id).ToDouble();
    return zoom < 0.001 || zoom > 1000 ? 1.0 : zoom;
}

void CEntityDrawingCtrl::on_data_object_changed(CFitClient* client, long, long, long, void*) {
    CEntityDrawingCtrl* self = entity_control_of(client);
    if (self == nullptr || self->GetDocument() == nullptr)
        return;
    // A change inside the object shown (an element moved by a drag, say) is the shapes' to follow:
    // rebuilding would drop the selection and the shape a drag holds. Only another object rebuilds.
    if (self->GetDrawArea() != nullptr && self->SensorItem(EDC_DATA_OBJECT) == self->m_shownDataObject)
        return;
    self->RebuildDrawing();
}

void CEntityDrawingCtrl::on_back_color_changed(CFitClient* client, long, long, long, void*) {
    CEntityDrawingCtrl* self = entity_control_of(client);
    if (self == nullptr || self->GetDrawArea() == nullptr)
        return;
    self->GetDrawArea()->SetBkgroundColor(static_cast<COLORREF>(self->SensorNumber(EDC_BACK_COLOR)));
    self->GetDrawArea()->UpdateArea(0, 0, nullptr);
}

void CEntityDrawingCtrl::on_zoom_changed(CFitClient* client, long, long, long, void*) {
    if (CEntityDrawingCtrl* self = entity_control_of(client))
        self->SetZoom(self->SensorZoom(EDC_ZOOM), false);
}

void CEntityDrawingCtrl::on_scroll_changed(CFitClient* client, long, long, long, void*) {
    CEntityDrawingCtrl* self = entity_control_of(client);
    if (self == nullptr)
        return;
    // A drawing without a zoom expression keeps the zoom it has (a fitted width, say).
    if (self->SensorHasExpression(EDC_ZOOM))
        self->SetZoom(self->SensorZoom(EDC_ZOOM), false);
    self->ScrollFromSensors();
}

// ---- the drawing ----

void CEntityDrawingCtrl::RebuildDrawing() {
    DestroyDrawing();
    CreateDrawArea();
    if (GetDrawArea() != nullptr)
        GetDrawArea()->SetLinks();
    LinkDataEntry();
}

CShapeManager* CEntityDrawingCtrl::CreateShapeManager(CVQSuperDoc* document, qItem* data_object,
                                                      const std::string& template_name, long manager_id,
                                                      bool& created) {
    created = false;
    if (data_object == nullptr || document == nullptr)
        return nullptr;
    Graph_resources* resources = Graph_resources::get_instance();
    CGraphicsManager* graphics = resources != nullptr ? resources->m_pGraphicsManager : nullptr;
    if (graphics == nullptr)
        return nullptr;
    const bool shared = manager_id != 0 && manager_id != -1;
    if (shared && dynamic_cast<CEntityShapeManager*>(graphics->GetShapeManager(manager_id)) != nullptr)
        return graphics->AddShapeManRef(manager_id);
    const std::string type_name =
        qEngine_resources::instance().get_templates().GetTemplateField(template_name, "DOManagerTypeName");
    std::unique_ptr<CShapeManager> made;
    if (!type_name.empty())
        made = CreateRegisteredDOManeger(type_name.c_str(), graphics, 0);
    if (dynamic_cast<CEntityShapeManager*>(made.get()) == nullptr)
        made = std::make_unique<CEntityShapeManager>(graphics);
    CShapeManager* manager = made.get();
    if (shared) {
        manager = graphics->RegisterShapeManager(manager_id, std::move(made));
        if (manager == nullptr)
            return nullptr;
    } else {
        made.release();
    }
    if (auto* entity = dynamic_cast<IEntity_drawing_manager*>(manager)) {
        entity->SetProjectTemplate(template_name, data_object, 0);
        entity->Init(0, 0);
    }
    created = true;
    return manager;
}

void CEntityDrawingCtrl::InitDrawingRect() {
    if (CDrawingControlArea* area = GetDrawArea()) {
        area->SetLogicalRect(RECT{0, 0, 4000, 4000});
        area->SetLogTopLeft(POINT{0, 0});
    }
}

void CEntityDrawingCtrl::DestroyDrawing() {
    if (CDrawingControlArea* area = GetDrawArea())
        area->UnregisterObserver(this);
    ReleaseDrawing();
    m_areaEvaluator.link(nullptr, 0, 0);
}

bool CEntityDrawingCtrl::CreateDrawArea() {
    m_drawingRequested = true;
    if (GetDrawArea() != nullptr)
        return true;
    if (m_hWnd == nullptr || (m_createWhenVisible && (::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_VISIBLE) == 0))
        return false;
    EnableToolTips(TRUE);
    if (!m_sensorsTemplate.empty())
        qEngine_resources::instance().get_templates().SetSensorsExpression(m_sensorsTemplate, *this);

    qItem* data_object = SensorItem(EDC_DATA_OBJECT);
    m_shownDataObject = data_object;
    const std::string template_name = SensorGetValue(EDC_TEMPLATE).ToString().str();
    const long manager_id = SensorNumber(EDC_MANAGER_ID);
    bool created = false;
    CShapeManager* manager =
        CreateShapeManager(GetDocument(), data_object, template_name, manager_id, created);
    if (manager == nullptr)
        return false;

    AdoptDrawArea(std::make_unique<CDrawingControlArea>(0, 0), manager);
    CDrawingControlArea* area = GetDrawArea();
    area->SetFocused(true);
    if (IsFitToWidth())
        FitZoomToWidth();
    else
        area->SetZoom(static_cast<float>(SensorZoom(EDC_ZOOM)));

    HDC dc = ::GetDC(m_hWnd);
    area->SetOutputDC(dc);
    // Without a colour expression the drawing keeps its white paper.
    if (SensorHasExpression(EDC_BACK_COLOR))
        area->SetBkgroundColor(static_cast<COLORREF>(SensorNumber(EDC_BACK_COLOR)));
    area->SetWindowHandle(m_hWnd);
    // The data object is what the area evaluates on: the chart's own item.
    m_areaEvaluator.link(CEntityDocItem::CreateItemCommunicator(data_object), 0, 0);
    area->SensorSetEvaluator(&m_areaEvaluator);

    // The tool and its template follow the expressions the area evaluates at each press.
    const std::string tool_expression = SensorGetExpression(EDC_TOOL);
    area->SetToolExpr(tool_expression.empty() ? default_tool_expression : tool_expression);
    const std::string template_expression = SensorGetExpression(EDC_TOOL_TEMPLATE);
    area->SetToolTemplateExpr(template_expression.empty() ? default_tool_template_expression
                                                          : template_expression);
    area->select_tool_from_expressions();

    InitDrawingRect();
    if (SensorHasExpression(EDC_WIDTH) && SensorHasExpression(EDC_HEIGHT)) {
        RECT drawing = area->GetLogicalRect();
        drawing.right =
            drawing.left + static_cast<LONG>(convHimetric2DP(SensorNumber(EDC_WIDTH), area->GetZoom()));
        drawing.bottom =
            drawing.top + static_cast<LONG>(convHimetric2DP(SensorNumber(EDC_HEIGHT), area->GetZoom()));
        area->SetLogicalRect(drawing);
    }
    ScrollFromSensors();
    FitView();
    area->SetLinks();
    LinkDataEntry();
    if (auto* entity = dynamic_cast<IEntity_drawing_manager*>(manager))
        entity->LoadShapes(true);
    manager->UpdateAllAreas(1, 0, nullptr);

    area->SetOutputDC(nullptr);
    ::ReleaseDC(m_hWnd, dc);
    area->RegisterObserver(this);
    return true;
}

bool CEntityDrawingCtrl::IsFitToWidth() {
    return SensorHasExpression(EDC_FIT_WIDTH) && SensorNumber(EDC_FIT_WIDTH) != 0;
}

void CEntityDrawingCtrl::FitZoomToWidth() {
    CDrawingControlArea* area = GetDrawArea();
    if (area == nullptr || !IsFitToWidth())
        return;
    const RECT view = ViewRect();
    const long width = SensorNumber(EDC_WIDTH);
    if (view.right - view.left <= 0 || width == 0)
        return;
    area->SetZoom(static_cast<float>((view.right - view.left) * 2540.0 / (static_cast<double>(width) * 96)));
    if (CShapeManager* manager = GetShapeManager())
        if (CMultiLayerCalcManager* calc = manager->GetCalcManager())
            calc->OnInvalidateLayer(CMultiLayerCalcManager::layer_logical);
    InvalidateAll();
}

void CEntityDrawingCtrl::LinkDataEntry() {
    CFitServer* entry = GetDataEntryObject();
    if (IsDataEntryOff() || entry == nullptr)
        return;
    CDrawingControlArea* area = GetDrawArea();
    CFitServer* target = area;
    if (m_dataEntryMode == 1 && area != nullptr && area->GetSelectionCount() == 0)
        if (qItem* item = SensorItem(EDC_ENTRY_ITEM))
            if (CEntityDocItem* communicator = CEntityDocItem::CreateItemCommunicator(item))
                target = communicator;
    // The data entry reads its target afresh even when it is linked to it already: the drawing it
    // shows may be a new one at the same place.
    const bool forced_before = CFitClient::SetForceDataServerChange(true);
    entry->link(target, 0, 0);
    CFitClient::SetForceDataServerChange(forced_before);
}

void CEntityDrawingCtrl::ScrollTo(long x, long y) {
    const bool bound_x = SensorHasExpression(EDC_SCROLL_X);
    const bool bound_y = SensorHasExpression(EDC_SCROLL_Y);
    if (!bound_x && !bound_y) {
        CDrawingControl::ScrollTo(x, y);
        return;
    }
    // The scroll position is the data's: the drawing moves when the sensors report the new values.
    std::string text;
    if (bound_x)
        text += SensorGetExpression(EDC_SCROLL_X) + " = " + std::to_string(x) + ";";
    if (bound_y)
        text += SensorGetExpression(EDC_SCROLL_Y) + " = " + std::to_string(y);
    kernel::script::Value result;
    Evaluate(result, text, VM_EXECUTE);
}

void CEntityDrawingCtrl::ScrollFromSensors() {
    CDrawingControlArea* area = GetDrawArea();
    const bool bound_x = SensorHasExpression(EDC_SCROLL_X);
    const bool bound_y = SensorHasExpression(EDC_SCROLL_Y);
    if (area == nullptr || (!bound_x && !bound_y))
        return;
    POINT p = area->GetLogTopLeft();
    if (bound_x)
        p.x = static_cast<LONG>(SensorNumber(EDC_SCROLL_X));
    if (bound_y)
        p.y = static_cast<LONG>(SensorNumber(EDC_SCROLL_Y));
    CDrawingControl::ScrollTo(p.x, p.y);
}

// ---- keys and the clipboard ----

void CEntityDrawingCtrl::OnKeyDownAction(UINT key, UINT repeat, UINT flags) {
    const std::string script = SensorGetExpression(EDC_KEY_ACTION);
    // A repeat that arrives after the key came up is stale.
    if ((flags & entity_control_key_repeat) != 0 && (::GetAsyncKeyState(static_cast<int>(key)) & 0x8000) == 0)
        return;
    if (script.empty() || key == VK_CONTROL || key == VK_SHIFT) {
        CDrawingControl::OnKeyDownAction(key, repeat, flags);
        return;
    }
    Entity_control_script vm(GetDocument());
    const int modifiers = (entity_control_key_down(VK_CONTROL) ? 2 : 0) +
                          (entity_control_key_down(VK_SHIFT) ? 4 : 0) +
                          ((flags & entity_control_key_alt) != 0 ? 1 : 0);
    vm.vm->SetValue(kernel::script::Value::from_long(static_cast<std::int32_t>(key)), "_nKey");
    vm.vm->SetValue(kernel::script::Value::from_long(modifiers), "_nKeyModifier");
    vm.vm->SetValue(kernel::script::Value::from_long(static_cast<std::int32_t>(repeat)), "_nKeyRepeat");
    kernel::script::Value result;
    if (Evaluate(result, script, VM_EXECUTE) && kernel::script::to_long(result) != 0) {
        UpdateNow();
        return;
    }
    CDrawingControl::OnKeyDownAction(key, repeat, flags);
}

void CEntityDrawingCtrl::Cut() {
    if (GetDrawArea() != nullptr && IsOperationAllowed(block_clipboard))
        CEntityGraphicClipboadUtil(GetDrawArea()).CutSelection();
}

void CEntityDrawingCtrl::Copy() {
    CDrawingControlArea* area = GetDrawArea();
    if (area == nullptr || m_hWnd == nullptr)
        return;
    // A blocked clipboard still lets the picture go: only the shapes' own data stay here.
    const bool copied =
        IsOperationAllowed(block_clipboard) && CEntityGraphicClipboadUtil(area).CopySelection() > 0;
    HDC reference = ::GetDC(m_hWnd);
    HDC recorder = ::CreateEnhMetaFileA(reference, nullptr, nullptr, nullptr);
    ::ReleaseDC(m_hWnd, reference);
    if (recorder == nullptr)
        return;
    area->DrawOnPreparedDC(recorder, RECT{},
                           area->GetSelectionCount() > 0 ? CDrawArea::draw_selection_only : 0);
    HENHMETAFILE picture = ::CloseEnhMetaFile(recorder);
    HENHMETAFILE copy = picture != nullptr ? ::CopyEnhMetaFileA(picture, nullptr) : nullptr;
    if (picture != nullptr)
        ::DeleteEnhMetaFile(picture);
    if (copy == nullptr)
        return;
    CWaitCursor wait;
    // The shapes' data went on a clipboard emptied for them; the picture joins them there.
    if (!::OpenClipboard(m_hWnd)) {
        ::DeleteEnhMetaFile(copy);
        return;
    }
    if (!copied)
        ::EmptyClipboard();
    if (::SetClipboardData(CF_ENHMETAFILE, copy) == nullptr)
        ::DeleteEnhMetaFile(copy);
    ::CloseClipboard();
}

void CEntityDrawingCtrl::Paste() {
    if (GetDrawArea() == nullptr || !IsOperationAllowed(block_clipboard))
        return;
    // The shapes' items go into the collection of the port the paste-target sensor names.
    CVQCollectionDocPort* port = CVQCollectionDocPort::FromValue(SensorGetValue(EDC_PASTE_TARGET));
    CEntityGraphicClipboadUtil(GetDrawArea()).Paste(port != nullptr ? port->GetPasteTarget() : nullptr);
}

// ---- the selection, tips and drops ----

qItem* CEntityDrawingCtrl::ShapeItem(const CShape* shape) {
    const auto* entity = dynamic_cast<const IEntity_shape*>(shape);
    return entity != nullptr ? entity->GetShapeItem() : nullptr;
}

qItem* CEntityDrawingCtrl::GetSelectedItem() const {
    CDrawingControlArea* area = GetDrawArea();
    if (area == nullptr || area->GetSelectionCount() == 0)
        return nullptr;
    return ShapeItem(area->GetSelectedAt(0));
}

void CEntityDrawingCtrl::PublishSelection() {
    Entity_control_script vm(GetDocument());
    vm.vm->SetValue(entity_control_item_value(GetSelectedItem()),
                    std::string(selection_variable) + "_do_wyrzucenia");
    kernel::script::Value ignored;
    vm.vm->Evaluate(ignored, std::string(selection_variable) + " = " + selection_variable + "_do_wyrzucenia",
                    VM_EXECUTE);
}

void CEntityDrawingCtrl::OnDrawAreaEvent(CDrawArea&, long nEvent) {
    if (nEvent == draw_area_event::selection_changed)
        PublishSelection();
}

INT_PTR CEntityDrawingCtrl::OnToolHitTest(CPoint point, TOOLINFOA* pTI) const {
    CDrawingControlArea* area = GetDrawArea();
    if (area == nullptr || m_hWnd == nullptr)
        return -1;
    const POINT logical = area->Medium2AreaLP(POINT{point.x, point.y});
    CShape* shape = area->HitTest(logical.x, logical.y, shape_hit::kind_any_body, 0, nullptr);
    const auto* entity = dynamic_cast<const IEntity_shape*>(shape);
    if (entity == nullptr)
        return -1;
    // The tip is the control's own copy, kept until the next request.
    m_tipText = entity->GetShapeToolTip(logical);
    if (m_tipText.empty())
        return -1;
    if (pTI != nullptr) {
        pTI->uFlags |= TTF_IDISHWND;
        pTI->hwnd = m_hWnd;
        pTI->uId = reinterpret_cast<UINT_PTR>(m_hWnd);
        pTI->hinst = AfxGetInstanceHandle();
        ::GetClientRect(m_hWnd, &pTI->rect);
        pTI->lpszText = m_tipText.data();
        // One tool for the whole window: it is added again so that the tip shows this shape's text.
        if (HWND tip = CWnd::GetThreadToolTipWindow()) {
            ::SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, tool_tip_width);
            ::SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, tool_tip_show_ms);
            ::SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(pTI));
            ::SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(pTI));
        }
    }
    return point.x;
}

qItem* CEntityDrawingCtrl::GetDropTarget(int x, int y) {
    CDrawingControlArea* area = GetDrawArea();
    if (area == nullptr)
        return nullptr;
    const POINT logical = area->Medium2AreaLP(POINT{x, y});
    if (qItem* item = ShapeItem(area->HitTest(logical.x, logical.y, shape_hit::kind_any_body, 0, nullptr)))
        return item;
    return SensorItem(EDC_ENTRY_ITEM);
}

qItem* CEntityDrawingCtrl::GetDropItem() {
    return SensorItem(EDC_ENTRY_ITEM);
}

bool CEntityDrawingCtrl::RunDragScript(const std::string& script, const CDragItemSet& items,
                                       bool answer_when_empty, bool question) {
    if (script.empty())
        return answer_when_empty;
    Entity_control_script vm(GetDocument());
    // The items are data of the script, bound as variables, never part of its text.
    vm.vm->SetValue(entity_control_item_value(items.IsEmpty() ? nullptr : items.GetAt(0)), "DragItem");
    kernel::script::Value result;
    // A question only reads; the other scripts act.
    return vm.vm->Evaluate(result, script, question ? VM_EVALUATE : VM_EXECUTE) &&
           kernel::script::to_bool(result);
}

bool CEntityDrawingCtrl::CanDrop(const CDragItemSet& items, POINT client) {
    if (items.IsEmpty() || m_dragDrop.can_drop.empty())
        return false;
    Entity_control_script vm(GetDocument());
    vm.vm->SetValue(entity_control_item_value(GetDropTarget(client.x, client.y)), "DropTarget");
    return RunDragScript(m_dragDrop.can_drop, items, false, true);
}

bool CEntityDrawingCtrl::OnDrop(const CDragItemSet& items, POINT client) {
    if (!CanDrop(items, client))
        return false;
    Entity_control_script vm(GetDocument());
    vm.vm->SetValue(entity_control_item_value(GetDropTarget(client.x, client.y)), "DropTarget");
    RunDragScript(m_dragDrop.on_drop, items, true, false);
    return true;
}

qItem* CEntityDrawingCtrl::DraggableItemAt(POINT client) {
    CDrawingControlArea* area = GetDrawArea();
    if (area == nullptr || m_dragDrop.can_drag.empty())
        return nullptr;
    const POINT logical = area->Medium2AreaLP(client);
    qItem* item = ShapeItem(area->HitTest(logical.x, logical.y, shape_hit::kind_any_body, 0, nullptr));
    if (item == nullptr)
        return nullptr;
    CDragItemSet items;
    items.Add(item);
    return RunDragScript(m_dragDrop.can_drag, items, false, true) ? item : nullptr;
}

bool CEntityDrawingCtrl::StartItemDrag(qItem* item, CShape* shape, POINT client) {
    CDrawingControlArea* area = GetDrawArea();
    CDragItemSet items;
    items.Add(item);
    CVQDragNDropTool tool(dynamic_cast<CDocument*>(GetDocument()));
    const RECT bounds = area->AreaLP2Medium(shape->GetRect(area));
    const SIZE size{std::max<LONG>(400, bounds.right - bounds.left - 1),
                    std::max<LONG>(200, bounds.bottom - bounds.top - 1)};
    const POINT hot{client.x - bounds.left, client.y - bounds.top};
    tool.PrepareDragImage(size, hot, [area, shape](HDC dc) {
        // The shape draws itself with its top-left at the picture's.
        const RECT logical = shape->GetRect(area);
        POINT old{};
        ::SetViewportOrgEx(dc, -logical.left, -logical.top, &old);
        shape->Draw(dc, 0, area);
        ::SetViewportOrgEx(dc, old.x, old.y, nullptr);
    });
    RunDragScript(m_dragDrop.on_start_dragging, items, true, false);
    POINT screen = client;
    ::ClientToScreen(m_hWnd, &screen);
    const bool started = tool.StartDragging(items, screen, 1);
    if (tool.GetOutcome() == CVQDragNDropTool::Outcome::cancelled ||
        tool.GetOutcome() == CVQDragNDropTool::Outcome::refused)
        RunDragScript(m_dragDrop.on_cancel_dragging, items, true, false);
    return started;
}

// ---- messages ----

void CEntityDrawingCtrl::OnLButtonDownMessage(UINT flags, POINT point) {
    if (entity_control_key_down(VK_CONTROL))
        if (qItem* item = DraggableItemAt(point)) {
            CDrawingControlArea* area = GetDrawArea();
            const POINT logical = area->Medium2AreaLP(point);
            CShape* shape = area->HitTest(logical.x, logical.y, shape_hit::kind_any_body, 0, nullptr);
            if (shape != nullptr && StartItemDrag(item, shape, point))
                return;
        }
    CDrawingControl::OnLButtonDownMessage(flags, point);
}

void CEntityDrawingCtrl::OnMouseMoveMessage(UINT flags, POINT point) {
    if ((flags & MK_CONTROL) != 0 && (flags & MK_LBUTTON) == 0 && DraggableItemAt(point) != nullptr) {
        ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEALL));
        return;
    }
    CDrawingControl::OnMouseMoveMessage(flags, point);
}

void CEntityDrawingCtrl::OnKeyDownMessage(UINT key, UINT repeat, UINT flags) {
    if (key == VK_CONTROL) {
        POINT at{};
        ::GetCursorPos(&at);
        ::ScreenToClient(m_hWnd, &at);
        if (DraggableItemAt(at) != nullptr) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEALL));
            return;
        }
    }
    CDrawingControl::OnKeyDownMessage(key, repeat, flags);
}

bool CEntityDrawingCtrl::FillContextMenu(CVQMenu& menu, POINT client) {
    const bool system_items = (GetUIMode() & 4) != 0;
    if (system_items)
        menu.SetSystemCMItem(1, 1);
    CDrawingControlArea* area = GetDrawArea();
    if (area != nullptr && area->GetSelectionCount() > 1 && GetDocument() != nullptr) {
        // Several shapes: the menu of what the program offers for the selection, not the tool's.
        menu_manager.ResetPopupContextMenus();
        menu_manager.setMenuLockStatus(GetContextMenuLock());
        menu_manager.BuildPopupContextMenu(menu.GetSafeHmenu(), 0, 0);
    } else if (!CDrawingControl::FillContextMenu(menu, client)) {
        return false;
    }
    if (g_propertiesHandler != nullptr && system_items &&
        User_interface_settings::instance().show_menu_properties_item()) {
        const int count = menu.GetMenuItemCount();
        if (count > 0 && menu.GetMenuItemID(count - 1) != 0)
            menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
        // The program's string 16; the text itself where its resources are not loaded.
        CString caption;
        if (!AfxLoadString(properties_string_id, caption) || caption.IsEmpty())
            caption = "Proprietà";
        menu.AppendMenu(MF_STRING, properties_command, caption);
    }
    if (dynamic_cast<IEntity_drawing_manager*>(GetShapeManager()) != nullptr) {
        const int count = menu.GetMenuItemCount();
        if (count > 0 && menu.GetMenuItemID(count - 1) != 0)
            menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
        menu.AppendMenu(MF_STRING, print_command, "&Print");
    }
    return true;
}

bool CEntityDrawingCtrl::PrintToPdf(const std::string& path) {
    CDrawingControlArea* area = GetDrawArea();
    CShapeManager* manager = GetShapeManager();
    if (area == nullptr || manager == nullptr || path.empty())
        return false;
    // A4 with 10 mm margins at 300 dots per inch: bars of a module or two stay sharp for a scanner.
    print::Page_renderer pages(SIZE{21000, 29700}, RECT{1000, 1000, 1000, 1000}, 300);
    HDC page = pages.BeginPage();
    if (page == nullptr)
        return false;
    const SIZE room = pages.GetPrintableSize();
    manager->DrawShapes(page, *area, RECT{0, 0, room.cx, room.cy});
    return pages.EndPage() && pages.SavePdf(path);
}

BOOL CEntityDrawingCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == properties_command && HIWORD(wParam) == 0) {
        if (g_propertiesHandler != nullptr)
            g_propertiesHandler(*this);
        return TRUE;
    }
    if (LOWORD(wParam) == print_command && HIWORD(wParam) == 0) {
        // Proposed: beside the project, named after it and the drawing's template.
        std::filesystem::path proposal = "disegno.pdf";
        if (CVQSuperDoc* document = GetDocument();
            document != nullptr && !document->GetPathName().IsEmpty()) {
            proposal = static_cast<const char*>(document->GetPathName());
            proposal.replace_filename(proposal.stem().string() + (m_sensorsTemplate.empty() ? "" : "-") +
                                      m_sensorsTemplate + ".pdf");
        }
        const auto dialog = Save_file_dialog::pdf(proposal.string().c_str(), m_hWnd);
        if (dialog->run() == File_dialog::confirmed && !PrintToPdf(dialog->get_file_name().c_str()))
            ::MessageBoxA(m_hWnd,
                          ("Il file \"" + dialog->get_file_name().str() + "\" non si può scrivere.").c_str(),
                          "Stampa", MB_OK | MB_ICONSTOP);
        return TRUE;
    }
    return CDrawingControl::OnCommand(wParam, lParam);
}

void CEntityDrawingCtrl::OnSetFocusMessage() {
    CDrawingControl::OnSetFocusMessage();
    CDrawingControlArea* area = GetDrawArea();
    if (IsDataEntryOff() || GetDataEntryObject() == nullptr || area == nullptr)
        return;
    qItem* entry_item = SensorItem(EDC_ENTRY_ITEM);
    const auto make_pending = [entry_item] {
        if (entry_item != nullptr &&
            (focus_activator.focused_object() != entry_item || !focus_activator.activation_pending()))
            focus_activator.request_activation(entry_item);
    };
    if (area->GetSelectionCount() == 0) {
        make_pending();
    } else if (area->GetSelectionCount() == 1) {
        if (qItem* item = ShapeItem(area->GetSelectedAt(0))) {
            make_pending();
            focus_activator.focus_object(item);
        } else {
            // The area keeps the shape it holds selected.
            focus_activator.clear_selection(area);
        }
    }
}

// ---- page life cycle ----

void CEntityDrawingCtrl::Activate() {
    const int mode_before = GetMode();
    CDrawingControl::Activate();
    if (GetMode() == mode_before)
        return;
    DestroyDrawing();
    if (GetDocument() != nullptr && GetMode() != mode_never)
        CreateDrawArea();
    PublishSelection();
}

void CEntityDrawingCtrl::Deactivate(bool keep_updating) {
    PublishSelection();
    // The planner's cursor rests on the drawing's entry item: the focus goes to the item the frame's
    // explorer shows, or nowhere.
    auto* cursor = dynamic_cast<CEntityDocItem*>(GetCursorFocus(GetDocument()));
    if (qItem* entry_item = SensorItem(EDC_ENTRY_ITEM);
        entry_item != nullptr && cursor != nullptr && cursor->GetQItem() == entry_item)
        if (g_explorerFocusHandler == nullptr || !g_explorerFocusHandler(this))
            focus_activator.clear_focus_item();
    CDrawingControl::Deactivate(keep_updating);
    if (GetDocument() != nullptr)
        DestroyDrawing();
}

void CEntityDrawingCtrl::RequestStateUpdate() {
    CDrawingControl::RequestStateUpdate();
    if (m_createWhenVisible && m_drawingRequested && m_hWnd != nullptr && ::IsWindowVisible(m_hWnd) &&
        GetShapeManager() == nullptr)
        CreateDrawArea();
    if (m_hWnd != nullptr && ::GetFocus() == m_hWnd && !::IsWindowVisible(m_hWnd)) {
        CWnd* main = AfxGetMainWnd();
        ::SetFocus(main != nullptr ? main->GetSafeHwnd() : nullptr);
    }
}

void CEntityDrawingCtrl::ReleaseMouseCapture() {
    CDrawingControl::ReleaseMouseCapture();
    LogoutDataEntry();
}

void CEntityDrawingCtrl::on_data_server_changed(CFitServer* server, long a, long b) {
    CDrawingControl::on_data_server_changed(server, a, b);
    if (GetDocument() != nullptr && m_drawingRequested)
        RebuildDrawing();
}
