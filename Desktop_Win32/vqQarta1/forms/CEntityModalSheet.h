// The modal sheet of one item's run-time pages: which pages it offers comes from the page collection,
// and every change its pages make is kept when it closes with any answer but Cancel, and taken back
// with Cancel.
#pragma once

#include "forms/Dynamic_page_creator.h"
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
    // A run-time page of the template as this page was set up (permanence, user gate, collaboration
    // with the user-interface server), without a window: the one this page makes in its window, or
    // one for a window that shows a single page.
    std::unique_ptr<CDynPropertyPage> MakeRunTimePage() const;
    const CPageTemplate& GetPageTemplate() const noexcept { return m_template; }
    qItem* GetItem() const noexcept { return m_item.get(); }
    // Shows the item from now on; a page already built binds to it afresh.
    void Rebind(qItem* item);
    // Given to the run-time page when it is made: a permanent page stays active for any item and opens
    // no user gate; a page may work with the user-interface server.
    void SetPermanentActive(bool on) noexcept { m_permanent = on; }
    bool IsPermanentActive() const noexcept { return m_permanent; }
    void SetColaborateWithUIServer(bool on) noexcept { m_withUIServer = on; }
    bool GetColaborateWithUIServer() const noexcept { return m_withUIServer; }

    // The size the page's dialog definition asks for, not the host template's.
    CSize GetTemplateSize() const override;
    int GetDialogId() const noexcept { return m_template.dialog_id; }
    // The icon of the page's dialog definition (16 by 16, from the icon manager); null when the
    // definition names none or the manager does not have it.
    HICON GetPageIcon() const;
    // The page's tab shows that icon.
    void RefreshPageIcon();

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    // The run-time page's answers, given the plain page's.
    CSize CalcOptimalSize() const override;
    CSize GetMinimalDialogSize() const override;
    // The run-time page decides; without one the plain page's answers.
    BOOL CanUnlink() override;
    void resetContextMenu() override;
    void makeContextMenu(CWnd* pSource, CPoint point, CMenu* pMenu) override;

private:
    CPageTemplate m_template;
    qItemPtr m_item;
    CVQSuperDoc* m_document;
    bool m_permanent = false;
    bool m_withUIServer = false;
    std::unique_ptr<CDynPropertyPage> m_page;
};

class CEntityModalSheet : public CFitModalSheet {
public:
    // The tab control of an entity sheet: its tabs are the run-time pages of a page set.
    class CEntitySheetTabCtrl : public CFitDlgTabCtrl, public Dynamic_page_holder {
    public:
        explicit CEntitySheetTabCtrl(const Multi_tab_ctrl_info& info);
        ~CEntitySheetTabCtrl() override;

        void SetDocument(CVQSuperDoc* document) noexcept { m_document = document; }
        CVQSuperDoc* GetDocument() const noexcept { return m_document; }
        // Makes the page set's requests the tabs to come: in the set's order, or, for a set restricted to
        // one group, in the order of their sort values.
        void PrepareContextAllowedPages() override;

        // The holder of the sheet's pages: a request of the page set names the page and its item.
        CVQSuperDoc* GetPageDocument() const override { return m_document; }
        bool GetPageInstance(std::uint64_t identifier, Dynamic_page_definition& out) const override;

    protected:
        // A right click on a tab offers the definition of the page in front.
        afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
        DECLARE_MESSAGE_MAP()

    private:
        CVQSuperDoc* m_document = nullptr;
        std::unique_ptr<Dynamic_page_creator> m_creator;
    };

    // Shows the definition of the page in front in the property explorer.
    static constexpr UINT open_definition_command = 9899;

    CEntityModalSheet(const Multi_tab_ctrl_info& info, CFitServer* server, const CString& caption,
                      const CString& closeText, const CString& thirdText, const CString& saveQuestion);
    ~CEntityModalSheet() override;
    CEntitySheetTabCtrl* GetEntityTabCtrl() const noexcept { return m_entityTabs; }

    // The sheet that runs now, or null.
    static CEntityModalSheet* GetRunning();
    // The kept page template ("PageType" item) of the definition of the page in front, or null (no
    // run-time page or no template of its definition).
    qItem* GetActivePageDefinition() const;

protected:
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnOpenActivePageDefinition();
    DECLARE_MESSAGE_MAP()

private:
    CEntitySheetTabCtrl* m_entityTabs; // owned by the sheet through its tab control
};

// Shows the item behind the server in a modal sheet of its pages and answers DoModal's result (-1 when
// the item has no page to show). An empty close text reads "Chiudi"; options bit 0 asks whether to save
// changes when the sheet is closed without its close button. A page group of 0 or more offers only the
// pages of that group.
// The flags and the number go to the sheet's settings; its fourth setting is what the application's
// query for it answers.
int show_entity_modal_sheet(CFitServer* server, const CString& caption, CString closeText,
                            const CString& thirdText, bool firstFlag, int number, int pageGroup,
                            bool secondFlag, unsigned options);

// The application's answer for an entity sheet's fourth setting, asked as the sheet is set up: false.
bool modal_sheet_fourth_setting_query();

// The scripts' system.PopupItem(item [, caption, close text, third text, first flag, number, page group,
// second flag, options]): the item's sheet; a first argument that is no item is refused with a message
// and answers 2 (IDCANCEL).
void register_entity_sheet_script_members();
