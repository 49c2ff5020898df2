#include "forms/CInfoBarCtrl.h"

#include "controls/control_window.h"
#include "forms/CInfoBarButton.h"

#include "figura/icon_manager.h"
#include "figura/ui_settings.h"
#include "mfc/afx_app.h"
#include "mfc/afx_gdi.h"
#include "vqcore/update_request.h"
#include "vqcore/variant.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// The template each document's strips take, for the whole run.
std::unordered_map<const CVQSuperDoc*, long>& document_templates() {
    static std::unordered_map<const CVQSuperDoc*, long> templates(17);
    return templates;
}

CInfoBarCtrl::Explorer_access& explorer_access() {
    static CInfoBarCtrl::Explorer_access access;
    return access;
}

// The button face half way to white: the new look's background.
COLORREF new_look_background() {
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    return RGB((GetRValue(face) + 255) / 2, (GetGValue(face) + 255) / 2, (GetBValue(face) + 255) / 2);
}

} // namespace

iSensor_class& CInfoBarCtrl::sensor_class() {
    static iSensor_id ids[10];
    static const auto changed = [](CFitClient* client, long sensor, long, long, void*) {
        if (auto* bar = dynamic_cast<CInfoBarCtrl*>(client))
            bar->OnSensorChanged(sensor);
    };
    static iSensor_class c(nullptr, 9, 0, "CInfoBarCtrl",
                           {{1, &ids[1], 0x448, changed},
                            {2, &ids[2], 0x448, changed},
                            {3, &ids[3], 0x448, changed},
                            {4, &ids[4], 0x448, changed},
                            {5, &ids[5], 0x448, changed},
                            {6, &ids[6], 0x448, changed},
                            {7, &ids[7], 0x448, changed},
                            {8, &ids[8], 0x448, changed},
                            {9, &ids[9], 0x448, changed}});
    return c;
}

// Watches, with the shown item as self, the properties its text is made of.
class CInfoBarCtrl::Shown_name_watch : public CFitClient {
public:
    enum : long { sensor_name = 1, sensor_caption = 2 };

    Shown_name_watch(CInfoBarCtrl& bar, CFitServer& shown) : m_bar(bar) {
        sensor_set_sensor_class(&sensor_class());
        link(&shown, 0, 0);
        qItem* item = shown.GetServerItem();
        if (item == nullptr)
            return;
        for (const long id : {sensor_name, sensor_caption}) {
            const char* property = id == sensor_name ? "Name" : "Caption";
            if (item->get_type()->get_property_no(property) >= 0) {
                SensorSetExpression(id, property);
                SensorGetValue(id); // read once, so that a change is heard
            }
        }
    }
    ~Shown_name_watch() override {
        link(nullptr, 0, 0);
        sensor_set_sensor_class(nullptr);
    }

private:
    static iSensor_class& sensor_class() {
        static iSensor_id ids[2];
        static const auto renamed = [](CFitClient* client, long, long, long, void*) {
            CInfoBarCtrl& bar = static_cast<Shown_name_watch*>(client)->m_bar;
            if (bar.GetSafeHwnd() != nullptr)
                bar.InvalidateWhole();
        };
        static iSensor_class c(
            nullptr, 2, 0, "CInfoBarShownName",
            {{sensor_name, &ids[0], 0x8, renamed}, {sensor_caption, &ids[1], 0x8, renamed}});
        return c;
    }

    CInfoBarCtrl& m_bar;
};

BEGIN_MESSAGE_MAP(CInfoBarCtrl, Common_wnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_ERASEBKGND() // NOLINT(performance-no-int-to-ptr): the message carries a device handle
END_MESSAGE_MAP()

void CInfoBarCtrl::SetExplorerAccess(Explorer_access access) {
    explorer_access() = std::move(access);
}

void CInfoBarCtrl::RegisterWindowClass() {
    controls::register_control_class(window_class, CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS, 15);
}

CInfoBarCtrl::CInfoBarCtrl() : CFitServer(1, -1, 0, 0, 0) {
    sensor_set_sensor_class(&sensor_class());
    SensorSetExpression_Idx(SensorIdToIdx(sensor_text), "self");
    SensorSetExpression_Idx(SensorIdToIdx(sensor_icon), "50");
    link(&m_shown, 0, 0);
}

CInfoBarCtrl::~CInfoBarCtrl() {
    // A repaint queued for the strip must not reach it once it is gone.
    if (Update_request_list* list = thread_update_requests())
        list->take(static_cast<User_assistance_interface*>(this));
    m_nameWatch.reset();
    link(nullptr, 0, 0);
    m_shown.SetServerItem(nullptr);
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL CInfoBarCtrl::Create(const RECT& rect, CWnd* parent, UINT id) {
    RegisterWindowClass();
    return CWnd::Create(window_class, "", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

CVQSuperDoc* CInfoBarCtrl::GetDocument() {
    if (GetSafeHwnd() == nullptr)
        return nullptr;
    CWnd* parent = GetParent();
    const auto& ask = explorer_access().document_of_explorer;
    return parent != nullptr && ask ? ask(parent) : nullptr;
}

void CInfoBarCtrl::SetDocumentTemplate(long templateId, const CVQSuperDoc* document) {
    document_templates()[document] = templateId;
    if (const auto& visit = explorer_access().for_each_strip)
        visit(document, [templateId](CInfoBarCtrl& strip) { strip.ApplyTemplate(templateId); });
}

long CInfoBarCtrl::GetDocumentTemplate(const CVQSuperDoc* document) {
    const auto& t = document_templates();
    const auto it = t.find(document);
    return it != t.end() ? it->second : 0;
}

void CInfoBarCtrl::ForgetDocument(const CVQSuperDoc* document) {
    document_templates().erase(document);
}

void CInfoBarCtrl::SetShownItem(qItem* item) {
    m_shown.SetServerItem(item);
    m_shown.refresh_clients(-1, &m_shown);
    m_nameWatch.reset();
    if (item != nullptr)
        m_nameWatch = std::make_unique<Shown_name_watch>(*this, m_shown);
    if (GetSafeHwnd() != nullptr)
        InvalidateWhole();
}

std::string CInfoBarCtrl::SensorText(long sensor) {
    if (!SensorHasExpression(sensor))
        return {};
    const variant v = SensorGetValue(sensor);
    if (const qItem* item = v.GetItem())
        return item->GetDisplayText().str();
    return Var2String(v).c_str();
}

long CInfoBarCtrl::SensorLong(long sensor) {
    return SensorHasExpression(sensor) ? SensorGetValue(sensor).ToLong() : 0;
}

std::string CInfoBarCtrl::GetText() {
    return SensorText(sensor_text);
}

void CInfoBarCtrl::InvalidateWhole() {
    if (IsPaintingDeferred()) {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        Common_wnd::InvalidateRect(&client, TRUE);
    } else {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

void CInfoBarCtrl::RefreshText(bool repaint) {
    const std::string before = GetText();
    SensorInvalidate_Idx(SensorIdToIdx(sensor_text));
    const std::string after = GetText();
    if (!repaint || before == after || GetSafeHwnd() == nullptr)
        return;
    InvalidateWhole();
    if (!IsPaintingDeferred()) {
        ::UpdateWindow(m_hWnd);
        return;
    }
    // Painting is deferred on this thread: the strip's pending repaint is carried out now.
    if (Update_request_list* list = thread_update_requests())
        if (std::unique_ptr<Update_content_commands> request = list->take(this))
            update_content(0, request.get());
}

void CInfoBarCtrl::ApplyTemplate(long templateId) {
    if (GetSafeHwnd() == nullptr) {
        AfxMessageBox(no_window_message, MB_OK);
        return;
    }
    CTemplatesContainer().SetSensorsExpression(templateId, *this);
    ShowByVisibility(true);
    if (m_closeButton == nullptr && CInfoBarButton::DesktopsEnabled()) {
        MakeButtons();
        LayoutButtons();
    }
}

void CInfoBarCtrl::MakeButtons() {
    constexpr DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    // In the new look the glyphs are the program's icons, normal and under the mouse.
    const struct {
        std::unique_ptr<CInfoBarButton>* button;
        int kind;
        const char* icon;
        const char* hot_icon;
    } made[] = {{&m_closeButton, CInfoBarButton::kind_close, "#385", "#386"},
                {&m_hideButton, CInfoBarButton::kind_hide, "#410", "#412"},
                {&m_hideAllButton, CInfoBarButton::kind_hide_all, "#413", "#414"}};
    UINT id = 1;
    for (const auto& m : made) {
        *m.button = std::make_unique<CInfoBarButton>(m.kind);
        CInfoBarButton& button = **m.button;
        button.Create("", style, RECT{}, this, id++);
        if ((GetUIMode() & ui_mode_new_look) != 0) {
            button.SetIconName(m.icon);
            button.SetHotIconName(m.hot_icon);
            button.SetAlwaysShowCues(true);
            button.SetButtonStyle(CPushButton::style_icon | 0x40, true);
        }
    }
}

CInfoBarButton* CInfoBarCtrl::GetButton(int kind) const {
    switch (kind) {
    case CInfoBarButton::kind_close:
        return m_closeButton.get();
    case CInfoBarButton::kind_hide:
        return m_hideButton.get();
    case CInfoBarButton::kind_hide_all:
        return m_hideAllButton.get();
    default:
        return nullptr;
    }
}

void CInfoBarCtrl::LayoutButtons() {
    if (m_closeButton == nullptr || GetSafeHwnd() == nullptr)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    RECT close{}, hide{}, hideAll{};
    CInfoBarButton::Layout(client, ::GetSystemMetrics(SM_CYMENUSIZE), close, hide, hideAll);
    const std::pair<CInfoBarButton*, RECT> places[] = {
        {m_closeButton.get(), close}, {m_hideButton.get(), hide}, {m_hideAllButton.get(), hideAll}};
    for (const auto& [button, r] : places)
        ::SetWindowPos(button->GetSafeHwnd(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER);
}

void CInfoBarCtrl::OnSize(UINT nType, int cx, int cy) {
    Common_wnd::OnSize(nType, cx, cy);
    LayoutButtons();
}

void CInfoBarCtrl::RequestParentLayout() {
    if (GetSafeHwnd() == nullptr)
        return;
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessageA(parent, WM_SIZE, 0, MAKELPARAM(1, 1));
}

void CInfoBarCtrl::ShowByVisibility(bool anyNonZero) {
    // A template shows the strip for any value but 0; a later change only for a value above 0.
    const long v = SensorLong(sensor_visible);
    const bool show = anyNonZero ? v != 0 : v > 0;
    ::ShowWindow(m_hWnd, show ? SW_SHOW : SW_HIDE);
    RequestParentLayout();
}

void CInfoBarCtrl::SetForceVisible(bool on) {
    m_forceVisible = on;
    if (GetSafeHwnd() != nullptr)
        ::ShowWindow(m_hWnd, SW_SHOW);
}

void CInfoBarCtrl::OnVisibilityChanged() {
    if (GetSafeHwnd() == nullptr || m_forceVisible)
        return;
    ShowByVisibility(false);
}

void CInfoBarCtrl::OnSensorChanged(long sensor) {
    if (sensor == sensor_visible) {
        OnVisibilityChanged();
        return;
    }
    if (GetSafeHwnd() != nullptr)
        InvalidateWhole();
}

COLORREF CInfoBarCtrl::GetClassicBackground() {
    return SensorHasExpression(sensor_background) ? static_cast<COLORREF>(SensorLong(sensor_background))
                                                  : ::GetSysColor(COLOR_BTNSHADOW);
}

LOGFONTA CInfoBarCtrl::GetFont(HDC dc) {
    LOGFONTA f{};
    if ((GetUIMode() & ui_mode_new_look) != 0) {
        std::strncpy(f.lfFaceName, "Arial CE", sizeof f.lfFaceName - 1);
        f.lfHeight = -12;
        f.lfWeight = 700;
        return f;
    }
    const std::string face = SensorHasExpression(sensor_face) ? SensorText(sensor_face) : "Arial";
    std::strncpy(f.lfFaceName, face.c_str(), sizeof f.lfFaceName - 1);
    f.lfHeight = SensorHasExpression(sensor_size) ? -::MulDiv(static_cast<int>(SensorLong(sensor_size)),
                                                              ::GetDeviceCaps(dc, LOGPIXELSY), 72)
                                                  : -14;
    f.lfWeight = !SensorHasExpression(sensor_bold) || SensorLong(sensor_bold) >= 1 ? 700 : 0;
    f.lfItalic = static_cast<BYTE>(SensorLong(sensor_italic));
    return f;
}

BOOL CInfoBarCtrl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CInfoBarCtrl::OnPaint() {
    CPaintDC paint(this);
    const HDC dc = paint.m_hDC;
    const int saved = ::SaveDC(dc);
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    const bool new_look = (GetUIMode() & ui_mode_new_look) != 0;
    if (new_look) {
        controls::fill(dc, r, new_look_background());
    } else {
        const COLORREF back = GetClassicBackground();
        controls::fill(dc, r, back);
        ::SetBkColor(dc, back);
        ::SetTextColor(dc, static_cast<COLORREF>(SensorLong(sensor_text_colour)));
    }
    const int h = r.bottom - r.top - 2;
    int x = r.left + 3;
    const long icon_id = SensorLong(sensor_icon);
    if (HICON icon = h > 0 && icon_id != 0
                         ? icon_manager.GetIconHandleById(icon_id, h, h, CIconManager::fit_largest, nullptr)
                         : nullptr) {
        ::DrawIconEx(dc, r.left + 3, r.top + 1, icon, h, h, 0, nullptr, DI_NORMAL);
        x = r.left + 3 + h + 3;
    }
    if (new_look) {
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
        ::SetBkMode(dc, TRANSPARENT);
    }
    const LOGFONTA lf = GetFont(dc);
    const win32::Font font(::CreateFontIndirect(&lf));
    const std::string text = GetText();
    {
        const win32::Selection selected(dc, font.get());
        if (new_look) {
            RECT place{x, r.top, r.right, r.bottom};
            ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &place, DT_VCENTER | DT_SINGLELINE);
        } else {
            ::ExtTextOut(dc, x, r.top + 1, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
        }
    }
    ::RestoreDC(dc, saved);
}
