// Painting the activities presentation of a project on a 1920x1080 surface.
#include "sheet_fixture.h"

#include "sheet_view/Sheet_refresh_planner.h"

#include <benchmark/benchmark.h>

namespace {

using namespace sheet_test;

constexpr int width = 1920, height = 1080;

// The activities repeated until they fill the surface.
struct Big_sheet {
    Activities a;
    Cell_font_cache fonts;
    Offscreen screen{width, height};
    Spreadsheet_layout layout = blank_view_layout();
    Sheet_paint_settings settings;
    Big_sheet() {
        Memory_sheet& s = a.sheet;
        const std::size_t n = s.rows.size();
        for (int copy = 1; copy < 6; ++copy)
            for (std::size_t r = 0; r < n; ++r) {
                s.rows.push_back(s.rows[r]);
                const int to = static_cast<int>(s.rows.size()) - 1;
                for (int c = 0; c < s.column_count(); ++c)
                    s.set(c, to, s.cell_value(c, static_cast<int>(r)));
                s.icons[{2, to}] = s.icons[{2, static_cast<int>(r)}];
            }
        s.columns[10]->set_width(20000);
        fonts.set_device(96, 10000);
        layout = layout_for(s, width, height, 2, 264583);
        layout[Spreadsheet_layout::active_row] = 3;
        layout[Spreadsheet_layout::active_column] = 2;
        settings.bold_summary_lines = true;
    }
    void paint(const Sheet_rect& update, Update_content_commands* commands) {
        Spreadsheet_painter p(screen.dc, a.sheet, fonts, settings, layout, screen.rect(), update, 0, 264583,
                              264583);
        p.paint(commands);
    }
};

void BM_paint_full_sheet_1920x1080(benchmark::State& state) {
    Big_sheet b;
    b.paint(b.screen.rect(), nullptr); // fonts built once, as the table keeps them
    for (auto _ : state)
        b.paint(b.screen.rect(), nullptr);
    state.counters["rows"] = static_cast<double>(b.a.sheet.row_count());
}
BENCHMARK(BM_paint_full_sheet_1920x1080)->Unit(benchmark::kMillisecond);

void BM_repaint_one_changed_cell(benchmark::State& state) {
    Big_sheet b;
    b.paint(b.screen.rect(), nullptr);
    // The rectangle the planner posts for one changed cell (column 5, row 20), grown by 2.
    Spreadsheet_painter probe(b.screen.dc, b.a.sheet, b.fonts, b.settings, b.layout, b.screen.rect(), {}, 0,
                              264583, 264583);
    Sheet_rect cell;
    probe.get_range_rect(5, 20, 5, 20, cell);
    Sheet_rect d = probe.view_rect_to_device(cell);
    d = {d.left - 2, d.top - 2, d.right + 2, d.bottom + 2};
    for (auto _ : state) {
        state.PauseTiming();
        Update_content_commands commands(nullptr);
        commands.add_command(std::make_unique<Sheet_repaint_command>(d, 4095));
        state.ResumeTiming();
        b.paint({}, &commands);
    }
}
BENCHMARK(BM_repaint_one_changed_cell)->Unit(benchmark::kMicrosecond);

void BM_font_cache_across_saves(benchmark::State& state) {
    Big_sheet b;
    Grid_row_attribute_record a;
    a.key = Grid_row_attributes::make_key(0, 0);
    a.flags = Grid_row_attribute_record::font_given | Grid_row_attribute_record::background_given;
    a.size = 9;
    b.fonts.attributes().add(a);
    b.fonts.set_summaries_background_mode(1); // the summary rows take attribute 0
    std::uint32_t ticket = 0;
    for (auto _ : state) {
        // Every paint after a save rebuilds the fonts; the arrays must not grow with the saves.
        b.fonts.set_save_ticket(++ticket);
        b.paint(b.screen.rect(), nullptr);
    }
    state.counters["row_fonts"] = static_cast<double>(b.fonts.row_font_count());
    state.counters["column_fonts"] = static_cast<double>(b.fonts.column_font_count());
}
BENCHMARK(BM_font_cache_across_saves)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

BENCHMARK_MAIN();
