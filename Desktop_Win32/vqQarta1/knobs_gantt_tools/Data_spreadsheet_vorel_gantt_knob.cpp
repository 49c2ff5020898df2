#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"
#include "knobs_gantt_tools/Gantt_row_shapes.h"
#include "knobs_gantt_tools/Gantt_selector.h"
#include "knobs_gantt_tools/Knob_refresh_locks.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "presentation/Data_window.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"

#include "figura/CEntityDocItem.h"
#include "figura/CEntityDrawObject.h"
#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/Gantt_lanes.h"
#include "figura/gantt_codes.h"
#include "vqcore/update_request.h"
#include "vqcore/variant.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/dataset/accumulator.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/dataset/tree_data_iterator.h"
#include "vqkernel/dataset/tree_link_info.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/iSystem.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <utility>

namespace {

// The tallest row a sheet keeps (its entries hold heights in tenths, in 16 bits).
constexpr std::int64_t max_row_height = 0xFFFF * 10;

// The template keys of the bars by what the row shows.
constexpr std::uint32_t template_key_task = 0x0BC20002;
constexpr std::uint32_t template_key_baseline = 0x0BC20004;
constexpr std::uint32_t template_key_summary = 0x0BC20007;
// The template key of a link's line.
constexpr std::uint32_t template_key_link = 0x07D60003;

bool is_project(std::uint32_t item) {
    const qItem* i = qItem::from_handle(item);
    const qType* type = i ? i->get_type() : nullptr;
    return type && type->GetName() == "tl_Project";
}

std::unique_ptr<CShape> make_bar(CShapeManager& manager, std::uint32_t item) {
    auto* chart = dynamic_cast<Gantt_row_chart*>(&manager);
    return chart ? chart->make_row_shape(item) : nullptr;
}

bool shows_item(const CShape& shape, std::uint32_t item) noexcept {
    qItem* shown = shape.GetDocumentItem();
    return !shown || shown->get_handle() == item;
}

// The record of a link row takes the dates and the places along the site of the task's bar it lies under.
void take_task_of_link_row(Tree_link_info& record, CShape& bar) {
    auto* task = dynamic_cast<CEntityDrawObject*>(&bar);
    if (!task)
        return;
    const auto date = [&](long id) {
        variant v;
        return task->getProperty(id, v, nullptr, nullptr) && v.GetType() == variant::vt_date ? v.GetDate()
                                                                                             : vq_date();
    };
    const auto location = [&](long id) {
        variant v;
        if (!task->getProperty(id, v, nullptr, nullptr) || v.IsEmpty())
            return 0.0;
        try {
            return Var2Double(v);
        } catch (...) {
            return 0.0; // no number: no place
        }
    };
    record.task_start = date(gantt_property::task_start_date);
    record.task_end = date(gantt_property::task_end_date);
    record.start_location = location(gantt_property::start_location);
    record.end_location = location(gantt_property::end_location);
}

// Whether a link's line is being dragged by one of its ends (property 426); no answer is no.
bool is_link_tracked(CShape* shape) {
    auto* line = dynamic_cast<CEntityDrawObject*>(shape);
    variant tracked;
    if (!line || !line->getProperty(gantt_property::link_tracked, tracked, nullptr, nullptr) ||
        tracked.IsEmpty())
        return false;
    try {
        return Var2Long(tracked) != 0;
    } catch (...) {
        return false; // not a number: not dragged
    }
}

// The index keeps its entries as plain records the knob may write its memo's handle into.
Tree_data_item* entry_record(const tIndex_position& entry) noexcept {
    return static_cast<Tree_data_item*>(const_cast<void*>(entry.entry()));
}

// The sub-entries of an entry at `level` follow it in the index, deeper than it: `visit(at, record)`
// sees each in index order, until an entry at that depth or above (or the end of the index).
template <class Visit>
void for_each_entry_under(const tIndex_position& entry, std::uint16_t level, Visit&& visit) {
    tIndex_entry at(false);
    at = entry;
    while (at.next_into(at)) {
        Tree_data_item* e = entry_record(at);
        if (!e || e->level <= level)
            break;
        visit(static_cast<const tIndex_position&>(at), *e);
    }
}

// A link pair a memo lists names another memo (none: no memo) on each side it named the first one on;
// false for an empty entry of the list.
bool repoint_link_sides(const void* listed, const Tree_graphic_item_memo* from, Tree_graphic_item_memo* to) {
    auto* pair = const_cast<Link_info_pair*>(static_cast<const Link_info_pair*>(listed));
    if (!pair)
        return false;
    if (pair->start == from)
        pair->start = to;
    if (pair->end == from)
        pair->end = to;
    return true;
}

} // namespace

Data_spreadsheet_vorel_gantt_knob::Data_spreadsheet_vorel_gantt_knob(iData_set_spreadsheet* sheet,
                                                                     vq_string presentation_name,
                                                                     vq_string data_object_script)
    : m_sheet(sheet), m_presentation_name(std::move(presentation_name)),
      m_data_object_script(std::move(data_object_script)) {}

Data_spreadsheet_vorel_gantt_knob::~Data_spreadsheet_vorel_gantt_knob() {
    delete_row_band();
    // The links' lines name their pairs: they go from their charts, and go before their pairs.
    for (auto& [link, pair] : m_links) {
        take_out_link_shape(*pair);
        Tree_activity_graphics_info& line = link_graphics_of(*pair);
        line.kept.reset();
        line.shape = nullptr;
    }
    // The bars placed are their charts' now: the records go without them.
    for (Tree_activity_graphics_info* info : m_placed) {
        info->shape = nullptr;
        info->manager = nullptr;
        info->container = nullptr;
    }
    m_placed.clear();
    m_info_of_item.clear();
    m_info_of_stamp.clear();
    m_memo_handles.clear();
    m_memos.clear();
}

void Data_spreadsheet_vorel_gantt_knob::set_graphics_cells(Sheet_graphics_cells* cells) noexcept {
    delete_row_band();
    m_graphics = cells;
}

void Data_spreadsheet_vorel_gantt_knob::delete_row_band() noexcept {
    if (m_row_band_manager) {
        const Auto_lock_container_refreshing lock(current_container());
        m_row_band_kept = m_row_band_manager->RemoveShape(m_row_band);
    }
    m_row_band_kept.reset();
    m_row_band = nullptr;
    m_row_band_manager = nullptr;
}

CShape* Data_spreadsheet_vorel_gantt_knob::row_band() {
    Graphics_container* container = current_container();
    CShapeManager* manager = container ? container->get_shape_manager() : nullptr;
    if (!manager)
        return nullptr;
    if (m_row_band_manager == manager)
        return m_row_band;
    // Placed in a chart that is no longer the current one: taken back from it first.
    if (m_row_band_manager)
        take_back_row_band(*m_row_band_manager);
    std::unique_ptr<CShape> band = std::move(m_row_band_kept);
    if (band) {
        band->SetShapeManager(manager);
        if (auto* calc = dynamic_cast<CMultiLayerCalcObject*>(band.get()))
            calc->SetCalcManager(manager->GetCalcManager());
    } else {
        band = CreateRegisteredDrawObject(gantt_draw_object::between_rows, manager);
        if (!band)
            return nullptr;
        band->SetTemplateKey(row_band_template_key);
        if (auto* bound = dynamic_cast<CFitClient*>(band.get()))
            qEngine_resources::instance().fetch_templates().SetSensorsExpression(
                static_cast<long>(row_band_template_key), *bound);
        if (auto* item = dynamic_cast<qItem*>(container->get_item())) {
            CEntityDocItem::CreateItemCommunicator(item);
            band->SetDocumentItem(item);
        }
        band->SetShapeFlags(shape_flags::unbound, false);
        // The sheet's line between rows, as its table shows it.
        const Graphics_cell_rows* rows = m_graphics ? &m_graphics->rows() : nullptr;
        if (rows) {
            const Gantt_separator_style style = gantt_row_separator_style(rows->separator, rows->separators);
            send_row_separator_style(*band, &style);
        } else {
            send_row_separator_style(*band, nullptr);
        }
    }
    // On its own layer, or the bottom one when it has none.
    const long layer = band->GetDrawLayerId() > 0 ? -1 : CShapeManager::BottomLayerId;
    m_row_band = manager->AddShape(std::move(band), layer);
    if (m_row_band)
        m_row_band_manager = manager;
    return m_row_band;
}

void Data_spreadsheet_vorel_gantt_knob::take_back_row_band(CShapeManager& manager) noexcept {
    if (m_row_band_manager != &manager)
        return;
    m_row_band_kept = manager.RemoveShape(m_row_band);
    m_row_band_manager = nullptr;
    m_row_band = nullptr;
}

void Data_spreadsheet_vorel_gantt_knob::shapes_clearing(CShapeManager& manager) noexcept {
    take_back_row_band(manager);
    for (auto& [link, pair] : m_links)
        if (link_graphics_of(*pair).manager == &manager)
            take_out_link_shape(*pair);
}

CShape* Data_spreadsheet_vorel_gantt_knob::link_shape_in(const CShapeManager& manager,
                                                         std::uint32_t link) const noexcept {
    const Link_info_pair* pair = find_link(link);
    const Tree_activity_graphics_info* line = pair ? &link_graphics_of(*pair) : nullptr;
    return line && (pair->flags & Link_info_pair::flag_shape_placed) && line->manager == &manager &&
                   line->shape && manager.HoldsShape(line->shape)
               ? line->shape
               : nullptr;
}

void Data_spreadsheet_vorel_gantt_knob::follow_link(const Link_info_pair& pair) {
    const Tree_activity_graphics_info& line = link_graphics_of(pair);
    if ((pair.flags & Link_info_pair::flag_shape_placed) && line.shape && line.manager &&
        line.manager->HoldsShape(line.shape))
        line.shape->OnEvent(gantt_event::link_follow, 0, 0);
}

void Data_spreadsheet_vorel_gantt_knob::show_link_shape(Link_info_pair& pair, const Tree_data_item& row) {
    Tree_activity_graphics_info& line = link_graphics_of(pair);
    Graphics_container* container = current_container();
    CShapeManager* manager = container ? container->get_shape_manager() : nullptr;
    if (pair.flags & Link_info_pair::flag_shape_placed) {
        if (manager && line.manager == manager && line.shape && manager->HoldsShape(line.shape)) {
            line.shape->OnEvent(gantt_event::link_follow, 0, 0);
            return;
        }
        take_out_link_shape(pair); // in a chart that is not the current one, or its chart took it
    }
    if (!manager || !pair.can_be_visible())
        return;
    // A line made for another chart is made anew.
    if (line.kept && line.origin != manager) {
        line.kept.reset();
        line.shape = nullptr;
    }
    const Auto_lock_container_refreshing lock(container);
    auto* chart = dynamic_cast<Gantt_row_chart*>(manager);
    CShape* shape = nullptr;
    if (line.kept) {
        shape = manager->AddShape(std::move(line.kept), -1);
        if (shape)
            shape->OnEvent(gantt_event::wake, 0, 0);
    } else if (std::unique_ptr<CShape> made = CreateRegisteredDrawObject(gantt_draw_object::link, manager)) {
        std::uint32_t key = template_key_link;
        if (!qEngine_resources::instance().get_templates().is_template(static_cast<long>(key)))
            key = chart ? chart->item_template_id(line.item) : 0;
        made->SetTemplateKey(key);
        if (qItem* item = qItem::from_handle(line.item); item && !item->is_deleted()) {
            CEntityDocItem::CreateItemCommunicator(item);
            made->SetDocumentItem(item);
        }
        made->SetShapeFlags(shape_flags::unbound, false);
        made->set_owner_record(&line);
        made->OnEvent(gantt_event::link_pair, reinterpret_cast<long>(&pair), 0);
        shape = manager->AddShape(std::move(made), -1);
        if (shape)
            line.origin = manager;
    }
    line.shape = shape;
    if (!shape)
        return;
    line.manager = manager;
    line.container = container;
    pair.flags |= Link_info_pair::flag_shape_placed;
    // The link's row selected in the sheet has its line marked as the chart takes it in.
    if (chart && (row.flags & Tree_data_item::flag_selected))
        (void)chart->mark_placed_link_selected(line.item);
}

void Data_spreadsheet_vorel_gantt_knob::take_out_link_shape(Link_info_pair& pair) noexcept {
    Tree_activity_graphics_info& line = link_graphics_of(pair);
    pair.flags &= ~Link_info_pair::flag_shape_placed;
    CShapeManager* manager = std::exchange(line.manager, nullptr);
    Graphics_container* container = std::exchange(line.container, nullptr);
    if (!line.shape || !manager || !manager->HoldsShape(line.shape)) {
        line.shape = line.kept.get(); // its chart deleted it
        return;
    }
    const Auto_lock_container_refreshing lock(container);
    constexpr std::uint32_t sides = Link_info_pair::flag_start_shown | Link_info_pair::flag_end_shown;
    const std::uint32_t shown = pair.flags & sides;
    line.shape->OnEvent(gantt_event::link_connector, 0, 3);
    pair.flags = (pair.flags & ~sides) | shown;
    line.shape->OnEvent(gantt_event::sleep, 0, 0);
    line.kept = manager->RemoveShape(line.shape);
    if (line.kept)
        line.kept->SetShapeManager(nullptr);
    line.shape = line.kept.get();
}

CShape* Data_spreadsheet_vorel_gantt_knob::row_band_in(const CShapeManager& manager) const noexcept {
    return m_row_band_manager == &manager ? m_row_band : nullptr;
}

CShape* Data_spreadsheet_vorel_gantt_knob::make_row_band_in(CShapeManager& manager) {
    const Graphics_container* container = current_container();
    if (!container || container->get_shape_manager() != &manager)
        return row_band_in(manager);
    return row_band();
}

Spreadsheet_manipulator_knob* Data_spreadsheet_vorel_gantt_knob::make(Presentation_contract& contract,
                                                                      iData_set_spreadsheet* sheet) {
    Presentation_resolver resolver(&contract);
    return new Data_spreadsheet_vorel_gantt_knob(sheet, resolver.get_presentation_name(),
                                                 contract.get_secondary_text());
}

void Data_spreadsheet_vorel_gantt_knob::attach_contract(Presentation_contract* contract) {
    m_contract = contract;
    if (iData_set_spreadsheet* sheet = contract ? contract->get_data_sheet() : nullptr)
        m_sheet = sheet;
}

Presentation_contract* Data_spreadsheet_vorel_gantt_knob::contract() const noexcept {
    return static_cast<Presentation_contract*>(m_contract.get());
}

Graphics_container* Data_spreadsheet_vorel_gantt_knob::current_container() const noexcept {
    const Graphics_container_record* records = m_graphics ? m_graphics->get_data() : nullptr;
    if (!records)
        return nullptr;
    const Graphics_container_record* current = records;
    for (int i = 0; i < m_graphics->count(); ++i)
        if (records[i].kind & Graphics_container_record::column_container) {
            current = &records[i];
            break;
        }
    return current->container.get();
}

Gantt_row_chart* Data_spreadsheet_vorel_gantt_knob::row_chart() const noexcept {
    if (const Graphics_container* container = current_container())
        if (auto* chart = dynamic_cast<Gantt_row_chart*>(container->get_shape_manager()))
            return chart;
    return m_chart ? dynamic_cast<Gantt_row_chart*>(m_chart) : nullptr;
}

void Data_spreadsheet_vorel_gantt_knob::end_change_scan() {
    if (Gantt_row_chart* chart = row_chart())
        chart->end_change_scan();
}

void Data_spreadsheet_vorel_gantt_knob::rows_refreshed() {
    if (Gantt_row_chart* chart = row_chart())
        chart->rows_refreshed();
}

void Data_spreadsheet_vorel_gantt_knob::shift_row_shapes(const tIndex_position& entry, std::int32_t delta) {
    const auto shift = [&](const tIndex_position& at) {
        const Tree_activity_graphics_info* info = graphics_info(at);
        if (info && info->manager && info->shape) {
            info->shape->OnEvent(gantt_event::shift_across_rows, delta, 0);
            // The lines of its links follow.
            if (const Tree_graphic_item_memo* memo = info->memo)
                for (const void* listed : memo->link_pairs)
                    if (listed)
                        follow_link(*static_cast<const Link_info_pair*>(listed));
        }
    };
    const auto* parent = static_cast<const Tree_data_item*>(entry.entry());
    if (!parent)
        return;
    shift(entry);
    for_each_entry_under(entry, parent->level, [&](const tIndex_position& at, const Tree_data_item& e) {
        if (!(e.display_flags & gantt_entry::display_no_graphics))
            shift(at);
    });
}

std::int32_t Data_spreadsheet_vorel_gantt_knob::sub_rows_changed(const tIndex_position& entry, std::int32_t) {
    const auto* parent = static_cast<const Tree_data_item*>(entry.entry());
    if (!parent)
        return 0;
    const auto forget = [&](const tIndex_position& at) {
        if (drop_memo(at))
            m_shapes_changed = true;
    };
    // The sub-entries go first, the entry last.
    for_each_entry_under(entry, parent->level,
                         [&](const tIndex_position& at, const Tree_data_item&) { forget(at); });
    forget(entry);
    return 0;
}

bool Data_spreadsheet_vorel_gantt_knob::summary_values_of(const tIndex_position& entry,
                                                          Gantt_summary_values& out) const {
    const auto* row = static_cast<const Tree_data_item*>(entry.entry());
    Presentation_contract* k = contract();
    if (!row || !k)
        return false;
    Presentation_resolver resolver(k);
    // Collections make their rows as data-set indexes; the sums wait on the one shown now.
    const auto* index = static_cast<const Data_set_index*>(resolver.get_active_set_so_far());
    const iData_accumulator* acc = index ? index->accumulated.get() : nullptr;
    const Data_accumulator_definition* definition = acc ? acc->get_definition() : nullptr;
    if (!definition)
        return false;
    // A group's row keeps its own sums; any other row takes those of the first entry from it on that
    // keeps some, while the walk stays below it.
    std::uint32_t key = row->accumulator_key;
    std::int32_t level = 0;
    if (!(row->flags & Tree_data_item::flag_group_own_value)) {
        level = row->row_kind;
        if (!key) {
            tIndex_entry at(false);
            at = entry;
            while (!key && at.next_into(at)) {
                const auto* e = static_cast<const Tree_data_item*>(at.entry());
                if (!e || e->level <= row->level)
                    break;
                key = e->accumulator_key;
                level = e->row_kind;
            }
        }
    }
    if (!key)
        return false;
    const auto value_of = [&](std::int32_t column) {
        const int no = column < 0 ? -1 : definition->get_acc_no(column, level);
        return no < 0 ? variant()
                      : acc->get_accumulated_value(definition->get_accumulator(no).column_id, key);
    };
    const variant start = value_of(resolver.get_gantt_start_column());
    const variant finish = value_of(resolver.get_gantt_finish_column());
    // A span needs both ends: a bar given one would lose the other.
    if (start.IsEmpty() || finish.IsEmpty())
        return false;
    // Dates when either is one; else both as numbers, the dates left null.
    out = Gantt_summary_values{};
    if (start.GetType() == variant::vt_date || finish.GetType() == variant::vt_date) {
        out.start = Var2Date(start);
        out.finish = Var2Date(finish);
    } else {
        out.first = Var2Number(start).GetDouble();
        out.second = Var2Number(finish).GetDouble();
    }
    return true;
}

void Data_spreadsheet_vorel_gantt_knob::send_summary_at_making(std::uint32_t item, CShape& bar) const {
    Presentation_contract* k = contract();
    if (!k || !item)
        return;
    // The row of the item among the rows the sums are kept for.
    Presentation_resolver resolver(k);
    const auto* index = static_cast<const Data_set_index*>(resolver.get_active_set_so_far());
    for (std::int32_t row = 0; index && row < index->size(); ++row) {
        tIndex_position at(false);
        if (index->attach_position_at_row(row, at) < 0)
            continue;
        const auto* e = static_cast<const Tree_data_item*>(at.entry());
        if (!e || e->item != item || is_link_row(*e))
            continue;
        // Not redrawn on its own: the paint that shows the new bar draws them.
        Gantt_summary_values values;
        if (summary_values_of(at, values))
            bar.OnEvent(gantt_event::summary_values, reinterpret_cast<long>(&values), 0);
        return;
    }
}

std::int32_t Data_spreadsheet_vorel_gantt_knob::entry_changed(const tIndex_position& entry, std::int32_t) {
    const Tree_activity_graphics_info* info = graphics_info(entry);
    CShape* shape = info ? info->shape : nullptr;
    CShapeManager* manager = shape && info->manager ? info->manager : nullptr;
    if (!manager || !manager->HoldsShape(shape))
        return 0;
    Gantt_summary_values values;
    if (summary_values_of(entry, values))
        shape->OnEvent(gantt_event::summary_values, reinterpret_cast<long>(&values), 1);
    return 0;
}

void Data_spreadsheet_vorel_gantt_knob::register_maker() {
    register_knob_maker(vq_string(extension_class), &make);
}

std::uint32_t Data_spreadsheet_vorel_gantt_knob::item_of(const tIndex_position& entry) noexcept {
    const auto* e = static_cast<const Tree_data_item*>(entry.entry());
    return e && !is_link_row(*e) ? e->item : 0;
}

bool Data_spreadsheet_vorel_gantt_knob::collect_changed_links() {
    Data_set_spreadsheet_presenter_with_sensors* sheet = presenter();
    Auto_data_collector* collector = sheet ? sheet->collector() : nullptr;
    if (!collector || !collector->links_changed())
        return false;
    // The activities opened for a link that went close again, and open once more when it comes back
    // (its deletion undone, its making redone). A link no undo can bring back is forgotten.
    std::vector<qItem*> open, close;
    std::erase_if(m_opened_for_links, [&](Opened_for_link& made) {
        const qItem* link = qItem::from_handle(made.link);
        if (!link)
            return true;
        const bool shown = !link->is_deleted();
        if (shown != made.closed)
            return false;
        made.closed = !shown;
        for (const std::uint32_t task : made.tasks)
            if (qItem* item = qItem::from_handle(task); item && !item->is_deleted())
                (shown ? open : close).push_back(item);
        return false;
    });
    return sheet->show_link_changes(open, close);
}

void Data_spreadsheet_vorel_gantt_knob::show_new_link(qItem* link, qItem* from, qItem* to) {
    Data_set_spreadsheet_presenter_with_sensors* sheet = presenter();
    if (!sheet || !link)
        return;
    std::vector<qItem*> open;
    std::vector<std::uint32_t> opened;
    for (qItem* task : {from, to})
        if (task && std::find(open.begin(), open.end(), task) == open.end()) {
            open.push_back(task);
            if (!sheet->item_opened(task))
                opened.push_back(task->get_handle());
        }
    if (!opened.empty())
        m_opened_for_links.push_back({link->get_handle(), std::move(opened)});
    sheet->show_link_changes(open);
    // The rows have the new link: it is no change to look at again.
    m_links_stamp = kernel::current_change_stamp();
}

bool Data_spreadsheet_vorel_gantt_knob::is_link_row(const Tree_data_item& entry) noexcept {
    return gantt_entry::is_link_row(entry.row_kind);
}

Data_set_spreadsheet_presenter_with_sensors* Data_spreadsheet_vorel_gantt_knob::presenter() const noexcept {
    auto* sheet = dynamic_cast<iData_set_spreadsheet*>(m_sheet.get());
    return sheet ? dynamic_cast<Data_set_spreadsheet_presenter_with_sensors*>(sheet->get_presenter())
                 : nullptr;
}

qItem* Data_spreadsheet_vorel_gantt_knob::current_row_item() const noexcept {
    auto* sheet = dynamic_cast<iData_set_spreadsheet*>(m_sheet.get());
    const auto* e =
        sheet ? static_cast<const Tree_data_item*>(sheet->get_selected_index_entry().entry()) : nullptr;
    if (!e || !e->item || (e->flags & Tree_data_item::flags_no_focus_item))
        return nullptr;
    qItem* item = qItem::from_handle(e->item);
    return item && !item->is_deleted() ? item : nullptr;
}

const Tree_link_index* Data_spreadsheet_vorel_gantt_knob::link_index() const noexcept {
    Data_set_spreadsheet_presenter_with_sensors* sheet = presenter();
    Auto_data_collector* collector = sheet ? sheet->collector() : nullptr;
    iData_set* set = collector ? collector->get_data_set() : nullptr;
    return set ? set->get_link_index() : nullptr;
}

std::uint32_t Data_spreadsheet_vorel_gantt_knob::stamp_of_entry(const tIndex_position& entry) const noexcept {
    const auto* e = static_cast<const Tree_data_item*>(entry.entry());
    if (!e || !e->item)
        return 0;
    if (is_link_row(*e)) {
        const Link_info_pair* pair = find_link(e->item);
        return pair ? link_graphics_of(*pair).stamp : 0;
    }
    return ::stamp_of_entry(m_memos, *e);
}

const Tree_activity_graphics_info*
Data_spreadsheet_vorel_gantt_knob::graphics_info(const tIndex_position& entry) const noexcept {
    const auto* e = static_cast<const Tree_data_item*>(entry.entry());
    return e && !is_link_row(*e) ? graphics_info_of(m_memos, *e) : nullptr;
}

const Tree_activity_graphics_info*
Data_spreadsheet_vorel_gantt_knob::graphics_info_of_item(std::uint32_t item) const noexcept {
    const auto it = m_info_of_item.find(item);
    return it == m_info_of_item.end() ? nullptr : it->second;
}

std::uint32_t Data_spreadsheet_vorel_gantt_knob::item_of_stamp(std::uint32_t stamp) const noexcept {
    const auto it = m_info_of_stamp.find(stamp);
    return it == m_info_of_stamp.end() ? 0 : it->second->item;
}

const Link_info_pair* Data_spreadsheet_vorel_gantt_knob::find_link(std::uint32_t link) const noexcept {
    const auto it = m_links.find(link);
    return it == m_links.end() ? nullptr : it->second.get();
}

std::size_t Data_spreadsheet_vorel_gantt_knob::bar_count() const noexcept {
    return static_cast<std::size_t>(std::count_if(m_info_of_item.begin(), m_info_of_item.end(),
                                                  [](const auto& i) { return i.second->shape != nullptr; }));
}

std::size_t Data_spreadsheet_vorel_gantt_knob::retired_count() const noexcept {
    return static_cast<std::size_t>(std::count_if(m_info_of_item.begin(), m_info_of_item.end(),
                                                  [](const auto& i) { return i.second->kept != nullptr; }));
}

Tree_activity_graphics_info*
Data_spreadsheet_vorel_gantt_knob::ensure_graphics_records(const tIndex_position& entry) {
    Tree_data_item* e = entry_record(entry);
    if (!e || !e->item || is_link_row(*e))
        return nullptr;
    auto* memo = dynamic_cast<Tree_graphic_item_memo*>(m_memos.get(*e));
    if (memo && memo->graphics) {
        auto* own = static_cast<Tree_activity_graphics_info*>(memo->graphics.get());
        if (own->item == e->item)
            return own;
        // The entry stands for another item now: what it had goes.
        unlist(*own);
        memo->graphics.reset();
    }
    if (!memo) {
        memo = static_cast<Tree_graphic_item_memo*>(
            m_memos.attach(*e, std::make_unique<Tree_graphic_item_memo>()));
        m_memo_handles[memo] = e->memo;
    }
    // The item's record on the memo of an entry it had before (its rows collected again) moves here,
    // bar and stamp with it.
    if (const auto it = m_info_of_item.find(e->item);
        it != m_info_of_item.end() && it->second->memo != memo) {
        Tree_activity_graphics_info* moved = it->second;
        Tree_graphic_item_memo* before = moved->memo;
        memo->graphics = std::move(before->graphics);
        for (const void* p : before->link_pairs)
            if (repoint_link_sides(p, before, memo))
                memo->link_pairs.push_back(p);
        before->link_pairs.clear();
        moved->memo = memo;
        // The memo left behind goes: an entry that still names it finds none.
        if (const auto h = m_memo_handles.find(before); h != m_memo_handles.end()) {
            Tree_data_item gone;
            gone.memo = h->second;
            m_memo_handles.erase(h);
            m_memos.drop(gone);
        }
        return moved;
    }
    auto info = std::make_unique<Tree_activity_graphics_info>();
    info->memo = memo;
    info->item = e->item;
    info->stamp = next_stamp();
    info->row_stamp = info->stamp;
    m_info_of_item[info->item] = info.get();
    m_info_of_stamp[info->stamp] = info.get();
    memo->graphics = std::move(info);
    return static_cast<Tree_activity_graphics_info*>(memo->graphics.get());
}

Tree_activity_graphics_info* Data_spreadsheet_vorel_gantt_knob::record_of_item(std::uint32_t item) {
    if (const auto it = m_info_of_item.find(item); it != m_info_of_item.end())
        return it->second;
    // A row the sheet loaded without telling the knob yet gets its record now.
    Data_set_spreadsheet_presenter_with_sensors* sheet = presenter();
    const tIndex_data_window* window = sheet ? sheet->window() : nullptr;
    for (std::int32_t r = 0; window && r < window->count(); ++r) {
        const Data_window_row* row = window->get_row(r);
        const auto* e =
            row && row->is_filled() ? static_cast<const Tree_data_item*>(row->position.entry()) : nullptr;
        if (e && e->item == item && !is_link_row(*e)) {
            m_row_kinds[item] = e->row_kind;
            return ensure_graphics_records(row->position);
        }
    }
    return nullptr;
}

void Data_spreadsheet_vorel_gantt_knob::unlist(Tree_activity_graphics_info& info) {
    if (const auto it = m_info_of_item.find(info.item); it != m_info_of_item.end() && it->second == &info)
        m_info_of_item.erase(it);
    if (const auto it = m_info_of_stamp.find(info.stamp); it != m_info_of_stamp.end() && it->second == &info)
        m_info_of_stamp.erase(it);
    // The links whose side lay in its row no longer name it.
    if (Tree_graphic_item_memo* memo = info.memo) {
        for (const void* p : memo->link_pairs)
            repoint_link_sides(p, memo, nullptr);
        memo->link_pairs.clear();
    }
    // A placed bar may still be named by its chart until the chart lays its rows out again: it is
    // taken out now and deleted later.
    if (m_placed.erase(&info) && info.manager && info.shape && info.manager->HoldsShape(info.shape)) {
        const Auto_lock_container_refreshing lock(info.container);
        info.shape->OnEvent(gantt_event::sleep, 0, 0);
        std::unique_ptr<CShape> bar = info.manager->RemoveShape(info.shape);
        if (bar) {
            bar->SetShapeManager(nullptr);
            bar->set_owner_record(nullptr);
            m_dropped.emplace_back(info.item, std::move(bar));
        }
    }
    info.shape = info.kept.get();
    info.manager = nullptr;
    info.container = nullptr;
}

bool Data_spreadsheet_vorel_gantt_knob::drop_memo(const tIndex_position& entry) {
    Tree_data_item* e = entry_record(entry);
    auto* memo = e ? dynamic_cast<Tree_graphic_item_memo*>(m_memos.get(*e)) : nullptr;
    if (!memo)
        return false;
    auto* info = static_cast<Tree_activity_graphics_info*>(memo->graphics.get());
    const bool had_bar = info && info->shape;
    if (info)
        unlist(*info);
    m_memo_handles.erase(memo);
    m_memos.drop(*e);
    return had_bar;
}

void Data_spreadsheet_vorel_gantt_knob::retire(Tree_activity_graphics_info& info) {
    m_placed.erase(&info);
    CShapeManager* manager = std::exchange(info.manager, nullptr);
    Graphics_container* container = std::exchange(info.container, nullptr);
    if (!info.shape || !manager || !manager->HoldsShape(info.shape)) {
        info.shape = info.kept.get(); // its chart deleted it
        return;
    }
    const Auto_lock_container_refreshing lock(container);
    info.shape->OnEvent(gantt_event::sleep, 0, 0);
    info.kept = manager->RemoveShape(info.shape);
    // Kept away from its chart, the bar knows none: whatever happens to the chart meanwhile.
    if (info.kept)
        info.kept->SetShapeManager(nullptr);
    info.shape = info.kept.get();
}

std::size_t Data_spreadsheet_vorel_gantt_knob::retire_row(std::uint32_t item) {
    const Tree_activity_graphics_info* row = graphics_info_of_item(item);
    if (!row)
        return 0;
    std::vector<Tree_activity_graphics_info*> going;
    for (Tree_activity_graphics_info* placed : m_placed)
        if (placed == row || placed->row_stamp == row->stamp)
            going.push_back(placed);
    for (Tree_activity_graphics_info* info : going)
        retire(*info);
    return going.size();
}

std::vector<std::int32_t> Data_spreadsheet_vorel_gantt_knob::link_rows(std::uint32_t link) const {
    const Link_info_pair* pair = find_link(link);
    Data_set_spreadsheet_presenter_with_sensors* sheet = presenter();
    tIndex_data_window* window = sheet ? sheet->window() : nullptr;
    if (!pair || !window)
        return {};
    const auto entry_at = [&](std::int32_t r) -> const Tree_data_item* {
        const Data_window_row* row = window->get_row(r);
        return row && row->is_filled() ? static_cast<const Tree_data_item*>(row->position.entry()) : nullptr;
    };
    // The first row of the task's stamp, then the first below it (inside it) with the link's.
    const auto row_under = [&](std::uint32_t task_row) -> std::int32_t {
        for (std::int32_t r = 0; r < window->count(); ++r) {
            const Tree_data_item* task = entry_at(r);
            if (!task || is_link_row(*task) || stamp_of_entry(window->get_row(r)->position) != task_row)
                continue;
            for (std::int32_t s = r + 1; s < window->count(); ++s) {
                const Tree_data_item* e = entry_at(s);
                if (!e || e->level <= task->level)
                    break;
                if (stamp_of_entry(window->get_row(s)->position) == link_graphics_of(*pair).stamp)
                    return s;
            }
            return -1;
        }
        return -1;
    };
    std::vector<std::int32_t> rows;
    if ((pair->flags & Link_info_pair::flag_start_shown) && link_graphics_of(*pair).row_stamp)
        if (const std::int32_t r = row_under(link_graphics_of(*pair).row_stamp); r >= 0)
            rows.push_back(r);
    if ((pair->flags & Link_info_pair::flag_end_shown) && link_graphics_of(*pair).end_stamp &&
        link_graphics_of(*pair).end_stamp != link_graphics_of(*pair).row_stamp)
        if (const std::int32_t r = row_under(link_graphics_of(*pair).end_stamp); r >= 0)
            rows.push_back(r);
    return rows;
}

void Data_spreadsheet_vorel_gantt_knob::link_row_shown(const Tree_data_item& entry, bool shown,
                                                       bool forget_side) {
    // The index tells which task the row lies under; a row it does not know stands for no link.
    const Tree_link_index* index = link_index();
    const Tree_link_info* link = index ? index->find(entry.item, entry.row_kind) : nullptr;
    if (!link)
        return;
    std::unique_ptr<Link_info_pair>& made = m_links[link->item];
    if (!made) {
        made = std::make_unique<Link_info_pair>();
        Tree_activity_graphics_info& info = link_graphics_of(*made);
        info.item = link->item;
        info.stamp = next_stamp();
        m_info_of_stamp[info.stamp] = &info;
    }
    Link_info_pair& pair = *made;
    const bool start = link->row_kind == Tree_data_item::row_kind_link;
    if (!shown && forget_side) {
        // The side's task memo lets the pair go (unless the other side lies in the same memo); the
        // side shows again when its row does.
        Tree_graphic_item_memo*& side = start ? pair.start : pair.end;
        const Tree_graphic_item_memo* other = start ? pair.end : pair.start;
        if (side && side != other)
            std::erase(side->link_pairs, static_cast<const void*>(&pair));
        side = nullptr;
        start ? pair.set_start_collapsed(true) : pair.set_end_collapsed(true);
        // A line not being dragged by one of its ends goes with the side.
        if ((pair.flags & Link_info_pair::flag_shape_placed) &&
            !is_link_tracked(link_graphics_of(pair).shape))
            take_out_link_shape(pair);
        return;
    }
    if (!shown) {
        // Rows that go under the refresh lock's first bit leave their links as they are.
        if (!(m_refresh_locks & refresh_lock_keep_links))
            start ? pair.set_start_collapsed(true) : pair.set_end_collapsed(true);
        // A line that can no longer show goes from its chart; one that can follows its ends.
        if (pair.flags & Link_info_pair::flag_shape_placed) {
            if (pair.can_be_visible())
                follow_link(pair);
            else
                take_out_link_shape(pair);
        }
        return;
    }
    // The side takes the memo and the stamp of its task's row.
    Tree_activity_graphics_info* task = record_of_item(link->task);
    Tree_graphic_item_memo* memo = task ? task->memo : nullptr;
    if (memo && std::find(memo->link_pairs.begin(), memo->link_pairs.end(), &pair) == memo->link_pairs.end())
        memo->link_pairs.push_back(&pair);
    const std::uint32_t task_row = task ? task->stamp : 0;
    if (task && task->shape)
        if (Tree_link_info* record = const_cast<Tree_link_index*>(index)->find(entry.item, entry.row_kind))
            take_task_of_link_row(*record, *task->shape);
    if (start) {
        pair.start = memo;
        link_graphics_of(pair).row_stamp = task_row;
        pair.set_start_collapsed(false);
    } else {
        pair.end = memo;
        link_graphics_of(pair).end_stamp = task_row;
        pair.set_end_collapsed(false);
    }
    show_link_shape(pair, entry);
}

void Data_spreadsheet_vorel_gantt_knob::note_task_on_link_rows(const Tree_activity_graphics_info& task) {
    const Tree_link_index* index = task.shape && task.memo ? link_index() : nullptr;
    if (!index)
        return;
    auto& records = *const_cast<Tree_link_index*>(index);
    for (const void* listed : task.memo->link_pairs) {
        const auto* pair = static_cast<const Link_info_pair*>(listed);
        if (!pair)
            continue;
        for (const std::uint8_t kind : {Tree_data_item::row_kind_link, Tree_data_item::row_kind_200})
            if (Tree_link_info* record = records.find(link_graphics_of(*pair).item, kind);
                record && record->task == task.item)
                take_task_of_link_row(*record, *task.shape);
    }
}

const Group_attributes* Data_spreadsheet_vorel_gantt_knob::headline_of(const tIndex_position& entry) const {
    const auto* e = static_cast<const Tree_data_item*>(entry.entry());
    if (!m_group_attributes || !e || !(e->flags & Tree_data_item::flag_group_own_value))
        return nullptr;
    const Group_attributes* a = m_group_attributes->group_attributes_of(entry);
    return a && a->has_headline() ? a : nullptr;
}

// A row that shows: its item gets its records (its bar is made and laid by lay_out_row_bars, and the
// chart lays it along time over its dates). A hidden row has no height. Any other is as high as its entry
// keeps (the height its lanes took when the chart last laid it out, or one a tool gave it) and the sheet
// proposes, and at least a knob's least, a group row with a headline at least the headline's.
std::int32_t Data_spreadsheet_vorel_gantt_knob::row_shown(const tIndex_position& entry,
                                                          std::int32_t proposed) {
    // Without a drawing to host its bars a row is as high as any, and gets no records.
    if (!current_container())
        return default_row_height;
    const auto* e = static_cast<const Tree_data_item*>(entry.entry());
    if (!e || e->is_hidden())
        return 0;
    if (is_link_row(*e)) {
        link_row_shown(*e, true);
    } else {
        ensure_graphics_records(entry);
        if (e->item)
            m_row_kinds[e->item] = e->row_kind;
        // A row that comes selected has its bar marked when the bar is placed.
        if (e->item && (e->flags & Tree_data_item::flag_selected) && e->item != m_marked_item)
            m_mark_at_placing = e->item;
    }
    std::int32_t least = default_row_height;
    if (const Group_attributes* a = headline_of(entry)) {
        // Margins a script set below zero take no room.
        const std::int64_t sum = std::int64_t{std::max(a->headline_top_margin, 0)} +
                                 std::max(a->headline_height, 0) + std::max(a->headline_bottom_margin, 0);
        least = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, least, max_row_height));
    }
    return std::max({proposed, std::int32_t{e->height} * 10, least});
}

std::int32_t Data_spreadsheet_vorel_gantt_knob::lay_out_row_bars(const tIndex_position& entry, std::int32_t y,
                                                                 std::int32_t height, bool always) {
    Graphics_container* container = current_container();
    CShapeManager* manager = container ? container->get_shape_manager() : nullptr;
    auto* host = dynamic_cast<Gantt_lane_host*>(manager);
    const Tree_data_item* e = entry_record(entry);
    if (!host || !e || height <= 0 || e->is_hidden() || e->is_group() || is_link_row(*e))
        return height;
    const std::uint32_t item = item_of(entry);
    if (!item)
        return height;
    const Auto_lock_container_refreshing lock(container);
    const std::size_t made = m_made;
    CShape* shape = place_row_shape(*container, *manager, item, item);
    const std::vector<CShape*> standing = bind_row_descriptions(entry, shape, *manager);
    // A bar placed before keeps the place it has in its row: the chart moves it with the row.
    if (!shape || (!always && m_made == made))
        return height;
    // The bars take the sizes the chart's settings give them, in the sheet's units; without sizes a bar
    // takes the middle half of its row, as the chart draws a row of one bar.
    Gantt_bar_layout layout;
    if (!host->sheet_bar_layout(layout)) {
        layout = host->bar_layout();
        layout.bars = Gantt_bar_triple::in_lane(height);
        layout.baselines = layout.groups = layout.bars;
    }
    layout.minimum_row = default_row_height;
    // The row's shape by its kind: a bar, a baseline below the bars, a marker at mid height; a shape
    // of another kind is not laid here.
    Gantt_row_lists lists;
    const auto kind = m_row_kinds.find(item);
    if (!put_in_row_lists(lists, shape,
                          kind == m_row_kinds.end() ? gantt_entry::row_kind_task : kind->second))
        return height;
    for (CShape* d : standing)
        put_in_row_lists(lists, d, Tree_data_item::row_kind_description);
    Gantt_row_shapes engine;
    const std::int32_t laid = std::max(height, engine.lay_out_row(lists, y, layout, false));
    host->keep_row_places(item, y, laid, {shape});
    return laid;
}

std::vector<CShape*> Data_spreadsheet_vorel_gantt_knob::bind_row_descriptions(const tIndex_position& entry,
                                                                              CShape* row_shape,
                                                                              CShapeManager& manager) {
    std::vector<CShape*> standing;
    auto* chart = dynamic_cast<Gantt_row_chart*>(&manager);
    const Tree_data_item* row = entry_record(entry);
    if (!chart || !row)
        return standing;
    const Tree_activity_graphics_info* own = graphics_info(entry);
    Gantt_level_stack levels;
    levels.push(row->level, row_shape);
    tIndex_entry at(false);
    at = entry;
    while (at.next_into(at)) {
        const Tree_data_item* e = entry_record(at);
        if (!e || e->level <= row->level)
            break;
        levels.push(e->level, nullptr);
        if (!e->item || !Tree_data_item::is_subcollection_kind(e->row_kind)) {
            // Another entry of the row: its bar, where this chart has it placed, is what the entries
            // under it hang on.
            const Tree_activity_graphics_info* info = is_link_row(*e) ? nullptr : graphics_info(at);
            levels.set_top_shape(info && info->manager == &manager ? info->shape : nullptr);
            continue;
        }
        Tree_activity_graphics_info* info = ensure_graphics_records(at);
        // A description's records made now lie in the row laid.
        if (info && info->row_stamp == info->stamp && own)
            info->row_stamp = own->stamp;
        bool made = false;
        CShape* shape = chart->description_shape(e->item, made);
        levels.set_top_shape(shape);
        if (!shape)
            continue;
        if (made) {
            CShape* parent = levels.parent_shape();
            shape->OnEvent(gantt_event::description_owner, parent ? reinterpret_cast<long>(parent) : -1, 0);
            shape->set_owner_record(info);
        }
        if (e->row_kind == Tree_data_item::row_kind_description)
            standing.push_back(shape);
    }
    return standing;
}

std::int32_t Data_spreadsheet_vorel_gantt_knob::row_gone(const tIndex_position& entry) {
    // The chart draws nothing until the row's bars and those lying in it have all gone. Without a
    // drawing there is nothing to take out of one.
    Graphics_container* container = current_container();
    if (!container)
        return 0;
    const Auto_lock_container_refreshing lock(container);
    if (const auto* e = static_cast<const Tree_data_item*>(entry.entry()); e && is_link_row(*e))
        link_row_shown(*e, false);
    else if (const std::uint32_t item = item_of(entry); item && retire_row(item) > 0)
        m_shapes_changed = true;
    return 0;
}

void Data_spreadsheet_vorel_gantt_knob::row_band_event(long code, long a, long b) {
    if (CShape* band = row_band())
        band->OnEvent(code, a, b);
}

void Data_spreadsheet_vorel_gantt_knob::row_band_event(long code, std::int32_t y, std::int32_t height,
                                                       long index) {
    Gantt_row_band_record record;
    record.y = y;
    record.height = height;
    // The record lives for the call only; an inserted or refilled row's comes after its index.
    const long at = reinterpret_cast<long>(&record);
    if (code == gantt_event::row_inserted || code == gantt_event::row_refilled)
        row_band_event(code, index, at);
    else
        row_band_event(code, at, 0);
}

namespace {

// The presentation's active column preset, activated from a kept default when it has none.
const Column_preset_definition* active_columns(Presentation_header& header) {
    using CPD = Column_preset_definition;
    const CPD::Key key = CPD::presentation_key();
    if (const CPD* found = header.get_component<CPD>(CPD::type, key))
        return found;
    return header.activate_saved<CPD>(CPD::type, key);
}

} // namespace

bool Data_spreadsheet_vorel_gantt_knob::set_up_gantt_columns(qItem* presented, const vq_string& name,
                                                             const std::function<bool()>& needed) {
    const struct Building {
        bool& on;
        explicit Building(bool& flag) : on(flag) { on = true; }
        ~Building() { on = false; }
    } building(m_building);
    // The scripts run with `self` bound; nothing is spliced into their texts.
    const std::string data_object_script =
        m_data_object_script.IsEmpty() ? std::string(default_data_object_script) : m_data_object_script.str();
    try {
        Qarta_vm_commander vm;
        qItem* data_object = kernel::binding::answered_item(
            vm.evaluate_ui(data_object_script, kernel::binding::item_value(presented)));
        if (!data_object)
            return false;
        if (needed())
            iSystem().compile_vorel_gantt_columns(data_object, name, 0);
        m_error.clear();
    } catch (const basic_exeption& e) {
        m_error = e.text();
    } catch (const std::exception& e) {
        m_error = e.what();
    }
    return true;
}

std::int32_t Data_spreadsheet_vorel_gantt_knob::prepare_presentation(std::int32_t, qItem* presented,
                                                                     const vq_string& name) {
    Presentation_header* header = presentation_library.get_presentation(Presentation_signature_string(name));
    if (!presented || presented->is_deleted() || m_building)
        return 0;
    // A presentation that is not there, or has its columns, needs nothing.
    if (!set_up_gantt_columns(presented, name, [header] { return header && !active_columns(*header); }))
        return 0;
    // Looked up once more: the columns just set up become the active ones.
    if (header)
        (void)active_columns(*header);
    return 0;
}

std::unique_ptr<Auto_collector_instructions> Data_spreadsheet_vorel_gantt_knob::build_collector_instructions(
    const variant&, std::uint16_t source_kind, const Source_descriptor* descriptor, std::int32_t) {
    using ACI = Auto_collector_instructions;
    Presentation_header* header =
        presentation_library.get_presentation(Presentation_signature_string(get_text()));
    if (!header)
        return nullptr;
    const Source_descriptor key = descriptor ? *descriptor : Source_descriptor();
    header->fill_current_content_array_if_needed();
    // A default kept by a base repository's copy of the presentation (filed into it), then its own.
    ACI* found = nullptr;
    Repository_presentations_iterator it;
    const bool repositories =
        presentation_library.init_iterator_for_base_repositories_iteration(it, header) && it.is_valid();
    for (Presentation_header* h = repositories ? it.get_current() : nullptr; h && !found; h = it.next())
        if (std::unique_ptr<ACI> copy =
                Component_array<ACI>(h->get_base_content_array()).clone_default(source_kind, key)) {
            found = copy.release();
            header->put_component(found);
        }
    if (ACI* kept = nullptr;
        !found &&
        Component_array<ACI>(header->get_base_content_array()).find_default(source_kind, key, &kept) >= 0) {
        found = kernel::presentation_detail::as_active_copy(*kept).release();
        header->put_component(found);
    }
    // Else a repository's active ones, copied as active and no default; else its own active ones.
    if (!found && repositories) {
        it.rewind();
        for (Presentation_header* h = it.get_current(); h && !found; h = it.next()) {
            ACI* active = nullptr;
            if (Component_array<ACI>(h->get_base_content_array()).find_active(source_kind, key, &active) >=
                0) {
                found = kernel::presentation_detail::as_active_copy(*active).release();
                header->put_component(found);
            }
        }
    }
    if (Component_content_array* current = found ? nullptr : header->get_current_content_array())
        (void)Component_array<ACI>(*current).find_active(source_kind, key, &found);
    const vq_string name(
        ("AUTO " + std::to_string(key.type_id) + " " + std::to_string(key.attribute_index)).c_str());
    if (found && found->is_usable()) {
        std::unique_ptr<ACI> copy = found->flat_copy();
        if (found->is_used_as_stored())
            return copy;
        // Brought to the stored form and kept as the default of the source, so the next build finds it.
        copy->set_code_number(ACI::code_used_as_stored);
        if (!copy->is_current_only())
            header->save_as_default(*copy, name);
        return copy;
    }
    qType* rows = qEngine_resources::instance().get_qtype(key.type_id);
    if (!rows)
        return nullptr;
    std::unique_ptr<ACI> built = build_auto_collector_instructions(rows, source_kind, key);
    if (built && !built->is_current_only())
        header->save_as_default(*built, name);
    return built;
}

std::unique_ptr<Column_preset_definition>
Data_spreadsheet_vorel_gantt_knob::build_column_preset(qItem* presented, const vq_string& parameter_text,
                                                       const std::array<std::int32_t, 4>&,
                                                       Presentation_contract* contract) {
    if (parameter_text.IsEmpty() || !contract || m_building || !presented || presented->is_deleted())
        return nullptr;
    if (!set_up_gantt_columns(presented, parameter_text, [] { return true; }))
        return nullptr;
    return copy_header_column_preset(contract,
                                     [](Presentation_header& header) -> const Column_preset_definition* {
                                         using CPD = Column_preset_definition;
                                         const CPD::Key key = CPD::presentation_key();
                                         const CPD* found = header.get_component<CPD>(CPD::type, key);
                                         return found ? found : header.activate_saved<CPD>(CPD::type, key);
                                     });
}

std::int32_t Data_spreadsheet_vorel_gantt_knob::row_added_on_top(const tIndex_position& entry, std::int32_t y,
                                                                 std::int32_t proposed) {
    const std::int32_t height = lay_out_row_bars(entry, y, row_shown(entry, proposed), false);
    if (height > 0)
        row_band_event(gantt_event::row_added_on_top, y, height, 0);
    return height;
}

std::int32_t Data_spreadsheet_vorel_gantt_knob::row_added_at_bottom(const tIndex_position& entry,
                                                                    std::int32_t y, std::int32_t proposed) {
    const std::int32_t height = lay_out_row_bars(entry, y, row_shown(entry, proposed), false);
    if (height > 0)
        row_band_event(gantt_event::row_added_at_bottom, y, height, 0);
    return height;
}

std::int32_t Data_spreadsheet_vorel_gantt_knob::row_inserted(const tIndex_position& entry, std::int32_t index,
                                                             tIndex_data_window* window, std::int32_t base_y,
                                                             std::int32_t proposed) {
    std::int32_t height = row_shown(entry, proposed);
    if (height <= 0)
        return height;
    // It stands below the window's rows before it, up to the first slot not filled: each as high
    // as its entry says (in tenths), a hidden one not at all.
    std::int64_t y = base_y;
    for (std::int32_t r = 0; window && r < index && r < window->count(); ++r) {
        const Data_window_row* row = window->get_row(r);
        const auto* e =
            row && row->is_filled() ? static_cast<const Tree_data_item*>(row->position.entry()) : nullptr;
        if (!e)
            break;
        if (!e->is_hidden())
            y += std::int64_t{e->height} * 10;
    }
    const auto at = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX));
    height = lay_out_row_bars(entry, at, height, false);
    row_band_event(gantt_event::row_inserted, at, height, index);
    return height;
}

std::int32_t Data_spreadsheet_vorel_gantt_knob::top_row_removed(const tIndex_position& entry) {
    row_band_event(gantt_event::top_row_removed, 0, 0);
    return row_gone(entry);
}

std::int32_t Data_spreadsheet_vorel_gantt_knob::row_removed(const tIndex_position& entry, std::int32_t row,
                                                            std::uint32_t flags) {
    row_band_event(gantt_event::row_removed, row, static_cast<long>(flags));
    return row_gone(entry);
}

std::int32_t Data_spreadsheet_vorel_gantt_knob::bottom_row_removed(const tIndex_position& entry) {
    row_band_event(gantt_event::bottom_row_removed, 0, 0);
    return row_gone(entry);
}

// A row whose data came again: the rows below it are looked over, and when bars came or went in the
// scan the row band hears where the row stands now.
std::int32_t Data_spreadsheet_vorel_gantt_knob::row_refilled(const tIndex_position& entry, std::int32_t row,
                                                             std::int32_t y) {
    std::int32_t height = row_shown(entry, default_row_height);
    if (height <= 0 || !current_container())
        return height;
    refill_sub_entries(entry);
    if (m_shapes_changed) {
        height = lay_out_row_bars(entry, y, height, true);
        row_band_event(gantt_event::row_refilled, y, height, row);
    }
    return height;
}

// The entries below a refilled row, in tree order. One whose item or other end was deleted is marked;
// a marked one has its bars retired and says so; one waiting for its bars gets its records now. A
// skipped one carries no bars: marked, its link side closes; waiting, it waits no more.
void Data_spreadsheet_vorel_gantt_knob::refill_sub_entries(const tIndex_position& entry) {
    const Tree_data_item* row = entry_record(entry);
    if (!row)
        return;
    constexpr auto mark = Tree_data_item::flag_pending_mark;
    constexpr auto to_build = Tree_data_item::flag_pending_expand;
    constexpr auto retired = Tree_data_item::flag_pending_consumed;
    const auto drop_bit = [](Tree_data_item& e, std::uint16_t bit) {
        e.flags = static_cast<std::uint16_t>(e.flags & ~bit);
    };
    const auto went = [](const Tree_data_item& e) {
        const qItem* item = as_item_entry(e.item);
        return (item && item->is_deleted()) || tree_entry_blocked(e);
    };
    const auto retire_entry = [&](const tIndex_position& at, Tree_data_item& e) {
        if (is_link_row(e))
            link_row_shown(e, false);
        else if (const std::uint32_t item = item_of(at))
            retire_row(item);
        e.flags |= retired;
        m_shapes_changed = true;
    };
    const auto below = [&](auto&& visit) { for_each_entry_under(entry, row->level, visit); };
    below([&](const tIndex_position& at, Tree_data_item& e) {
        if (e.display_flags & gantt_entry::display_no_graphics) {
            if (e.flags & mark) {
                if (is_link_row(e))
                    link_row_shown(e, false, true);
                e.flags |= retired;
            } else if (e.flags & to_build) {
                drop_bit(e, to_build);
            }
            return;
        }
        if (went(e))
            e.flags |= mark;
        if (e.flags & mark) {
            retire_entry(at, e);
        } else if (e.flags & to_build) {
            drop_bit(e, to_build);
            if (is_link_row(e))
                return;
            const Tree_activity_graphics_info* info = ensure_graphics_records(at);
            if (e.item)
                m_row_kinds[e.item] = e.row_kind;
            if (info && info->shape)
                m_shapes_changed = true;
        }
    });
    // A marked entry with links to close that is still unretired goes too.
    below([&](const tIndex_position& at, Tree_data_item& e) {
        if (!e.is_group() && (e.display_flags & gantt_entry::display_links_to_collapse) &&
            !(e.flags & retired) && !(e.display_flags & gantt_entry::display_no_graphics) && (e.flags & mark))
            retire_entry(at, e);
    });
}

std::int32_t Data_spreadsheet_vorel_gantt_knob::row_refreshed(const tIndex_position& entry, std::int32_t row,
                                                              std::int32_t delta) {
    {
        // The chart draws nothing until the bars have all moved.
        const Auto_lock_container_refreshing lock(current_container());
        shift_row_shapes(entry, delta);
    }
    row_band_event(gantt_event::row_refreshed, row, delta);
    return 0;
}

void Data_spreadsheet_vorel_gantt_knob::row_shifted(std::int32_t row, std::int32_t delta) {
    Spreadsheet_manipulator_knob::row_shifted(row, delta);
    row_band_event(gantt_event::row_shifted, row, delta);
}

CShape* Data_spreadsheet_vorel_gantt_knob::place_row_shape(Graphics_container& container,
                                                           CShapeManager& manager, std::uint32_t item,
                                                           std::uint32_t row_item) {
    m_chart = &manager;
    const auto* chart = dynamic_cast<const Gantt_row_chart*>(&manager);
    const auto kind = m_row_kinds.find(item);
    const std::uint8_t row_kind =
        kind == m_row_kinds.end() ? static_cast<std::uint8_t>(Tree_data_item::row_kind_item) : kind->second;
    // A row that carries no bar, and a baseline's row while the chart hides baselines, get none; a bar
    // such a row had goes.
    if (row_kind == gantt_entry::row_kind_no_graphics ||
        (row_kind == gantt_entry::row_kind_baseline && chart && !chart->are_baselines_visible())) {
        if (retire_row(item) > 0)
            m_shapes_changed = true;
        return nullptr;
    }
    // The bar of a record that went before the chart laid its rows out again goes now.
    std::erase_if(m_dropped, [&](const auto& d) { return d.first == item; });
    Tree_activity_graphics_info* info = item ? record_of_item(item) : nullptr;
    if (!info)
        return nullptr;
    // A bar drawn in another row lies in that row's.
    const Tree_activity_graphics_info* host =
        row_item && row_item != item ? record_of_item(row_item) : nullptr;
    info->row_stamp = host ? host->stamp : info->stamp;
    if (info->manager) {
        if (info->manager == &manager && info->shape && manager.HoldsShape(info->shape))
            return info->shape;
        // Taken out by its chart (its item went, or another chart is current): that chart has it.
        retire(*info);
    }
    // A bar made for another chart, or for an item whose handle now names another, is made anew.
    if (info->kept && (info->origin != &manager || !shows_item(*info->kept, item)))
        info->release();
    CShape* shape = nullptr;
    if (info->kept) {
        shape = manager.AddShape(std::move(info->kept), -1);
        if (shape) {
            ++m_reused;
            shape->OnEvent(gantt_event::wake, 0, 0);
        }
    } else if (std::unique_ptr<CShape> made = make_bar(manager, item)) {
        made->set_owner_record(info);
        made->SetTemplateKey(template_key(item, row_kind, chart));
        shape = manager.AddShape(std::move(made), -1);
        if (shape) {
            ++m_made;
            info->origin = &manager;
            // A project's bar takes the sums of the rows under its row as it is made.
            if (is_project(item))
                send_summary_at_making(item, *shape);
        }
    }
    info->shape = shape;
    if (!shape)
        return nullptr;
    info->manager = &manager;
    info->container = &container;
    m_placed.insert(info);
    m_shapes_changed = true;
    if (item == m_mark_at_placing) {
        m_mark_at_placing = 0;
        if (auto* marking = dynamic_cast<Gantt_row_chart*>(&manager);
            marking && marking->mark_placed_selected(item))
            m_marked_item = item;
    }
    return shape;
}

std::uint32_t Data_spreadsheet_vorel_gantt_knob::template_key(std::uint32_t item, std::uint8_t row_kind,
                                                              const Gantt_row_chart* chart) {
    std::uint32_t key = template_key_task;
    if (row_kind == gantt_entry::row_kind_summary || is_project(item))
        key = template_key_summary;
    else if (row_kind == gantt_entry::row_kind_baseline)
        key = template_key_baseline;
    // Without a kept template under the key, the chart's own for the item.
    if (!qEngine_resources::instance().get_templates().is_template(static_cast<long>(key)))
        key = chart ? chart->item_template_id(item) : 0;
    return key;
}

void Data_spreadsheet_vorel_gantt_knob::rows_laid(CShapeManager& manager,
                                                  const std::vector<std::uint32_t>& shown) {
    const std::unordered_set<std::uint32_t> keep(shown.begin(), shown.end());
    std::vector<Tree_activity_graphics_info*> going;
    for (Tree_activity_graphics_info* info : m_placed)
        if (info->manager == &manager && !keep.count(info->item))
            going.push_back(info);
    for (Tree_activity_graphics_info* info : going)
        retire(*info);
    if (!going.empty())
        m_shapes_changed = true;
    // The bars laid have read their data: the link rows under their tasks take their dates.
    for (Tree_activity_graphics_info* info : m_placed)
        if (info->manager == &manager)
            note_task_on_link_rows(*info);
    // The chart no longer names the bars of records that went.
    m_dropped.clear();
}

void Data_spreadsheet_vorel_gantt_knob::manager_going(CShapeManager& manager) noexcept {
    // What it holds is its own to delete; what was retired from it goes now.
    for (auto& [item, info] : m_info_of_item) {
        if (info->manager == &manager) {
            m_placed.erase(info);
            info->shape = nullptr;
            info->manager = nullptr;
            info->container = nullptr;
        }
        if (info->origin == &manager) {
            info->release();
            info->origin = nullptr;
        }
    }
    // Its links' lines placed there are its own to delete: they let their pairs go first. Those made
    // for it go now.
    for (auto& [link, pair] : m_links) {
        Tree_activity_graphics_info& line = link_graphics_of(*pair);
        if (line.manager == &manager) {
            if (line.shape && manager.HoldsShape(line.shape)) {
                constexpr std::uint32_t sides =
                    Link_info_pair::flag_start_shown | Link_info_pair::flag_end_shown;
                const std::uint32_t shown = pair->flags & sides;
                line.shape->OnEvent(gantt_event::link_connector, 0, 3);
                line.shape->OnEvent(gantt_event::link_pair, 0, 0);
                pair->flags = (pair->flags & ~sides) | shown;
            }
            pair->flags &= ~Link_info_pair::flag_shape_placed;
            line.shape = line.kept.get();
            line.manager = nullptr;
            line.container = nullptr;
        }
        if (line.origin == &manager) {
            line.kept.reset();
            line.shape = nullptr;
            line.origin = nullptr;
        }
    }
    // The band outlives the chart it was in: it is placed again in the next one.
    take_back_row_band(manager);
    if (m_chart == &manager)
        m_chart = nullptr;
}

std::uint64_t Data_spreadsheet_vorel_gantt_knob::group_key(const Tree_data_item& entry) noexcept {
    return static_cast<std::uint64_t>(entry.level) << 32 | entry.group_keys[0];
}

std::int32_t Data_spreadsheet_vorel_gantt_knob::row_of_group(std::uint64_t key) const noexcept {
    const Data_set_spreadsheet_presenter_with_sensors* p = presenter();
    const tIndex_data_window* window = p ? p->window() : nullptr;
    for (std::int32_t r = 0; window && r < window->count(); ++r) {
        const Data_window_row* row = window->get_row(r);
        const auto* e =
            row && row->is_filled() ? static_cast<const Tree_data_item*>(row->position.entry()) : nullptr;
        if (e && (e->flags & Tree_data_item::flag_group_own_value) && group_key(*e) == key)
            return r;
    }
    return -1;
}

bool Data_spreadsheet_vorel_gantt_knob::group_row(std::int32_t row, Gantt_group_row& out) {
    const Data_set_spreadsheet_presenter_with_sensors* p = presenter();
    const tIndex_data_window* window = p ? p->window() : nullptr;
    const Data_window_row* at_row = window ? window->get_row(row) : nullptr;
    if (!at_row || !at_row->is_filled())
        return false;
    const auto* group = static_cast<const Tree_data_item*>(at_row->position.entry());
    // A group's row with rows under it has a group bar, unless the presentation suppresses them.
    constexpr std::uint16_t group_with_rows =
        Tree_data_item::flag_group_own_value | Tree_data_item::flag_has_children;
    if (!group || (group->flags & group_with_rows) != group_with_rows || !shows_group_bars())
        return false;
    out.key = group_key(*group);
    out.members.clear();
    out.headline_top = out.headline_height = out.headline_bottom = out.row_units = 0;
    if (const Group_attributes* a = headline_of(at_row->position)) {
        out.headline_top = std::max(a->headline_top_margin, 0);
        out.headline_height = std::max(a->headline_height, 0);
        out.headline_bottom = std::max(a->headline_bottom_margin, 0);
        out.row_units = at_row->height;
    }
    out.sums = Gantt_summary_values{};
    out.has_sums = summary_values_of(at_row->position, out.sums);
    // The rows under the group follow it in the index, deeper than it, until one at its depth or above.
    for_each_entry_under(
        at_row->position, group->level, [&](const tIndex_position&, const Tree_data_item& e) {
            // A description under a member's row is none of the group's.
            if (e.item && !e.is_hidden() && !(e.flags & Tree_data_item::flag_group_own_value) &&
                !is_link_row(e) && !Tree_data_item::is_subcollection_kind(e.row_kind))
                out.members.push_back(e.item);
        });
    return true;
}

bool Data_spreadsheet_vorel_gantt_knob::shows_group_bars() const {
    // Only a presentation whose settings say so suppresses them; a knob without one has none to ask.
    Presentation_contract* k = contract();
    return !k || Presentation_resolver(k).shows_group_bars();
}

tIndex_entry Data_spreadsheet_vorel_gantt_knob::entry_of_stamps(std::uint32_t row_stamp,
                                                                std::uint32_t stamp) const {
    tIndex_entry found(false);
    Data_set_spreadsheet_presenter_with_sensors* sheet = presenter();
    tIndex_data_window* window = sheet ? sheet->window() : nullptr;
    for (std::int32_t r = 0; window && r < window->count(); ++r) {
        const Data_window_row* row = window->get_row(r);
        const auto* e =
            row && row->is_filled() ? static_cast<const Tree_data_item*>(row->position.entry()) : nullptr;
        if (!e || stamp_of_entry(row->position) != row_stamp)
            continue;
        if (stamp == row_stamp) {
            found = row->position;
            return found;
        }
        tIndex_entry at(false);
        at = row->position;
        while (at.next_into(at)) {
            const auto* under = static_cast<const Tree_data_item*>(at.entry());
            if (!under || under->level <= e->level)
                break;
            if (stamp_of_entry(at) == stamp) {
                found = at;
                break;
            }
        }
        return found;
    }
    return found;
}

const Tree_activity_graphics_info*
Data_spreadsheet_vorel_gantt_knob::graphics_info_of_shape(const CShape& shape) const noexcept {
    // The bar names its record; one of the knob's is in its lookups.
    const auto* named = static_cast<const Tree_activity_graphics_info*>(shape.get_owner_record());
    if (!named)
        return nullptr;
    const auto it = m_placed.find(const_cast<Tree_activity_graphics_info*>(named));
    return it == m_placed.end() || (*it)->shape != &shape ? nullptr : *it;
}

std::uint32_t Data_spreadsheet_vorel_gantt_knob::row_item_of_shape(const CShape& shape) const noexcept {
    const Tree_activity_graphics_info* info = graphics_info_of_shape(shape);
    return info ? item_of_stamp(info->row_stamp) : 0;
}

bool Data_spreadsheet_vorel_gantt_knob::entry_selected(const tIndex_position& entry, std::int32_t extend) {
    Gantt_selector* selector = gantt_selector();
    Graphics_container* container = current_container();
    if (!selector || !container || !entry.entry())
        return false;
    // The drawing is not given the focus here: its focus takes the keyboard from the sheet, where the
    // planner goes on working.
    CGraphItemArea& area = container->get_area();
    // A selection of its own starts afresh; a further entry of a range joins it.
    if (!extend)
        clear_chart_selection(area);
    std::uint8_t flags = extend ? std::uint8_t{Gantt_selector::flag_add} : std::uint8_t{0};
    bool added = false;
    const auto add = [&](const tIndex_position& at) {
        mark_row_bar(at);
        Gantt_selector::select_entry(at, &area, flags);
        flags = Gantt_selector::flag_add;
        added = true;
    };
    const auto drop = [&](const tIndex_position& at) {
        unmark_row_bar(at);
        Gantt_selector::unselect_entry(at);
    };
    const auto takes = [](const tIndex_position& at) {
        const auto* e = static_cast<const Tree_data_item*>(at.entry());
        return e && e->row_kind <= 2 && Gantt_selector::is_selectable_entry(at);
    };
    const auto* own = static_cast<const Tree_data_item*>(entry.entry());
    // An open entry toggles: selected, it leaves the selection.
    if (!(own->flags & Tree_data_item::flag_collapsed) && takes(entry)) {
        if (own->flags & Tree_data_item::flag_selected)
            drop(entry);
        else
            add(entry);
    }
    // The entries under it join the selection with it; a further entry of a range toggles them.
    for_each_entry_under(entry, own->level, [&](const tIndex_position& at, const Tree_data_item& e) {
        if (!takes(at))
            return;
        if (extend && (e.flags & Tree_data_item::flag_selected))
            drop(at);
        else
            add(at);
    });
    // The chart shows the entry's own choice: its bar, its group's summary bar or its link.
    entry_marked(entry, extend);
    return added;
}

void Data_spreadsheet_vorel_gantt_knob::clear_chart_selection(CGraphItemArea& area) {
    // The program's selection empties, the rows lose their marks and the chart its marked bar.
    Gantt_selector::empty_selection(Gantt_selector::selection_container_of(&area));
    if (Gantt_row_chart* chart = row_chart())
        chart->show_selected(0);
    m_marked_item = 0;
    m_mark_at_placing = 0;
}

void Data_spreadsheet_vorel_gantt_knob::unmark_row_bar(const tIndex_position& entry) {
    const std::uint32_t item = item_of(entry);
    const Tree_activity_graphics_info* record = item ? graphics_info_of_item(item) : nullptr;
    auto* chart = record && record->manager ? dynamic_cast<Gantt_row_chart*>(record->manager) : nullptr;
    if (item && item == m_mark_at_placing)
        m_mark_at_placing = 0;
    if (!chart || item != m_marked_item)
        return;
    chart->show_selected(0);
    m_marked_item = 0;
}

bool Data_spreadsheet_vorel_gantt_knob::entry_marked(const tIndex_position& entry, std::int32_t extend) {
    // The row's own bar is marked; a row without one (a group) leaves the chart unmarked, unless the
    // row only extends a selection whose bar stays marked.
    const std::uint32_t item = item_of(entry);
    const Tree_activity_graphics_info* record = item ? graphics_info_of_item(item) : nullptr;
    const bool placed = record && record->manager;
    CShapeManager* chart = placed ? record->manager : m_chart;
    auto* view = chart ? dynamic_cast<Gantt_row_chart*>(chart) : nullptr;
    // A row whose bar is still to be placed has it marked then.
    m_mark_at_placing = placed ? 0 : item;
    if (!view)
        return false;
    if (placed) {
        view->show_selected(item);
        m_marked_item = item;
        return true;
    }
    // A group's row shows its summary bar selected, a link's row its link.
    const auto* e = static_cast<const Tree_data_item*>(entry.entry());
    if (e && is_link_row(*e)) {
        view->show_link_selected(e->item);
        return false;
    }
    if (!extend && e && (e->flags & Tree_data_item::flag_group_own_value)) {
        view->show_selected(0);
        view->show_group_selected(group_key(*e));
        return false;
    }
    if (!extend)
        view->show_selected(0);
    return false;
}

Gantt_selector* Data_spreadsheet_vorel_gantt_knob::gantt_selector() {
    if (!m_gantt_selector_looked_up) {
        m_gantt_selector_looked_up = true;
        Graph_resources* resources = Graph_resources::get_instance();
        CGraphicsManager* graphics = resources ? resources->m_pGraphicsManager : nullptr;
        m_gantt_selector =
            graphics
                ? dynamic_cast<Gantt_selector*>(graphics->get_custom_tool(Gantt_shapes_selector::tool_id))
                : nullptr;
    }
    return m_gantt_selector;
}

bool Data_spreadsheet_vorel_gantt_knob::mark_row_bar(const tIndex_position& entry) {
    const std::uint32_t item = item_of(entry);
    const Tree_activity_graphics_info* record = item ? graphics_info_of_item(item) : nullptr;
    auto* chart = record && record->manager ? dynamic_cast<Gantt_row_chart*>(record->manager) : nullptr;
    if (!chart)
        return false;
    chart->show_selected(item);
    m_marked_item = item;
    return true;
}

bool Data_spreadsheet_vorel_gantt_knob::select_rows_of(const std::vector<std::uint32_t>& items) {
    Data_set_spreadsheet_presenter_with_sensors* sheet = presenter();
    if (!sheet)
        return false;
    sheet->clear_row_selection();
    bool first = true;
    for (const std::uint32_t handle : items) {
        qItem* item = qItem::from_handle(handle);
        if (!item || item->is_deleted())
            continue;
        if (first) {
            sheet->select_item(item);
            first = false;
            continue;
        }
        // Further rows join the selection where the sheet has them loaded.
        if (tIndex_data_window* window = sheet->window())
            for (std::int32_t r = 0; r < window->count(); ++r) {
                const Data_window_row* row = window->get_row(r);
                const auto* e = row ? static_cast<const Tree_data_item*>(row->position.entry()) : nullptr;
                if (e && e->item == handle) {
                    sheet->click_cell(sheet->state().active_column, r, true,
                                      Data_set_spreadsheet_presenter_with_sensors::click_add);
                    break;
                }
            }
    }
    return !first;
}

std::int32_t Data_spreadsheet_vorel_gantt_knob::on_update_commands(std::uint32_t code,
                                                                   Update_content_commands* commands,
                                                                   User_assistance_interface* frame, bool) {
    return update_content(code, commands, frame, 1);
}

std::int32_t Data_spreadsheet_vorel_gantt_knob::update_content(std::uint32_t,
                                                               Update_content_commands* commands,
                                                               User_assistance_interface* frame,
                                                               std::int32_t word) {
    // The chart was made anew: the selection saved before is selected again.
    if (Graphics_container* container = word ? current_container() : nullptr)
        if (CGraphItemArea& area = container->get_area(); area.selection_to_refresh()) {
            area.set_selection_to_refresh(false);
            if (Gantt_selector* selector = gantt_selector())
                selector->reselect_saved_items(area);
        }
    if (!commands)
        return 0;
    // Links made, deleted or moved (by a tool, a script or an undo) change the link rows: the rows are
    // collected again at once. They are looked at only once the kernel changed something since the
    // last look.
    if (const std::uint64_t stamp = kernel::current_change_stamp(); stamp != m_links_stamp) {
        m_links_stamp = stamp;
        // The update that follows would lose the current row: it is selected again after it.
        qItem* current = current_row_item();
        if (collect_changed_links() && current && m_reselect.empty())
            reselect_after_refresh({current->get_handle()});
    }
    if (commands->has_command(reselect_command)) {
        const std::vector<std::uint32_t> items = std::exchange(m_reselect, {});
        if (!items.empty())
            select_rows_of(items);
        // Alone, the command is carried out here and taken off; beside others the sheet passes it
        // over. Either way the sheet goes on with its own handling of what is left.
        if (commands->command_count() == 1)
            commands->take_first();
        return 0;
    }
    if (!m_reselect.empty() && frame)
        request_content_update(frame, reselect_command);
    return 0;
}
