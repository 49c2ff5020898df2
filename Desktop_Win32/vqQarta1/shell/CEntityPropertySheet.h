// A docking bar of pages of the project that stands for one "s_Toolbar" item: it takes its pages and
// its docking and size state from the item's layout record and gives them back when the user moved the
// bar or rearranged its pages, so that the bar comes back as it was. Tabs may be dragged within a sheet
// and onto another sheet.
#pragma once

#include "controls/CPushButton.h"
#include "forms/Dynamic_page_creator.h"
#include "shell/CExtTabCtrl.h"
#include "vqframe/CVQPropertySheet.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CDockingInfo;
class CRureVevDoc;
class qItem;
struct Bar_layout_record;
struct SToolbarStatistics;

// What the project's user-interface storage knows of one user page (an "s_PageInstance" item).
struct User_page_info {
    std::uint64_t id = 0;
    CString name;
    CString caption;
    // How many sheets may show the page: -1 any (a page common to all), at or below 0 a page of one
    // sheet built as a permanent page.
    int instances = -1;
    bool flagged = false; // offered to other sheets although not common
};

// The page of that id; false when the storage has none.
bool GetUserPageInfo(std::uint64_t page_id, User_page_info& info);
std::vector<User_page_info> GetAllUserPages();

class CEntityPropertySheet : public CVQPropertySheet {
    DECLARE_DYNAMIC(CEntityPropertySheet)
public:
    // Commands of the tab context menu.
    enum : UINT { ID_CAPTION_BUTTON = 40 };
    // The key of the main property sheet, the only one with the auto-hide set-up page.
    static constexpr long MAIN_SHEET_KEY = 100;

    CEntityPropertySheet(const Multi_tab_ctrl_info& info, CRureVevDoc* document, std::uint64_t item_id);
    CEntityPropertySheet(CRureVevDoc* document, std::uint64_t item_id)
        : CEntityPropertySheet(Multi_tab_ctrl_info{}, document, item_id) {}
    ~CEntityPropertySheet() override;

    BOOL Create(CWnd* pParentWnd, LPCTSTR lpszTitle, UINT nID,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_LEFT) override;
    CExtTabCtrl* GetExtTabCtrl() const noexcept { return static_cast<CExtTabCtrl*>(m_pTabCtrl.get()); }
    CRureVevDoc* GetDocument() const noexcept { return m_pDocument; }

    // Flags bit 0: a bar whose toolbar options lack 0x100 comes up hidden. A docked bar whose record
    // names its dock bar, row and place joins the docking information when there is one (docked with
    // the others of the pass) and otherwise stays where it is.
    void ApplyLayoutRecord(const Bar_layout_record& record, CDockingInfo* pDockingInfo = nullptr,
                           int flags = 0);
    // The bar's present state into its record in the document; nothing when the document holds none.
    void SaveLayoutRecord();

    long GetKey() const noexcept { return m_nKey; }
    // The sheet's translucency as set up: the current alpha and whether the layered look was found.
    float GetAlpha() const noexcept { return m_fAlpha; }
    bool HasLayeredLook() const noexcept { return m_pfnSetLayeredWindowAttributes != nullptr; }
    std::uint64_t GetItemId() const noexcept { return m_nItemId; }
    int GetSheetServerType() const noexcept { return m_nSheetServerType; }
    std::uint32_t GetToolbarOptions() const noexcept { return m_nToolbarOptions; }
    SToolbarStatistics* GetStatistics() const noexcept { return m_pStatistics; }
    // The sheet's "s_Toolbar" item; null without a document or item.
    qItem* GetToolbarItem() const;

    // ---- The page set. Changes go to the sheet's record in the document.
    void AddPagesFromRecord(const Bar_layout_record& record);
    // The pages again from the record, the active page kept; the interface refresh puts them with
    // nPutFlag 1.
    void ReloadPagesFromRecord(int nPutFlag = 0);
    // The pages of the set into the tabs, at once for a shown bar; a hidden bar builds them when it
    // is first shown.
    void PutPagesWhenShown();
    bool ArePagesPending() const noexcept { return m_bPagesPending; }
    void RefreshPages(int nFlag);
    // Each page's tab takes the icon of its dialog definition again (the icons were compiled anew).
    void ReloadPageIcons();
    std::vector<User_page_info> GetActivePageInfos() const;
    void SetActivePageInfos(const std::vector<User_page_info>& pages);
    // Pages another sheet may give this one: common or flagged, and not shown here yet.
    std::vector<User_page_info> GetAvailablePageInfos() const;
    void RemovePage(std::uint64_t page_id);
    // The page at the tab moves behind the page of the tab before it (to the front for tab 0).
    void MovePage(int tab_index);
    // A tab let go over this sheet's tab control.
    void DropPage(const Tab_drag_info& info);
    // Deletes the bar, with its "s_Toolbar" item when bDeleteItem.
    void DeleteBar(BOOL bDeleteItem);

    // ---- The bar's look and menus.
    void get_button_icon_ids(UINT& nNormal, UINT& nPressed) const override;
    void OnPrepareButtons() override;
    void DrawButtons(CDC* pDC) override;
    BOOL IsGripperVisible() const override;
    BOOL IsGripperHorz() const override;
    COLORREF GetBackgroudColor() const override;
    CRect GetBarClientRect() const override;
    INT_PTR OnToolHitTest(CPoint point, TOOLINFOA* pTI) const override;
    void EditProperties() override;
    void AddSetupPages(CModalSheet* pSheet) override;
    void OnAcceptNewSetup() override;
    void ActualizeTabs() override;

    // Set for a sheet the document's reload made or took under its next bar id; such sheets keep
    // their pages through the interface refresh.
    void SetCreatedByReload(bool bCreated) noexcept { m_bCreatedByReload = bCreated; }
    bool IsCreatedByReload() const noexcept { return m_bCreatedByReload; }
    // What builds the pages of sheets made from now on in place of the forms' pages of the document.
    static void SetDefaultPageCreator(CPageCreator* pCreator) noexcept { s_pPageCreator = pCreator; }
    static CPageCreator* GetDefaultPageCreator() noexcept { return s_pPageCreator; }

    // Wishes of scripts about bars that do not exist yet, by key; they win over the records.
    static void SetPendingVisibility(long key, bool visible);
    static void ClearVisibilityOverrides();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTabMovedTo(int nIndex) override;

private:
    Bar_layout_record* FindRecord() const;
    void StoreRecord(const Bar_layout_record& record);

    CRureVevDoc* m_pDocument;
    std::uint64_t m_nItemId;
    int m_nSheetServerType = 0;
    long m_nKey = 0;
    std::uint32_t m_nToolbarOptions = 0;
    std::uint32_t m_nFloatCaption = 0;
    CRect m_rcLastDocking{0, 0, 0, 0};
    SToolbarStatistics* m_pStatistics = nullptr;

    bool m_bCreatedByReload = false;
    bool m_bPagesPending = false;

    // The sheet keeps a push button but never makes its window.
    CPushButton m_pushButton;
    // Translucency of a panel: looked up in panel mode and started at alpha 0 then; the sheet itself
    // changes it no more.
    using Set_layered_attributes = BOOL (*)(HWND, COLORREF, BYTE, DWORD);
    Set_layered_attributes m_pfnSetLayeredWindowAttributes = nullptr;
    HMODULE m_hUser32 = nullptr;
    static constexpr BYTE translucent_level = 200;
    static constexpr BYTE opaque_level = 255;
    float m_fAlpha = 255.0F;

    static std::map<long, bool> s_visibilityOverrides;
    static CPageCreator* s_pPageCreator;
    // The forms' pages of the document, unless a default creator was set: built by the dynamic page
    // creator from the holder's page instances.
    std::unique_ptr<Dynamic_page_holder> m_pPageHolder;
    std::unique_ptr<CPageCreator> m_pFormsPageCreator;
};

// The frame's entity property sheet of the key, or null.
CEntityPropertySheet* find_entity_property_sheet(CFrameWnd* pFrame, long key);
// A window that is an entity property sheet under a control id of 60000 to 60999.
bool is_entity_property_sheet_bar(CWnd* pWnd);

// The tab options a record's value gives: some of 0xC0 and some of 0x0F always set.
std::uint32_t normalised_tab_options(std::uint32_t options);
