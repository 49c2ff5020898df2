#include "CCodeBarCellDo.h"

#include "shape_support.h"

#include "figura/CDrawArea.h"
#include "figura/CTool.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <cmath>
#include <cstring>

iSensor_class& CCodeBarComponent::component_sensor_class() {
    constexpr auto look = &sensor_calls<&CCodeBarComponent::OnLookChanged>;
    static iSensor_class sensors(nullptr, 15, 0, "CCodeBarComponent",
                                 {{CB_TEXT, nullptr, 8, &sensor_calls<&CCodeBarComponent::OnCodeTextChanged>},
                                  {CB_BACK_COLOR, nullptr, 8, look},
                                  {11003, nullptr, 8, look},
                                  {CB_TEXT_COLOR, nullptr, 8, look},
                                  {CB_FACE, nullptr, 8, look},
                                  {CB_SIZE, nullptr, 8, look},
                                  {CB_BOLD, nullptr, 8, look},
                                  {CB_ITALIC, nullptr, 8, look},
                                  {CB_UNDERLINE, nullptr, 8, look},
                                  {CB_STRIKE, nullptr, 8, look},
                                  {11013, nullptr, 8, look},
                                  {11014, nullptr, 8, look},
                                  {11015, nullptr, 8, look},
                                  {11016, nullptr, 8, look},
                                  {CB_SHOW_TEXT, nullptr, 8, look}});
    return sensors;
}

CCodeBarComponent::CCodeBarComponent(CCodeBarCellDo* pOwner) : CFitClient(1, -1, 0, 0), m_pOwner(pOwner) {
    sensor_set_sensor_class(&component_sensor_class());
}

CCodeBarComponent::~CCodeBarComponent() {
    link(nullptr, 0);
}

long CCodeBarComponent::SensorLong(long id) {
    return to_long_or_zero(SensorGetValue(id));
}

void CCodeBarComponent::SetDocumentItem(CFitServer& server) {
    qEngine_resources::instance().get_templates().SetSensorsExpression(
        static_cast<long>(m_pOwner->GetTemplateKey()), *this);
    link(&server, 0);
    SetCodeText(SensorGetValue(CB_TEXT).ToString().str());
}

void CCodeBarComponent::OnCodeTextChanged() {
    SetCodeText(SensorGetValue(CB_TEXT).ToString().str());
    m_pOwner->RedrawShape();
}

void CCodeBarComponent::OnLookChanged() {
    m_pOwner->RedrawShape();
}

void CCodeBarComponent::Draw(HDC dc, const RECT& rect, float zoom) {
    if (dc == nullptr)
        return;
    const bool show_text = SensorLong(CB_SHOW_TEXT) != 0;
    LOGFONTA font{};
    const long points = SensorLong(CB_SIZE);
    const long pixels = points > 0 ? std::lround(points * 96.0 / 72.0 * zoom) : 0;
    font.lfHeight = pixels > 0 ? -pixels : -8;
    font.lfWeight = SensorLong(CB_BOLD) != 0 ? 800 : 400;
    font.lfItalic = SensorLong(CB_ITALIC) != 0;
    font.lfUnderline = SensorLong(CB_UNDERLINE) != 0;
    font.lfStrikeOut = SensorLong(CB_STRIKE) != 0;
    const std::string face = SensorGetValue(CB_FACE).ToString().str();
    // The face name field holds 31 characters and the terminator.
    std::strncpy(font.lfFaceName, face.empty() ? "Arial" : face.c_str(), sizeof(font.lfFaceName) - 1);
    const win32::Font hfont{::CreateFontIndirect(&font)};
    const win32::Selection selected(dc, hfont.get());
    const COLORREF text_colour = static_cast<COLORREF>(SensorLong(CB_TEXT_COLOR));
    const variant back = SensorGetValue(CB_BACK_COLOR);
    const COLORREF old_text = ::SetTextColor(dc, text_colour);
    const COLORREF old_back =
        ::SetBkColor(dc, back.IsEmpty() ? RGB(255, 255, 255) : static_cast<COLORREF>(back.ToLong()));
    code_bar::DrawCodeBars(dc, rect, m_symbol, show_text, text_colour);
    ::SetBkColor(dc, old_back);
    ::SetTextColor(dc, old_text);
}

CCodeBarCellDo::CCodeBarCellDo(CShapeManager* pManager)
    : CRectFrameDo(nullptr, data_layer, pManager), m_component(std::make_unique<CCodeBarComponent>(this)) {
    SetTrackerKind(tracker_kind);
}

CCodeBarCellDo::~CCodeBarCellDo() {
    m_component.reset();
}

void CCodeBarCellDo::OnBound(CFitServer& server) {
    if (m_component)
        m_component->SetDocumentItem(server);
}

void CCodeBarCellDo::Draw(HDC dc, long, CDrawArea* pArea) {
    if (m_component)
        m_component->Draw(dc, GetRect(pArea), pArea != nullptr ? pArea->GetZoom() : 1.0f);
}
