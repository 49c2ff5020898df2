// Cells of chart grids: reused only when the cell already holds exactly the item the creator makes.
#include "document_test_support.h"

#include "histograms/Histogram_xy_cell.h"
#include "vqgrid/grid_items.h"

#include <memory>

namespace {

class Derived_spreadsheet_cell : public Spreadsheet_xy_cell {
public:
    Derived_spreadsheet_cell() : Spreadsheet_xy_cell(nullptr, RECT{0, 0, 0, 0}, 1, 2) {}
    const char* GetClassName() const noexcept override { return "Derived_spreadsheet_cell"; }
};

// The planning library's grid item as far as the creators see it: its class name.
class Planning_grid_item : public CVQGridItem {
public:
    Planning_grid_item() : CVQGridItem(nullptr, RECT{1, 2, 3, 4}) {}
    const char* GetClassName() const noexcept override { return "CVorelGridItem"; }
};

class Grid_cells : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        m_live = CVQGridItem::GetLiveItemCount();
        m_doc = new_document();
    }
    void TearDown() override {
        EXPECT_EQ(CVQGridItem::GetLiveItemCount(), m_live) << "every item made was given back";
        Document_fixture::TearDown();
    }
    CRureVevDoc* m_doc = nullptr;
    std::size_t m_live = 0;
};

TEST_F(Grid_cells, ASpreadsheetCellIsMadeOnceThenKept) {
    std::unique_ptr<CVQGridItem> cell(m_doc->CreateSpreadsheetXYCell(nullptr));
    ASSERT_NE(cell, nullptr);
    EXPECT_STREQ(cell->GetClassName(), "Spreadsheet_xy_cell");
    auto* xy = dynamic_cast<CVQXYGridItem*>(cell.get());
    ASSERT_NE(xy, nullptr);
    EXPECT_EQ(xy->GetGrid(), nullptr);
    EXPECT_EQ(xy->GetRect().left + xy->GetRect().top + xy->GetRect().right + xy->GetRect().bottom, 0);
    EXPECT_EQ(xy->GetFirstWord(), 1);
    EXPECT_EQ(xy->GetSecondWord(), 2);
    EXPECT_EQ(m_doc->CreateSpreadsheetXYCell(cell.get()), cell.get());
    EXPECT_EQ(CVQGridItem::GetLiveItemCount(), m_live + 1);
}

TEST_F(Grid_cells, OnlyTheExactClassIsKept) {
    struct Case {
        const char* what;
        std::unique_ptr<CVQGridItem> held;
        bool spreadsheet_kept;
        bool histogram_kept;
    };
    Case cases[] = {
        {"derived spreadsheet cell", std::make_unique<Derived_spreadsheet_cell>(), false, false},
        {"histogram cell", std::make_unique<histograms::Histogram_xy_cell>(nullptr, RECT{0, 0, 0, 0}, 1, 2),
         false, false},
        {"planning grid item", std::make_unique<Planning_grid_item>(), false, true},
        {"plain grid item", std::make_unique<CVQGridItem>(nullptr, RECT{0, 0, 0, 0}), false, false},
    };
    for (Case& c : cases) {
        for (const bool spreadsheet : {true, false}) {
            CVQGridItem* given = c.held.get();
            std::unique_ptr<CVQGridItem> answer(spreadsheet ? m_doc->CreateSpreadsheetXYCell(given)
                                                            : m_doc->CreateHistogramXYCell(given));
            const bool kept = spreadsheet ? c.spreadsheet_kept : c.histogram_kept;
            EXPECT_EQ(answer.get() == given, kept)
                << c.what << (spreadsheet ? " (spreadsheet)" : " (histogram)");
            if (answer.get() == given) {
                (void)answer.release();
                continue;
            }
            ASSERT_NE(answer, nullptr);
            EXPECT_STREQ(answer->GetClassName(), spreadsheet ? "Spreadsheet_xy_cell" : "Histogram_xy_cell");
        }
    }
}

// A spreadsheet cell of another library, as the program installs one at start-up.
class Installed_spreadsheet_cell : public Spreadsheet_xy_cell {
public:
    Installed_spreadsheet_cell() : Spreadsheet_xy_cell(nullptr, RECT{0, 0, 0, 0}, 1, 2) {}
    static CVQGridItem* make() { return new (std::nothrow) Installed_spreadsheet_cell; }
    static int made;
};
int Installed_spreadsheet_cell::made = 0;

TEST_F(Grid_cells, AnInstalledCreatorMakesTheSpreadsheetCellsAndItsCellsAreKept) {
    struct Restore {
        CRureVevDoc::Spreadsheet_xy_cell_creator before = CRureVevDoc::GetSpreadsheetXYCellCreator();
        ~Restore() { CRureVevDoc::SetSpreadsheetXYCellCreator(before); }
    } restore;
    CRureVevDoc::SetSpreadsheetXYCellCreator([]() -> CVQGridItem* {
        ++Installed_spreadsheet_cell::made;
        return Installed_spreadsheet_cell::make();
    });
    std::unique_ptr<CVQGridItem> cell(m_doc->CreateSpreadsheetXYCell(nullptr));
    ASSERT_NE(dynamic_cast<Installed_spreadsheet_cell*>(cell.get()), nullptr);
    EXPECT_EQ(m_doc->CreateSpreadsheetXYCell(cell.get()), cell.get()) << "it names itself as the cell";
    EXPECT_EQ(Installed_spreadsheet_cell::made, 1);
    std::unique_ptr<CVQGridItem> histogram(m_doc->CreateHistogramXYCell(nullptr));
    EXPECT_STREQ(histogram->GetClassName(), "Histogram_xy_cell") << "histogram cells are not its business";

    CRureVevDoc::SetSpreadsheetXYCellCreator(nullptr);
    std::unique_ptr<CVQGridItem> plain(m_doc->CreateSpreadsheetXYCell(nullptr));
    EXPECT_EQ(dynamic_cast<Installed_spreadsheet_cell*>(plain.get()), nullptr);
    EXPECT_STREQ(plain->GetClassName(), "Spreadsheet_xy_cell");
}

} // namespace
