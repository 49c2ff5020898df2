// The histogram an object on screen shows: the resource and cost engines, and the frame that chooses
// the kind from its presentation, computes it for its holder and repaints what it kept.
#pragma once

#include "histograms/Histogram_engines.h"

#include "presentation/Presentation_contract.h"

#include "vqcore/counted_ptr.h"
#include "vqcore/update_request.h"
#include "vqkernel/presentation/tree_definition.h"
#include "vqkernel/script_value.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Acc_period_index;
class CDC;
class CDrawArea;
class Data_accumulator_definition;
class iData_accumulator;
class CMultiLayerCalcObject;
class General_spreadsheet_presentation_settings;
class CXHistogram;
class CZadIvoruDoc;
class qItem;
class qThread;

namespace histograms {

// The histogram an object on screen shows. The presentation it is given chooses the kind by its
// setting "Histogram kind" (without one the kind stays as it was, none at first): costs or loads,
// along time or along the site and, for costs, the colours, grid, bars and series; the frame computes that
// kind for its holder's rectangle and paints its engine. A histogram is computed again only when the kernel's
// items, the rectangle, the presentation or the day changed: a plain repaint paints what was kept.
class Histogram_frame : public User_assistance_interface {
public:
    enum Kind : std::int32_t {
        no_kind = 0,
        costs_by_time = 1,
        costs_by_location = 2,
        loads_by_time = 4,
        loads_by_location = 8,
    };
    enum Change_flag : std::uint32_t { read_settings = 0x1, rectangle_changed = 0x2, kind_changed = 0x8 };
    static constexpr std::int32_t kind_setting = 43;
    // 1: time (or the site) downwards and values to the left; anything else time to the right.
    static constexpr std::int32_t orientation_setting = 16;
    // The script that gives the series accumulating "Script" their values: it runs in the document
    // with `histogram` bound to the handle of the histogram and `project` to its project, the histogram made
    // current in the document's histogram manager, and gives values with system.AddValueToHistogram (by date,
    // for costs along time) or system.AddValueToHistogramRange (by location, for costs along the site); the
    // index of a value is the series' place in the histogram column.
    static constexpr std::int32_t values_script_setting = 110;
    // Written, not read: the frame's calendar mode, for the presentation's scripts to see.
    static constexpr std::int32_t calendar_mode_setting = 90;

    explicit Histogram_frame(Histogram_holder* holder);
    ~Histogram_frame() override;
    Histogram_frame(const Histogram_frame&) = delete;
    Histogram_frame& operator=(const Histogram_frame&) = delete;

    // Shows the named presentation of the repository for the project. A presentation no view has
    // prepared yet (no general settings, or their initialisation mark below 1) is marked and handed to
    // the repository's tools first: run_presentation_hook with the project as the bound item and
    // `context` (the project when null) as the context item.
    void set_presentation(const std::string& name, qItem* project, qItem* context = nullptr);
    // Raises "OnStartingNewPresentation" on the script global "vorelTools" with the bound item, a
    // "Presentation" object of the frame's presentation, the context item and the presentation's name
    // (its number written out for a presentation named by number). Nothing without such a global or
    // handler; a failing handler leaves its message in hook_error() and the histogram shows all the same.
    void run_presentation_hook(qItem* bound, qItem* context);
    const std::string& hook_error() const noexcept { return hook_error_; }
    static constexpr int starting_new_presentation_event = 1;
    // The whole number of set 0 of a presentation's general settings that marks it prepared by a
    // view's start: 1 once prepared, below 1 not yet (beyond the ids of the named settings).
    static constexpr int initialisation_mark_field = 131;
    // The source kind of a presentation shown as the tree over its root item.
    static constexpr std::uint16_t tree_source_kind = iTree_definition::kind_tree;
    // The project whose activities, assignments and resources the histogram sums.
    void set_project(qItem* project);
    // Computes the kind for the rectangle, unless what it showed is still current; the device context
    // (null: none) measures the cost histogram's value labels.
    void compute(const Histogram_rect& rect, CDC* dc = nullptr);
    // Paints the engine of the kind with the frame's holder, clipped to `rect`, the rectangle to
    // repaint; `draw_area` is the area the holder is drawn in (null for a grid cell). Answers the
    // painter's result, 0 for kind 0.
    long paint(CDC& dc, const Histogram_rect& rect, CDrawArea* draw_area = nullptr) const;
    // Takes the presentation again (a clone of the contract, so changed settings are read) and
    // recomputes; with `redraw` the holder repaints.
    void refresh(bool redraw);
    // Names a cost histogram.
    void set_name(const std::string& name);
    // Whether the contract's data set is let go with the frame (yes unless told otherwise: an export's
    // frame may leave it to the exporter).
    void set_release_data_set(bool release) noexcept { release_data_set_on_destroy_ = release; }
    bool releases_data_set() const noexcept { return release_data_set_on_destroy_; }
    // The chart's converter of times and locations into device positions (not owned; null: none).
    void set_calc_object(CMultiLayerCalcObject* calc) noexcept { calc_object_ = calc; }
    CMultiLayerCalcObject* calc_object() const noexcept { return calc_object_; }
    // 1 when the chart that hosts the histogram uses the project's calendar mode, else 0; the next
    // reading of the settings writes it into the presentation's "Histogram calendar mode".
    std::int32_t calendar_mode() const noexcept { return calendar_mode_; }
    void set_calendar_mode(std::int32_t mode) noexcept { calendar_mode_ = mode; }
    // The values last computed as tab-separated text: a line of captions ("Date", then a resource or a
    // series each), then a line per day (loads) or per interval (costs) starting with its date. Every
    // field ends with a tab and every line with a line feed.
    std::string text() const;
    // Opens the column editor on the presentation and, when it closes, takes the presentation anew.
    void open_column_editor();

    // The histogram of the document's manager that the values script feeds; null before a values
    // script ran (or once its document went).
    CXHistogram* values_histogram() const noexcept;
    // Why the values script last failed; empty when it ran.
    const std::string& values_script_error() const noexcept { return values_error_; }

    // The project whose items the histogram sums (null: none set).
    qItem* project() const noexcept { return project_; }
    // The histograms alive, oldest first (they belong to the user-interface thread).
    static const std::vector<Histogram_frame*>& live_frames() noexcept;

    std::int32_t kind() const noexcept { return kind_; }
    std::uint32_t change_flags() const noexcept { return change_flags_; }
    bool is_cost_kind() const noexcept { return kind_ == costs_by_time || kind_ == costs_by_location; }
    bool is_resource_kind() const noexcept { return kind_ == loads_by_time || kind_ == loads_by_location; }
    Presentation_contract* contract() const noexcept { return contract_.get(); }
    // A view that shows a presentation: its contract and the presentation it resolved (1), or 0 before
    // it shows one. Any update request takes the presentation again, recomputes and repaints (0).
    long get_presentation_info(Presentation_info_record* record) override;
    using User_assistance_interface::update_content;
    long update_content(long code, Update_content_commands* commands) override;
    const Resource_histogram& resource_engine() const noexcept { return resources_; }
    const Cost_histogram& cost_engine() const noexcept { return costs_; }
    // The frame's own time axis: whole days over the span of what was computed.
    const Histogram_time_axis& time_axis() const noexcept { return axis_; }
    // The interval boundaries of the last cost computation (one more than the values).
    const std::vector<vq_date>& cost_boundaries() const noexcept { return boundaries_; }
    // For the kinds along the site: the location axis and its periods, as last computed.
    const Histogram_location_axis& location_axis() const noexcept { return location_axis_; }
    const Location_periods& location_periods() const noexcept { return periods_; }
    // Whether the last computation had an axis to show anything along.
    bool has_axis() const noexcept;
    bool is_location_kind() const noexcept {
        return kind_ == costs_by_location || kind_ == loads_by_location;
    }

private:
    struct Computed_for {
        std::uint64_t change_stamp;
        const qItem* project;
        Histogram_rect rect;
        std::int32_t day;
        std::int32_t kind;
        bool operator==(const Computed_for&) const = default;
    };
    void read_kind();
    // The presentation's general settings; null without a contract, a presentation or settings.
    General_spreadsheet_presentation_settings* presentation_settings() const;
    void read_cost_settings(Cost_histogram_data& data, std::vector<Cost_series_definition>& series);
    // The load histogram's look from the presentation's settings: colours, grid pen, bar width, font,
    // legend widths, bar texts, the filter mark and the display flags.
    void read_resource_settings(Resource_histogram_data& data);
    // The load histogram's rows: one per expression set of the column preset's second column whose
    // accumulator expression has a text, labelled by its "Histogram value label" (else "BŁĄD"), its
    // loads divided by its "Histogram resource factor" (0 or none: 1), coloured by the bands its
    // expression 45 lists (none: the row gets no bars). None without a preset of two columns.
    void read_resource_rows(Resource_histogram_data& data);
    // The rows' bars from the memory the presentation accumulated for its last row, along time (kind 4)
    // or the site (kind 8): false, the rows as they were, without an active set, a data collector or an
    // accumulator.
    bool compute_time_rows(Resource_histogram_data& data);
    bool compute_location_rows(Resource_histogram_data& data);
    // A row's bars from its memory, a value per time period, or from its period index (see
    // Resource_histogram.h); each bar is placed by time_bar_placer.
    void build_bars_from_periods(Resource_histogram_data& data, Resource_histogram_row& row,
                                 const Data_accumulator_definition& definition,
                                 const std::vector<variant>& memory);
    void build_bars_from_period_index(Resource_histogram_data& data, Resource_histogram_row& row,
                                      const Data_accumulator_definition& definition, Acc_period_index* index);
    // Where a bar of the kinds along time stands: on a chart as place_bar puts it, else along the
    // frame's own axis.
    Bar_placer time_bar_placer(Resource_histogram_data& data);
    // On a chart: the bar's start and end where the chart's calculation object puts its dates (at
    // location 0), their x along a time axis across (orientation 0), their y along one down (1).
    void place_bar(const Resource_histogram_data& data, Resource_histogram_bar& bar);
    // The same for a bar along the site: its start and end locations at the null date.
    void place_location_bar(const Resource_histogram_data& data, Resource_histogram_bar& bar);
    // The bar's two ends (date, location) through the calculation object, along the chart's axis.
    void place_between(const Resource_histogram_data& data, Resource_histogram_bar& bar,
                       const std::array<std::pair<vq_date, double>, 2>& ends);
    // The device context is the caller's; a load record lays out without one.
    void compute_resource_histogram(const Histogram_rect& rect, CDC* dc);
    void compute_cost_histogram(const Histogram_rect& rect, CDC* dc);
    // The series' values per time (location) period of the presentation's accumulator.
    bool compute_time_series(Cost_histogram_data& data);
    bool compute_location_series(Cost_histogram_data& data);
    // The series' values from the presentation's accumulated memory: false, the series without values
    // and no totals, without an active set, rows, a data collector or an accumulator.
    bool read_series_from_memory(Cost_histogram_data& data, bool by_time);
    // Whether the presentation has a data collector with an accumulator.
    bool has_accumulator() const;
    // A presentation whose settings name a root item (its id and its type's) shows the tree over that
    // item: the contract's source becomes the item, as a tree source (kind 5) whose rows carry no type.
    // Nothing for an item or a type that does not exist.
    void bind_root_item();
    // Gives the contract the project's collection its presentation collects.
    void bind_source();
    // The group totals, the balance series with the balance grouping, the summary scale.
    void finish_cost_series(Cost_histogram_data& data, int periods);
    // The steps of the cost computation on the frame's record (see Cost_histogram_values.h).
    void build_balance_series(Cost_histogram_data& data, int interval_count);
    void fill_series_from_period_index(Histogram_series& series,
                                       const Data_accumulator_definition& definition,
                                       const Cost_histogram_data& data, Acc_period_index* index);
    void compute_value_scale(Cost_histogram_data& data) { data.compute_value_scale(); }
    void compute_series_lengths(Cost_histogram_data& data) { data.compute_series_lengths(); }
    // The device length of every interval along the time direction, and where the first starts: from
    // the boundaries the hosting chart's calculation object converts (placed again when the values
    // were), else along the frame's own axis.
    void measure_intervals(Cost_histogram_data& data);
    // The calculation object's points: the boundaries of the accumulator's time periods at location 0
    // (of its location periods at the null date), numbered from 0; without a data collector with an
    // accumulator it keeps the points it had.
    void place_time_boundaries();
    void place_location_boundaries();
    // Runs the values script (unless the values are to be shown as given) and sums the values of the
    // histogram per period into the costs' scripted series.
    void take_scripted_values(Project_costs& costs, const std::vector<double>& boundaries, bool by_time);
    bool run_values_script(bool by_time);
    void release_values_histogram() noexcept;

    Histogram_holder* holder_;
    std::int32_t kind_ = no_kind;
    std::uint32_t change_flags_ = read_settings | rectangle_changed;
    std::int32_t calendar_mode_ = 0;
    bool release_data_set_on_destroy_ = true;
    CMultiLayerCalcObject* calc_object_ = nullptr;
    ipointer<Presentation_contract> contract_;
    qItem* project_ = nullptr;
    Resource_histogram resources_;
    Cost_histogram costs_;
    std::vector<Cost_series_definition> cost_definitions_;
    std::vector<vq_date> boundaries_;
    Histogram_time_axis axis_;
    Location_periods periods_;
    Histogram_location_axis location_axis_;
    std::optional<Computed_for> computed_for_;
    std::string values_script_;
    CZadIvoruDoc* values_doc_ = nullptr;
    CXHistogram* values_histogram_ = nullptr;
    std::string values_error_;
    std::string hook_error_;
    // Expires with the frame: the "Presentation" objects scripts keep stop refreshing it then.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    // Whether the presentation's column preset gave load rows (accumulated expression sets).
    bool preset_rows_ = false;
    bool show_given_values_ = false; // the next computation takes the values as the histogram has them
    bool in_values_script_ = false;
};

// What a presentation accumulated for a histogram: the memory of its rows' accumulator (the rows own
// the memory accumulated for them), the definition they were accumulated by and the key of the last
// row, which totals them. None without a contract, an active set, rows, a data collector or an
// accumulator. The last row is found under a shared hold of the rows.
struct Accumulated_memory {
    std::shared_ptr<const iData_accumulator> memory;
    const Data_accumulator_definition* definition = nullptr;
    std::uint32_t key = 0;

    // The period index the accumulated values name; none (or a handle that names none): `temporary`,
    // made one period without load over the definition, for this computation only.
    Acc_period_index* period_index(const std::vector<variant>* values, Acc_period_index& temporary,
                                   qThread* thread) const;
};
std::optional<Accumulated_memory> accumulated_memory(Presentation_contract* contract);

// What makes the script "Presentation" object the presentation hook hands the repository's tools, for
// the frame's contract and the frame as the view to refresh (alive while `alive` is): the script types
// install it at start-up; without it the tools get no object.
using Histogram_presentation_maker = std::function<kernel::script::Value(
    Presentation_contract* contract, User_assistance_interface* view, const std::weak_ptr<char>& alive)>;
void set_histogram_presentation_maker(Histogram_presentation_maker maker);

// The column editor a higher folder installs: it edits the presentation's columns and settings over the
// histogram's contract and answers whether anything was changed.
using Histogram_column_editor = bool (*)(Presentation_contract* contract, Presentation_header* header,
                                         const Source_descriptor* descriptor, int source_kind);
void set_histogram_column_editor(Histogram_column_editor editor) noexcept;
// Runs the installed column editor on the contract's presentation; false when nothing was edited.
bool run_column_editor(Presentation_contract* contract);

} // namespace histograms
