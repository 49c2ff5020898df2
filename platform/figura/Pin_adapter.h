// Shapes fastened to a master item (a description pinned to a task's bar) and the adapters that place
// them on a chart: the adapter gives the pin point the shape hangs from, says whether it shows, and
// keeps the row (bar line) the shape belongs to when it has no master.
#pragma once

#include "figura/CEntityDrawObject.h"
#include "vqkernel/kernel_handles.h"
#include "vqkernel/qItem.h"

class Pined_rect_base;

class Pin_adapter {
public:
    Pin_adapter() = default;
    virtual ~Pin_adapter();
    Pin_adapter(const Pin_adapter&) = delete;
    Pin_adapter& operator=(const Pin_adapter&) = delete;

    virtual void Attach(Pined_rect_base* shape) = 0;
    virtual long GetPinPointX() = 0;
    virtual long GetPinPointY() = 0;
    virtual POINT GetPinPoint() = 0;
    virtual bool IsEnabled() = 0;
    virtual bool IsShown() = 0;
    virtual bool HasMasterShape() = 0;
    virtual bool HasRow() = 0;
    // The row (its item) under the pin point; 0 for none.
    virtual kernel::handle_t GetRowAtPinPoint() = 0;
    virtual kernel::handle_t GetBarLineRow() = 0;
    virtual void SetBarLineRow(kernel::handle_t row, bool apply) = 0;
    virtual qItem* GetBarLineItem() = 0;
    virtual void SetBarLineItem(qItem* item) = 0;
};

// A rectangle fastened to a master item: its own pin point (from its data, logical units), the item it
// is fastened to, and the row it stands in on a Gantt chart (by the row's item) with whether that row
// is expanded. An adapter recomputes it when the pin point it reports changes.
class Pined_rect_base : public CEntityDrawObject {
public:
    Pined_rect_base(iSensor_class* sensor_class, CShapeManager* manager);
    ~Pined_rect_base() override;

    virtual long GetPinPointX() const { return m_pin.x; }
    virtual long GetPinPointY() const { return m_pin.y; }
    // The pin point from the shape's own data, never failing.
    POINT GetSafePinPointFromGP() const noexcept { return m_pin; }
    void SetOwnPinPoint(POINT pin) noexcept { m_pin = pin; }

    qItem* GetDirectMasterItem() const noexcept;
    void SetDirectMasterItem(qItem* item) { m_master = qItemPtr(item); }
    bool IsRowExpanded() const noexcept { return m_row_expanded; }
    void SetRowExpanded(bool expanded) noexcept { m_row_expanded = expanded; }
    // The item of the Gantt row the shape stands in (0: none).
    kernel::handle_t GetGanttRow() const noexcept { return m_row; }
    void SetGanttRow(kernel::handle_t row) noexcept { m_row = row; }

    // The pin point the adapter reports moved: the shape lays itself out again from it.
    virtual void UpdateFromPinPoint(POINT pin);
    POINT GetLaidPinPoint() const noexcept { return m_laid; }
    int GetUpdateCount() const noexcept { return m_updates; }

private:
    POINT m_pin{0, 0};
    POINT m_laid{0, 0};
    int m_updates = 0;
    qItemPtr m_master;
    kernel::handle_t m_row = 0;
    bool m_row_expanded = true;
};
