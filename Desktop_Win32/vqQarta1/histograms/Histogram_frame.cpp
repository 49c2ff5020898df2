#include "histograms/Histogram_frame.h"

#include "histograms/Cost_histogram_painter.h"
#include "histograms/Cost_histogram_values.h"
#include "histograms/Histogram_tool_ext.h"
#include "histograms/Resource_histogram_painter.h"

#include "presentation/Named_entry_list.h"
#include "presentation/Presentation_resolver.h"

#include "figura/CHistogramManager.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/CZadIvoruDoc.h"

#include "vqcore/number_text.h"
#include "vqcore/view_holders.h"
#include "vqkernel/CCalendarCalculator.h"
#include "vqkernel/dataset/accumulator.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"
#include "vqkernel/sensors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <type_traits>
#include <utility>

namespace histograms {

namespace {

// A request code of a contract clone that keeps the source and takes the presentation anew.
constexpr std::uint32_t refresh_clone_mask = 0x140A;
// A contract clone that keeps the presentation and collects its rows again.
constexpr std::uint32_t recollect_mask = 0x4;

// The device positions where time (or the site) starts and ends along the inner plot, the part of the
// plot the legends leave; time runs from its far start corner to its far end corner.
std::pair<std::int32_t, std::int32_t> time_extent(const Histogram_geometry& g) noexcept {
    return std::pair{g.time_position(g.far_start_corner(g.inner_plot)),
                     g.time_position(g.far_end_corner(g.inner_plot))};
}

bool valid_kind(std::int32_t k) noexcept {
    return k == Histogram_frame::costs_by_time || k == Histogram_frame::costs_by_location ||
           k == Histogram_frame::loads_by_time || k == Histogram_frame::loads_by_location;
}

std::string text_of(const vq_string& s) {
    return std::string(s.view());
}

// A setting as a number: its number, or the number its text spells.
std::optional<std::int32_t> setting_number(const General_spreadsheet_presentation_settings& s, int id) {
    Expression_definition d;
    if (!s.get_expression_def(0, id, d))
        return std::nullopt;
    if (d.long_value != 0 || d.text.IsEmpty())
        return d.long_value;
    return static_cast<std::int32_t>(std::strtol(text_of(d.text).c_str(), nullptr, 0));
}

// A setting's text, sharing the settings' buffer.
std::optional<vq_string> setting_text(const General_spreadsheet_presentation_settings& s, int id) {
    Expression_definition d;
    if (!s.get_expression_def(0, id, d))
        return std::nullopt;
    return std::move(d.text);
}

// A column expression as a number, as the presentation source and the column editor write it.
std::optional<std::int32_t> column_number(const Column_definition& c, int set, int id) {
    Expression_definition d;
    if (!c.get_expression_def(set, id, d))
        return std::nullopt;
    if (d.long_value != 0 || d.text.IsEmpty())
        return d.long_value;
    return static_cast<std::int32_t>(std::strtol(text_of(d.text).c_str(), nullptr, 0));
}

// A frame that is only computed (for an export) lays out on nothing: its values are all it gives.
Histogram_holder no_holder;

Histogram_column_editor column_editor = nullptr;

Histogram_presentation_maker& presentation_maker() {
    static Histogram_presentation_maker maker;
    return maker;
}

std::string date_text(const vq_date& d) {
    return std::string(d.GetFormattedDate("dd/MM/yyyy").c_str());
}

std::string exported_number(double v) {
    std::string s = number_text::format_fixed(v, 2);
    // At most two decimals, none that are zeros.
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

// A series' value at an interval; nothing past its values or for a value without one.
std::string exported_value(const Histogram_series& s, std::size_t i) {
    return i < static_cast<std::size_t>(s.values.get_count()) && !s.values[static_cast<int>(i)].IsEmpty()
               ? exported_number(s.value(i))
               : std::string();
}

} // namespace

void set_histogram_column_editor(Histogram_column_editor editor) noexcept {
    column_editor = editor;
}

std::string Histogram_frame::text() const {
    std::string out = "Date\t";
    const dynamic_array<Resource_histogram_row>& rows = resources_.record.rows;
    // A row's load where a period starts: the value of its bar there (none: 0).
    const auto row_value = [](const Resource_histogram_row& row, const auto& starts_in) {
        for (const Resource_histogram_bar& bar : row.bars)
            if (starts_in(bar))
                return std::to_string(bar.value);
        return std::string("0");
    };
    if (preset_rows_ && kind_ == loads_by_time) {
        for (const Resource_histogram_row& r : rows)
            out.append(r.label.view()) += '\t';
        out += "\n";
        for (std::size_t i = 0; i + 1 < boundaries_.size(); ++i) {
            const vq_date& at = boundaries_[i];
            out += date_text(at) + "\t";
            for (const Resource_histogram_row& r : rows)
                out += row_value(r,
                                 [&](const Resource_histogram_bar& b) {
                                     return b.start_date <= at && at < b.end_date;
                                 }) +
                       "\t";
            out += "\n";
        }
    } else if (preset_rows_ && kind_ == loads_by_location) {
        out = "Location\t";
        for (const Resource_histogram_row& r : rows)
            out.append(r.label.view()) += '\t';
        out += "\n";
        for (std::int32_t i = 0; i < periods_.count; ++i) {
            const std::int32_t at = periods_.boundary(i);
            out += std::to_string(at) + "\t";
            for (const Resource_histogram_row& r : rows)
                out += row_value(r,
                                 [&](const Resource_histogram_bar& b) {
                                     return b.start_location <= at && at < b.end_location;
                                 }) +
                       "\t";
            out += "\n";
        }
    } else if (kind_ == costs_by_location) {
        out = "Location\t";
        const dynamic_array<Histogram_series>& series = costs_.record.series;
        for (const Histogram_series& s : series)
            if (!(s.flags & group_total))
                out.append(s.label.view()) += '\t';
        out += "\n";
        for (std::int32_t i = 0; i < periods_.count; ++i) {
            out += std::to_string(periods_.boundary(i)) + "\t";
            for (const Histogram_series& s : series)
                if (!(s.flags & group_total))
                    out += exported_value(s, static_cast<std::size_t>(i)) + "\t";
            out += "\n";
        }
    } else if (kind_ == costs_by_time) {
        const dynamic_array<Histogram_series>& series = costs_.record.series;
        for (const Histogram_series& s : series)
            if (!(s.flags & group_total))
                out.append(s.label.view()) += '\t';
        out += "\n";
        for (std::size_t i = 0; i + 1 < boundaries_.size(); ++i) {
            out += date_text(boundaries_[i]) + "\t";
            for (const Histogram_series& s : series)
                if (!(s.flags & group_total))
                    out += exported_value(s, i) + "\t";
            out += "\n";
        }
    } else {
        out += "\n";
    }
    return out;
}

bool run_column_editor(Presentation_contract* contract) {
    if (contract == nullptr || column_editor == nullptr)
        return false;
    Presentation_resolver resolver(contract);
    Presentation_header* header = resolver.get_presentation_header();
    return header != nullptr &&
           column_editor(contract, header, resolver.get_source_descriptor(), resolver.get_source_kind());
}

void Histogram_frame::open_column_editor() {
    if (!contract_ || column_editor == nullptr)
        return;
    // Through the histogram tool, as the graphics library's own histograms set up.
    active_histogram_tool().setup(contract_.get());
    refresh(true);
}

namespace {

// Kept for the whole run: a histogram of a static object may go after the list would have.
std::vector<Histogram_frame*>& frame_list() noexcept {
    static auto* list = new std::vector<Histogram_frame*>;
    return *list;
}

} // namespace

const std::vector<Histogram_frame*>& Histogram_frame::live_frames() noexcept {
    return frame_list();
}

Histogram_frame::Histogram_frame(Histogram_holder* holder)
    : holder_(holder != nullptr ? holder : &no_holder) {
    resources_.record.geometry.set_orientation(0);
    costs_.record.geometry.set_orientation(0);
    costs_.record.display_flags = show_first_legend | show_second_legend;
    frame_list().push_back(this);
    // A new histogram is among the thread's views, and the one the scripts ask for the focused
    // presentation.
    join_view_holders(this);
    set_active_view_holder(this);
}

Histogram_frame::~Histogram_frame() {
    // A request still queued for this frame must not outlive it.
    if (Update_request_list* list = thread_update_requests())
        (void)list->take(this);
    // The thread keeps neither a focused histogram nor a view that is gone.
    leave_view_holders(this);
    auto& frames = frame_list();
    frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
    release_values_histogram();
    if (release_data_set_on_destroy_ && contract_)
        contract_->release_cached_data_set();
}

void Histogram_frame::set_presentation(const std::string& name, qItem* project, qItem* context) {
    contract_ = new Presentation_contract();
    contract_->set_knob_parameter_text(vq_string(name.c_str()));
    project_ = project;
    change_flags_ |= read_settings;
    // A presentation no view prepared yet goes to the repository's tools once; the mark on its
    // settings keeps the other views of it from asking again.
    Presentation_resolver resolver(contract_.get());
    if (resolver.get_presentation_header() == nullptr)
        return;
    General_spreadsheet_presentation_settings* settings = resolver.peek_general_settings();
    if (settings == nullptr || settings->get_expression_long(0, initialisation_mark_field) < 1) {
        if (settings != nullptr)
            settings->set_long(initialisation_mark_field, 1);
        run_presentation_hook(project, context != nullptr ? context : project);
    }
    bind_root_item();
}

void Histogram_frame::bind_root_item() {
    Presentation_resolver resolver(contract_.get());
    const General_spreadsheet_presentation_settings* settings = resolver.peek_general_settings();
    if (settings == nullptr || settings->get_root_item_id() == 0)
        return;
    // The model's own types carry the class bits 0x80000 in their ids: such an id names its type as it
    // stands, else without those bits; ids of other classes name no type.
    auto type_id = static_cast<std::uint32_t>(settings->get_root_item_type_id());
    const std::uint32_t type_class = type_id & 0x3C0000u;
    qEngine_resources& engine = qEngine_resources::instance();
    const std::vector<qType*> types = engine.get_types();
    if (type_class == 0x80000u && find_sorted_type(types, type_id) == nullptr)
        type_id &= 0x7FC1FFFFu;
    else if (type_class != 0 && type_class != 0x80000u)
        type_id = 0;
    if (type_id == 0 || find_sorted_type(types, type_id) == nullptr)
        return;
    qItem* root = engine.get_qitem(Qarta_server::get_current_calling_thread(), type_id,
                                   static_cast<std::uint32_t>(settings->get_root_item_id()));
    if (root == nullptr || root->is_deleted())
        return;
    // The histogram sums the tree over the root item, whose rows carry no type of their own.
    iTree_definition tree(nullptr);
    tree.set_root_item(root);
    contract_->set_source_tree(tree);
}

void set_histogram_presentation_maker(Histogram_presentation_maker maker) {
    presentation_maker() = std::move(maker);
}

void Histogram_frame::run_presentation_hook(qItem* bound, qItem* context) {
    hook_error_.clear();
    if (!contract_)
        return;
    Presentation_resolver resolver(contract_.get());
    Presentation_header* header = resolver.get_presentation_header();
    if (header == nullptr)
        return;
    Qarta_vm_commander vm;
    kernel::script::Script_machine& machine = vm.machine();
    const kernel::script::Value* tools = Qarta_vm_access(machine).get_variable_ptr("vorelTools");
    auto* item = tools != nullptr ? dynamic_cast<kernel::script::Script_item*>(tools->object()) : nullptr;
    if (item == nullptr)
        return;
    const Presentation_signature& signature = header->get_signature();
    const std::string name = signature.get_kind() == Presentation_signature::kind_string
                                 ? signature.get_name().str()
                                 : std::to_string(signature.get_id());
    const Histogram_presentation_maker& make = presentation_maker();
    using kernel::script::Value;
    const Value args[] = {kernel::binding::item_value(bound),
                          make ? make(contract_.get(), this, alive_) : Value(),
                          kernel::binding::item_value(context), Value::from_text(name)};
    try {
        Qarta_vm_ui::ucall_vm_iitem_operation(machine, *item, starting_new_presentation_event,
                                              kernel::script::Args(args, std::size(args)));
    } catch (const std::exception& e) {
        // The histogram shows the presentation as the repository keeps it.
        hook_error_ = e.what();
    }
}

CXHistogram* Histogram_frame::values_histogram() const noexcept {
    return CZadIvoruDoc::IsAlive(values_doc_) ? values_histogram_ : nullptr;
}

void Histogram_frame::release_values_histogram() noexcept {
    // A document that went took its histograms along.
    if (values_histogram_ != nullptr && CZadIvoruDoc::IsAlive(values_doc_))
        values_doc_->GetHistogramManager().DeleteHistogram(values_histogram_);
    values_histogram_ = nullptr;
    values_doc_ = nullptr;
}

bool Histogram_frame::run_values_script(bool by_time) {
    values_error_.clear();
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (thread == nullptr)
        thread = Qarta_server::instance().system_main_thread();
    auto* doc = thread != nullptr ? dynamic_cast<CZadIvoruDoc*>(thread->m_pDocument) : nullptr;
    if (doc == nullptr) {
        values_error_ = "no document runs the values script";
        return false;
    }
    CXHistogram* h = values_histogram();
    if (h == nullptr || values_doc_ != doc || h->IsTimeHistogram() != by_time) {
        release_values_histogram();
        values_doc_ = doc;
        values_histogram_ = h = doc->GetHistogramManager().CreateHistogram(by_time);
        // The charts marked for a redraw show the values as they are then.
        h->SetRedraw([this] {
            if (in_values_script_)
                return;
            show_given_values_ = true;
            computed_for_.reset();
            compute(holder_->get_rect());
            holder_->redraw();
        });
    }
    CHistogramManager& manager = doc->GetHistogramManager();
    manager.SetCurrent(h);
    h->Clear();
    h->GetValueIds().remove_all();
    Qvm_interpreter* interpreter = doc->GetBasicInterpreter();
    if (interpreter == nullptr) {
        values_error_ = "the document has no script interpreter";
        return false;
    }
    interpreter->SetValue(kernel::script::Value::from_long(static_cast<std::int32_t>(manager.GetHandle(*h))),
                          "histogram");
    interpreter->SetValue(project_ != nullptr
                              ? kernel::script::Value::from_object(kernel::binding::item_object(project_))
                              : kernel::script::Value(),
                          "project");
    kernel::script::Value result;
    in_values_script_ = true;
    const bool ran = interpreter->Evaluate(result, values_script_);
    in_values_script_ = false;
    if (!ran) {
        const basic_exeption* e = interpreter->GetLastError();
        values_error_ = e != nullptr ? e->text() : std::string("the values script failed");
        // The series stay empty; the status bar says why.
        doc->SetStatusText("Lo script dei valori dell'istogramma non è riuscito: " + values_error_);
    }
    return ran;
}

void Histogram_frame::take_scripted_values(Project_costs& costs, const std::vector<double>& boundaries,
                                           bool by_time) {
    const bool given = show_given_values_;
    show_given_values_ = false;
    bool any = false;
    for (const Cost_series_definition& d : cost_definitions_)
        any = any || d.accumulation == Cost_accumulation::script;
    if (!any || values_script_.empty())
        return;
    if (!given || values_histogram() == nullptr)
        run_values_script(by_time);
    const CXHistogram* h = values_histogram();
    costs.scripted.assign(cost_definitions_.size(), std::vector<double>(costs.periods(), 0.0));
    if (h == nullptr)
        return;
    const int kind = by_time ? 0 : 1;
    for (std::size_t at = 0; at < cost_definitions_.size(); ++at) {
        if (cost_definitions_[at].accumulation != Cost_accumulation::script)
            continue;
        std::vector<Interval_value> entries;
        for (const SHistDataChange& c : h->GetData())
            if (c.m_nIntervalKind == kind && c.m_nIndex == static_cast<long>(at))
                entries.push_back({c.m_dStart, c.m_dEnd, c.m_dValue});
        costs.scripted[at] = values_over_periods(entries, boundaries);
    }
}

void Histogram_frame::set_project(qItem* project) {
    project_ = project;
}

void Histogram_frame::set_name(const std::string& name) {
    if (is_cost_kind())
        costs_.record.name = std::string_view(name);
}

void Histogram_frame::read_kind() {
    if (!contract_)
        return;
    Presentation_resolver resolver(contract_.get());
    if (resolver.get_presentation_header() == nullptr)
        return;
    const General_spreadsheet_presentation_settings* settings = resolver.get_general_settings();
    const std::optional<std::int32_t> k = settings ? setting_number(*settings, kind_setting) : std::nullopt;
    // A presentation without the setting leaves the kind as it was.
    if (!k || *k == kind_)
        return;
    change_flags_ |= kind_changed;
    kind_ = valid_kind(*k) ? *k : no_kind;
}

void Histogram_frame::compute(const Histogram_rect& rect, CDC* dc) {
    // The histogram computed last is the one the thread's scripts see as focused.
    set_active_view_holder(this);
    // Without a presentation there is nothing to compute: the engines keep their last records.
    if (!contract_ || Presentation_resolver(contract_.get()).get_presentation_header() == nullptr)
        return;
    read_kind();
    const Computed_for now{kernel::current_change_stamp(), project_, rect,
                           CCalendarCalculator::day_of(vq_date::Now()), kind_};
    if (!(change_flags_ & (read_settings | kind_changed)) && computed_for_ && *computed_for_ == now)
        return;
    if (computed_for_ && !(computed_for_->rect == rect))
        change_flags_ |= rectangle_changed;
    // The cost values are summed again only when the items, the project, the day or the kind
    // changed; a new rectangle alone measures them anew.
    if ((is_cost_kind() || is_resource_kind()) &&
        (!computed_for_ || computed_for_->change_stamp != now.change_stamp ||
         computed_for_->project != now.project || computed_for_->day != now.day ||
         computed_for_->kind != now.kind))
        change_flags_ |= read_settings;
    if (is_resource_kind())
        compute_resource_histogram(rect, dc);
    else if (is_cost_kind())
        compute_cost_histogram(rect, dc);
    change_flags_ = 0;
    computed_for_ = now;
}

long Histogram_frame::paint(CDC& dc, const Histogram_rect& rect, CDrawArea* draw_area) const {
    if (is_resource_kind())
        return resources_.paint(dc, holder_, draw_area, rect);
    if (is_cost_kind())
        return costs_.paint(dc, holder_, draw_area, rect);
    return 0;
}

bool Histogram_frame::has_axis() const noexcept {
    return is_location_kind() ? periods_.count > 0 && !location_axis_.empty() : axis_.days > 0;
}

long Histogram_frame::get_presentation_info(Presentation_info_record* record) {
    if (!contract_ || record == nullptr)
        return 0;
    record->contract = contract_.get();
    Presentation_resolver resolver(contract_.get());
    record->header = resolver.has_presentation_header() ? resolver.get_presentation_header() : nullptr;
    return 1;
}

long Histogram_frame::update_content(long code, Update_content_commands* commands) {
    // Whatever was asked for, the histogram shows its presentation as it is now.
    (void)code;
    (void)commands;
    refresh(true);
    return 0;
}

void Histogram_frame::refresh(bool redraw) {
    if (holder_ == nullptr || !holder_->is_visible())
        return;
    // The rows of the data set shown so far go once the new contract shows another one.
    ipointer<iData_set> shown;
    if (contract_) {
        Presentation_resolver resolver(contract_.get());
        shown = resolver.get_data_set();
        contract_->release_cached_data_set();
        contract_ = resolver.clone(refresh_clone_mask);
    }
    change_flags_ = read_settings | rectangle_changed;
    computed_for_.reset();
    compute(holder_->get_rect());
    if (redraw)
        holder_->redraw();
    if (shown && contract_ && Presentation_resolver(contract_.get()).get_data_set() != shown.get())
        shown->remove_all();
}

General_spreadsheet_presentation_settings* Histogram_frame::presentation_settings() const {
    if (!contract_)
        return nullptr;
    Presentation_resolver resolver(contract_.get());
    if (resolver.get_presentation_header() == nullptr)
        return nullptr;
    return resolver.get_general_settings();
}

void Histogram_frame::read_resource_settings(Resource_histogram_data& data) {
    General_spreadsheet_presentation_settings* s = presentation_settings();
    if (s == nullptr)
        return;
    // Absent colour, grid and bar-width settings keep what the record had; the font, legend, text and
    // filter fields fall back to their defaults. The flags are rebuilt from nothing.
    const auto number = [&](int id) { return setting_number(*s, id); };
    const auto keep = [&](int id, auto& field) {
        if (const std::optional<std::int32_t> v = number(id))
            field = static_cast<std::remove_reference_t<decltype(field)>>(*v);
    };
    data.display_flags = 0;
    const auto flag = [&](int id, std::uint32_t bit) {
        if (const std::optional<std::int32_t> v = number(id); v && *v != 0)
            data.display_flags |= bit;
    };
    if (const std::optional<std::int32_t> v = number(orientation_setting))
        data.geometry.set_orientation(*v);
    keep(26, data.background_color);
    keep(28, data.grid_line_color);
    flag(44, show_first_legend);
    flag(45, show_second_legend);
    flag(46, legend_outside);
    flag(55, hide_grid_lines);
    keep(49, data.grid_line_style);
    keep(50, data.grid_line_width);
    flag(22, suppress_zero_values);
    // A bar never fills more than its row: a wider one would cover the rows beside it.
    if (const std::optional<std::int32_t> v = number(24))
        data.bar_width_ratio = std::clamp(*v * 0.01, 0.0, 1.0);
    flag(19, show_group_summary);
    data.font_name = setting_text(*s, 59).value_or("Arial");
    data.font_size = number(60).value_or(8);
    data.font_bold = number(61).value_or(0);
    data.font_italic = number(62).value_or(0);
    data.font_underline = number(63).value_or(0);
    data.first_legend_width = number(68).value_or(0);
    data.second_legend_width = number(69).value_or(0);
    flag(91, bar_text_start_end);
    std::optional<vq_string> format = setting_text(*s, 92);
    data.bar_text_format = format && !format->IsEmpty() ? std::move(*format) : vq_date::GetCurrentFormat();
    data.bar_text_placement = number(93).value_or(0);
    data.bar_text_alignment = number(94).value_or(0);
    s->set_long(calendar_mode_setting, calendar_mode_);
    data.has_filter = number(114).value_or(0) != 0;
    read_resource_rows(data);
}

void Histogram_frame::read_resource_rows(Resource_histogram_data& data) {
    data.rows.remove_all();
    preset_rows_ = false;
    const Column_preset_definition* preset =
        contract_ ? Presentation_resolver(contract_.get()).get_column_preset() : nullptr;
    const Column_definition* column =
        preset != nullptr && preset->get_columns_count() >= 2 ? preset->get_column(1) : nullptr;
    if (column == nullptr)
        return;
    for (int set = 0; set <= column->get_max_expression_index(); ++set) {
        Expression_definition accumulator;
        if (!column->get_expression_def(set, 14, accumulator) || accumulator.text.IsEmpty())
            continue;
        Resource_histogram_row row;
        Expression_definition label;
        row.label = column->get_expression_def(set, 43, label) ? std::move(label.text) : vq_string("BŁĄD");
        row.expression_set = set;
        row.column = 1;
        const std::int32_t factor = column_number(*column, set, 48).value_or(0);
        row.resource_factor = factor == 0 ? 1 : factor;
        if (Expression_definition bands; column->get_expression_def(set, 45, bands))
            row.bands = bands_from_list(bands.text.view());
        data.rows.insert_at(row);
        preset_rows_ = true;
    }
}

bool Histogram_frame::compute_time_rows(Resource_histogram_data& data) {
    const std::optional<Accumulated_memory> found = accumulated_memory(contract_.get());
    if (!found)
        return false;
    const Data_accumulator_definition& definition = *found->definition;
    const std::vector<std::int64_t>& bounds = definition.get_period_boundaries();
    boundaries_.clear();
    for (const std::int64_t b : bounds)
        boundaries_.push_back(vq_date::FromData(static_cast<std::int32_t>(b)));
    auto [from, to] = time_extent(data.geometry);
    const std::int32_t days =
        boundaries_.size() >= 2 ? (boundaries_.back() - boundaries_.front()) / vq_date::minutes_per_day : 0;
    // Without a plot (a frame that only exports its values) a day is one unit along the axis, so that
    // no bar is lost for having no length.
    if (from == to)
        to = from + days;
    if (boundaries_.size() >= 2)
        axis_ = Histogram_time_axis{boundaries_.front(), days, from, to};
    qThread* thread = Qarta_server::get_current_calling_thread();
    for (Resource_histogram_row& row : data.rows) {
        row.bars.remove_all();
        const int no = definition.get_acc_no(row.column, row.expression_set);
        const std::vector<variant>* memory = found->memory->get_time_loc_accumulated_memory(no, found->key);
        if (!row.bands)
            continue;
        if (definition.get_kind(no) == Data_accumulator_definition::kind_period_index) {
            Acc_period_index temporary;
            build_bars_from_period_index(data, row, definition,
                                         found->period_index(memory, temporary, thread));
        } else if (memory != nullptr) {
            build_bars_from_periods(data, row, definition, *memory);
        }
    }
    return true;
}

Bar_placer Histogram_frame::time_bar_placer(Resource_histogram_data& data) {
    return [this, &data](Resource_histogram_bar& bar) {
        if (calc_object_ != nullptr) {
            place_bar(data, bar);
        } else {
            bar.start_position = axis_.position(bar.start_date);
            bar.end_position = axis_.position(bar.end_date);
        }
    };
}

void Histogram_frame::build_bars_from_periods(Resource_histogram_data& data, Resource_histogram_row& row,
                                              const Data_accumulator_definition& definition,
                                              const std::vector<variant>& memory) {
    build_bars_from_time_periods(row, definition.get_period_boundaries(), memory, time_bar_placer(data));
}

void Histogram_frame::build_bars_from_period_index(Resource_histogram_data& data, Resource_histogram_row& row,
                                                   const Data_accumulator_definition& definition,
                                                   Acc_period_index* index) {
    static const std::vector<std::int64_t> no_periods;
    histograms::build_bars_from_period_index(
        row, index, definition.has_fixed_time_periods() ? definition.get_period_boundaries() : no_periods,
        definition.get_end_date(), time_bar_placer(data));
}

bool Histogram_frame::compute_location_rows(Resource_histogram_data& data) {
    const std::optional<Accumulated_memory> found = accumulated_memory(contract_.get());
    if (!found)
        return false;
    const Data_accumulator_definition& definition = *found->definition;
    const int n = definition.get_loc_periods_no();
    const double length = definition.get_location_period_length();
    periods_ = Location_periods{static_cast<std::int32_t>(std::floor(definition.get_start_location())),
                                std::max(1, static_cast<std::int32_t>(length)), std::max(n, 0)};
    auto [from, to] = time_extent(data.geometry);
    if (from == to)
        to = from + std::max(n, 0);
    location_axis_ = Histogram_location_axis{definition.get_location_boundary(0),
                                             definition.get_location_boundary(n), from, to};
    for (Resource_histogram_row& row : data.rows) {
        row.bars.remove_all();
        const int no = definition.get_acc_no(row.column, row.expression_set);
        const std::vector<variant>* memory = found->memory->get_time_loc_accumulated_memory(no, found->key);
        if (!row.bands || memory == nullptr)
            continue;
        build_bars_from_location_periods(row, definition.get_start_location(), length, *memory, n,
                                         [this, &data](Resource_histogram_bar& bar) {
                                             if (calc_object_ != nullptr) {
                                                 place_location_bar(data, bar);
                                             } else {
                                                 bar.start_position =
                                                     location_axis_.position(bar.start_location);
                                                 bar.end_position = location_axis_.position(bar.end_location);
                                             }
                                         });
    }
    return true;
}

void Histogram_frame::compute_resource_histogram(const Histogram_rect& rect, CDC* /*dc*/) {
    Resource_histogram_data& data = resources_.record;
    data.owner = holder_;
    if (!(resources_.rectangle == rect)) {
        resources_.rectangle = rect;
        change_flags_ |= rectangle_changed;
    }
    if (change_flags_ & read_settings) {
        read_resource_settings(data);
        // The loads are accumulated anew from rows collected anew.
        if (preset_rows_ && contract_) {
            contract_ = Presentation_resolver(contract_.get()).clone(recollect_mask);
            bind_source();
        }
    }
    data.layout(*holder_);
    // A preset without accumulated sets gives no rows: nothing to compute.
    if (preset_rows_ && (change_flags_ & (read_settings | rectangle_changed))) {
        axis_ = Histogram_time_axis{};
        location_axis_ = Histogram_location_axis{};
        periods_ = Location_periods{};
        boundaries_.clear();
        if (kind_ == loads_by_time)
            compute_time_rows(data);
        else if (kind_ == loads_by_location)
            compute_location_rows(data);
    }
}

void Histogram_frame::place_bar(const Resource_histogram_data& data, Resource_histogram_bar& bar) {
    place_between(data, bar, {std::pair{bar.start_date, 0.0}, std::pair{bar.end_date, 0.0}});
}

void Histogram_frame::place_location_bar(const Resource_histogram_data& data, Resource_histogram_bar& bar) {
    place_between(data, bar,
                  {std::pair{vq_date(), static_cast<double>(bar.start_location)},
                   std::pair{vq_date(), static_cast<double>(bar.end_location)}});
}

void Histogram_frame::place_between(const Resource_histogram_data& data, Resource_histogram_bar& bar,
                                    const std::array<std::pair<vq_date, double>, 2>& ends) {
    calc_object_->ResetContent();
    CGTLPoint_cache& cache = CGTLPoint_cache::instance();
    for (const auto& [date, location] : ends) {
        std::unique_ptr<CGTLPoint> p = cache.take(calc_object_->GetPointCount());
        p->SetPoint(date, location);
        calc_object_->Add(*p);
        cache.give_back(std::move(p));
    }
    calc_object_->Invalidate(false);
    const CGPContainer* points = calc_object_->GetCorrectContainer(calc_layer::logical, true);
    const CGPoint* start = points != nullptr ? points->GetGPByPos(0) : nullptr;
    const CGPoint* end = points != nullptr ? points->GetGPByPos(1) : nullptr;
    if (start == nullptr || end == nullptr)
        return;
    if (data.geometry.orientation == 0) {
        bar.start_position = static_cast<std::int32_t>(start->x);
        bar.end_position = static_cast<std::int32_t>(end->x);
    } else if (data.geometry.orientation == 1) {
        bar.start_position = static_cast<std::int32_t>(start->y);
        bar.end_position = static_cast<std::int32_t>(end->y);
    }
}

void Histogram_frame::read_cost_settings(Cost_histogram_data& data,
                                         std::vector<Cost_series_definition>& series) {
    series.clear();
    values_script_.clear();
    data.grouping_flags = 0;
    data.display_flags = 0;
    General_spreadsheet_presentation_settings* s = presentation_settings();
    if (s == nullptr)
        return;
    const auto number = [&](int id) { return setting_number(*s, id); };
    const auto text = [&](int id) { return setting_text(*s, id); };
    // A decimal text, as a number of two decimals.
    const auto decimal = [&](int id) -> std::optional<double> {
        if (const std::optional<vq_string> v = text(id))
            return std::round(number_text::leading_double(v->view()) * 100.0) / 100.0;
        return std::nullopt;
    };
    // Absent settings leave their fields as the last reading left them, except where a fallback is
    // given; the flag words and the series are built anew.
    const auto keep_text = [&](int id, vq_string& field) {
        if (std::optional<vq_string> v = text(id))
            field = std::move(*v);
    };
    const auto keep_colour = [&](int id, std::uint32_t& field) {
        if (const std::optional<std::int32_t> v = number(id))
            field = static_cast<std::uint32_t>(*v);
    };
    keep_text(38, data.name);
    keep_text(20, data.format_string);
    data.legend_format_string = text(102).value_or(data.format_string);
    keep_colour(34, data.balance_value_color);
    const std::optional<std::int32_t> second = number(95);
    data.balance_second_color = second ? static_cast<std::uint32_t>(*second) : data.balance_value_color;
    keep_colour(84, data.balance_legend_color);
    data.balance_value_kind = number(35).value_or(data.balance_value_kind);
    keep_text(36, data.add_group_label);
    keep_text(37, data.subtract_group_label);
    keep_text(103, data.balance_bar_label);
    keep_text(104, data.balance_bar_summary_label);
    keep_text(105, data.balance_line_label);
    keep_text(106, data.balance_line_summary_label);
    // A bar never fills more than its interval: a wider one would cover the bars beside it.
    if (const std::optional<std::int32_t> v = number(24))
        data.set_bar_width_ratio(std::clamp(*v * 0.01, 0.0, 1.0));
    if (const std::optional<std::int32_t> v = number(25))
        data.set_grid_lines_number(*v);
    if (const std::optional<std::int32_t> v = number(26))
        data.set_background_color(static_cast<std::uint32_t>(*v));
    if (const std::optional<std::int32_t> v = number(28))
        data.set_grid_line_color(static_cast<std::uint32_t>(*v));
    if (const std::optional<std::int32_t> v = number(33))
        data.set_legend_text_color(static_cast<std::uint32_t>(*v));
    // Time other than rightwards only where the frame keeps its own axis: a chart's time runs to the
    // right.
    if (const std::optional<std::int32_t> v = number(orientation_setting))
        data.geometry.set_orientation(calc_object_ == nullptr && Histogram_geometry::is_known(*v) ? *v : 0);
    if (const std::optional<std::int32_t> v = number(23))
        data.set_divisor(std::round(*v) * 0.01);
    data.top_legend_width = number(47).value_or(data.top_legend_width);
    data.bottom_legend_width = number(48).value_or(data.bottom_legend_width);
    keep_text(51, data.currency_symbol);
    // The custom bounds are numbers of two decimals; an absent one stays as it was.
    const auto bound = [&](int id, variant& field) {
        if (const std::optional<double> v = decimal(id))
            field = variant(vq_number(*v, 2));
    };
    bound(30, data.custom_min);
    bound(31, data.custom_max);
    bound(54, data.custom_summary_min);
    bound(53, data.custom_summary_max);
    data.font_name = text(59).value_or("Arial");
    data.font_size = number(60).value_or(8);
    data.font_bold = number(61).value_or(0);
    data.font_italic = number(62).value_or(0);
    data.font_underline = number(63).value_or(0);
    data.left_legend_width = number(68).value_or(0);
    data.right_legend_width = number(69).value_or(0);
    const std::pair<int, std::uint32_t> bits[] = {
        {29, custom_y_axis},      {44, show_first_legend},     {45, show_second_legend},
        {19, show_group_summary}, {22, suppress_zero_values},  {46, legend_outside},
        {21, show_currency},      {52, custom_summary_y_axis}, {55, hide_grid_lines},
        {39, rotate_texts},       {79, relative_s_curve},      {82, bars_on_top},
    };
    for (const auto& [id, bit] : bits)
        if (const std::optional<std::int32_t> v = number(id); v && *v != 0)
            data.display_flags |= bit;
    if (const std::optional<std::int32_t> v = number(17); v && *v != 0)
        data.grouping_flags |= 0x1;
    if (const std::optional<std::int32_t> v = number(18); v && *v >= 1 && *v <= 3)
        data.grouping_flags |= 0x1u << *v;
    values_script_ = text(values_script_setting).value_or(vq_string()).str();
    s->set_long(calendar_mode_setting, calendar_mode_);

    // One series for every expression set of the histogram column that says what it accumulates.
    const Column_preset_definition* preset = Presentation_resolver(contract_.get()).get_column_preset();
    const Column_definition* column = preset ? preset->get_column(1) : nullptr;
    if (column == nullptr)
        return;
    data.clear_group_marks();
    for (int set = 0; set <= column->get_max_expression_index(); ++set) {
        Expression_definition accumulator;
        if (!column->get_expression_def(set, 14, accumulator) || accumulator.text.IsEmpty())
            continue;
        Cost_series_definition d;
        d.accumulation = cost_accumulation_of(accumulator.text.view());
        Histogram_series& look = d.look;
        const auto expression = [&](int kind) { return column_number(*column, set, kind); };
        look.flags = 0;
        look.column = 1;
        look.expression_set = set;
        look.value_kind = expression(32).value_or(0);
        if (const std::optional<std::int32_t> g = expression(42)) {
            look.group = *g;
            if (*g > 0)
                data.mark_group(*g);
        }
        look.color = static_cast<std::uint32_t>(expression(36).value_or(0));
        look.summary_color = static_cast<std::uint32_t>(expression(37).value_or(0));
        if (Expression_definition label; column->get_expression_def(set, 43, label))
            look.label = std::move(label.text);
        const std::pair<int, std::uint32_t> flags[] = {{33, shown_in_chart},
                                                       {34, shown_in_summary},
                                                       {35, fill_under_line},
                                                       {46, summary_value},
                                                       {50, stops_at_last}};
        for (const auto& [id, bit] : flags)
            if (const std::optional<std::int32_t> v = expression(id); v && *v != 0)
                look.flags |= bit;
        look.line_style = expression(40).value_or(0);
        look.line_width = expression(41).value_or(1);
        look.summary_background_color = static_cast<std::uint32_t>(expression(38).value_or(0));
        look.pattern = expression(39).value_or(0);
        look.pattern_color = static_cast<std::uint32_t>(expression(47).value_or(0));
        look.extra_flag = expression(73).value_or(0) != 0;
        if (look.flags & fill_under_line)
            data.display_flags |= some_line_filled;
        series.push_back(std::move(d));
    }
}

void Histogram_frame::bind_source() {
    // A presentation rooted at an item of its own sums the tree over it.
    if (!contract_ || project_ == nullptr || contract_->get_source_collection() != nullptr ||
        !contract_->get_source().IsEmpty())
        return;
    Presentation_resolver resolver(contract_.get());
    Presentation_header* header = resolver.get_presentation_header();
    const qType* type = project_->get_type();
    if (header == nullptr || type == nullptr)
        return;
    // The project's collection the presentation has collector instructions for ("in" the project's
    // member).
    for (int no = 0; no < type->get_members_count(); ++no) {
        const qMember* member = type->get_member(no);
        if (member == nullptr || member->kind != member_collection)
            continue;
        Source_descriptor key;
        key.owner_flag = 1;
        key.type_id = type->get_type_code();
        key.attribute_index = static_cast<std::uint16_t>(no);
        if (header->get_component<Auto_collector_instructions>(source_kind_owned_collection, key) !=
            nullptr) {
            contract_->set_source_collection(project_->get_collection(member->name));
            return;
        }
    }
}

void Histogram_frame::compute_cost_histogram(const Histogram_rect& rect, CDC* dc) {
    Cost_histogram_data& data = costs_.record;
    data.holder = holder_;
    if (change_flags_ & read_settings) {
        // The values are accumulated anew from rows collected anew.
        if (contract_)
            contract_ = Presentation_resolver(contract_.get()).clone(recollect_mask);
        bind_source();
        read_cost_settings(data, cost_definitions_);
    }
    if (!(costs_.rectangle == rect)) {
        costs_.rectangle = rect;
        change_flags_ |= rectangle_changed;
    }
    if (change_flags_ & read_settings) {
        if (kind_ == costs_by_time)
            compute_time_series(data);
        else
            compute_location_series(data);
    }
    data.layout(dc);
    measure_intervals(data);
    compute_value_scale(data);
    compute_series_lengths(data);
    change_flags_ = 0;
}

Acc_period_index* Accumulated_memory::period_index(const std::vector<variant>* values,
                                                   Acc_period_index& temporary, qThread* thread) const {
    const variant handle = values != nullptr && !values->empty() ? values->front() : variant();
    if (Acc_period_index* index = memory->find_period_index(handle))
        return index;
    temporary.insert_period(thread, definition->get_start_date(), 0, definition->get_end_date());
    return &temporary;
}

std::optional<Accumulated_memory> accumulated_memory(Presentation_contract* contract) {
    if (contract == nullptr)
        return std::nullopt;
    Presentation_resolver resolver(contract);
    Tree_data_index_set* set = resolver.get_active_set();
    if (set == nullptr || set->size() == 0)
        return std::nullopt;
    Accumulated_memory out;
    {
        // The last row, located under a shared hold of the rows; the read position goes with it.
        tIndex_guard<Tree_data_item> guard(
            &Qarta_server::lock_state_of(Qarta_server::get_current_calling_thread()), &set->lock_record(), 1);
        tIndex_entry last(false);
        if (set->attach_position_at_row(set->size() - 1, last) < 0)
            return std::nullopt;
        out.key = last.get<Tree_data_item>()->accumulator_key;
    }
    Auto_data_collector* collector = resolver.get_data_collector();
    if (collector == nullptr || collector->get_accumulator() == nullptr)
        return std::nullopt;
    // Collections make their rows as a data set index; the rows' own accumulator holds what was
    // accumulated for them, by the periods the collection cut.
    out.memory = static_cast<const Data_set_index*>(set)->accumulated;
    out.definition = out.memory ? out.memory->get_definition() : nullptr;
    if (out.definition == nullptr)
        return std::nullopt;
    return out;
}

bool Histogram_frame::read_series_from_memory(Cost_histogram_data& data, bool by_time) {
    boundaries_.clear();
    periods_ = Location_periods{};
    // Every computation starts from the series the settings made, without values.
    data.series.remove_all();
    for (const Cost_series_definition& d : cost_definitions_) {
        Histogram_series s = d.look;
        s.values.remove_all();
        s.second_values.remove_all();
        s.lengths.remove_all();
        data.series.insert_at(s);
    }
    const std::optional<Accumulated_memory> found = accumulated_memory(contract_.get());
    if (!found)
        return false;
    const Data_accumulator_definition& definition = *found->definition;
    const int periods = by_time ? definition.get_time_periods_no() : definition.get_loc_periods_no();
    const std::vector<std::int64_t>& bounds = definition.get_period_boundaries();
    qThread* thread = Qarta_server::get_current_calling_thread();
    for (int at = 0; at < data.series.get_count(); ++at) {
        Histogram_series& s = data.series[at];
        const int no = definition.get_acc_no(s.column, s.expression_set);
        const std::vector<variant>* memory = found->memory->get_time_loc_accumulated_memory(no, found->key);
        if (by_time && definition.get_kind(no) == Data_accumulator_definition::kind_period_index) {
            Acc_period_index temporary;
            fill_series_from_period_index(s, definition, data,
                                          found->period_index(memory, temporary, thread));
        } else {
            fill_series_from_memory(s, memory, periods, data.grouping_flags);
        }
        // A series with "nothing past the report date" ends with the last period starting on or
        // before it. Cut only when it sums up, it would show nothing at all (the painters draw such
        // a series up to its last interval); along the site, with no dates, it is drawn whole.
        if (s.flags & stops_at_last)
            s.last_interval = by_time ? last_interval_for(bounds, definition.get_report_date()) : periods - 1;
    }
    if (by_time)
        for (const std::int64_t b : bounds)
            boundaries_.push_back(vq_date::FromData(b));
    else
        periods_ = Location_periods{
            static_cast<std::int32_t>(std::floor(definition.get_start_location())),
            std::max(1, static_cast<std::int32_t>(definition.get_location_period_length())), periods};
    // The series a script gives values take them over the same periods.
    Project_costs scripted;
    scripted.planned.assign(static_cast<std::size_t>(std::max(periods, 0)), 0.0);
    std::vector<double> edges;
    // No periods, no edges: an accumulator that cut none has no boundaries either.
    for (int i = 0; periods > 0 && i <= periods; ++i) {
        if (by_time && static_cast<std::size_t>(i) >= bounds.size())
            break;
        edges.push_back(by_time ? static_cast<double>(bounds[static_cast<std::size_t>(i)])
                                : definition.get_location_boundary(i));
    }
    take_scripted_values(scripted, edges, by_time);
    for (std::size_t at = 0;
         at < scripted.scripted.size() && at < static_cast<std::size_t>(data.series.get_count()); ++at) {
        if (cost_definitions_[at].accumulation != Cost_accumulation::script)
            continue;
        std::vector<variant> memory;
        for (const double v : scripted.scripted[at])
            memory.emplace_back(vq_number(v, 2));
        Histogram_series& s = data.series[static_cast<int>(at)];
        const std::int32_t last = s.last_interval;
        fill_series_from_memory(s, &memory, periods, data.grouping_flags);
        s.last_interval = last;
    }
    finish_cost_series(data, periods);
    return true;
}

bool Histogram_frame::compute_time_series(Cost_histogram_data& data) {
    return read_series_from_memory(data, true);
}

bool Histogram_frame::compute_location_series(Cost_histogram_data& data) {
    return read_series_from_memory(data, false);
}

void Histogram_frame::finish_cost_series(Cost_histogram_data& data, int periods) {
    append_group_totals(data, periods);
    if (data.grouping_flags & 0x8)
        build_balance_series(data, periods);
    data.custom_summary_scale();
}

void Histogram_frame::build_balance_series(Cost_histogram_data& data, int interval_count) {
    histograms::build_balance_series(data, interval_count);
}

void Histogram_frame::fill_series_from_period_index(Histogram_series& series,
                                                    const Data_accumulator_definition& definition,
                                                    const Cost_histogram_data& data,
                                                    Acc_period_index* index) {
    histograms::fill_series_from_period_index(series, definition, data, index);
}

bool Histogram_frame::has_accumulator() const {
    if (!contract_)
        return false;
    Presentation_resolver resolver(contract_.get());
    if (resolver.get_presentation_header() == nullptr)
        return false;
    Auto_data_collector* collector = resolver.get_data_collector();
    return collector != nullptr && collector->get_accumulator() != nullptr;
}

void Histogram_frame::place_time_boundaries() {
    if (calc_object_ == nullptr || !has_accumulator())
        return;
    calc_object_->ResetContent();
    CGTLPoint_cache& cache = CGTLPoint_cache::instance();
    for (std::size_t i = 0; i < boundaries_.size(); ++i) {
        std::unique_ptr<CGTLPoint> p = cache.take(static_cast<long>(i));
        p->SetPoint(boundaries_[i], 0.0);
        calc_object_->Add(*p);
        cache.give_back(std::move(p));
    }
}

void Histogram_frame::place_location_boundaries() {
    if (calc_object_ == nullptr || !has_accumulator())
        return;
    calc_object_->ResetContent();
    CGTLPoint_cache& cache = CGTLPoint_cache::instance();
    for (std::int32_t i = 0; periods_.count > 0 && i <= periods_.count; ++i) {
        std::unique_ptr<CGTLPoint> p = cache.take(static_cast<long>(i));
        p->SetPoint(vq_date(), static_cast<double>(periods_.boundary(i)));
        calc_object_->Add(*p);
        cache.give_back(std::move(p));
    }
}

void Histogram_frame::measure_intervals(Cost_histogram_data& data) {
    data.interval_lengths.remove_all();
    const auto [from, to] = time_extent(data.geometry);
    axis_ = Histogram_time_axis{};
    location_axis_ = Histogram_location_axis{};
    if (kind_ == costs_by_location && periods_.count > 0)
        location_axis_ = Histogram_location_axis{static_cast<double>(periods_.start),
                                                 static_cast<double>(periods_.end()), from, to};
    else if (kind_ == costs_by_time && boundaries_.size() >= 2)
        axis_ = Histogram_time_axis{boundaries_.front(),
                                    (boundaries_.back() - boundaries_.front()) / vq_date::minutes_per_day,
                                    from, to};
    // The boundaries where the chart hosting the histogram puts them, else along the frame's own axis.
    std::vector<std::int32_t> positions;
    if (calc_object_ != nullptr) {
        if (change_flags_ & read_settings) {
            if (kind_ == costs_by_location)
                place_location_boundaries();
            else
                place_time_boundaries();
        }
        calc_object_->Invalidate(false);
        // Boundary i went in as point i.
        for (int i = 0; i < calc_object_->GetPointCount(); ++i)
            if (const CGPoint* p = calc_object_->GetGP(calc_layer::logical, i))
                positions.push_back(data.geometry.time_position(
                    Histogram_point{static_cast<std::int32_t>(p->x), static_cast<std::int32_t>(p->y)}));
    } else {
        if (kind_ == costs_by_location) {
            for (std::int32_t i = 0; periods_.count > 0 && i <= periods_.count; ++i)
                positions.push_back(location_axis_.position(periods_.boundary(i)));
        } else {
            for (const vq_date& b : boundaries_)
                positions.push_back(axis_.position(b));
        }
        // The frame's own axis runs along the plot; its positions become those a chart would give,
        // measured where the chart area's origin lies.
        const Histogram_geometry& g = data.geometry;
        const std::int32_t shift = g.time_position(Histogram_point{g.origin_x, g.origin_y}) -
                                   g.time_position(g.far_start_corner(g.plot));
        for (std::int32_t& p : positions)
            p += shift;
    }
    for (std::size_t i = 0; i + 1 < positions.size(); ++i)
        data.interval_lengths.insert_at(std::abs(positions[i + 1] - positions[i]));
    if (!positions.empty()) {
        // Where the first boundary lies along time, as the painters count it from the plot's start.
        const std::int32_t o = data.geometry.orientation;
        data.first_interval_offset = o == 2 || o == 4 ? -positions.front() : positions.front();
    }
}

} // namespace histograms
