// Draws a new activity into a Gantt column (tool 60500). In the Gantt column of a sheet, the press
// decides from the sheet's rows and from where it went down what is made: a new row after the row
// pressed, a first row under a collection row, or another bar of a row; the presentation's scripts
// (settings 109 to 113, else their defaults) make the item, the sheet shows its row at once and gives
// it its height. Dragged along time, the new bar follows; let go, the activity takes the whole days
// the drag covered. The press and the release are one undo step: a drag shorter than a day, Escape
// or a lost mouse takes the new item back with its row. A chart without a sheet behind it adds the
// activity to the collection its rows show.
#pragma once

#include "figura/CTool.h"
#include "figura/edit_tools.h"
#include "figura/gantt_codes.h"
#include "vqcore/vq_date.h"
#include "vqcore/vq_string.h"

#include <cstdint>
#include <string>

class Data_set_spreadsheet_presenter_with_sensors;
class tIndex_entry;
class tIndex_position;
struct Tree_data_iterator_instructions;
class General_spreadsheet_presentation_settings;
class Gantt_chart_ground;
class qCollection;
class qItem;
class qThread;
struct Subcollection_info;
struct Tree_data_item;

class Gantt_insert_activity_tool : public CInsertFigureTool {
public:
    static constexpr long tool_id = 60500;
    // The tool flag its creator clears (the library's tools start with it set).
    static constexpr std::uint32_t flag_default = 0x1;

    // The presentation settings that replace the five scripts, and the scripts without them.
    enum : int {
        setting_first_row = 109,
        setting_next_row = 110,
        setting_sub_row = 111,
        setting_figure = 112,
        setting_summary = 113,
    };
    static constexpr const char* default_first_row = "self.CreateFirstAPGAndTask()";
    static constexpr const char* default_next_row = "self.CreateAPGAndTaskAfterMe()";
    static constexpr const char* default_sub_row = "self.CreateSubAPGAndTaskAfterMe()";
    static constexpr const char* default_figure = "self.Add4TaskInsertTool()";
    static constexpr const char* default_summary = "self.IsSummary()";

    // Where a press lies: on no data cell, past the last row, on the bars of a row, in the free part of
    // a row below its bars, or in a sheet without rows.
    enum Location : int { off_cells = 1, past_last_row = 2, on_bars = 3, below_bars = 4, empty_sheet = 5 };
    // What the data set's first rows are, and so what a press makes.
    enum class Mode { none, plain_rows, row_figures, activity_shapes };

    // Bits of a row's entry the tool tests.
    enum : std::uint16_t {
        entry_not_activity = 0x0001,
        entry_figure_inside = 0x0802, // the row takes its new bars inside itself
        entry_bar_line = 0x5000,      // a row that carries extra bar lines of the row before it
        entry_bar_line_start = 0x4000,
        entry_not_summary = 0x0120,
        entry_new = 0x0200,
        display_own_bar = 0x0002,
        display_no_height = 0x0800,
    };

    Gantt_insert_activity_tool() noexcept;
    ~Gantt_insert_activity_tool() override;

    int OnLButtonDown(int x, int y, int convert) override;
    int OnMouseMove(int x, int y, int flag) override;
    int OnLButtonUp(int x, int y, int convert) override;
    int OnKeyDown(UINT nKey, UINT nRepeat) override;
    // The press at (x, y), in the chart's units: the new item is made and its bar placed; the answer
    // is that bar, which the drag then follows (null: nothing was made, or the chart has no bars).
    CShape* CreateShapes(int x, int y) override;
    // The drag is kept: the chart's selected bars hear that the insertion ended (10611).
    CShape* OnEndTracking() override;

    bool is_drawing() const noexcept { return m_ground != nullptr; }

    // Adds an activity from `start` to `end` (whole days, in order) to the collection; null (and
    // nothing kept) when the kernel refuses.
    static qItem* make_activity(qCollection* activities, vq_date start, vq_date end,
                                std::string* error = nullptr);

    // The five scripts: their defaults, each replaced by the settings' expression where they hold one.
    void load_expressions(const General_spreadsheet_presentation_settings* settings);
    const vq_string& first_row_expression() const noexcept { return m_first_row; }
    const vq_string& next_row_expression() const noexcept { return m_next_row; }
    const vq_string& sub_row_expression() const noexcept { return m_sub_row; }
    const vq_string& figure_expression() const noexcept { return m_figure; }
    const vq_string& summary_expression() const noexcept { return m_summary; }

    // The location of a press, in the order the tests are made: an empty sheet, no data cell, past the
    // last row, within the row's bars, below them.
    static Location locate(bool has_rows, bool on_row, const Gantt_ground_row& row) noexcept;
    // The mode that the data set's first sub-collection gives (found: whether it has one).
    static Mode mode_of(bool found, const Subcollection_info& info);
    // Whether an entry is an activity's own row, and whether it sums up others (the summary script
    // gives a whole number other than 0).
    static bool is_activity_row(const Tree_data_item& entry);
    bool is_summary_row(const Tree_data_item& entry) const;
    // Where a bar placed by the pointer starts: on the whole bar line the pointer's offset from the
    // row's edge falls in, below the gap above a bar (a layout that sums to 0 places none: -1).
    static std::int32_t bar_top_by_pointer(std::int32_t offset, std::int32_t top_gap, std::int32_t bar,
                                           std::int32_t bottom_gap) noexcept;

    // The walks back from a row to the row that owns it: from bar-line rows to the row whose bar lines
    // they carry, climbing out of the rows under an entry passed on the way (`climbing`) or stepping
    // back entry by entry (`stepping`); to the row an activity's new figure goes with, from the row
    // at the end of the sheet (`activity_from_end`) or from the row pressed (`activity_from_press`).
    enum class Owner_walk { climbing, stepping, activity_from_end, activity_from_press };
    // A row's height in a walk: its own height (tenths, in sheet units), none for a row kept without.
    static std::int32_t walked_height(const Tree_data_item& entry) noexcept;
    // Walks from `from` with the iteration's rules (`how`, `depth`). `edge` is the leading edge of
    // `from` in sheet units and is left on the owner's leading edge. False when no owner is found.
    static bool walk_to_owner(Owner_walk walk, const tIndex_position& from,
                              const Tree_data_iterator_instructions& how, std::int32_t depth,
                              tIndex_entry& owner, std::int32_t& edge);

    // The item the press made in a sheet (null: none, or the chart has no sheet behind it).
    qItem* made_item() const noexcept;

private:
    void stop(bool keep);
    // The press in a sheet's Gantt column: the new item, its row shown; null when nothing was made.
    qItem* create_in_sheet(POINT at, bool& in_sheet);
    // Puts the new item's bar on the bar line under the pointer, in the row under the pointer (a press
    // past the last row) or in the new row, and has the chart keep it there. False when the sheet's
    // chart could not make the bar.
    bool place_new_bar(std::uint32_t item, CShape*& bar);

    // Where the press put its new bar, in sheet units along the window's rows: the pointer, the gap
    // above a bar, its thickness and one bar line; whether it goes by the pointer or by its row.
    struct Bar_place {
        std::int32_t pointer = 0, top_gap = 0, bar = 0, line = 0;
        bool by_pointer = false;
    };
    Bar_place m_place;

    vq_string m_first_row, m_next_row, m_sub_row, m_figure, m_summary;
    Gantt_chart_ground* m_ground = nullptr;
    POINT m_from{0, 0}, m_to{0, 0};
    std::uint32_t m_made = 0;  // the item the press made (by handle)
    bool m_in_sheet = false;   // the press made its item in a sheet (its undo step is open)
    qThread* m_held = nullptr; // the thread whose idle commit the drag holds
    bool m_press_in_sheet = false; // what the press's CreateShapes found: it made its item in a sheet
};
