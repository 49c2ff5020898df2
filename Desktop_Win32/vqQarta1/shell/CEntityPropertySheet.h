// A docking bar of the project that stands for one "s_Toolbar" item: it takes its docking and size
// state from the item's layout record and gives it back when the user moved it, so that the bar comes
// back where it was.
#pragma once

#include "vqframe/CVQBar.h"

#include <cstdint>
#include <map>

class CRureVevDoc;
struct Bar_layout_record;
struct SToolbarStatistics;

class CEntityPropertySheet : public CVQBar {
    DECLARE_DYNAMIC(CEntityPropertySheet)
public:
    CEntityPropertySheet(CRureVevDoc* document, std::uint64_t item_id);
    ~CEntityPropertySheet() override;

    // Flags bit 0: a bar whose toolbar options lack 0x100 comes up hidden.
    void ApplyLayoutRecord(const Bar_layout_record& record, int flags = 0);
    // The bar's present state into its record in the document; nothing when the document holds none.
    void SaveLayoutRecord();

    long GetKey() const noexcept { return m_nKey; }
    std::uint64_t GetItemId() const noexcept { return m_nItemId; }
    int GetSheetServerType() const noexcept { return m_nSheetServerType; }
    std::uint32_t GetToolbarOptions() const noexcept { return m_nToolbarOptions; }
    std::uint32_t GetTabOptions() const noexcept { return m_nTabOptions; }
    SToolbarStatistics* GetStatistics() const noexcept { return m_pStatistics; }

    // Wishes of scripts about bars that do not exist yet, by key; they win over the records.
    static void SetVisibilityOverride(long key, bool visible);
    static void ClearVisibilityOverrides();

private:
    CRureVevDoc* m_pDocument;
    std::uint64_t m_nItemId;
    int m_nSheetServerType = 0;
    long m_nKey = 0;
    std::uint32_t m_nToolbarOptions = 0;
    std::uint32_t m_nTabOptions = 0;
    std::uint32_t m_nFloatCaption = 0;
    std::int32_t m_nMaximizeActivePage = 0;
    CRect m_rcLastDocking{0, 0, 0, 0};
    SToolbarStatistics* m_pStatistics = nullptr;

    static std::map<long, bool> s_visibilityOverrides;
};

// The tab options a record's value gives: some of 0xC0 and some of 0x0F always set.
std::uint32_t normalised_tab_options(std::uint32_t options);
