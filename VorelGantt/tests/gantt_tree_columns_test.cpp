// The Gantt page tree's columns bound to their definition items (caption, width, alignment, font,
// visibility, fixed place and flags through the columns' template), made again from their sources,
// laid out, hit at their borders and given a dragged width; and the summary bars of its group rows.
#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/gantt_chart.h"
#include "VorelGantt/gantt_creators.h"
#include "VorelGantt/gantt_tree.h"

#include "figura/Gantt_row_keeper.h"
#include "mfc/afx_wnd.h"
#include "vqkernel/repository_source.h"
#include "vqkernel/sensors.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace vorel_gantt;

namespace {

constexpr long column_template = 917599101;

// Column definitions as a repository gives them, with the template that binds a column's sensors to
// its definition; the width script writes the dragged width back.
const char* const columns_text = R"(
type 0x40499101 GanttColumn
  property Caption text
  property Expression text
  property Width long
  property Align long
  property Font text
  property Hidden bool
  property Fixed bool
  property Flags text
end
type 0x40499102 GanttNumberColumn
  property Caption text
  property Width long
end
item SensorTemplate 101
  Id = 917599101
end
item TemplateField 101 in SensorTemplate:101.Fields
  Key = "1"
  Expression = "self.Caption"
end
item TemplateField 102 in SensorTemplate:101.Fields
  Key = "3"
  Expression = "self.Width"
end
item TemplateField 103 in SensorTemplate:101.Fields
  Key = "4"
  Expression = "self.Align"
end
item TemplateField 104 in SensorTemplate:101.Fields
  Key = "6"
  Expression = "self.Width = UserInput"
end
item TemplateField 105 in SensorTemplate:101.Fields
  Key = "7"
  Expression = "self.Font"
end
item TemplateField 106 in SensorTemplate:101.Fields
  Key = "8"
  Expression = "self.Fixed"
end
item TemplateField 107 in SensorTemplate:101.Fields
  Key = "13"
  Expression = "self.Hidden"
end
item TemplateField 108 in SensorTemplate:101.Fields
  Key = "15"
  Expression = "self.Flags"
end
item GanttNumberColumn 110
  Width = 700
end
item GanttColumn 111
  Caption = "Nome"
  Expression = "Name"
  Width = 4000
  Flags = "1;1;0;1"
end
item GanttColumn 112
  Caption = "Codice"
  Expression = "Code"
  Width = 1500
  Align = 6
  Font = "Serif;10;700;1"
end
item GanttColumn 113
  Caption = "Avanzamento"
  Expression = "Progress"
  Width = 1200
  Align = 2
  Hidden = true
end
item GanttColumn 114
  Caption = "Fine"
  Expression = "End"
  Width = 2000
  Align = 2
  Fixed = true
end
)";

class Gantt_columns_fixture : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        std::ifstream in(std::string(VQ_SOURCE_ROOT) + "/repository/system/10_system.qvrs");
        std::stringstream system;
        system << in.rdbuf();
        std::vector<std::string> errors;
        ASSERT_TRUE(kernel::repository::compile(
            {{"10_system.qvrs", system.str()}, {"columns.qvrs", columns_text}}, 9, errors))
            << (errors.empty() ? "" : errors.front());
        auto& engine = qEngine_resources::instance();
        definitions = engine.get_qtype(std::string_view("GanttColumn"));
        numbers = engine.get_qtype(std::string_view("GanttNumberColumn"));
        ASSERT_NE(definitions, nullptr);
        ASSERT_NE(numbers, nullptr);
        tree.SetTreeRect(RECT{0, 0, 600, 300});
    }

    static std::vector<qItem*> live_items(qType* type) {
        std::vector<qItem*> items;
        qCollection* all = type->GetQAllItemCollection();
        for (int i = 0; all && i < all->GetElementsNo(); ++i)
            if (qItem* item = all->GetAt(i); item && !item->is_deleted())
                items.push_back(item);
        return items;
    }

    void bind(bool row_numbers, bool number_definition) {
        CGanttTree::Column_sources sources;
        sources.definitions = [this] { return live_items(definitions); };
        if (number_definition)
            sources.row_number_definition = [this]() -> qItem* { return live_items(numbers).front(); };
        sources.template_id = column_template;
        sources.row_numbers = row_numbers;
        tree.SetColumnSources(std::move(sources));
    }

    void set(qItem* item, const char* property, const variant& value) {
        ASSERT_TRUE(item->SetProperty(thread, property, value));
        thread->commit_transaction();
        while (CTimerManager::instance().OnIdle()) {
        }
    }

    qType* definitions = nullptr;
    qType* numbers = nullptr;
    CGanttTree tree;
};

// Each column takes what its definition says; a hidden one takes no room, the row-number column comes
// first and the definitions are numbered after it.
TEST_F(Gantt_columns_fixture, ColumnsTakeTheirDefinitionsValuesAndHiddenOnesTakeNoRoom) {
    bind(true, true);
    const auto& columns = tree.Columns();
    ASSERT_EQ(columns.size(), 5u);
    struct Case {
        const char* caption;
        long width, alignment;
        bool hidden, fixed, tree_column, row_number;
        long start, end, index;
    };
    const Case cases[] = {
        {"", 700, 0, false, false, false, true, 0, 700, 0},
        {"Nome", 4000, 0, false, false, true, false, 700, 4700, 1},
        {"Codice", 1500, CGanttTreeColumn::align_centre, false, false, false, false, 4700, 6200, 2},
        {"Avanzamento", 1200, CGanttTreeColumn::align_right, true, false, false, false, 0, 0, 3},
        {"Fine", 2000, CGanttTreeColumn::align_right, false, true, false, false, 6200, 8200, 4},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const CGanttTreeColumn& col = *columns[i];
        EXPECT_EQ(col.caption, c.caption) << i;
        EXPECT_EQ(col.width, c.width) << i;
        EXPECT_EQ(col.alignment, c.alignment) << i;
        EXPECT_EQ(col.hidden, c.hidden) << i;
        EXPECT_EQ(col.fixed, c.fixed) << i;
        EXPECT_EQ(col.tree_column, c.tree_column) << i;
        EXPECT_EQ(col.row_number, c.row_number) << i;
        EXPECT_EQ(col.start, c.start) << i;
        EXPECT_EQ(col.end, c.end) << i;
        EXPECT_EQ(col.index, c.index) << i;
    }
    EXPECT_EQ(tree.TotalColumnWidth(), 8200) << "the hidden column's width is not counted";
    EXPECT_TRUE(columns[1]->tree_lines && columns[1]->tree_text && !columns[1]->tree_icons);
    EXPECT_EQ(tree.TreeColumn(), columns[1]);
    EXPECT_TRUE(tree.ShowsTreeLines());
    EXPECT_FALSE(tree.ShowsTreeIcons());
    EXPECT_TRUE(columns[2]->has_font);
    EXPECT_EQ(columns[2]->font.face, "Serif");
    EXPECT_EQ(columns[2]->font.weight, 700);
    EXPECT_TRUE(columns[2]->font.italic);
    EXPECT_FALSE(columns[1]->has_font);
    EXPECT_EQ(columns[2]->expression, "Code") << "a cell shows the definition's member";
    EXPECT_EQ(tree.FirstDataColumn(), 1);
    EXPECT_EQ(tree.LastVisibleColumn(), 4);
    const RECT numbers_rect = tree.RowNumberColumnRect();
    EXPECT_EQ(numbers_rect.left, 0);
    EXPECT_EQ(numbers_rect.right, himetric_to_px(700));

    // Row numbers asked for without a definition: no such column, the definitions still count from 1.
    CGanttTree other;
    CGanttTree::Column_sources sources;
    sources.definitions = [this] { return live_items(definitions); };
    sources.template_id = column_template;
    sources.row_numbers = true;
    other.SetColumnSources(std::move(sources));
    ASSERT_EQ(other.Columns().size(), 4u);
    EXPECT_FALSE(other.Columns()[0]->row_number);
    EXPECT_EQ(other.Columns()[0]->index, 1);
    EXPECT_EQ(other.Columns()[0]->start, 0);
    const RECT none = other.RowNumberColumnRect();
    EXPECT_TRUE(::IsRectEmpty(&none));
}

// A rebuild keeps the column of a definition still listed (its object and values, a new index) and
// deletes the column whose definition went; a changed definition lays the columns out again.
TEST_F(Gantt_columns_fixture, ColumnsFollowTheirDefinitionsAndARebuildKeepsThoseStillListed) {
    bind(false, false);
    ASSERT_EQ(tree.Columns().size(), 4u);
    CGanttTreeColumn* code = tree.Columns()[1];
    CGanttTreeColumn* end = tree.Columns()[3];
    qItem* name_definition = tree.Columns()[0]->Definition();
    ASSERT_NE(name_definition, nullptr);

    set(code->Definition(), "Width", variant(2500L));
    EXPECT_EQ(code->width, 2500);
    EXPECT_EQ(end->start, 4000 + 2500) << "the columns after it moved";
    set(code->Definition(), "Hidden", variant(true));
    EXPECT_EQ(code->start, 0);
    EXPECT_EQ(code->end, 0);
    EXPECT_EQ(tree.TotalColumnWidth(), 6000);
    EXPECT_EQ(tree.BorderHitColumn(himetric_to_px(4000) + 1, 5), 0)
        << "the hidden column's border is not hit";
    set(code->Definition(), "Caption", variant("Codice attività"));
    EXPECT_EQ(code->caption, "Codice attività");
    set(tree.Columns()[0]->Definition(), "Flags", variant("0;0;0;0"));
    EXPECT_EQ(tree.TreeColumn(), nullptr);

    ASSERT_TRUE(definitions->GetQAllItemCollection()->DeleteElement(thread, name_definition));
    thread->commit_transaction();
    EXPECT_TRUE(tree.RefreshColumns()) << "the data changed since the columns were made";
    EXPECT_FALSE(tree.RefreshColumns());
    ASSERT_EQ(tree.Columns().size(), 3u);
    EXPECT_EQ(tree.Columns()[0], code) << "kept, not made again";
    EXPECT_EQ(tree.Columns()[0]->index, 0);
    EXPECT_EQ(tree.Columns()[0]->caption, "Codice attività");
    EXPECT_EQ(tree.Columns()[2], end);
    // A definition added gets a column of its own at the next refresh.
    qItem* added = qEngine_resources::instance().create_item(thread, definitions);
    added->SetProperty(thread, "Caption", variant("Nuova"));
    added->SetProperty(thread, "Width", variant(900L));
    thread->commit_transaction();
    ASSERT_TRUE(tree.RefreshColumns());
    ASSERT_EQ(tree.Columns().size(), 4u);
    EXPECT_EQ(tree.Columns()[3]->caption, "Nuova");
    EXPECT_EQ(tree.Columns()[3]->start, end->end);
}

// A border is hit 2 pixels either side of a column's end across the header; a fixed column keeps its
// place when the tree scrolls sideways, the others move with the scroll.
TEST_F(Gantt_columns_fixture, BordersAreHitNearTheirEdgeAndFixedColumnsStayWhenTheTreeScrolls) {
    bind(false, false);
    const long name_end = himetric_to_px(4000);
    struct Case {
        long x, y;
        int column;
    };
    for (const Case& c :
         {Case{name_end, 5, 0}, Case{name_end - 2, 5, 0}, Case{name_end + 2, 5, 0}, Case{name_end + 3, 5, -1},
          Case{name_end, tree.HeaderHeight() + 3, -1}, Case{himetric_to_px(5500), 10, 1}})
        EXPECT_EQ(tree.BorderHitColumn(c.x, c.y), c.column) << c.x << "," << c.y;

    CGanttTreeColumn* name = tree.Columns()[0];
    CGanttTreeColumn* end = tree.Columns()[3];
    const long name_start = name->PixelStart(), end_start = end->PixelStart();
    tree.DoScroll(40, 0, false, 0);
    EXPECT_EQ(name->PixelStart() - tree.HorizontalOffset(), name_start - 40) << "moves with the scroll";
    EXPECT_EQ(end->PixelStart() - tree.HorizontalOffset(), end_start) << "a fixed column stays";
    EXPECT_EQ(tree.BorderHitColumn(name_end - 40, 5), 0);
    EXPECT_EQ(tree.HeaderColumnAtPoint(POINT{static_cast<LONG>(name_end - 40 + 5), 5}), tree.Columns()[1]);

    // Turned by a quarter turn, the columns run up from the tree's bottom.
    tree.SetVerticalLayout(true);
    EXPECT_EQ(name->PixelStart(), 300);
    EXPECT_EQ(name->PixelEnd(), 300 - name_end);
}

// A width dragged in the chart's header follows the mouse while the button is held, never below 500, and
// goes back to the definition through its script when the button is let go; Escape gives the old width
// back, and the definition is told it. Other keys wait while the width is dragged.
TEST_F(Gantt_columns_fixture, ADraggedWidthIsAtLeastFiveHundredAndIsWrittenToTheDefinition) {
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, RECT{0, 0, 800, 300}, nullptr, 0));
    const HWND hwnd = window.GetSafeHwnd();
    CGanttChart chart;
    chart.Init(&window, CGanttChart::Settings{});
    CGanttTree& t = chart.Tree();
    CGanttTree::Column_sources sources;
    sources.definitions = [this] { return live_items(definitions); };
    sources.template_id = column_template;
    t.SetColumnSources(std::move(sources));
    chart.SetRects(RECT{0, 0, 800, 300}, RECT{0, 0, 800, 300});
    CGanttTreeColumn* name = t.Columns()[0];
    const RECT header = t.HeaderRect();
    const long y = (header.top + header.bottom) / 2;
    const auto width_kept = [&] {
        variant kept;
        EXPECT_TRUE(name->Definition()->GetProperty(nullptr, "Width", kept));
        return kept.ToLong();
    };
    const auto drag = [&](long dx, const std::vector<std::pair<UINT, WPARAM>>& then) {
        const long edge = name->PixelEnd() - t.HorizontalOffset();
        ::PostMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(edge + dx / 2, y));
        ::PostMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(edge + dx, y));
        for (const auto& [message, w] : then)
            ::PostMessageA(hwnd, message, w, MAKELPARAM(edge + dx, y));
        return chart.OnLButtonDown(MK_LBUTTON, POINT{static_cast<LONG>(edge), static_cast<LONG>(y)});
    };
    ASSERT_TRUE(drag(-400, {{WM_LBUTTONUP, 0}}));
    EXPECT_EQ(name->width, CGanttTreeColumn::min_drag_width);
    EXPECT_EQ(width_kept(), 500);
    EXPECT_NE(::GetCapture(), hwnd) << "the chart let the mouse go";

    // A key other than Escape waits; Escape gives the width the drag started from back.
    const long before = name->width;
    ASSERT_TRUE(drag(60, {{WM_KEYDOWN, 'A'}, {WM_KEYDOWN, VK_ESCAPE}}));
    EXPECT_EQ(name->width, before);
    EXPECT_EQ(width_kept(), before);
    // A width that grows.
    ASSERT_TRUE(drag(60, {{WM_LBUTTONUP, 0}}));
    EXPECT_EQ(name->width, before + px_to_himetric(60));
    EXPECT_EQ(width_kept(), before + px_to_himetric(60));
    window.DestroyWindow();
}

} // namespace
