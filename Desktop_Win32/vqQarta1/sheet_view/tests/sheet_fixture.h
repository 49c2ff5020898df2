// A sheet held in memory for the painter's tests, an offscreen device context to paint it on, and the
// activities presentation of a small project.
#pragma once

#include "sheet_view/Spreadsheet_painter.h"

#include "sheet_presenter/Sheet_table_presenter.h"

#include "assistance/Animation_job.h"

#include "vqcore/asr_message_list.h"

#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/presentation/Column_definition.h"

#include "vqcore/vq_date.h"
#include "win32/gdi_scoped.h"
#include "win32/tests/offscreen.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sheet_test {

struct Row {
    Tree_data_item record{};
    std::int32_t height = 450;
    bool has_record = true;
};

class Memory_sheet : public Sheet_paint_source {
public:
    std::vector<std::unique_ptr<Column_definition>> columns;
    std::vector<Row> rows;
    std::map<std::pair<int, int>, variant> values;
    std::map<std::pair<int, int>, HICON> icons;
    std::int32_t search_at = -1;
    std::string search;
    std::map<int, Group_attributes> attributes; // by row
    bool groups_handler = false;                // the presentation names a groups-attributes handler
    std::vector<Tree_data_item> above, below;   // rows beyond those held, nearest first
    std::map<std::uint32_t, Group_attributes> attributes_above; // of group rows in `above`, by key
    std::map<std::int32_t, HBITMAP> bitmaps;                    // by identifier, the test's own
    std::map<int, std::string> totals;                          // summary band values by column
    std::map<int, std::string> group_texts;                     // the groups' display texts by row
    const Gantt_grouping_criterions* criterions = nullptr;

    Column_definition& add_column(const char* caption, std::int32_t width, std::uint8_t type) {
        columns.push_back(std::make_unique<Column_definition>(static_cast<std::int32_t>(columns.size()),
                                                              vq_string(caption), width, type));
        columns.back()->add_expression_set("self.Value", 0, 1);
        return *columns.back();
    }
    Row& add_row(std::uint16_t level = 1, std::uint16_t flags = 0) {
        rows.push_back({});
        rows.back().record.level = level;
        rows.back().record.flags = flags;
        rows.back().record.item = static_cast<kernel::handle_t>(rows.size());
        return rows.back();
    }
    void set(int column, int row, variant v) { values[{column, row}] = std::move(v); }

    std::int32_t column_count() const override { return static_cast<std::int32_t>(columns.size()); }
    Column_definition* column(std::int32_t i) override {
        return i >= 0 && i < column_count() ? columns[static_cast<std::size_t>(i)].get() : nullptr;
    }
    std::int32_t row_count() const override { return static_cast<std::int32_t>(rows.size()); }
    const Tree_data_item* row_record(std::int32_t r) override {
        if (r < 0 || r >= row_count() || !rows[static_cast<std::size_t>(r)].has_record)
            return nullptr;
        return &rows[static_cast<std::size_t>(r)].record;
    }
    std::int32_t row_height(std::int32_t r) override { return rows[static_cast<std::size_t>(r)].height; }
    variant cell_value(std::int32_t c, std::int32_t r) override {
        auto it = values.find({c, r});
        return it == values.end() ? variant() : it->second;
    }
    HICON cell_icon(std::int32_t c, std::int32_t r) override {
        auto it = icons.find({c, r});
        return it == icons.end() ? nullptr : it->second;
    }
    bool has_following_sibling(std::int32_t r) override {
        const std::uint16_t level = rows[static_cast<std::size_t>(r)].record.level;
        for (std::size_t n = static_cast<std::size_t>(r) + 1; n < rows.size(); ++n) {
            if (rows[n].record.level < level)
                return false;
            if (rows[n].record.level == level)
                return true;
        }
        return false;
    }
    const Group_attributes* group_attributes(std::int32_t r) override {
        auto it = attributes.find(r);
        return it == attributes.end() ? nullptr : &it->second;
    }
    bool has_groups_attributes_handler() override { return groups_handler; }
    const Group_attributes* group_attributes_above(std::uint32_t key) override {
        auto it = attributes_above.find(key);
        return it == attributes_above.end() ? nullptr : &it->second;
    }
    std::vector<Tree_data_item> rows_outside(int direction, const Row_test& is_last) override {
        std::vector<Tree_data_item> out;
        for (const Tree_data_item& e : direction < 0 ? above : below) {
            out.push_back(e);
            if (is_last(e))
                break;
        }
        return out;
    }
    HBITMAP bitmap(std::int32_t id) override {
        auto it = bitmaps.find(id);
        return it == bitmaps.end() ? nullptr : it->second;
    }
    std::string summary_text(std::int32_t c) override {
        auto it = totals.find(c);
        return it == totals.end() ? std::string() : it->second;
    }
    std::string group_text(std::int32_t r) override {
        auto it = group_texts.find(r);
        return it == group_texts.end() ? std::string() : it->second;
    }
    const Gantt_grouping_criterions* grouping_criterions() override { return criterions; }
    std::int32_t search_row() override { return search_at; }
    std::string search_text() override { return search; }
};

// A memory device context with a bitmap of the given size selected, white unless asked to stay as made;
// both freed when it goes.
struct Offscreen {
private:
    win32_test::Offscreen m_picture;

public:
    HDC dc = nullptr;
    int width, height;
    Offscreen(int w, int h, bool white = true)
        : m_picture(w, h, white), dc(m_picture.dc()), width(w), height(h) {}
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;
    COLORREF pixel(int x, int y) const { return GetPixel(dc, x, y); }
    Sheet_rect rect() const { return {0, 0, width, height}; }
};

// What a painter test paints with: the sheet, its fonts and paint settings, the record of what the
// painter drew, and a 600 x 300 surface to draw on.
struct Paint_bench {
    Memory_sheet sheet;
    Cell_font_cache fonts;
    Sheet_paint_settings settings;
    std::vector<Sheet_paint_record> log;
    Offscreen screen{600, 300};

    // What the painter recorded of one kind, in order.
    std::vector<Sheet_paint_record> ops(const std::string& op) const {
        std::vector<Sheet_paint_record> out;
        for (const Sheet_paint_record& r : log)
            if (r.op == op)
                out.push_back(r);
        return out;
    }
};

// A presenter of rows nobody edits here: no cell is editable, and checks, selections, values and column
// widths asked of it are let go.
class Read_only_presenter : public Sheet_table_presenter {
public:
    bool is_cell_editable(std::int32_t, std::int32_t) override { return false; }
    void toggle_check_cell(std::int32_t, std::int32_t) override {}
    void select_cell(std::int32_t, std::int32_t, bool, std::uint32_t) override {}
    bool set_cell_value(std::int32_t, std::int32_t, const variant&) override { return false; }
    void set_column_width(std::int32_t, std::int32_t) override {}
};

// A square icon of one colour with a dark border.
inline HICON make_icon(COLORREF colour, int size = 16) {
    const win32::Memory_dc dc{nullptr};
    const win32::Bitmap colour_bm{CreateCompatibleBitmap(dc.get(), size, size)};
    const win32::Bitmap mask{CreateCompatibleBitmap(dc.get(), size, size)};
    {
        const win32::Selection selected{dc.get(), colour_bm.get()};
        const RECT all{0, 0, size, size};
        win32::fill_solid(dc.get(), all, RGB(60, 60, 60));
        const RECT inner{2, 2, size - 2, size - 2};
        win32::fill_solid(dc.get(), inner, colour);
        selected.select(mask.get());
        FillRect(dc.get(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    ICONINFO info{TRUE, 0, 0, mask.get(), colour_bm.get()};
    return CreateIconIndirect(&info);
}

// Ten sheet units per pixel keeps the numbers of the tests readable.
constexpr std::int32_t ratio = 100000;

inline Spreadsheet_layout layout_for(const Memory_sheet& s, std::int32_t width_px, std::int32_t height_px,
                                     std::uint16_t kind = 2, std::int32_t r = ratio) {
    Spreadsheet_layout l = blank_view_layout();
    l[Spreadsheet_layout::layout_kind] = kind;
    const std::int64_t w = static_cast<std::int64_t>(width_px) * r / 10000;
    const std::int64_t h = static_cast<std::int64_t>(height_px) * r / 10000;
    l[Spreadsheet_layout::client_x] = static_cast<std::int32_t>(w);
    l[Spreadsheet_layout::client_y] = static_cast<std::int32_t>(h);
    l[Spreadsheet_layout::header_size] = 500;
    (void)s;
    return l;
}

// The activities of a small project: a tree with groups, dates, colours, progress, check boxes and
// icons. The icons live as long as the sheet.
struct Activities {
    Memory_sheet sheet;
    std::vector<HICON> owned;
    Activities() {
        Memory_sheet& s = sheet;
        s.add_column("Phase", 450, cell_ribbon).add_expression_set_long(1, 0, 63); // "Ribbon group level"
        s.add_column("#", 500, cell_numbering);
        Column_definition& name = s.add_column("Activity", 4200, cell_tree);
        name.set_show_icon(true);
        name.set_display_group_name(true);
        s.add_column("Start", 2200, cell_date);
        s.add_column("End", 2200, cell_date);
        s.add_column("Days", 1100, cell_text).add_expression_set("2", 0, 11); // far end
        s.add_column("Colour", 1300, cell_color);
        s.add_column("Progress", 1400, cell_conditional_circle)
            .add_expression_set("0..49 = #DC3C3C; 50..99 = #F0B428; 100.. = #3CAA50", 0, 45);
        s.add_column("Done", 1000, cell_checkbox);
        s.add_column("Pattern", 1300, cell_pattern);
        s.add_column("Notes", 3000, cell_text);
        const HICON phase_icon = make_icon(RGB(70, 110, 200)), task = make_icon(RGB(240, 200, 60)),
                    milestone = make_icon(RGB(200, 60, 60));
        owned = {phase_icon, task, milestone};

        struct Activity {
            int level;
            const char* name;
            bool group;
            int start_day, days, progress;
            COLORREF colour;
            bool done;
            const char* notes;
        };
        const Activity list[] = {
            {1, "Site preparation", true, 0, 12, 100, RGB(120, 170, 230), true, ""},
            {2, "Survey", false, 0, 3, 100, RGB(120, 170, 230), true, "Benchmarks set"},
            {2, "Clearing", false, 3, 5, 100, RGB(120, 170, 230), true, ""},
            {2, "Access road", false, 6, 6, 80, RGB(120, 170, 230), false, "Gravel 200 m"},
            {1, "Foundations", true, 12, 20, 40, RGB(230, 150, 90), false, ""},
            {2, "Excavation", false, 12, 6, 100, RGB(230, 150, 90), true, ""},
            {2, "Footings", false, 18, 8, 30, RGB(230, 150, 90), false, "Concrete C25"},
            {3, "Formwork", false, 18, 3, 60, RGB(230, 150, 90), false, ""},
            {3, "Pour", false, 21, 2, 0, RGB(230, 150, 90), false, "Weather window"},
            {2, "Slab", false, 26, 6, 0, RGB(230, 150, 90), false, ""},
            {1, "Structure", true, 32, 30, 0, RGB(150, 200, 120), false, ""},
            {2, "Columns level 1", false, 32, 10, 0, RGB(150, 200, 120), false, ""},
            {2, "Handover", false, 62, 0, 0, RGB(200, 60, 60), false, "Milestone"},
        };
        const vq_date base(2027, 3, 1);
        int i = 0, phase = 0;
        for (const Activity& a : list) {
            Row& row = s.add_row(static_cast<std::uint16_t>(a.level),
                                 a.group ? static_cast<std::uint16_t>(Tree_data_item::flag_has_children) : 0);
            if (i == 4)
                row.record.flags |= Tree_data_item::flag_selected;
            phase += a.level == 1 ? 1 : 0;
            row.record.group_keys[0] = static_cast<std::uint32_t>(phase);
            s.set(2, i, variant(a.name));
            s.set(3, i, variant(base + a.start_day * 1440));
            s.set(4, i, variant(base + (a.start_day + a.days) * 1440));
            s.set(5, i, variant(a.days));
            s.set(6, i, variant(static_cast<int>(a.colour)));
            s.set(7, i, variant(a.progress));
            s.set(8, i, variant(a.done));
            s.set(9, i, variant(a.group ? 0 : 1 + i % 6));
            s.set(10, i, variant(a.notes));
            s.icons[{2, i}] = a.group ? phase_icon : a.days == 0 ? milestone : task;
            ++i;
        }
        // Continuation masks: a level-k line passes a row when an ancestor at level k has a later sibling.
        for (std::size_t r = 0; r < s.rows.size(); ++r) {
            std::uint32_t mask = 0;
            for (int k = 2; k < s.rows[r].record.level; ++k) {
                // Find the ancestor at level k and ask whether a sibling follows it.
                std::size_t a = r;
                while (a > 0 && s.rows[a].record.level != k)
                    --a;
                if (s.has_following_sibling(static_cast<std::int32_t>(a)))
                    mask |= 1u << (32 - k);
            }
            s.rows[r].record.continuation_masks[0] = mask;
        }
    }
    ~Activities() {
        for (HICON i : owned)
            DestroyIcon(i);
    }
};

// The assistant thread's part in a delayed request, on the test's thread: it reads the assistant's
// messages while it lives, and runs the calls queued so far as the user-interface thread runs them once
// their delays have passed.
class Assistant_stand_in {
public:
    Assistant_stand_in() { m_reader.attach(); }
    ~Assistant_stand_in() { m_reader.detach(); }
    Assistant_stand_in(const Assistant_stand_in&) = delete;
    Assistant_stand_in& operator=(const Assistant_stand_in&) = delete;

    // The delays of the calls run, oldest first.
    std::vector<std::uint32_t> run_queued() {
        std::vector<std::uint32_t> delays;
        Asr_message_ptr m;
        while (m_reader.take(m) == asr::found) {
            delays.push_back(m->delay_ms);
            if (auto* call = dynamic_cast<User_assistance::Asr_call_message*>(m.get()); call && call->call)
                call->call();
            m.reset();
        }
        return delays;
    }

private:
    Asr_queue_reader m_reader{assistance_messages(), asr::assistant};
};

} // namespace sheet_test
