// The two-column trees over a document port: predefined operations, watches and type properties. Column
// 0 is a tree cell bound to its row, column 1 a check cell.
#pragma once

#include "vqgrid/CVQItemFactory.h"

#include <string>

class Two_column_tree_factory : public CVQPortItemFactory {
public:
    CVQGridItem* CreateCellItem(int shown, long row, Doc_item* item) override;
    bool UpdateCellItem(int shown, CVQGridItem* cell, Doc_item* item) override;
    std::string GetColumnTitle(int all) const override;
    long GetFactoryId() const override { return m_layout.factory_id; }
    int GetDocPortMode() const override { return 0; }
    long QueryColumnOption(long) const override { return 0; }
    // With widths in the layout: one title row, no header columns, rows one line high, both columns
    // shown at those widths.
    void Init(CVQGrid* grid) override;
    const char* GetProfileKeyName() const noexcept { return m_layout.profile_key; }

protected:
    struct Layout {
        const char* profile_key;
        const char* titles[2];
        long factory_id;
        long data_index[2];
        bool tree_editable;
        int widths[2]; // 0: the grid keeps its widths
    };
    explicit Two_column_tree_factory(const Layout& layout);
    // Whether the check cell of a row may change; every row's may by default.
    virtual bool IsCheckEditable(Doc_item* item) const;

private:
    const Layout& m_layout;
};

class CInvariantsWizardItemFactory : public Two_column_tree_factory {
public:
    CInvariantsWizardItemFactory();
};

class CTreeWatchItemFactory : public Two_column_tree_factory {
public:
    CTreeWatchItemFactory();
};

class CTypePropertyIF : public Two_column_tree_factory {
public:
    CTypePropertyIF();

protected:
    // Only rows that stand for a kernel item may be checked.
    bool IsCheckEditable(Doc_item* item) const override;
};
