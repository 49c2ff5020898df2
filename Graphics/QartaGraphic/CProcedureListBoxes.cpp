#include "CProcedureListBoxes.h"

#include "figura/CDrawArea.h"
#include "figura/CSimpleRectTracker.h"
#include "figura/edit_tools.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_object.h"
#include "vqkernel/sensors.h"
#include "vqutil/charset.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr auto list_row_changed = &sensor_calls<&CListBoxRowData::OnTextChanged>;
constexpr auto list_collection_changed = &sensor_calls<&CProcedureListBoxDo::OnCollectionChanged>;

CLinkTool employee_link(0, 786825242);
CLinkTool folder_first_link(0, 786825243);
CLinkTool folder_second_link(0, 786825244);

STrackItem list_handle(long anchor, long dx, long dy, long id, CTool* tool) {
    return link_handle(anchor, dx, dy, id, tool, 266);
}

RECT list_box_normalised(RECT r) noexcept {
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// The interpreter of the document the item belongs to: the calling thread's document, or the thread's
// machine itself, whose variables that document's scripts read.
void set_script_item(qItem* item, const char* name) {
    qThread* thread = Qarta_server::get_current_calling_thread();
    CVQSuperDoc* doc = thread != nullptr ? thread->m_pDocument : nullptr;
    Qvm_interpreter local;
    Qvm_interpreter* vm = doc != nullptr ? doc->GetBasicInterpreter() : &local;
    vm->SetValue(kernel::binding::to_value(variant(item)), name);
}

} // namespace

// ---- rows ----

CListBoxRowData::CListBoxRowData(iSensor_class& sensors, long text_sensor)
    : CFitClient(1, -1, 0, 0), m_textSensor(text_sensor) {
    sensor_set_sensor_class(&sensors);
}

CListBoxRowData::~CListBoxRowData() {
    link(nullptr, 0);
}

void CListBoxRowData::SetItem(qItem* item) {
    m_server.SetServerItem(item);
    // The item's server is the row's primary server: the row's sensors evaluate on the item.
    link(&m_server, 0);
    SensorSetEvaluator(nullptr);
}

std::string CListBoxRowData::Text() {
    const variant v = SensorGetValue(m_textSensor);
    return v.IsEmpty() ? std::string() : v.ToString().str();
}

void CListBoxRowData::OnTextChanged() {
    if (m_owner != nullptr)
        m_owner->RedrawShape();
}

iSensor_class& CEmployeeData::employee_row_sensor_class() {
    static iSensor_class sensors(nullptr, 1, 0, "CEmployeeData", {{ED_TEXT, nullptr, 8, list_row_changed}});
    return sensors;
}

CEmployeeData::CEmployeeData() : CListBoxRowData(employee_row_sensor_class(), ED_TEXT) {}

iSensor_class& CDocumentFolderData::folder_row_sensor_class() {
    static iSensor_class sensors(nullptr, 1, 0, "CDocumentFolderData",
                                 {{DF_TEXT, nullptr, 8, list_row_changed}});
    return sensors;
}

CDocumentFolderData::CDocumentFolderData() : CListBoxRowData(folder_row_sensor_class(), DF_TEXT) {}

// ---- both boxes ----

CProcedureListBoxDo::CProcedureListBoxDo(iSensor_class* pSensorClass, iSensor_class& own,
                                         CShapeManager* pManager, long collection_sensor, long depth,
                                         bool columns)
    : CRectFrameDo(pSensorClass != nullptr ? pSensorClass : &own, data_layer, pManager),
      m_collectionSensor(collection_sensor), m_depth(depth), m_columns(columns) {
    SetDrawerKind(drawer_kind);
    m_font.lfHeight = font_height;
    m_font.lfWeight = 400;
    m_font.lfCharSet = static_cast<BYTE>(vqGetDefaultCharSet());
    std::snprintf(m_font.lfFaceName, sizeof m_font.lfFaceName, "%s", "Arial");
}

CProcedureListBoxDo::~CProcedureListBoxDo() {
    m_rows.clear();
}

void CProcedureListBoxDo::ReadData() {
    // The box sensor's handler calls back here while the box binds: one rebuild at a time.
    if (m_reading)
        return;
    m_reading = true;
    // The box binds to its item first, so that the box sensor has an item to read.
    CRectFrameDo::ReadData();
    RebuildRows();
    m_reading = false;
}

std::vector<qItem*> CProcedureListBoxDo::CollectionItems() {
    std::vector<qItem*> items;
    // Read so the sensor watches the collection; a collection itself has no value of its own.
    (void)SensorGetValue(m_collectionSensor);
    qItem* owner = GetEvaluatorItem();
    const std::string expression = SensorGetExpression(m_collectionSensor);
    if (owner == nullptr || expression.empty())
        return items;
    if (qCollection* collection = owner->get_collection(expression)) {
        QRead_context ctx;
        collection->prepare_context(ctx);
        for (qItem* each = collection->read_first(ctx); each != nullptr; each = collection->read_next(ctx))
            items.push_back(each);
        return items;
    }
    using kernel::script::Value;
    Qvm_interpreter vm;
    const Value previous = vm.GetSelfRef();
    vm.SetSelfRef(Value::from_object(kernel::binding::item_object(owner)));
    Value value;
    const bool ok = vm.Evaluate(value, expression, VM_EVALUATE);
    vm.SetSelfRef(previous);
    // Anything but a collection leaves the box without rows.
    if (!ok || value.object() == nullptr || !value.object()->is_collection())
        return items;
    kernel::script::Script_object* object = value.object();
    for (std::size_t i = 0; i < object->size(); ++i)
        if (qItem* element = kernel::binding::object_item(object->at(i).object()))
            items.push_back(element);
    return items;
}

void CProcedureListBoxDo::RebuildRows() {
    m_rows.clear();
    const std::vector<qItem*> items = CollectionItems();
    const CTemplatesContainer& templates = qEngine_resources::instance().get_templates();
    for (qItem* element : items) {
        std::unique_ptr<CListBoxRowData> row = MakeRow();
        row->SetIndex(static_cast<long>(m_rows.size()));
        row->SetOwner(this);
        row->SetTemplateKey(GetTemplateKey());
        row->SetItem(element);
        templates.SetSensorsExpression(static_cast<long>(GetTemplateKey()), *row);
        CListBoxRowData& added = *row;
        m_rows.push_back(std::move(row));
        (void)added.SensorGetValue(added.TextSensor());
    }
}

RECT CProcedureListBoxDo::GetDrawRect(const CDrawArea* pArea) const {
    RECT r = list_box_normalised(CRectFrameDo::GetDrawRect(pArea));
    r.top -= m_depth;
    r.right += m_depth;
    return r;
}

void CProcedureListBoxDo::Draw(HDC dc, long nFlags, CDrawArea* pArea) {
    CRectFrameDo::Draw(dc, nFlags, pArea);
    const win32::Pen pen{::CreatePen(PS_SOLID, 1, RGB(0, 0, 0))};
    const win32::Brush brush{::CreateSolidBrush(RGB(255, 255, 255))};
    const win32::Font font{::CreateFontIndirect(&m_font)};
    const win32::Saved_dc saved(dc);
    ::SelectObject(dc, pen.get());
    ::SelectObject(dc, brush.get());
    ::SelectObject(dc, font.get());
    const RECT r = list_box_normalised(GetRect(pArea));
    const LONG d = m_depth;
    const POINT top[] = {
        {r.left, r.top}, {r.left + d, r.top - d}, {r.right + d, r.top - d}, {r.right, r.top}};
    const POINT right[] = {
        {r.right, r.top}, {r.right + d, r.top - d}, {r.right + d, r.bottom - d}, {r.right, r.bottom}};
    ::Polygon(dc, top, 4);
    ::Polygon(dc, right, 4);
    ::SetTextAlign(dc, TA_BOTTOM | TA_CENTER);
    ::SetBkMode(dc, TRANSPARENT);
    const int n = GetRowCount();
    for (int i = 0; i < n; ++i)
        DrawRow(dc, r, i, n);
}

void CProcedureListBoxDo::DrawRowText(HDC dc, int i, int x, const RECT& band, const RECT& clip) {
    const std::string text = GetRow(i)->Text();
    const int y = static_cast<int>(band.top + (band.bottom - band.top) / 2 + font_height / 2);
    ::ExtTextOut(dc, x, y, ETO_CLIPPED, &clip, text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

int CProcedureListBoxDo::RowAt(const RECT& r, POINT p) const noexcept {
    const long n = static_cast<long>(m_rows.size());
    const long extent = m_columns ? r.right - r.left : r.bottom - r.top;
    const long offset = m_columns ? p.x - r.left : p.y - r.top;
    if (n == 0 || extent <= 0 || offset < 0 || offset >= extent)
        return -1;
    // The row drawn there: row i spans [i x extent / n, (i + 1) x extent / n). Dividing by a whole
    // row's size instead would miss the last pixels of the last row, and divide by zero once the rows
    // outnumber the pixels.
    return static_cast<int>(offset * n / extent);
}

bool CProcedureListBoxDo::getProperty(long nId, variant& out, const POINT* pPoint, CDrawArea* pArea) {
    if (nId != point_property || pPoint == nullptr)
        return CRectFrameDo::getProperty(nId, out, pPoint, pArea);
    const RECT r = list_box_normalised(GetRect(pArea));
    if (!::PtInRect(&r, *pPoint))
        return CRectFrameDo::getProperty(nId, out, pPoint, pArea);
    out = variant(33L);
    const int index = RowAt(r, *pPoint);
    if (index < 0) {
        out = variant(0L);
        return false;
    }
    set_script_item(GetRow(index)->GetItem(), "g_ArgItem");
    return true;
}

CTracker* CProcedureListBoxDo::GetTracker(CDrawArea* pArea) {
    (void)pArea;
    CSimpleRectTracker& tracker = SharedTracker();
    const std::vector<STrackItem> handles = Handles(GetRowCount());
    if (tracker.GetActiveTrackItemSet(nullptr).size() != handles.size()) {
        tracker.RemoveAllTrackItems();
        for (const STrackItem& each : handles)
            tracker.AddTrackItem(each);
    }
    return &tracker;
}

// ---- employee box ----

iSensor_class& CWorkFlowProcedureEmployeeDo::employee_box_sensor_class() {
    static iSensor_class sensors(&CRectFrameDo::frame_sensor_class(), 1, 5, "CWorkFlowProcedureEmployeeDo",
                                 {{EB_EMPLOYEES, nullptr, 8, list_collection_changed}});
    return sensors;
}

CEmployeeBoxTracker& CWorkFlowProcedureEmployeeDo::employee_tracker() {
    static CEmployeeBoxTracker tracker;
    return tracker;
}

CWorkFlowProcedureEmployeeDo::CWorkFlowProcedureEmployeeDo(CShapeManager* pManager,
                                                           iSensor_class* pSensorClass)
    : CProcedureListBoxDo(pSensorClass, employee_box_sensor_class(), pManager, EB_EMPLOYEES, depth, true) {
    SetOwnTracker(&employee_tracker());
}

std::unique_ptr<CListBoxRowData> CWorkFlowProcedureEmployeeDo::MakeRow() const {
    return std::make_unique<CEmployeeData>();
}

std::vector<STrackItem> CWorkFlowProcedureEmployeeDo::Handles(long n) const {
    std::vector<STrackItem> handles;
    // One handle under each column's middle.
    for (long i = 0; i < n; ++i)
        handles.push_back(list_handle(105, (50 + 100 * i) / n, 12, 340, &employee_link));
    return handles;
}

void CWorkFlowProcedureEmployeeDo::DrawRow(HDC dc, const RECT& r, int i, int n) {
    const LONG w = r.right - r.left;
    const LONG x0 = r.left + i * w / n, x1 = r.left + (i + 1) * w / n;
    ::MoveToEx(dc, x0, r.bottom, nullptr);
    ::LineTo(dc, x0, r.top);
    ::LineTo(dc, x0 + depth, r.top - depth);
    const RECT column{x0, r.top, x1, r.bottom};
    DrawRowText(dc, i, static_cast<int>(x0 + (x1 - x0) / 2), r, column);
}

// ---- document folder box ----

iSensor_class& CProcedureDocumentFolderDo::folder_box_sensor_class() {
    static iSensor_class sensors(&CRectFrameDo::frame_sensor_class(), 1, 5, "CProcedureDocumentFolderDo",
                                 {{FB_FOLDERS, nullptr, 8, list_collection_changed}});
    return sensors;
}

CDocumentFolderBoxTracker& CProcedureDocumentFolderDo::folder_tracker() {
    static CDocumentFolderBoxTracker tracker;
    return tracker;
}

CProcedureDocumentFolderDo::CProcedureDocumentFolderDo(CShapeManager* pManager, iSensor_class* pSensorClass)
    : CProcedureListBoxDo(pSensorClass, folder_box_sensor_class(), pManager, FB_FOLDERS, depth, false) {
    SetOwnTracker(&folder_tracker());
}

std::unique_ptr<CListBoxRowData> CProcedureDocumentFolderDo::MakeRow() const {
    return std::make_unique<CDocumentFolderData>();
}

std::vector<STrackItem> CProcedureDocumentFolderDo::Handles(long n) const {
    std::vector<STrackItem> handles;
    // Two handles left of each row, at a third and two thirds of its height.
    for (long i = 0; i < n; ++i) {
        const long b = 66 + 100 * i;
        handles.push_back(list_handle(54, -12, (b - 33) / n, 341, &folder_first_link));
        handles.push_back(list_handle(54, -12, b / n, 342, &folder_second_link));
    }
    return handles;
}

void CProcedureDocumentFolderDo::DrawRow(HDC dc, const RECT& r, int i, int n) {
    const LONG h = r.bottom - r.top;
    const LONG y0 = r.top + i * h / n, y1 = r.top + (i + 1) * h / n;
    ::MoveToEx(dc, r.left, y0, nullptr);
    ::LineTo(dc, r.right, y0);
    ::MoveToEx(dc, r.right, y0, nullptr);
    ::LineTo(dc, r.right + depth, y0 - depth);
    RECT inner{r.left + 3, y0 + 3, r.right - 3, y1 - 3};
    const LONG dx = (inner.right - inner.left) / 10, dy = (inner.bottom - inner.top) / 10;
    const LONG top = inner.top + dy, bottom = inner.bottom - dy;
    // The barrel: a left half ellipse, the body's outline, a right half ellipse.
    ::Arc(dc, inner.left, top, inner.left + 2 * dx, bottom, inner.left + dx, top, inner.left + dx, bottom);
    ::MoveToEx(dc, inner.left + dx, top, nullptr);
    ::LineTo(dc, inner.right - dx, top);
    ::LineTo(dc, inner.right - dx, bottom);
    ::LineTo(dc, inner.left + dx, bottom);
    ::LineTo(dc, inner.left + dx, top);
    ::Arc(dc, inner.right - 2 * dx, top, inner.right, bottom, inner.right - dx, bottom, inner.right - dx,
          top);
    const RECT barrel{inner.left + dx, top, inner.right - dx, bottom};
    DrawRowText(dc, i, static_cast<int>(barrel.left + (barrel.right - barrel.left) / 2), barrel, barrel);
}

namespace {
// Made when the library is loaded, so the kernel knows the four sensor classes by name from the start.
[[maybe_unused]] const bool list_box_classes_made =
    (CWorkFlowProcedureEmployeeDo::employee_box_sensor_class(),
     CProcedureDocumentFolderDo::folder_box_sensor_class(), CEmployeeData::employee_row_sensor_class(),
     CDocumentFolderData::folder_row_sensor_class(), CWorkFlowProcedureEmployeeDo::employee_tracker(),
     CProcedureDocumentFolderDo::folder_tracker(), true);
} // namespace
