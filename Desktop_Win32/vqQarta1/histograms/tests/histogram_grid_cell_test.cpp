// The context menu of a histogram cell in an XY grid: what the cell's data server adds comes first,
// then one separator and the "Table" submenu; the submenu's commands reach the cell through the grid.
#include "histograms/Histogram_xy_cell.h"

#include "mfc/afx_menu.h"
#include "vqgrid/CVQGrid.h"
#include "vqgrid/CVQXYItemFactory.h"
#include "vqkernel/fit_binding.h"
#include "win32/tests/test_host.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace histograms;

namespace {

// A data server that, asked for the context menu's entries, adds its own (or a separator).
class Menu_server : public CFitServer {
public:
    int CallServer(long code, long id, void* arg, void**, long, long, long) override {
        codes.push_back(code);
        if (code == Histogram_xy_cell::context_menu_code && id == 1 && arg != nullptr) {
            auto* menu = static_cast<CMenu*>(arg);
            if (separator)
                menu->AppendMenu(MF_SEPARATOR);
            else
                menu->AppendMenu(MF_STRING, 40, "Dal server");
        }
        return 1;
    }
    std::vector<long> codes;
    bool separator = false;
};

std::vector<std::string> entries_of(CMenu& menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        if (menu.GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) {
            out.emplace_back("-");
            continue;
        }
        CString text;
        menu.GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        out.emplace_back(static_cast<const char*>(text));
    }
    return out;
}

HWND make_parent() {
    return wtest::make_test_host("HistogramCellTestParent", "cell", 400, 300);
}

TEST(HistogramGridCell, TheServersEntriesComeFirstThenOneSeparatorAndTheTable) {
    install_histogram_cells();
    HWND parent = make_parent();
    {
        CVQClassicGrid grid;
        ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, CWnd::FromHandle(parent), 1));
        grid.SetHeaderRowsNo(0);
        CVQXYItemFactory f;
        f.SetRaster({200, 200}, {150, 150});
        auto owned = std::make_unique<Histogram_xy_cell>(nullptr, RECT{0, 0, 0, 0}, 1, 2);
        Histogram_xy_cell* cell = owned.get();
        ASSERT_TRUE(f.AddItem(std::move(owned), 0, 0));
        grid.Init(&f);
        Menu_server server;
        cell->link(&server, 0, 0);
        const POINT over_cell{50, 50};
        struct Case {
            bool server_separator;
            std::vector<std::string> entries;
        };
        const Case cases[] = {
            {false, {"Dal server", "-", "Table", "Esporta come testo"}},
            // The menu ends in a separator already: no second one before "Table".
            {true, {"-", "Table", "Esporta come testo"}},
        };
        for (const Case& c : cases) {
            server.separator = c.server_separator;
            server.codes.clear();
            CMenu menu;
            ASSERT_TRUE(menu.CreatePopupMenu());
            grid.BuildContextMenu(&menu, over_cell);
            EXPECT_EQ(server.codes, std::vector<long>{Histogram_xy_cell::context_menu_code});
            EXPECT_EQ(entries_of(menu), c.entries);
            const int table_at = c.server_separator ? 1 : 2;
            CMenu* table = menu.GetSubMenu(table_at);
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(entries_of(*table), (std::vector<std::string>{"Setup", "-", "Reset to default", "-"}));
            EXPECT_EQ(table->GetMenuItemID(0), Histogram_xy_cell::cmd_setup);
            EXPECT_EQ(table->GetMenuItemID(2), Histogram_xy_cell::cmd_reset);
        }
        // The table's commands are the cell's: answered, with nothing to set up or reset on a cell that
        // shows no presentation; a command the cell does not know is not taken.
        struct Command {
            UINT id;
            bool taken;
        };
        for (const Command c :
             {Command{Histogram_xy_cell::cmd_setup, true}, Command{Histogram_xy_cell::cmd_reset, true},
              Command{Histogram_xy_cell::cmd_reset_other, true}, Command{1028, false}}) {
            CMenu menu;
            ASSERT_TRUE(menu.CreatePopupMenu());
            grid.BuildContextMenu(&menu, over_cell);
            EXPECT_EQ(grid.OnCommand(c.id), c.taken) << c.id;
        }
        cell->link(nullptr, 0, 0);
    }
    DestroyWindow(parent);
}

} // namespace
