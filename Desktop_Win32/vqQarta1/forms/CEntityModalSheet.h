// The modal sheet of one item's run-time pages: which pages it offers comes from the page collection,
// and every change its pages make is kept when it closes with any answer but Cancel, and taken back
// with Cancel.
#pragma once

#include "forms/Page_collection.h"

#include "vqframe/CFitDlgTabCtrl.h"
#include "vqframe/CModalSheet.h"
#include "vqframe/CVQPage.h"
#include "vqkernel/qItem.h"
#include "vqkernel/ui_storage.h"

#include <map>
#include <memory>

class CDynPropertyPage;
class CFitServer;
class CVQSuperDoc;

// A tab of the sheet: hosts the run-time page built from the repository's dialog definition.
class CEntitySheetPage : public CVQPage {
public:
    static constexpr UINT template_id = 276;
    CEntitySheetPage(const CPageTemplate& pageTemplate, qItem* item, CVQSuperDoc* document);
    ~CEntitySheetPage() override;
    CDynPropertyPage* GetRunTimePage() const noexcept { return m_page.get(); }
    const CPageTemplate& GetPageTemplate() const noexcept { return m_template; }
    qItem* GetItem() const noexcept { return m_item.get(); }
    // Shows the item from now on; a page already built binds to it afresh.
    void Rebind(qItem* item);

    // The size the page's dialog definition asks for, not the host template's.
    CSize GetTemplateSize() const override;
    int GetDialogId() const noexcept { return m_template.dialog_id; }

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;

private:
    CPageTemplate m_template;
    qItemPtr m_item;
    CVQSuperDoc* m_document;
    std::unique_ptr<CDynPropertyPage> m_page;
};

class CEntityModalSheet : public CModalSheet {
public:
    // The tab control of an entity sheet: its tabs are the run-time pages of a page set.
    class CEntitySheetTabCtrl : public CFitDlgTabCtrl {
    public:
        explicit CEntitySheetTabCtrl(const Multi_tab_ctrl_info& info);
        ~CEntitySheetTabCtrl() override;

        void SetDocument(CVQSuperDoc* document) noexcept { m_document = document; }
        CVQSuperDoc* GetDocument() const noexcept { return m_document; }
        CPagesSet& GetPagesSet() noexcept { return m_pages; }
        // Makes the page set's requests the tabs to come: in the set's order, or, for a set restricted to
        // one group, in the order of their sort values.
        void PrepareContextAllowedPages();

    protected:
        // A right click on a tab offers the definition of the page in front.
        afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
        DECLARE_MESSAGE_MAP()

    private:
        class Page_creator;
        CVQSuperDoc* m_document = nullptr;
        CPagesSet m_pages;
        std::unique_ptr<Page_creator> m_creator;
    };

    // Shows the definition of the page in front in the property explorer.
    static constexpr UINT open_definition_command = 9899;

    CEntityModalSheet(const Multi_tab_ctrl_info& info, CFitServer* server, const CString& caption,
                      const CString& closeText, const CString& thirdText, const CString& saveQuestion);
    ~CEntityModalSheet() override;
    CEntitySheetTabCtrl* GetEntityTabCtrl() const noexcept { return m_entityTabs; }
    CFitServer* GetServer() const noexcept { return m_server; }

    // The sheet that runs now, or null.
    static CEntityModalSheet* GetRunning();
    // The dialog definition item of the page in front, or null (no run-time page or no such item).
    qItem* GetActivePageDefinition() const;

protected:
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnOpenActivePageDefinition();
    DECLARE_MESSAGE_MAP()

private:
    CFitServer* m_server;
    CEntitySheetTabCtrl* m_entityTabs; // owned by the sheet through its tab control
};

// Shows the item behind the server in a modal sheet of its pages and answers DoModal's result (-1 when
// the item has no page to show). An empty close text reads "Chiudi"; options bit 0 asks whether to save
// changes when the sheet is closed without its close button. A page group of 0 or more offers only the
// pages of that group.
int show_entity_modal_sheet(CFitServer* server, const CString& caption, CString closeText,
                            const CString& thirdText, bool firstFlag, int number, int pageGroup,
                            bool secondFlag, unsigned options);

// The scripts' system.PopupItem(item [, caption, close text, third text, first flag, number, page group,
// second flag, options]): the item's sheet; a first argument that is no item is refused with a message
// and answers 2 (IDCANCEL).
void register_entity_sheet_script_members();
