// The item factory of the explorer's document tree: a tree grid over a document port whose column 0
// is a tree cell.
#pragma once

#include "vqgrid/CVQItemFactory.h"

#include "vqkernel/fit_binding.h"

#include <string>

class CFitTreeGridItem;

class CSuperExplorerIF : public CVQPortItemFactory {
public:
    // Option bits: 1 the title row is one read-only text cell; 2 tree cells get tree option 0x10.
    enum : unsigned long { option_single_header = 1, option_tree_0x10 = 2 };
    // The data index the tree cells read.
    static constexpr long tree_data_index = 115000;
    // The text of the single title cell when the program's strings do not give one.
    static constexpr const char* default_header_text = "SYS: <none>";
    static constexpr unsigned header_string_id = 62712;

    CSuperExplorerIF();
    // The factory uses its port while it has it: a port that deletes itself with its last user goes
    // (once) after the factory let it go.
    ~CSuperExplorerIF() override;
    void SetDocPort(CVQDocPort* port) override;

    void SetHideHeader(bool on) { SetOptions(option_single_header, on); }
    bool IsHeaderHidden() const noexcept { return (m_options & option_single_header) != 0; }
    void SetOptions(unsigned long bits, bool on);
    unsigned long GetOptions() const noexcept { return m_options; }

    // Goes back to the saved state of a tree port (its expanded nodes) and re-reads the grid.
    void RecallDocPortState();

    static const char* GetProfileKeyName() { return "SuperExplorerTree"; }
    std::string GetColumnTitle(int all) const override;
    long GetFactoryId() const override { return 5017; }

    CVQGridItem* CreateHeaderRowItem(int shown) override;
    CVQGridItem* CreateCellItem(int shown, long row, Doc_item* item) override;
    bool UpdateCellItem(int shown, CVQGridItem* cell, Doc_item* item) override;

    // Re-reads the grid: with `now` 0 it waits for idle time (a refresh request from the given data
    // row, or from the first shown row for -1), else at once.
    void RefreshGridContents(int now, long row) override;
    long GetRefreshRow() const noexcept { return m_refreshRow; }

    // The factory's port changed (the port given is taken when it has none): with bNew the port re-reads
    // this factory's grid when its nodes change. Answers whether the factory has a port.
    bool OnDocPortChange(bool bNew, CVQDocPort* port);
    // Over a port that lists a window onto a longer tree the vertical bar spans the whole tree:
    // scrolling reads the rows again from the node at the new place.
    void SetupScrollers() override;
    bool ScrollVTo(long position, int bar) override;

private:
    CFitClient m_portUser;
    unsigned long m_options = 0;
    long m_refreshRow = -1;
};
