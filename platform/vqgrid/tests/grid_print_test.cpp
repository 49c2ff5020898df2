// Printing grids: every data row once, pages broken between rows and column strips, the title rows on
// each page and the footers after the last row; XY rasters cut between their cells.
#include "grid_fixture.h"

#include "vqgrid/CVQXYEntityFactory.h"
#include "vqgrid/CVQXYItemFactory.h"

#include "display/surface.h"
#include "mfc/afx_gdi.h"
#include "print/Page_renderer.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_gdi.h"

#include <filesystem>
#include <map>

using gridtest::make_parent;

namespace {

namespace fs = std::filesystem;

// Where each cell was drawn: its data row (special rows as -1 - special), shown column and place.
struct Drawn {
    long row;
    int shown;
    RECT rect;
};

class Probe_item : public CVQColorGridItem {
public:
    Probe_item(std::vector<Drawn>& log, long row, int shown)
        : CVQColorGridItem(nullptr, RECT{}, RGB(0, 0, 200)), m_log(log), m_row(row), m_shown(shown) {}
    void Draw(CDC* pDC) override {
        CVQColorGridItem::Draw(pDC);
        m_log.push_back({m_row, m_shown, GetRect()});
    }

private:
    std::vector<Drawn>& m_log;
    long m_row;
    int m_shown;
};

class Probe_factory : public Item_factory_with_header_creatots {
public:
    Probe_factory(long rows, int cols, int width) : m_rows(rows) {
        for (int c = 0; c < cols; ++c)
            AddColumn(Grid_column{"C" + std::to_string(c), "C" + std::to_string(c), width, true, false});
    }
    long GetRowsTotal() override { return m_rows; }
    CVQGridItem* GetItem(int shown, long row) override { return new Probe_item(log, row, shown); }
    CVQGridItem* CreateSpecialRowItem(int shown, int special) override {
        return new Probe_item(log, -1 - special, shown);
    }
    int GetGridRowSize(long row) override { return row % 10 == 9 ? 45 : 0; } // every tenth row is tall
    std::vector<Drawn> log;

private:
    long m_rows;
};

// The pages of the log: a new page starts where a title cell is drawn again.
std::vector<std::vector<Drawn>> split_pages(const std::vector<Drawn>& log) {
    std::vector<std::vector<Drawn>> pages;
    for (const Drawn& d : log) {
        if (pages.empty() ||
            (d.row == -1 && d.rect.top == 0 && !pages.back().empty() && pages.back().back().row != -1))
            pages.emplace_back();
        pages.back().push_back(d);
    }
    return pages;
}

class Grid_print : public ::testing::Test {
protected:
    void SetUp() override {
        parent = make_parent(400, 200);
        ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 200}, CWnd::FromHandle(parent), 1));
    }
    void TearDown() override {
        grid.Init(nullptr);
        grid.DestroyWindow();
        DestroyWindow(parent);
    }
    HWND parent = nullptr;
    CVQClassicGrid grid;
};

TEST_F(Grid_print, EveryRowOnceUnderTheTitleRowOfEachPage) {
    Probe_factory f(57, 2, 100);
    grid.SetHeaderRowsNo(2); // the title row and the footer
    grid.SetFooterRowsNo(1);
    grid.SetLineColor(RGB(10, 200, 10));
    grid.Init(&f);
    const int row = grid.GetDefaultRowSize();
    // 100 mm x 60 mm at 96 dpi with no margins: 377 x 226 screen pixels.
    print::Page_renderer pages(SIZE{10000, 6000}, RECT{0, 0, 0, 0}, 96);
    f.log.clear();
    const int made = grid.PrintGrid(pages);
    EXPECT_EQ(made, pages.GetPageCount());
    ASSERT_GT(made, 1);

    const auto printed = split_pages(f.log);
    ASSERT_EQ(static_cast<int>(printed.size()), made);
    std::map<long, int> times;
    long expected = 0;
    for (std::size_t p = 0; p < printed.size(); ++p) {
        int bottom = 0;
        for (const Drawn& d : printed[p]) {
            bottom = std::max(bottom, static_cast<int>(d.rect.bottom));
            if (d.row == -1) {
                EXPECT_EQ(d.rect.top, 0) << "page " << p;
                continue;
            }
            if (d.row < -1) {
                EXPECT_EQ(p + 1, printed.size()) << "footers come after the last row only";
                continue;
            }
            if (d.shown == 0) {
                EXPECT_EQ(d.row, expected) << "rows in order, none skipped, page " << p;
                ++expected;
                ++times[d.row];
            }
            EXPECT_EQ(d.rect.bottom - d.rect.top, d.row % 10 == 9 ? 45 : row) << "row " << d.row;
        }
        EXPECT_LE(bottom, 226) << "page " << p << " holds whole rows only";
    }
    EXPECT_EQ(expected, 57);
    for (const auto& [r, n] : times)
        EXPECT_EQ(n, 1) << "row " << r;
    EXPECT_EQ(std::count_if(f.log.begin(), f.log.end(), [](const Drawn& d) { return d.row == -2; }), 2);

    // Lines between the cells, as on screen.
    const display::Surface& first = *pages.GetPage(0);
    EXPECT_EQ(first.pixel_colorref(99, row + 5) & 0xFFFFFF, RGB(10, 200, 10));
    EXPECT_EQ(first.pixel_colorref(50, row + 5) & 0xFFFFFF, RGB(0, 0, 200));
    EXPECT_EQ(first.pixel_colorref(250, row + 5) & 0xFFFFFF, 0xFFFFFFu) << "nothing right of the columns";
}

TEST_F(Grid_print, WideGridsPrintInStripsWithTheFixedColumnsRepeated) {
    struct Case {
        const char* name;
        int fixed;
        std::vector<std::vector<int>> strips; // shown columns of each page
    };
    const Case cases[] = {
        {"no fixed column", 0, {{0, 1, 2}, {3, 4}}},
        {"first column fixed", 1, {{0, 1, 2}, {0, 3, 4}}},
    };
    for (const Case& c : cases) {
        Probe_factory f(3, 5, 100);
        f.SetFixedColumns(c.fixed);
        grid.Init(&f);
        print::Page_renderer pages(SIZE{10000, 6000}, RECT{0, 0, 0, 0}, 96);
        f.log.clear();
        ASSERT_EQ(grid.PrintGrid(pages), static_cast<int>(c.strips.size())) << c.name;
        const auto printed = split_pages(f.log);
        ASSERT_EQ(printed.size(), c.strips.size()) << c.name;
        for (std::size_t p = 0; p < printed.size(); ++p) {
            std::vector<int> shown;
            int x = 0;
            for (const Drawn& d : printed[p])
                if (d.row == 0) {
                    shown.push_back(d.shown);
                    EXPECT_EQ(d.rect.left, x) << c.name << " page " << p;
                    x = d.rect.right;
                }
            EXPECT_EQ(shown, c.strips[p]) << c.name << " page " << p;
        }
        grid.Init(nullptr);
    }
}

TEST_F(Grid_print, ToThePrintersFileAfterTheDialog) {
    Probe_factory f(5, 2, 100);
    grid.Init(&f);
    const fs::path pdf = fs::temp_directory_path() / ("grid_print_" + std::to_string(::getpid()) + ".pdf");
    int asked = 0;
    win32::set_standard_dialog_hook([&](const char* kind, HWND dlg) {
        ++asked;
        if (std::string(kind) != "print" || asked > 1) {
            EndDialog(dlg, IDCANCEL);
            return;
        }
        SetDlgItemTextA(dlg, 100, pdf.string().c_str());
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDOK)));
    });
    EXPECT_TRUE(grid.PrintToPrinter(true));
    EXPECT_TRUE(fs::exists(pdf));
    fs::remove(pdf);
    EXPECT_FALSE(grid.PrintToPrinter(true)) << "cancelled";
    EXPECT_FALSE(fs::exists(pdf));
    win32::set_standard_dialog_hook(nullptr);
}

TEST_F(Grid_print, AnXYEntityGridPrintsThroughItsGrid) {
    CVQXYEntityFactory f;
    EXPECT_FALSE(f.Print(1)) << "no grid";
    f.SetRaster({100}, {40});
    ASSERT_TRUE(f.AddItem(std::make_unique<CVQGrabedGridItem>(nullptr, RECT{}, RGB(0, 0, 255)), 0, 0));
    grid.SetHeaderRowsNo(0);
    grid.Init(&f);
    const fs::path pdf = fs::temp_directory_path() / ("xy_print_" + std::to_string(::getpid()) + ".pdf");
    bool accept = false;
    win32::set_standard_dialog_hook([&](const char*, HWND dlg) {
        if (!accept) {
            EndDialog(dlg, IDCANCEL);
            return;
        }
        SetDlgItemTextA(dlg, 100, pdf.string().c_str());
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDOK)));
    });
    EXPECT_FALSE(f.Print(1)) << "cancelled";
    accept = true;
    EXPECT_TRUE(f.Print(1));
    EXPECT_TRUE(fs::exists(pdf));
    fs::remove(pdf);
    win32::set_standard_dialog_hook(nullptr);
    grid.Init(nullptr);
}

TEST_F(Grid_print, XYRasterBreaksBetweenCellsAndKeepsTheScreenLayout) {
    CVQXYItemFactory f;
    grid.SetHeaderRowsNo(0);
    grid.ShowGridLines(false);
    f.SetRaster({200, 200, 200}, {100, 100, 100});
    auto wide = std::make_unique<CVQGrabedGridItem>(nullptr, RECT{}, RGB(255, 0, 0));
    CVQGrabedGridItem* spanning = wide.get();
    ASSERT_TRUE(f.AddItem(std::move(wide), 1, 0, 2, 1));
    ASSERT_TRUE(f.AddItem(std::make_unique<CVQGrabedGridItem>(nullptr, RECT{}, RGB(0, 160, 0)), 0, 2));
    grid.Init(&f);
    f.SetZoom(50); // printing goes at 100 per cent whatever the screen shows
    const RECT screenRect = spanning->GetRect();
    const RECT screenGrabbed = spanning->get_grabbed_rect();

    // 450 x 250 screen pixels: two raster columns and two raster rows on the first page.
    print::Page_renderer pages(SIZE{11906, 6615}, RECT{0, 0, 0, 0}, 96);
    ASSERT_EQ(grid.PrintGrid(pages), 4);
    struct Probe {
        int page, x, y;
        COLORREF color;
    };
    const Probe probes[] = {
        {0, 300, 50, RGB(255, 0, 0)}, // the spanning item's first column
        {0, 100, 50, RGB(255, 255, 255)},
        {0, 420, 50, RGB(255, 255, 255)}, // the break falls after the second raster column
        {1, 100, 50, RGB(255, 0, 0)},     // and its second column on the next page across
        {1, 250, 50, RGB(255, 255, 255)},
        {2, 100, 50, RGB(0, 160, 0)}, // the third raster row goes down a page
        {3, 100, 50, RGB(255, 255, 255)},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(pages.GetPage(p.page)->pixel_colorref(p.x, p.y) & 0xFFFFFF, p.color)
            << "page " << p.page << " at " << p.x << "," << p.y;
    EXPECT_EQ(spanning->GetLastGridMessage(), CVQXYItemFactory::msg_layout);
    EXPECT_TRUE(EqualRect(&spanning->GetRect(), &screenRect));
    const RECT after = spanning->get_grabbed_rect();
    EXPECT_TRUE(EqualRect(&after, &screenGrabbed));
    EXPECT_EQ(f.GetZoom(), 50);
    grid.Init(nullptr);
}

} // namespace
