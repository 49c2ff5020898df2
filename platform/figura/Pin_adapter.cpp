#include "figura/Pin_adapter.h"

#include "win32/win32_gdi.h"

Pin_adapter::~Pin_adapter() = default;

Pined_rect_base::Pined_rect_base(iSensor_class* sensor_class, CShapeManager* manager)
    : CEntityDrawObject(sensor_class, 10, manager) {}

Pined_rect_base::~Pined_rect_base() = default;

qItem* Pined_rect_base::GetDirectMasterItem() const noexcept {
    qItem* item = m_master.get();
    return item && !item->is_deleted() ? item : nullptr;
}

void Pined_rect_base::UpdateFromPinPoint(POINT pin) {
    // The rectangle hangs from the pin point: its top-left there, its size kept.
    RECT r = raw_rect();
    ::OffsetRect(&r, pin.x - r.left, pin.y - r.top);
    SetRect(r);
    m_laid = pin;
    ++m_updates;
}
