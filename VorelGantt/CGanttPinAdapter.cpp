#include "VorelGantt/CGanttPinAdapter.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/gantt_chart.h"
#include "VorelGantt/gantt_tree.h"

#include "figura/CMLShapeManager.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_user.h"

#include <cmath>
#include <exception>

POINT CGanttPinAdapter::GetPinPoint(const RECT* bar, long pin, long free_at, long row_lo, long row_hi,
                                    bool across) noexcept {
    long along = free_at;
    if (bar) {
        const long lo = across ? bar->top : bar->left, hi = across ? bar->bottom : bar->right;
        along = pin == pin_start ? lo : pin == pin_finish ? hi : lo + (hi - lo) / 2;
    }
    const long mid = row_lo + (row_hi - row_lo) / 2;
    return across ? POINT{static_cast<LONG>(mid), static_cast<LONG>(along)}
                  : POINT{static_cast<LONG>(along), static_cast<LONG>(mid)};
}

RECT CGanttPinAdapter::box_at(POINT pin, long w, long h, bool across) noexcept {
    if (across)
        return RECT{static_cast<LONG>(pin.x - h / 2), pin.y, static_cast<LONG>(pin.x - h / 2 + h),
                    static_cast<LONG>(pin.y + w)};
    return RECT{pin.x, static_cast<LONG>(pin.y - h / 2), static_cast<LONG>(pin.x + w),
                static_cast<LONG>(pin.y - h / 2 + h)};
}

// ---- the adapter of a pinned shape

CGanttPinAdapter::~CGanttPinAdapter() {
    if (CGanttTaskDo* master = master_shape())
        master->RemovePin(this);
    if (CGanttDrawManager* m = manager())
        m->remove_unmastered_pin(m_shape);
    m_master = 0;
    m_bar_line_row = 0;
}

CGanttDrawManager* CGanttPinAdapter::manager() const noexcept {
    return m_shape ? dynamic_cast<CGanttDrawManager*>(m_shape->GetShapeManager()) : nullptr;
}

CGanttTaskDo* CGanttPinAdapter::master_shape() const noexcept {
    CGanttDrawManager* m = manager();
    return m && m_master ? m->find_task(m_master) : nullptr;
}

void CGanttPinAdapter::drop_master() noexcept {
    if (CGanttTaskDo* previous = master_shape())
        previous->RemovePin(this);
    m_master = 0;
}

void CGanttPinAdapter::Attach(Pined_rect_base* shape) {
    if (shape != m_shape) {
        drop_master();
        if (CGanttDrawManager* m = manager())
            m->remove_unmastered_pin(m_shape);
    }
    m_shape = shape;
    m_active = true;
    CGanttDrawManager* m = manager();
    qItem* master_item = shape ? shape->GetDirectMasterItem() : nullptr;
    if (!master_item) {
        drop_master();
        return;
    }
    CGanttTaskDo* now = m ? m->find_task(master_item->get_handle()) : nullptr;
    if (CGanttTaskDo* previous = master_shape(); previous && previous != now)
        previous->RemovePin(this);
    m_master = now ? master_item->get_handle() : 0;
    if (now) {
        now->RemovePin(this); // never twice in its pins
        now->AddPin(this);
        if (m)
            m->remove_unmastered_pin(shape);
    } else {
        if (m)
            m->add_unmastered_pin(shape, master_item->get_handle());
        m_active = false;
    }
}

long CGanttPinAdapter::GetPinPointX() {
    CGanttTaskDo* master = master_shape();
    if (!master)
        return m_shape ? m_shape->GetPinPointX() : 0;
    const RECT r = master->GetRect();
    const bool along_x = master->IsHorizontal();
    const double start = along_x ? r.left : r.top;
    const double length = along_x ? r.right - r.left : r.bottom - r.top;
    return static_cast<long>(std::trunc(start + length / 2.0));
}

long CGanttPinAdapter::GetPinPointY() {
    return m_shape ? m_shape->GetPinPointY() : 0;
}

POINT CGanttPinAdapter::GetPinPoint() {
    if (!m_shape)
        return POINT{0, 0};
    POINT p = m_shape->GetSafePinPointFromGP();
    CGanttDrawManager* m = manager();
    const bool time_along_x = !(m && m->is_across());
    if (CGanttTaskDo* master = master_shape()) {
        const long across = master->GetRowCenterDP();
        (time_along_x ? p.y : p.x) = static_cast<LONG>(across);
    } else if (m_shape->GetGanttRow() && m && m->chart()) {
        if (const vorel_gantt::CGanttTreeRow* row = m->chart()->Tree().FindRow(m_shape->GetGanttRow())) {
            // The row's top from the first row's, as the chart lays its rows.
            const long across =
                convHimetric2DP(row->top - m->chart()->Tree().FirstRowTop()) + row->GetHeightDP() / 2;
            (time_along_x ? p.y : p.x) = static_cast<LONG>(across);
        }
    }
    if (p.x != m_last_pin.x || p.y != m_last_pin.y) {
        m_last_pin = p;
        m_shape->UpdateFromPinPoint(p);
    }
    return p;
}

bool CGanttPinAdapter::IsShown() {
    if (!m_active || master_shape())
        return m_active;
    // The tree here has no mode that hides pinned shapes: an expanded row shows them.
    return m_shape && m_shape->IsRowExpanded();
}

bool CGanttPinAdapter::HasMasterShape() {
    return master_shape() != nullptr;
}

bool CGanttPinAdapter::HasRow() {
    return m_shape && m_shape->GetGanttRow() != 0;
}

kernel::handle_t CGanttPinAdapter::GetRowAtPinPoint() {
    if (master_shape() || !m_shape)
        return 0;
    CGanttDrawManager* m = manager();
    CGanttChart* chart = m ? m->chart() : nullptr;
    if (!chart)
        return 0;
    const POINT logical = GetPinPoint();
    const POINT medium = chart->Container().get_area().AreaLP2Medium(logical);
    const vorel_gantt::CGanttTreeRow* row = chart->RowAtPoint(medium.x, medium.y);
    return row ? row->item() : 0;
}

void CGanttPinAdapter::redraw_row(kernel::handle_t row) const {
    CGanttDrawManager* m = manager();
    CGanttChart* chart = m ? m->chart() : nullptr;
    const vorel_gantt::CGanttTreeRow* r = chart && row ? chart->Tree().FindRow(row) : nullptr;
    if (!r)
        return;
    const RECT rect = r->GetRowRect();
    if (HWND window = chart->GetHwnd())
        ::InvalidateRect(window, &rect, FALSE);
}

void CGanttPinAdapter::SetBarLineRow(kernel::handle_t row, bool apply) {
    redraw_row(m_bar_line_row);
    m_bar_line_row = row;
    qItem* row_item = row ? qItem::from_handle(row) : nullptr;
    if (row_item && row_item->is_deleted())
        row_item = nullptr;
    m_bar_line_item = qItemPtr(row_item);
    if (!apply)
        return;
    if (m_shape) {
        m_shape->SetBasicVar("Choice", variant(row_item, item_reference_kind));
        // The shape's own script records the choice; a failure leaves the choice made here.
        qItem* self = m_shape->GetDocumentItem();
        try {
            Qarta_vm_commander vm;
            if (row_item)
                vm.set_item("Choice", kernel::binding::item_object(row_item).get());
            else
                vm.set_value("Choice", kernel::script::Value());
            const kernel::script::Value self_value =
                self ? kernel::script::Value::from_object(kernel::binding::item_object(self))
                     : kernel::script::Value();
            (void)vm.evaluate(bar_line_script, self_value, 0x21);
            m_error.clear();
        } catch (const basic_exeption& e) {
            m_error = e.text();
        } catch (const std::exception& e) {
            m_error = e.what();
        }
    }
    redraw_row(m_bar_line_row);
}
