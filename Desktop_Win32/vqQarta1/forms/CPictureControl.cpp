#include "forms/CPictureControl.h"

#include "controls/control_window.h"
#include "figura/blend.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

namespace {

iSensor_id g_pictureSensor, g_spareSensor;

void on_picture_sensor(CFitClient* client, long, long, long, void*) {
    if (auto* picture = dynamic_cast<CPictureControl*>(client); picture != nullptr)
        picture->OnPictureChanged();
}

} // namespace

BEGIN_MESSAGE_MAP(CPictureControl, Common_wnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

iSensor_class& CPictureControl::sensor_class() {
    static iSensor_class c(&CFitDlgControl::sensor_class(), 2, 1, "CPictureControl",
                           {{picture_sensor, &g_pictureSensor, 0x448, &on_picture_sensor},
                            {spare_sensor, &g_spareSensor, 0x448, &on_picture_sensor}});
    return c;
}

CPictureControl::CPictureControl(iSensor_class* derived)
    : CFitDlgControl(derived != nullptr ? derived : &CPictureControl::sensor_class()) {
    controls::register_control_class(class_name, CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS, COLOR_WINDOW + 1);
}

CPictureControl::~CPictureControl() {
    release_image();
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void CPictureControl::release_image() {
    m_image.reset();
    m_imageSize = SIZE{0, 0};
}

BOOL CPictureControl::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(class_name, text, style, rect, parent, id, nullptr);
}

void CPictureControl::SetPictureExpression(const std::string& expression) {
    m_expression = expression;
    SensorSetExpression_Idx(SensorIdToIdx(picture_sensor), expression, false, false);
}

bool CPictureControl::LoadPictureFile(const std::string& path) {
    release_image();
    ++m_nLoads;
    bool loaded = false;
    if (!path.empty()) {
        m_image = std::make_unique<CVQImageBase>(path);
        loaded = m_image->IsValid();
        if (loaded)
            m_imageSize =
                SIZE{static_cast<LONG>(m_image->GetWidth()), static_cast<LONG>(m_image->GetHeight())};
        else
            m_image.reset();
    }
    if (m_hWnd != nullptr)
        Invalidate(TRUE);
    return loaded;
}

void CPictureControl::LoadPictureData() {
    variant value = m_expression.empty() ? variant() : SensorGetValue(picture_sensor);
    TakeValueFlags(value);
    LoadPictureFile(value.ToString().str());
}

void CPictureControl::OnPictureChanged() {
    if (!SensorIsValid_Idx(SensorIdToIdx(1000)))
        RequestStateUpdate();
    if (GetControlState() != state_hidden)
        LoadPictureData();
}

void CPictureControl::on_data_server_changed(CFitServer* server, long a, long b) {
    CFitDlgControl::on_data_server_changed(server, a, b);
    OnPictureChanged();
}

void CPictureControl::Activate() {
    LoadPictureData();
    CFitDlgControl::Activate();
}

RECT CPictureControl::FitPicture(RECT r, bool keep, long ctrl_frame, long picture_frame, SIZE image) {
    if (picture_frame != 0)
        ::InflateRect(&r, -3, -3);
    if (ctrl_frame != 0)
        ::InflateRect(&r, -3, -3);
    if (!keep || image.cx <= 0 || image.cy <= 0)
        return r;
    const double ratio = static_cast<double>(image.cy) / image.cx;
    const long W = r.right - r.left, H = r.bottom - r.top;
    if (W <= 0 || H <= 0)
        return r;
    const double shape = static_cast<double>(H) / W;
    if (shape > ratio) {
        const long h = static_cast<long>(W * ratio);
        r.top = static_cast<long>((H - h) * 0.5 + r.top);
        r.bottom = r.top + h;
    } else if (shape < ratio) {
        const long w = static_cast<long>(H * (static_cast<double>(image.cx) / image.cy));
        r.left = static_cast<long>((W - w) * 0.5 + r.left);
        r.right = r.left + w;
    }
    return r;
}

RECT CPictureControl::GetPictureRect(const RECT& client) const {
    return FitPicture(client, m_keepProportions, m_ctrlFrame, m_pictureFrame, m_imageSize);
}

void CPictureControl::PaintPicture(HDC dc, const RECT& client) {
    const RECT picture = GetPictureRect(client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    if (m_ctrlFrame != 0)
        DrawFrame(dc, client, static_cast<int>(m_ctrlFrame), 0xFFFFFFFF);
    if (m_pictureFrame != 0) {
        RECT around = picture;
        ::InflateRect(&around, 3, 3);
        DrawFrame(dc, around, static_cast<int>(m_pictureFrame), 0xFFFFFFFF);
    }
    if (m_image)
        m_image->Draw(dc, 0, nullptr, picture);
}

BOOL CPictureControl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CPictureControl::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    PaintPicture(dc, client);
    ::EndPaint(m_hWnd, &ps);
}
