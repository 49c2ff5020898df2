#include "charts/XY_chart_tool_base.h"

#include "charts/Activity_line_shape.h"
#include "presentation/Presentation_resolver.h"
#include "vqkernel/dataset/collector.h"

#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/gdi_objects.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_gdi.h"

#include "vqcore/string_collate.h"
#include "vqcore/view_holders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

// Style codes of the rows that carry no chart shape.
constexpr std::int32_t activity_style = 0x07D20004;
// Items of this type stand for the shape their annotation owner, then their group master, names.
constexpr std::uint32_t redirected_type = 0x40C00369;
// The repository type of chart shapes.
constexpr const char* shape_type_name = "Shape_gr";

Element_key key_of(const qItem* item, std::uint32_t handle = 0) noexcept {
    if (!item)
        return Element_key{0, 0, handle};
    return Element_key{static_cast<std::int32_t>(item->get_type_code()),
                       static_cast<std::int32_t>(item->get_id_lo()), handle};
}

// The element index orders by compare_elements and looks keys up by their values.
auto by_key(const Element_key& key) {
    return [key](const Element_key& held) { return compare_elements(key, held); };
}

// The key's values, compared on as many components as the index's key count asks (at most the two).
auto by_values(const Element_key& key, const tIndex_base& index) {
    return [values = std::array<variant, 2>{variant(static_cast<long>(key.type)),
                                            variant(static_cast<long>(key.id))},
            count = std::clamp(index.key_count(), 0, 2)](const Element_key& held) {
        return compare_element_to_values(values.data(), count, held);
    };
}

std::int32_t evaluate_style(Shape_property_record& record, qItem* item) {
    try {
        Qarta_vm_commander vm;
        const kernel::script::Value v =
            vm.evaluate_ui(record.template_expression.text(), kernel::binding::to_value(variant(item)));
        return static_cast<std::int32_t>(kernel::binding::to_variant(v).ToLong());
    } catch (...) {
        // A repository without the template table styles its shapes by default.
        return 0;
    }
}

// What an activity's line draws of its element's rectangle, for the area's hit tests: it runs between
// two corners. Data units grow with the time and the chainage, as the element's rectangle was made; a
// milestone draws a mark round its point.
void note_outline(Quad_element_info& e, const Activity_line_shape::Placement& line) {
    if (line.IsMilestone()) {
        e.outline = Quad_element_info::outline_unknown;
        return;
    }
    const bool later = line.end >= line.start;
    const bool farther = line.endLocation >= line.startLocation;
    e.outline = later == farther ? Quad_element_info::outline_falling : Quad_element_info::outline_rising;
}

// The data-set scan of one change hands every changed row to its tool.
class Quad_data_set_manipulator final : public Data_set_manipulator {
public:
    Quad_data_set_manipulator(qThread* thread, Data_container* container, XY_chart_tool_base& owner)
        : Data_set_manipulator(thread, container, 2), m_owner(owner) {
        set_last_setting(10);
    }
    void entry_changed(tIndex_entry& position, int kind) override { m_owner.entry_changed(position, kind); }

private:
    XY_chart_tool_base& m_owner;
};

} // namespace

XY_chart_tool_base::Chart_row XY_chart_tool_base::row_of(const Tree_data_item& row) {
    Chart_row out;
    out.depth = row.level;
    if (row.is_group() || !row.item)
        return out;
    out.item = qItem::from_handle(row.item);
    if (!out.item)
        return out;
    out.kind = out.item->get_type()->Lookup("ShapeKind") == member_property ? 1 : 2;
    return out;
}

Ptr_list<User_assistance_interface*>& chart_assistance_targets() {
    thread_local Ptr_list<User_assistance_interface*> targets;
    return targets;
}

// ---- life ----------------------------------------------------------------------------------------------

XY_chart_tool_base::XY_chart_tool_base() {
    // The scripts' "gui" lists the chart tools among the thread's views.
    join_view_holders(this);
}

XY_chart_tool_base::~XY_chart_tool_base() {
    // No pending update may reach the tool, and the area keeps no index, converter or tool of it.
    if (Update_request_list* list = thread_update_requests())
        list->take(this);
    leave_view_holders(this);
    detach_from_ui_thread();
    // The kernel reports no more changes here, and the contracts that keep the knob find no tool.
    Tree_data_container::unregister_container();
    if (m_contract)
        m_contract->set_accumulator_provider(nullptr);
    if (m_knob)
        m_knob->forget_tool();
    if (m_pArea) {
        m_pArea->set_quad_index(nullptr);
        m_pArea->set_quad_converter(nullptr);
        m_pArea->set_collection_tool(nullptr);
    }
    // The lines the chart made leave the manager with it: the manager may outlive the chart, and would
    // otherwise keep every line, and its activity, alive until it goes itself.
    release_element_shapes();
    m_pQuadIndex.reset();
    m_itemIndex.clear();
    m_auxIndex.clear();
    m_pool.reset();
}

void XY_chart_tool_base::forget_draw_area(CDrawArea* pArea) {
    if (m_pArea == pArea)
        m_pArea = nullptr;
}

void XY_chart_tool_base::set_shape_manager(CEntityShapeManager* pManager) {
    m_pManager = pManager;
    base_converter().attach_shape_manager(dynamic_cast<CTimeLocShapeManager*>(pManager));
}

void XY_chart_tool_base::set_draw_area(CDrawArea* pArea) {
    if (m_pArea && m_pArea != pArea) {
        m_pArea->set_quad_index(nullptr);
        m_pArea->set_quad_converter(nullptr);
        m_pArea->set_collection_tool(nullptr);
    }
    m_pArea = pArea;
    if (m_pArea) {
        m_pArea->set_collection_tool(this);
        hand_index_to_area();
    }
}

void XY_chart_tool_base::hand_index_to_area() {
    if (!m_pArea)
        return;
    m_pArea->set_quad_index(m_pQuadIndex.get());
    m_pArea->set_quad_converter(m_pQuadIndex ? &base_converter() : nullptr);
}

void XY_chart_tool_base::attach_to_ui_thread() {
    auto& targets = chart_assistance_targets();
    if (targets.find(this) == nullptr)
        targets.ptr_list_push_front(this);
}

void XY_chart_tool_base::detach_from_ui_thread() {
    auto& targets = chart_assistance_targets();
    if (auto* node = targets.find(this))
        targets.remove(node);
}

// ---- updates -------------------------------------------------------------------------------------------

long XY_chart_tool_base::collect_shapes(long) {
    rebuild(1);
    return 0;
}

void XY_chart_tool_base::request_full_refresh() {
    queue_update(chart_update::refresh_full);
}

void XY_chart_tool_base::queue_update(std::uint32_t code) {
    request_content_update(this, code);
}

long XY_chart_tool_base::update_content(long, Update_content_commands* commands) {
    std::uint32_t highest = 0;
    if (commands)
        while (std::unique_ptr<Update_content_command> c = commands->take_first())
            highest = std::max(highest, c->code());
    switch (highest) {
    case chart_update::refresh_full:
        rebuild(0x100);
        break;
    case chart_update::refresh_columns:
    case chart_update::refresh_presenter:
    case chart_update::refresh_all_views:
        rebuild(1);
        break;
    default:
        break;
    }
    return 0;
}

// ---- building ------------------------------------------------------------------------------------------

void XY_chart_tool_base::release_element_shapes() {
    // The manager owns the shapes: the ones the elements made leave it, all at once. A shape registered
    // by someone else stays theirs.
    m_madeLines.clear();
    if (!m_pManager)
        return;
    std::vector<CShape*> shapes;
    shapes.reserve(m_pool.size());
    m_pool.for_each([&](Quad_element_info& e) {
        if (e.info.shape && !(e.sign_mask & Quad_element_info::registered_shape))
            shapes.push_back(e.info.shape);
        e.info.shape = nullptr;
    });
    m_pManager->DeleteShapes(shapes);
}

void XY_chart_tool_base::drop_all_elements() {
    // The elements' shapes go before the elements, and what was kept of their paint with them.
    release_element_shapes();
    m_painted.clear();
    // The area gives up the index before it goes.
    if (m_pArea) {
        m_pArea->set_quad_index(nullptr);
        m_pArea->set_quad_converter(nullptr);
    }
    base_converter().attach_quad_index(nullptr);
    m_pQuadIndex.reset();
    m_itemIndex.clear();
    m_pool.reset();
}

void XY_chart_tool_base::rebuild(std::uint32_t flags) {
    ++m_nRebuilds;
    m_nLastRebuildFlags = flags;
    drop_all_elements();
    if (m_pServerItem) {
        // The contract is replaced by its clone, which resolves anew what the flags name: 1 the rows and
        // their collection instructions, 0x100 the same as the presentation names them.
        if (m_contract) {
            Tree_data_container::unregister_container();
            m_contract->set_accumulator_provider(nullptr);
            Presentation_contract* clone = Presentation_resolver(m_contract.get()).clone(flags);
            m_contract = clone;
            m_pRows = nullptr;
            m_pPlacer = nullptr;
        }
        build_chart_presentation(0);
    } else {
        build_chart();
    }
    if (m_pArea) {
        m_pArea->invalidate_visible_area(true);
        m_pArea->UpdateArea(0, 0, nullptr);
    }
}

void XY_chart_tool_base::build_chart() {
    Quad_rect extent;
    if (m_pArea) {
        // A drawing without width or height still gives the index a first extent to grow from.
        RECT drawing = m_pArea->GetLogDrawingRect();
        if (drawing.right - drawing.left == 0 || drawing.bottom - drawing.top == 0)
            drawing = RECT{0, 0, 1000, 1000};
        base_converter().device_to_data_rect(extent, drawing);
    }
    m_pQuadIndex = std::make_unique<Quad_index>(extent);
    base_converter().attach_quad_index(m_pQuadIndex.get());
    if (m_pRows && !m_pRows->empty()) {
        Shape_property_record record;
        Level_parent_table parents;
        std::vector<Quad_placement> batch;
        batch.reserve(static_cast<std::size_t>(m_pRows->size()));
        // The rows come in the presentation's order, not the items': their keys go into the element
        // index sorted, once the walk is over, each then after the last.
        std::vector<Element_key> keys;
        keys.reserve(static_cast<std::size_t>(m_pRows->size()));
        m_pDeferredKeys = &keys;
        {
            // The rows hold still while the walk reads them: a shared hold of the set's index, and a
            // read position the index moves with its entries.
            tIndex_guard<Tree_data_item> hold(
                &Qarta_server::lock_state_of(Qarta_server::get_current_calling_thread()),
                &m_pRows->lock_record(), 1);
            tIndex_entry position;
            if (m_pRows->attach_position_at_row(0, position) >= 0) {
                do {
                    const Tree_data_item* row = position.get<Tree_data_item>();
                    // Hidden rows are left out only while the set passes over its hidden entries.
                    if (row && position.is_shown()) {
                        const Chart_row r = row_of(*row);
                        Quad_element_info* e = nullptr;
                        std::int8_t level = -1;
                        const int status = make_row_element(r, record, parents, e, level);
                        if (e)
                            batch.push_back(Quad_placement{0, e, status, level});
                    }
                } while (position.next_into(position));
            }
            position.detach();
        }
        m_pDeferredKeys = nullptr;
        std::stable_sort(keys.begin(), keys.end(), [](const Element_key& a, const Element_key& b) {
            return compare_item_keys(a.type, a.id, b.type, b.id) == tIndex_order::held_before;
        });
        const bool append = m_itemIndex.empty();
        m_itemIndex.set_worker_thread(Qarta_server::get_current_calling_thread());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const Element_key& key = keys[i];
            // An item shown by two rows is registered once, by its first element.
            if (!append)
                m_itemIndex.insert_sorted(key, by_key(key));
            else if (i == 0 || compare_elements(key, keys[i - 1]) != tIndex_order::equal)
                m_itemIndex.insert_row(m_itemIndex.size(), key);
        }
        // The elements stay where the walk made them until every one exists: nothing deletes any in
        // between, so the pool does not move them.
        Quad_index::place_batch(
            batch, [&](const Quad_placement& p) { place_row_element(*p.element, p.status, p.level); });
    }
    if (m_pManager)
        m_pManager->create_additional_shape_infos(*m_pQuadIndex);
    hand_index_to_area();
}

// ---- the presentation ----------------------------------------------------------------------------------

qCollection* XY_chart_tool_base::get_shapes_source() const {
    qItem* owner = m_pServerItem.get();
    if (!m_pManager || !owner || m_pManager->get_shapes_source_var().empty())
        return nullptr;
    return owner->get_collection(m_pManager->get_shapes_source_var());
}

std::string XY_chart_tool_base::get_presentation_name() const {
    return m_pManager ? m_pManager->get_presentation_name() : std::string();
}

std::string XY_chart_tool_base::get_default_presentation_name() const {
    return m_pManager ? m_pManager->get_default_presentation_name() : std::string();
}

void XY_chart_tool_base::build_chart_presentation(long) {
    // Whatever index the area held is gone: it holds none until this build gives it one.
    hand_index_to_area();
    if (!m_contract) {
        m_contract = new Presentation_contract();
        if (!m_knob)
            m_knob = make_knob();
        m_contract->set_knob(m_knob.get());
    }
    // Without a manager the names are empty and there is no source: no presentation is found.
    m_contract->set_source_collection(get_shapes_source());
    m_contract->set_knob_parameter_text(vq_string(get_presentation_name().c_str()));
    m_contract->set_presentation_name(vq_string(get_default_presentation_name().c_str()));
    m_contract->set_index_set_observer(static_cast<Index_set_observer_interface*>(this));
    // The kernel's changes of the collected items reach this tool.
    m_contract->set_accumulator_provider(this);
    // The chart needs its rows before it draws.
    m_contract->set_force_synchronous(true);
    Presentation_resolver resolver(m_contract.get());
    Presentation_header* header = m_pManager ? resolver.get_presentation_header() : nullptr;
    if (!header)
        return;
    qItem* server = area_server_item();
    qType* source_type = resolver.get_source_type();
    // The repository's tools may prepare a presentation that has no settings yet; the instructions
    // are then resolved anew.
    if (!resolver.peek_general_settings()) {
        run_repository_hook(hook_prepare, source_type, server, signature_text(header->get_signature()));
        m_contract->set_collector_instructions(nullptr);
    }
    run_repository_hook(hook_before_collect, source_type, server, std::string());
    Tree_data_index_set* rows = resolver.get_active_set();
    // The items the shape rows stand on are followed for this source type from now on.
    {
        Shape_property_record record;
        register_association_containers(resolver.get_source_type(), record);
    }
    if (!rows)
        return;
    m_pRows = rows;
    m_pPlacer = resolver.get_data_collector();
    build_chart();
    if (m_pArea) {
        m_pArea->set_selector(selector_tool_id());
        const Id_presentation_filter* filter = resolver.get_id_presentation_filter();
        m_pArea->set_has_id_filter_enabled(filter && !filter->is_empty());
    }
}

qItem* XY_chart_tool_base::area_server_item() const {
    // The item behind the drawing's server, where the manager names one; else the item the control
    // that hosts the chart handed over.
    if (CFitClient* server = m_pManager ? m_pManager->GetDrawAreaServer() : nullptr) {
        void* out = nullptr;
        if (server->get_data_server(&out, 0, 0) == CFitClient::server_item)
            return static_cast<qItem*>(out);
    }
    return m_pServerItem.get();
}

std::string XY_chart_tool_base::signature_text(const Presentation_signature& signature) {
    return signature.get_kind() == Presentation_signature::kind_string ? signature.get_name().str()
                                                                       : std::to_string(signature.get_id());
}

namespace {
XY_chart_tool_base::Presentation_maker& chart_presentation_maker() {
    static XY_chart_tool_base::Presentation_maker maker;
    return maker;
}
} // namespace

void XY_chart_tool_base::set_presentation_maker(Presentation_maker maker) {
    chart_presentation_maker() = std::move(maker);
}

bool XY_chart_tool_base::run_repository_hook(int operation, qType* source_type, qItem* server,
                                             const std::string& signature) {
    Qarta_vm_commander vm;
    kernel::script::Script_machine& machine = vm.machine();
    const kernel::script::Value* tools = Qarta_vm_access(machine).get_variable_ptr("vorelTools", 0x130000);
    auto* item = tools ? dynamic_cast<kernel::script::Script_item*>(tools->object()) : nullptr;
    if (!item)
        return false;
    using kernel::script::Value;
    // The presentation object tells this chart when a script changes the presentation; the script
    // keeps it alive as long as it holds it.
    const Presentation_maker& make = chart_presentation_maker();
    Value presentation = make ? make(m_contract.get(), this, m_alive) : Value();
    // As for the sheets' tools: the type by name, the presentation object, the chart's own item and,
    // for the first, the signature text.
    std::vector<Value> args = {Value::from_text(source_type ? source_type->GetName() : std::string()),
                               presentation, server ? kernel::binding::to_value(variant(server)) : Value()};
    if (operation == hook_prepare)
        args.push_back(Value::from_text(signature));
    try {
        return Qarta_vm_ui::ucall_vm_iitem_operation(machine, *item, operation,
                                                     kernel::script::Args(args.data(), args.size()));
    } catch (const std::exception&) {
        // The tools' failure leaves the presentation as the repository keeps it.
        return false;
    }
}

void XY_chart_tool_base::attach_element_shape(Quad_element_info& e, std::int32_t kind,
                                              const Shape_property_record& record) {
    auto* manager = dynamic_cast<CTimeLocShapeManager*>(m_pManager);
    if (manager && collection_tool_id() != Time_loc_quad_unit_converter::collection_tool_id &&
        kind != chart_kind::activity) {
        // A value chart paints its figures' pins itself.
        e.draw_flags |= Quad_element_info::draw_shape_on_demand;
        return;
    }
    if (!manager || kind != chart_kind::activity ||
        collection_tool_id() != Time_loc_quad_unit_converter::collection_tool_id)
        return;
    // The line itself is made only when it is hit, chosen or asked for (shape_of); until then the tool
    // paints the activity without it (draw_element). The element knows already which way it runs.
    Activity_line_shape::Placement placement;
    if (!Activity_line_shape::ReadPlacement(e.info.item.get(), record, placement))
        return;
    e.draw_flags |= Quad_element_info::draw_shape_on_demand;
    forget_painted(e.info.self);
    note_outline(e, placement);
    if (m_pQuadIndex)
        m_pQuadIndex->outlines_changed();
}

CShape* XY_chart_tool_base::shape_of(Quad_element_info& e) {
    if (e.info.shape || !(e.draw_flags & Quad_element_info::draw_shape_on_demand) ||
        collection_tool_id() != Time_loc_quad_unit_converter::collection_tool_id)
        return e.info.shape;
    auto* manager = dynamic_cast<CTimeLocShapeManager*>(m_pManager);
    if (!manager)
        return nullptr;
    auto line = std::make_unique<Activity_line_shape>(manager);
    Shape_property_record record;
    if (!line->ReadActivity(e.info.item.get(), record))
        return nullptr;
    line->SetDocumentItem(e.info.item.get());
    line->set_element_handle(e.info.self);
    line->SetShapeFlags(shape_flags::unbound, false);
    e.info.shape = manager->AddShape(std::move(line));
    if (e.info.shape)
        m_madeLines.push_back(e.info.self);
    return e.info.shape;
}

void XY_chart_tool_base::draw_value_pin(const Quad_element_info& e, HDC dc) {
    // The pin of the figure, and a stem down to the value 0: the chart reads as its values.
    POINT pin, base;
    base_converter().data_to_device_point(pin, POINT{e.rect.left, e.rect.top});
    base_converter().data_to_device_point(base, value_zero_of(e.rect));
    gdi.SetPen(dc, PS_SOLID, 1, value_pin_colour);
    ::MoveToEx(dc, pin.x, pin.y, nullptr);
    ::LineTo(dc, base.x, base.y);
    gdi.SetBrush(dc, value_pin_colour);
    ::Rectangle(dc, pin.x - value_pin_half, pin.y - value_pin_half, pin.x + value_pin_half + 1,
                pin.y + value_pin_half + 1);
}

POINT XY_chart_tool_base::value_zero_of(const Quad_rect& r) const {
    // The value is the first coordinate of a location-value chart and the second of the others.
    if (collection_tool_id() == Loc_hi_quad_unit_converter::collection_tool_id)
        return POINT{0, r.top};
    return POINT{r.left, 0};
}

bool XY_chart_tool_base::draw_element(Quad_element_info& e, HDC dc, CDrawArea& area) {
    if (e.info.shape || !(e.draw_flags & Quad_element_info::draw_shape_on_demand))
        return false;
    if (collection_tool_id() != Time_loc_quad_unit_converter::collection_tool_id) {
        draw_value_pin(e, dc);
        return true;
    }
    if (!m_pPaintRecord) {
        // The paint's first line: what was kept holds only for the same mapping and zoom.
        m_pPaintManager = dynamic_cast<CTimeLocShapeManager*>(m_pManager);
        if (!m_pPaintManager)
            return false;
        m_pPaintRecord = std::make_unique<Shape_property_record>();
        const std::uint64_t stamp = m_pPaintManager->GetMappingStamp();
        const float zoom = m_pPaintManager->GetCurrentZoom();
        if (stamp != m_nPaintedStamp || zoom != m_fPaintedZoom) {
            m_painted.clear();
            m_nPaintedStamp = stamp;
            m_fPaintedZoom = zoom;
        }
    }
    if (!m_pPaintManager)
        return false;
    const std::uint32_t slot = Chart_element_pool::slot_of(e.info.self);
    if (slot >= m_pool.slot_count())
        return true;
    if (slot >= m_painted.size())
        m_painted.resize(m_pool.slot_count(), Painted_line{});
    Painted_line& line = m_painted[slot];
    const qItem* activity = e.info.item.get();
    if (line.handle != e.info.self) {
        Activity_line_shape::Placement placement;
        if (!Activity_line_shape::ReadPlacement(activity, *m_pPaintRecord, placement)) {
            line.handle = 0;
            return true;
        }
        // As the activity's line maps its ends.
        line.start = m_pPaintManager->TimeLoc2Draw(placement.start, placement.startLocation);
        line.end = m_pPaintManager->TimeLoc2Draw(placement.end, placement.endLocation);
        line.colour = (placement.colour != 0 ? placement.colour : Activity_line_shape::default_colour) |
                      (placement.IsMilestone() ? 1u << 24 : 0u);
        // A manager that does not tell when its mapping changes has its lines mapped at every paint.
        line.handle = m_nPaintedStamp != 0 ? e.info.self : 0;
    }
    Activity_line_shape::DrawActivity(dc, &area, line.start, line.end, line.colour & 0xFFFFFF,
                                      (line.colour >> 24) != 0, activity);
    return true;
}

void XY_chart_tool_base::forget_painted(std::uint32_t handle) noexcept {
    const std::uint32_t slot = Chart_element_pool::slot_of(handle);
    if (slot < m_painted.size() && m_painted[slot].handle == handle)
        m_painted[slot].handle = 0;
}

void XY_chart_tool_base::shapes_painted(CDrawArea& area) {
    // The numbers are read afresh at the next paint.
    m_pPaintRecord.reset();
    m_pPaintManager = nullptr;
    if (&area != m_pArea || m_madeLines.empty())
        return;
    // A line made stays while it shows, is chosen, under the mouse's mark or dragged; the others go at
    // once (what shows of them the tool paints without them).
    std::vector<CShape*> going;
    std::size_t kept = 0;
    for (const std::uint32_t handle : m_madeLines) {
        Quad_element_info* e = m_pool.element_of(handle);
        if (!e || !e->info.shape)
            continue;
        const bool shown = (e->draw_flags & Quad_element_info::draw_shown) != 0;
        e->draw_flags &= static_cast<std::uint8_t>(~Quad_element_info::draw_shown);
        CShape* shape = e->info.shape;
        if (!m_pManager || !m_pManager->HoldsShape(shape)) {
            e->info.shape = nullptr;
            continue;
        }
        const auto tracking = [shape] {
            const auto* line = dynamic_cast<const Activity_line_shape*>(shape);
            return line && line->IsTracking();
        };
        if (shown || (e->draw_flags & Quad_element_info::draw_selected) || area.IsSelected(shape) ||
            area.GetHiLightedFig() == shape || tracking()) {
            m_madeLines[kept++] = handle;
            continue;
        }
        e->info.shape = nullptr;
        going.push_back(shape);
    }
    m_madeLines.resize(kept);
    if (!going.empty())
        m_pManager->DeleteShapes(going);
}

bool XY_chart_tool_base::replace_item_element(const qItem* item) {
    Shape_property_record record;
    return replace_item_element(item, record);
}

bool XY_chart_tool_base::replace_item_element(const qItem* item, Shape_property_record& record) {
    Quad_element_info* e = find_element(item);
    if (!e || !m_pQuadIndex || (e->sign_mask & Quad_element_info::registered_shape))
        return false;
    const bool shape_row = item->get_type()->Lookup("ShapeKind") == member_property;
    const std::int32_t kind =
        shape_row ? static_cast<std::int32_t>(Shape_property_record::read_long(item, record.ShapeKind))
                  : std::int32_t{chart_kind::activity};
    replace_element(e, kind, record);
    return true;
}

void XY_chart_tool_base::replace_element(Quad_element_info* e, std::int32_t kind,
                                         Shape_property_record& record) {
    const qItem* item = e->info.item.get();
    const bool drawn = e->info.shape && m_pManager && m_pManager->HoldsShape(e->info.shape);
    const RECT before = drawn && m_pArea ? e->info.shape->GetDrawRect(m_pArea) : RECT{0, 0, 0, 0};
    if (e->sign_mask & Quad_element_info::on_pseudo_root)
        m_pQuadIndex->remove_from_pseudo_root(*e);
    else
        m_pQuadIndex->remove_placed(*e);
    e->sign_mask &=
        static_cast<std::uint8_t>(~(Quad_element_info::index_bits | Quad_element_info::on_pseudo_root));
    e->first_entry = nullptr;
    std::int8_t level = -1;
    const int status = item_rect(e->rect, level, item, kind, record);
    // The line is read before the element goes back into the index, which files it by its outline.
    e->outline = Quad_element_info::outline_unknown;
    const bool line_on_demand = (e->draw_flags & Quad_element_info::draw_shape_on_demand) != 0;
    if (line_on_demand) {
        forget_painted(e->info.self);
        Activity_line_shape::Placement placement;
        if (Activity_line_shape::ReadPlacement(item, record, placement))
            note_outline(*e, placement);
    }
    if (drawn)
        if (auto* line = dynamic_cast<Activity_line_shape*>(e->info.shape))
            line->ReadActivity(item, record);
    if (status < placement::no_element)
        place_element(*e, status, level);
    if (m_pArea) {
        if (drawn)
            m_pArea->InvalidateLogRect(before);
        // A line that was not drawn may come into the view: where it goes now is drawn again.
        CShape* after = drawn ? e->info.shape : line_on_demand ? shape_of(*e) : nullptr;
        if (after)
            m_pArea->InvalidateLogRect(after->GetDrawRect(m_pArea));
    }
}

// ---- associated items ----------------------------------------------------------------------------------

void XY_chart_tool_base::register_association_containers(qType* source_type,
                                                         const Shape_property_record& record) {
    m_pSourceType = source_type;
    qItem* owner = source_type ? source_type->GetTypeQItem() : nullptr;
    if (!owner)
        return;
    qEngine_resources& resources = qEngine_resources::instance();
    const qType* shape = resources.get_qtype("Shape_gr");
    // The figure type is whatever type the shapes' "Figure" property holds.
    const qMember* figure_member = shape ? shape->get_member(shape->get_property_no("Figure")) : nullptr;
    const qType* figure = figure_member && figure_member->referenced_type != 0
                              ? resources.get_qtype(figure_member->referenced_type)
                              : nullptr;
    struct Association {
        const qType* owner_type;
        int member;
        std::uint16_t id;
        std::initializer_list<const char*> fields;
    };
    const Association associations[] = {
        {shape, record.Activity, association_activity, {"StartDate", "EndDate", "StartLoc", "EndLoc"}},
        {figure,
         record.Figure_FigurePos,
         association_figure_pos,
         {"StartPinX", "StartPinY", "Width", "Height", "StretchWidth", "StretchHeight", "DeltaStartPinX",
          "DeltaStartPinY"}},
        {figure,
         record.Figure_ActivityLink,
         association_activity_link,
         {"PosStartDate", "PosEndDate", "PosStartLoc", "PosEndLoc", "TimeOffset"}},
        {shape,
         record.Ruller,
         association_ruler,
         {"StartDate", "StartLoc", "EndDate", "EndLoc", "AreaSize", "AlignType"}},
        {shape,
         record.MultiChart,
         association_multi_chart,
         {"StartDate", "EndDate", "StartLoc", "EndLoc", "ProjectSize", "ViewWidth", "AlignType"}},
    };
    for (const Association& a : associations) {
        // A repository without the chart's types or members follows nothing there.
        if (!a.owner_type || a.member < 0)
            continue;
        Extra_fields_info extra(0);
        for (const char* field : a.fields)
            extra.add_field(field);
        register_association_container(a.owner_type, static_cast<std::uint16_t>(a.member), owner, a.id,
                                       &extra, true, nullptr);
    }
}

qItem* XY_chart_tool_base::associated_shape(std::uint16_t container_id, const qItem* moved,
                                            const Shape_property_record& record) {
    using R = Shape_property_record;
    switch (container_id) {
    case association_activity:
        return R::read_item(moved, record.activity_numbers(moved->get_type()).Shape);
    case association_figure_pos:
        return R::read_item(R::read_item(moved, record.FigurePos_Figure), record.Figure_Shape);
    case association_activity_link:
        return R::read_item(R::read_item(moved, record.ActivityLink_Figure), record.Figure_Shape);
    case association_ruler:
        return R::read_item(moved, record.Ruller_Shape);
    case association_multi_chart:
        return R::read_item(moved, record.MultiChart_Shape);
    default:
        return nullptr;
    }
}

bool XY_chart_tool_base::update_associated_shapes(const Container_info* container,
                                                  Item_move_message* messages,
                                                  Shape_property_record& record) {
    bool placed = false;
    if (!container || !m_pQuadIndex)
        return false;
    for (Item_move_message* m = messages; m; m = m->next) {
        if (m->flag_a || m->flag_b || !m->item)
            continue;
        const qItem* shape = associated_shape(container->get_id(), m->item.get(), record);
        Quad_element_info* e = shape ? find_element(shape) : nullptr;
        if (!e || (e->sign_mask & Quad_element_info::registered_shape))
            continue;
        // A shape item is placed by its kind as it is now; any other element by the kind it was made with.
        const qItem* item = e->info.item.get();
        const bool shape_type =
            item && item->get_type() && item->get_type()->GetName().size() == std::strlen(shape_type_name) &&
            string_collate_compare(item->get_type()->GetName().c_str(), shape_type_name) == 0;
        const std::int32_t kind =
            shape_type ? static_cast<std::int32_t>(Shape_property_record::read_long(item, record.ShapeKind))
                       : e->info.item_value;
        replace_element(e, kind, record);
        if (m_pArea)
            m_pArea->verify_shape_element_on_next_draw(*e);
        placed = true;
    }
    return placed;
}

Quad_element_info* XY_chart_tool_base::make_element(const Quad_rect& rect, const Shape_info& info) {
    return m_pool.push(rect, info);
}

int XY_chart_tool_base::make_row_element(const Chart_row& row, Shape_property_record& record,
                                         Level_parent_table& parents, Quad_element_info*& out,
                                         std::int8_t& level) {
    out = nullptr;
    level = -1;
    if (row.kind == 0 || !row.item)
        return placement::no_element;
    qItem* item = row.item;
    std::int32_t kind = 0, value = 0, style = 0;
    switch (row.kind) {
    case 1:
        kind = Shape_property_record::read_long(item, record.ShapeKind);
        value = Shape_property_record::read_long(item, record.SystemLayerNewId);
        style = evaluate_style(record, item);
        break;
    case 2: {
        kind = chart_kind::activity;
        const Activity_numbers& a = record.activity_numbers(item->get_type());
        value = Shape_property_record::read_long(Shape_property_record::read_item(item, a.HistoryMasterShape),
                                                 record.SystemLayerNewId);
        style = activity_style;
        break;
    }
    case 20:
    case 21:
        kind = chart_kind::band_first, value = -2, style = row.kind == 20 ? 0x0BC30000 : 0x0BC30001;
        break;
    case 22:
        kind = chart_kind::band_second, value = -2, style = 0x0BC40000;
        break;
    case 23:
        kind = chart_kind::band_third, value = -2, style = 0x0BC50000;
        break;
    default:
        break;
    }
    if (item->get_type_code() == redirected_type) {
        qItem* redirected = item;
        if (qItem* owner = Shape_property_record::read_item(redirected, record.AnnotationOwner))
            redirected = owner;
        if (qItem* master = Shape_property_record::read_item(redirected, record.GroupMaster))
            redirected = master;
        if (redirected != item) {
            item = redirected;
            kind = Shape_property_record::read_long(item, record.ShapeKind);
        }
    }
    Quad_rect rect;
    const int status = item_rect(rect, level, item, kind, record);
    if (status >= placement::no_element)
        return placement::no_element;
    // The element keeps its kind where a registered shape keeps its own: a later re-placing reads it
    // back. The value is the layer the row's shape goes on.
    Shape_info info;
    info.item = qItemPtr(item);
    info.item_value = kind;
    info.layer = value;
    info.template_key = style;
    Quad_element_info* e = make_element(rect, info);
    e->info.parent = parents.parent_for(row.depth);
    parents.set(row.depth, e->info.self);
    insert_into_element_index(*e);
    attach_element_shape(*e, kind, record);
    out = e;
    return status;
}

void XY_chart_tool_base::place_element(Quad_element_info& e, int status, int level) {
    Quad_index* q = m_pQuadIndex.get();
    if (!q)
        return;
    auto flags = [&](std::uint8_t set, std::uint8_t clear) {
        e.sign_mask = static_cast<std::uint8_t>((e.sign_mask & ~clear) | set);
    };
    // Every placement is whole or nothing: a failed sign takes back the signs already added.
    switch (status) {
    case placement::rect_scaled:
        flags(Quad_element_info::placed_rect, Quad_element_info::placed_point);
        q->add_element_auto(e);
        break;
    case placement::rect_with_level:
        flags(0, Quad_element_info::placed_point | Quad_element_info::placed_rect);
        if (level < 0)
            q->add_element_auto(e);
        else
            q->add_element_at_level(e, level);
        break;
    case placement::point_with_level:
        flags(Quad_element_info::placed_point, Quad_element_info::placed_rect);
        q->add_element_at_level(e, level);
        break;
    case placement::rect_partly_scaled:
        flags(Quad_element_info::placed_point, Quad_element_info::placed_rect);
        q->add_element_auto(e);
        break;
    case placement::whole_chart:
        flags(Quad_element_info::placed_rect | Quad_element_info::on_pseudo_root,
              Quad_element_info::placed_point);
        q->attach_to_pseudo_root(e);
        break;
    default:
        break;
    }
}

void XY_chart_tool_base::place_row_element(Quad_element_info& e, int status, int level) {
    Quad_index* q = m_pQuadIndex.get();
    if (!q)
        return;
    if (status != placement::rect_with_level || level < 0) {
        place_element(e, status, level);
        return;
    }
    // A rectangle at a level of its own goes in sign by sign; the signs added before a failure stay.
    e.sign_mask &=
        static_cast<std::uint8_t>(~(Quad_element_info::placed_point | Quad_element_info::placed_rect));
    const std::uint32_t signs = Quad_index::sign_quadrants_of(e.rect);
    if (!q->ensure_roots(e, signs))
        return;
    e.level = static_cast<std::int8_t>(std::min(level, Quad_index::max_element_level));
    for (std::uint32_t sign : {8u, 4u, 2u, 1u})
        if ((signs & sign) && !q->add_element(e.level, e, sign))
            return;
}

Quad_element_info* XY_chart_tool_base::place_row(const Chart_row& row, Level_parent_table& parents) {
    Quad_element_info* e = nullptr;
    std::int8_t level = -1;
    const int status = make_row_element(row, m_pScan->properties, parents, e, level);
    if (e)
        place_row_element(*e, status, level);
    return e;
}

void XY_chart_tool_base::rebuild_quad_index(long) {
    if (!m_pQuadIndex)
        return;
    Quad_rect extent;
    if (m_pArea)
        base_converter().device_to_data_rect(extent, m_pArea->GetLogicalRect());
    m_pQuadIndex->reset();
    m_pQuadIndex->init_roots(extent);
    Shape_property_record record;
    std::vector<Quad_placement> batch;
    batch.reserve(m_pool.size());
    m_pool.for_each([&](Quad_element_info& e) {
        e.sign_mask &=
            static_cast<std::uint8_t>(~(Quad_element_info::index_bits | Quad_element_info::on_pseudo_root));
        e.first_entry = nullptr;
        std::int8_t level = -1;
        // The element was placed by the kind it was made with, whatever the item says of it since.
        const int status = item_rect(e.rect, level, e.info.item.get(), e.info.item_value, record);
        batch.push_back(Quad_placement{0, &e, status, level});
    });
    Quad_index::place_batch(batch,
                            [&](const Quad_placement& p) { place_element(*p.element, p.status, p.level); });
}

// ---- shapes and lookups --------------------------------------------------------------------------------

void XY_chart_tool_base::register_shape(CShape* pShape) {
    if (!pShape)
        return;
    Shape_property_record record;
    Shape_info info;
    qItem* item = pShape->GetDocumentItem();
    info.item = qItemPtr(item);
    info.z_order = static_cast<std::int32_t>(pShape->GetZOrder());
    info.item_value = item ? Shape_property_record::read_long(item, record.ShapeKind) : 0;
    info.template_key = static_cast<std::int32_t>(pShape->GetTemplateKey());
    info.layer = static_cast<std::int32_t>(pShape->GetDrawLayerId());
    info.shape = pShape;
    Quad_element_info* e = make_element(Quad_rect{}, info);
    e->sign_mask |= Quad_element_info::registered_shape;
    pShape->set_element_handle(e->info.self);
    pShape->SetShapeFlags(8, true);
    insert_into_element_index(*e);
}

void XY_chart_tool_base::insert_into_element_index(const Quad_element_info& e) {
    const Element_key key = key_of(e.info.item.get(), e.info.self);
    if (m_pDeferredKeys) {
        m_pDeferredKeys->push_back(key);
        return;
    }
    m_itemIndex.set_worker_thread(Qarta_server::get_current_calling_thread());
    // A chart's rows mostly come in the order of their items: such a key goes after the last at once.
    const int size = m_itemIndex.size();
    if (size > 0 && by_key(key)(*m_itemIndex.at_row(size - 1)) == tIndex_order::held_before) {
        m_itemIndex.insert_row(size, key);
        return;
    }
    m_itemIndex.insert_sorted(key, by_key(key));
}

void XY_chart_tool_base::remove_from_element_index(const Quad_element_info& e) {
    const Element_key key = key_of(e.info.item.get());
    m_itemIndex.set_worker_thread(Qarta_server::get_current_calling_thread());
    tIndex_entry found(false);
    if (m_itemIndex.find_by_values(by_values(key, m_itemIndex), &found) == tIndex_order::equal) {
        // Only the element's own entry: another element of the same item keeps its registration.
        if (found.get<Element_key>()->handle == e.info.self)
            m_itemIndex.erase(found);
    }
}

Quad_element_info* XY_chart_tool_base::find_element(const qItem* item) const {
    return item ? find_element(key_of(item)) : nullptr;
}

Quad_element_info* XY_chart_tool_base::find_element_entry(const qItem* item, tIndex_entry& position) const {
    position.clear();
    if (!item ||
        m_itemIndex.find_by_values(by_values(key_of(item), m_itemIndex), &position) != tIndex_order::equal) {
        position.clear();
        return nullptr;
    }
    const Element_key* key = position.get<Element_key>();
    return key ? m_pool.element_of(key->handle) : nullptr;
}

Quad_element_info* XY_chart_tool_base::find_element(const Element_key& key) const {
    tIndex_entry found(false);
    if (m_itemIndex.find_by_values(by_values(key, m_itemIndex), &found) != tIndex_order::equal)
        return nullptr;
    return m_pool.element_of(found.get<Element_key>()->handle);
}

CShape* XY_chart_tool_base::find_shape_by_item(const qItem* item) {
    Quad_element_info* e = find_element(item);
    return e ? shape_of(*e) : nullptr;
}

CShape* XY_chart_tool_base::find_shape_by_key(std::int32_t type, std::int32_t id) {
    Quad_element_info* e = find_element(Element_key{type, id, 0});
    return e ? shape_of(*e) : nullptr;
}

// ---- deletion ------------------------------------------------------------------------------------------

void XY_chart_tool_base::compact(Quad_element_info* e) {
    remove_from_element_index(*e);
    if ((e->draw_flags & Quad_element_info::draw_verify_pending) && m_pArea)
        m_pArea->cancel_shape_element_verifing_on_next_draw(*e);
    Quad_element_info* last = m_pool.back();
    bool verify_moved = false;
    if (last != e && (last->draw_flags & Quad_element_info::draw_verify_pending) && m_pArea) {
        m_pArea->cancel_shape_element_verifing_on_next_draw(*last);
        verify_moved = true;
    }
    // Handles stay with their elements, so the element index, parent links and shapes need no repair.
    Quad_element_info* moved = m_pool.remove(e);
    if (moved && verify_moved)
        m_pArea->verify_shape_element_on_next_draw(*moved);
}

void XY_chart_tool_base::delete_own_shape(Quad_element_info& e) {
    // The manager is asked whether it still holds the shape rather than the shape for its manager: the
    // pointer may name a shape the manager already dropped. Its areas forget the shape as it goes.
    if (e.info.shape && m_pManager && m_pManager->HoldsShape(e.info.shape))
        m_pManager->DeleteShape(e.info.shape);
    e.info.shape = nullptr;
}

void XY_chart_tool_base::delete_element(Quad_element_info* e) {
    if (!e)
        return;
    delete_own_shape(*e);
    if (m_pQuadIndex && e->first_entry)
        m_pQuadIndex->remove_placed(*e);
    compact(e);
}

void XY_chart_tool_base::delete_unplaced_element(Quad_element_info* e) {
    if (!e)
        return;
    delete_own_shape(*e);
    if (m_pQuadIndex && e->first_entry)
        m_pQuadIndex->remove_from_pseudo_root(*e);
    e->sign_mask &= static_cast<std::uint8_t>(~Quad_element_info::on_pseudo_root);
    compact(e);
}

void XY_chart_tool_base::delete_managed_element(Quad_element_info* e) {
    if (!e)
        return;
    // The manager draws the object itself and keeps its shape.
    e->info.shape = nullptr;
    compact(e);
}

// ---- data changes --------------------------------------------------------------------------------------

void XY_chart_tool_base::data_changed(Container_info* info, Item_move_message* messages) {
    if (info && info->member >= 0) {
        // An item a shape row stands on moved; only the containers of the current source type count.
        const std::uint16_t id = info->get_id();
        if (id < association_activity_link || !m_pSourceType ||
            info->owner_item.get() != m_pSourceType->GetTypeQItem())
            return;
        Shape_property_record record;
        if (update_associated_shapes(info, messages, record) && m_pArea)
            m_pArea->UpdateArea(0, 0, nullptr);
        return;
    }
    if (!m_pRows)
        return;
    qThread* thread = Qarta_server::get_current_calling_thread();
    Scan_context context;
    {
        Scan_scope scope(*this, context);
        {
            tIndex_guard<Element_key> hold(&Qarta_server::lock_state_of(), &m_auxIndex.lock_record(), 2);
            m_auxIndex.clear();
        }
        Quad_data_set_manipulator manipulator(thread, this, *this);
        manipulator.set_row_placer(m_pPlacer);
        manipulator.scan_index_changes(thread, *m_pRows, info, messages);
    }
    // An item that changed in place (its dates or locations) keeps its row: its element moves.
    for (Item_move_message* m = messages; m; m = m->next)
        if ((m->kind == Item_move_message::kind_monitored_field_changed ||
             m->kind == Item_move_message::kind_some_item_changed) &&
            m->item && !m->item->is_deleted())
            replace_item_element(m->item.get());
    if (m_pArea) {
        if (context.needs_set_links)
            m_pArea->SetLinks();
        if (context.needs_update_area)
            m_pArea->UpdateArea(0, 0, nullptr);
        m_pArea->update_figures_quad_position(context.changed_figures);
    }
    if (m_pManager) {
        if (m_pManager->GetManagerFlags() & CEntityShapeManager::draws_own_objects)
            m_pManager->clear_all_directly_managed_objects_notes();
        m_pManager->SetManagerFlags(0, CEntityShapeManager::select_new_shapes);
    }
    if (context.elements_appeared && m_elementsAppeared)
        m_elementsAppeared();
}

void XY_chart_tool_base::show_new_element(Quad_element_info& e) {
    m_pScan->elements_appeared = true;
    if ((e.sign_mask & Quad_element_info::index_bits) && m_pArea)
        m_pArea->add_shape(e, m_pScan->changed_figures);
    if (m_pManager && (m_pManager->GetManagerFlags() & CEntityShapeManager::select_new_shapes)) {
        if (CShape* shape = m_pArea ? shape_of(e) : nullptr)
            m_pArea->SelectShape(shape, false, false);
        m_pScan->needs_set_links = true;
    }
    m_pScan->needs_update_area = true;
}

void XY_chart_tool_base::entry_changed(tIndex_entry& entry, int kind) {
    if (!m_pScan)
        return;
    // The handler's own read position on the row: the index keeps it on its row while the handler runs.
    tIndex_entry position(true);
    position = entry;
    Tree_data_item* start = position.get<Tree_data_item>();
    if (!start)
        return;
    qThread_lock_state& locks = Qarta_server::lock_state_of();
    auto directly_managed = [&](const qItem* item) {
        return m_pManager && (m_pManager->GetManagerFlags() & CEntityShapeManager::draws_own_objects) &&
               m_pManager->is_directly_managed_object(item);
    };
    auto note_reappeared = [&](const qItem* item) {
        const Element_key key = key_of(item);
        tIndex_guard<Element_key> hold(&locks, &m_auxIndex.lock_record(), 2);
        m_auxIndex.insert_sorted(key, by_key(key));
    };
    switch (kind) {
    case Data_set_manipulator::entry_appeared: {
        const Chart_row row = row_of(*start);
        if (!row.item || row.kind == 0 || directly_managed(row.item))
            return;
        start->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_pending_expand);
        if (find_element(row.item)) {
            note_reappeared(row.item);
            return;
        }
        Level_parent_table parents;
        if (Quad_element_info* e = place_row(row, parents))
            show_new_element(*e);
        return;
    }
    case Data_set_manipulator::entry_disappeared: {
        const Chart_row row = row_of(*start);
        if (!row.item || row.kind == 0)
            return;
        if (!m_auxIndex.empty()) {
            const Element_key key = key_of(row.item);
            tIndex_entry found(false);
            tIndex_guard<Element_key> read(&locks, &m_auxIndex.lock_record(), 1);
            if (m_auxIndex.find_by_values(by_values(key, m_auxIndex), &found) == tIndex_order::equal) {
                read.release();
                tIndex_guard<Element_key> hold(&locks, &m_auxIndex.lock_record(), 2);
                m_auxIndex.erase(found);
                return;
            }
        }
        if (m_pManager && (m_pManager->GetManagerFlags() & CEntityShapeManager::draws_own_objects)) {
            if (CShape* shape = m_pManager->find_directly_managed_object(row.item)) {
                delete_managed_element(m_pool.element_of(shape->get_element_handle()));
                return;
            }
        }
        Quad_element_info* e = find_element(row.item);
        if (!e)
            return;
        // What the element drew is drawn again without it.
        m_pScan->needs_update_area = true;
        if (e->sign_mask & Quad_element_info::on_pseudo_root)
            delete_unplaced_element(e);
        else
            delete_element(e);
        return;
    }
    case Data_set_manipulator::entry_subtree_shown:
    case Data_set_manipulator::entry_with_visible_descendants: {
        const bool whole = kind == Data_set_manipulator::entry_subtree_shown;
        start->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_collapsed);
        const std::uint16_t base_level = start->level;
        Level_parent_table parents;
        const Chart_row start_row = row_of(*start);
        if (Quad_element_info* e = find_element(start_row.item))
            parents.set(base_level, e->info.self);
        // A walk over rows that are shown holds the rows for reading while it runs.
        std::optional<tIndex_guard<Tree_data_item>> rows_read;
        if (!whole && m_pRows)
            rows_read.emplace(&locks, &m_pRows->lock_record(), 1);
        auto visit = [&](Tree_data_item& row) {
            const Chart_row r = row_of(row);
            if (!r.item || r.kind == 0 || directly_managed(r.item))
                return;
            if (!whole && find_element(r.item)) {
                note_reappeared(r.item);
                return;
            }
            if (Quad_element_info* e = place_row(r, parents))
                show_new_element(*e);
            else
                m_pScan->needs_update_area = true;
        };
        if (!whole) {
            // The start row itself, then its shown descendants.
            start->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_pending_expand);
            visit(*start);
        }
        tIndex_entry next(false);
        bool skipping = !whole && (start->flags & Tree_data_item::flag_collapsed);
        std::uint16_t skip_below = start->level;
        while (position.next_into(next) && next.entry() != position.entry()) {
            position = next;
            Tree_data_item* row = position.get<Tree_data_item>();
            if (!row || row->level <= base_level)
                break;
            if (skipping && row->level > skip_below)
                continue;
            skipping = false;
            if (whole)
                row->flags &= static_cast<std::uint16_t>(
                    ~(Tree_data_item::flag_collapsed | Tree_data_item::flag_pending_expand));
            else
                row->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_pending_expand);
            visit(*row);
            if (!whole && (row->flags & Tree_data_item::flag_collapsed)) {
                skipping = true;
                skip_below = row->level;
            }
        }
        return;
    }
    default:
        return;
    }
}
