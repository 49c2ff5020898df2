#include "forms/COleControl.h"

#include "forms/Whole_window_repaint.h"

#include "controls/control_window.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

namespace {

iSensor_id g_changeSensor;
// The ids of two more sensors of the object that the control keeps but does not register.
[[maybe_unused]] const iSensor_id g_objectSensor150{150};
[[maybe_unused]] const iSensor_id g_objectSensor151{151};

void register_ole_class() {
    controls::register_control_class(COleControl::class_name,
                                     CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS, COLOR_BTNFACE);
}

// The window class is there from start-up, for a control made by its class name.
[[maybe_unused]] const bool ole_class_registered = (register_ole_class(), true);

void on_change_sensor(CFitClient* client, long, long, long, void*) {
    if (auto* control = dynamic_cast<COleControl*>(client); control != nullptr)
        control->Repaint();
}

} // namespace

BEGIN_MESSAGE_MAP(COleControl, Common_wnd)
ON_WM_PAINT()
ON_WM_SIZE()
END_MESSAGE_MAP()

iSensor_class& COleControl::sensor_class() {
    static iSensor_class c(nullptr, 1, 0, "COleControl",
                           {{change_sensor, &g_changeSensor, 8, &on_change_sensor}});
    return c;
}

COleControl::COleControl(iSensor_class* derived) : CFitServer(1, -1, 0, 0, 0) {
    sensor_set_sensor_class(&COleControl::sensor_class(), derived);
    SetRunMask(1024 | 8 | 2 | 2048);
    register_ole_class();
}

COleControl::~COleControl() {
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void COleControl::Setup(const std::string& data_expression, const std::string& action_code,
                        CVQSuperDoc* owner_document, long owner_item) {
    m_dataExpression = data_expression;
    m_actionCode = action_code;
    m_pOwnerDocument = owner_document;
    m_ownerItem = owner_item;
    SensorSetExpression_Idx(SensorIdToIdx(change_sensor), "self.ChangeIndicator", false, false);
    SensorGetValue(change_sensor);
}

BOOL COleControl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(class_name, "", style | WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id,
                        nullptr);
}

bool COleControl::RepaintsOn(long code) {
    const long c = code & ~1L;
    return c == 1024 || c == 8 || c == 2 || c == 2048;
}

void COleControl::Repaint() {
    ++m_nRepaints;
    repaint_whole_window(*this);
}

variant COleControl::GetValue() {
    variant value;
    if (m_dataExpression.empty())
        return value;
    try {
        if (Evaluate(value, m_dataExpression, "COleControl::GetValue", 32) != 1)
            return variant();
    } catch (const std::exception&) {
        return variant(); // an expression that fails shows no object
    }
    return value;
}

int COleControl::OnRun(long code, long, CFitFace*, long) {
    if (RepaintsOn(code))
        Repaint();
    return 0;
}

void COleControl::OnSize(UINT, int, int) {}

void COleControl::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // An object's place: a dotted outline, since no server can draw the object itself. Any other
    // value leaves the area white.
    if (GetValue().GetType() == ole_object_type) {
        RECT mark{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        const win32::Pen dotted{::CreatePen(PS_DOT, 1, ::GetSysColor(COLOR_BTNSHADOW))};
        const win32::Selection pen(dc, dotted.get());
        const win32::Selection brush(dc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, mark.left, mark.top, mark.right, mark.bottom);
    }
    ::EndPaint(m_hWnd, &ps);
}
