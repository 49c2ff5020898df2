// The property page built at run time: its controls come from a dialog definition of the repository,
// built the first time the page is shown and kept while the page is among the most recently used ones.
// The page is the data server of its controls: they show the item the page shows.
#pragma once

#include "forms/CDynControlsBuilder.h"

#include "entity_grids/Fit_controls_host.h"

#include "figura/Common_wnd.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/script_value.h"
#include "vqkernel/ui_storage.h"

#include <string>
#include <vector>

class CFitDlgTabCtrl;
class CMenu;
class CFitEntityGrid;
class CVQSuperDoc;
class qItem;
class qType;

class CDynPropertyPage : public Common_wnd, public Fit_controls_host {
public:
    // Inactive pages kept built; a page pushed out further is reset.
    static constexpr std::size_t cache_limit = 25;

    explicit CDynPropertyPage(CVQSuperDoc* document = nullptr);
    ~CDynPropertyPage() override;

    // The template names the dialog definition; the sizes come from it (200 by 100 without).
    void SetPageTemplate(const CPageTemplate& pageTemplate);
    const std::string& GetPageNameEx() const noexcept { return m_templateName; }
    int GetDialogId() const noexcept { return m_dialogId; }
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    // The identifier the page goes by among its tab control's page requests. A page made outside the
    // page factory has the identifier of no page definition (page id -1) until it is given one.
    void SetPageIdentifier(std::uint64_t identifier) noexcept { m_pageIdentifier = identifier; }
    std::uint64_t GetPageIdentifier() const noexcept { return m_pageIdentifier; }
    // Whether the page fills the whole page area when it is the only one shown (the template's flag).
    void SetMaximizeWhenOnlyActive(bool on) noexcept { m_maximizeWhenOnlyActive = on; }
    // Also whenever the tab control shows each page its own server (server mode 1).
    bool MaximizeWhenOnlyActive() const;
    // The frame library's tab control that holds the page, or null.
    CFitDlgTabCtrl* GetTabCtrl() const;
    // Whether the page stands in the project window on top of the others.
    bool IsOnTopView() const;
    // The tab control's server mode is 1: each page shows the server of its own request.
    bool IsSingleServerMode() const;
    // In that mode, the one server the tab control has for this page; null otherwise.
    CFitServer* GetSinglePageServer() const;
    // The focus activator takes the item of the single page server; without one the focus is cleared.
    void FocusPageServer();
    // The shown item's type is forgotten, so the next showing builds again; the page window is disabled
    // unless the interface is being rebuilt or re-laid out.
    void Deactualize();
    // Commands of the page: the bar's own ids go to the multi-dialog bar that holds the page's tab
    // control (false when there is none); any other id is offered to the menu manager first.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Before a context menu of the page is built.
    static void resetContextMenu();
    // The sensor class of the page's server part: sensor 1 carries the disabled expression.
    enum : long { sensor_disabled = 1 };
    static iSensor_class& sensor_class();

    // The item the page shows; a page built for another type is reset unless permanently active.
    void SetItem(qItem* item);
    // Lets go of the binding and binds the page to the item afresh (the same one or another): every
    // control reads its value again.
    void Rebind(qItem* item);
    qItem* GetItem() const { return m_server.GetServerItem(); }
    CFitServer& GetPageServer() noexcept { return m_server; }
    void SetPermanentActive(bool on) noexcept { m_permanentActive = on; }

    // Shown and left by the explorer.
    BOOL OnSetActive();
    BOOL OnKillActive();
    // Whether the page may be left now: every entity grid of the page gives up its focused row first,
    // and the page stays when one cannot.
    bool CanUnlink();
    // Every control of the page is told the page is hidden (OnPageHide with the argument).
    void deactivate_controls(int arg) { m_builder.NotifyPageHide(arg); }
    bool IsActive() const noexcept { return m_active; }
    // Builds the controls when the page has none (or has them for another type). A page without a
    // template generates its controls from the type of the item it shows.
    bool BuildPage();
    bool IsGenerated() const noexcept { return m_generated; }
    // Whether the page's layout is a generated one: a generated page's, when the frame application
    // allows generated pages; never a definition's.
    bool HasGeneratedLayout() const noexcept { return m_generatedLayout; }
    // The name a generated page goes by: its type's name.
    const std::string& GetGeneratedPageName() const noexcept { return m_generatedPageName; }
    // The kinds a generated page makes itself, the control factory knowing none of them: the one-cell
    // combo grids of a date and of a reference.
    enum : std::int16_t { generated_date_combo = -15, generated_entity_combo = -259 };
    // The dialog a type's page is generated from: a label and a control for each property, an edit
    // box for text and numbers, a date combo for dates, a check box for yes/no values and an entity
    // combo for a reference; a collection the shown item holds gets its label alone.
    static CDialogDef MakeTypeDialog(const qType& type, qItem* item = nullptr);
    // Where the entity combo of a reference property takes its choices: the collection of the project
    // holding `item` whose elements are of the type the property's name ends with (the longest such
    // type name: "StartLocation" takes the "Location" elements). False when the project holds none.
    static bool FindReferenceChoices(qItem* item, const std::string& property, qItem*& owner,
                                     std::string& collection, std::string& typeName);
    // The dialog id of the template kept for a property of a type (named type + "_" + property). When
    // there is none yet, one is made in the project with the property's control filling the page and
    // 0 is answered: the template is used once the interface is rebuilt. 0 as well when none can be
    // made.
    static std::int32_t GetPageTemplateId(const qType* type, int propertyNo);
    // Makes a generated definition of a page-made kind; false for any other.
    bool MakeGeneratedControl(const CControlDef& def, const RECT& rect);
    // Drops the controls; the next showing builds them again.
    void ResetPage();
    bool IsBuilt() const noexcept { return m_built; }
    // The controls again from the page's definition as it reads now (the interface was compiled
    // afresh): the page in sight is built again at once, one out of sight when it is next shown.
    // False when the page in sight could not be built.
    bool Rebuild();

    // The size a page area should give the page.
    bool WantSpecialSize(int& w, int& h) const;
    // The definition's size when the page's controls are arranged by the controls manager (bit 1 of
    // its arrange mode); otherwise the frame page's own answer (`base`).
    CSize CalcOptimalSize(CSize base) const;
    CSize GetMinimalDialogSize(CSize base) const { return CalcOptimalSize(base); }
    // Whether the page draws a frame round its area: with bit 2 of the interface mode, inside a tab
    // control that shows fewer than two pages in its server mode 1, or else one that frames its pages
    // and sits in a bar without a thin gripper.
    bool IsFramed() const;
    // The entries the page's data server adds to a context menu opened on one of its controls, and a
    // separator after them; nothing inside an extended tab control.
    void makeContextMenu(CMenu* menu);
    void GetOptimalSize(int& w, int& h) const noexcept {
        w = m_optimalWidth;
        h = m_optimalHeight;
    }
    // The disabled expression's answer; false without one.
    bool IsDisabled();
    // The help topic the definition's topic expression gives for the shown item; 0 without one.
    long getHelpTopicId();
    const std::string& GetPopupTopicTextFile() const noexcept { return m_popupTopicTextFile; }
    long GetPageSignature() const noexcept { return m_pageSignature; }
    // The shown item is about to leave the page: the kill-active code runs (unless it ran last), then the
    // definition's item-detaching code; an error of the latter is recorded, never thrown on.
    void OnItemDetaching();

    // The page as the host of its controls.
    void GetFitControls(std::vector<CFitDlgControl*>& controls) override;
    bool HasDisabledExpression() const override;
    bool IsHostDisabled() override { return IsDisabled(); }
    // A form arranged by itself lays its controls out again when one of them is shown or hidden.
    bool ArrangesControls() const override;
    void ArrangeControls() override { m_builder.Relayout(); }
    HWND GetPageWindow() const override { return m_hWnd; }

    CDynControlsBuilder& GetBuilder() noexcept { return m_builder; }
    // The document the page builds from; null until it has one.
    CVQSuperDoc* GetDocument() const noexcept { return m_document; }
    // What scripts ask for by name: a control, or the grid a named grid control hosts.
    CFitDlgControl* GetControl(const std::string& name) const;
    CFitEntityGrid* GetGrid(const std::string& name) const;
    // The page as scripts see it ("CDynPropertyPage"): GetControl(name) and GetGrid(name). The object
    // reaches the page through a checked handle, so it fails cleanly once the page is gone.
    kernel::script::Value GetScriptObject();
    // Errors of the last build (left-out controls, failed page code).
    const std::vector<std::string>& GetBuildErrors() const noexcept { return m_builder.GetBuildErrors(); }

    // Told at the end of every showing of a page: the property explorer of the active project window
    // links the item its active page shows. Installed by the explorer.
    using Activated_hook = void (*)(CDynPropertyPage& page);
    static void SetActivatedHook(Activated_hook hook) noexcept;

    // The program-wide cache of inactive pages, most recent first.
    static const std::vector<CDynPropertyPage*>& GetPageCache();

protected:
    // The window is gone: so are the controls, and the next showing builds them again.
    void PostNcDestroy() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    // Tab posted by a focused control that hid itself: the focus goes to the page's next control.
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    // Owner-drawn menu items go to the menu manager first; the page draws no frame of its own.
    afx_msg LRESULT OnMeasureItem(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDrawItem(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnExitMenuLoop(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam);
    // Help asked on the page: the application's context help.
    afx_msg LRESULT OnHelpInfo(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void ReadPageProperties(const CDialogDef& def);
    // Evaluates the code (mode as the interpreter takes it) with `self` the page's item, and puts the
    // interpreter's own `self` back after; false, with the reason in *error when asked, when it fails.
    bool EvaluateOnItem(const std::string& code, int mode, kernel::script::Value& result,
                        std::string* error = nullptr);
    void RunPageCode(const std::string& code, const char* what);
    // In server mode 1 the page's server part links to the tab control's server for the page and shows
    // its item.
    void TakePageServer();
    // With the user-interface server and in the window on top, the page's server becomes the focused
    // object, due after the activation delay, and the scripts' "Target" its item.
    void FocusActivatorTakes(CFitServer* server);
    void RunSetActiveCode();
    void RunKillActiveCode();
    // The page's window enabled or disabled by its disabled expression.
    void ApplyDisabledState();
    static void RemoveFromCache(CDynPropertyPage* page);
    static void InsertIntoCache(CDynPropertyPage* page);

    // The page's data server; it knows its page, so a script's handle leads back to it.
    class Page_server : public CFitServer {
    public:
        explicit Page_server(CDynPropertyPage& page) : m_page(page) {}
        CDynPropertyPage& GetPage() const noexcept { return m_page; }
        // The page's data is always enabled and writable.
        int GetDataInfo(CFitDataInfo& info, long index) override;
        // 142200: the page's document, as the checked handle of the document's data part; 143000 is
        // asked of the tab control's server; the rest as any server answers.
        int GetLongData(long& out, long id) override;
        // Code 8 (the data object was linked anew): a page made without a document takes the one its
        // data object (its data server, else the sender) answers for.
        int OnRun(long code, long index, CFitFace* sender, long extra) override;

    private:
        CDynPropertyPage& m_page;
    };
    static CDynPropertyPage* FromScriptHandle(kernel::handle_t handle);

    CVQSuperDoc* m_document;
    std::uint64_t m_pageIdentifier;
    Page_server m_server;
    CDynControlsBuilder m_builder;
    std::string m_templateName;
    int m_dialogId = -1;
    int m_optimalWidth = 200, m_optimalHeight = 100;
    int m_designWidth = 0, m_designHeight = 0;
    bool m_hasDialogDefinition = false;
    bool m_generated = false;
    bool m_generatedLayout = false;
    std::string m_generatedPageName;
    CDialogDef m_generatedDialog; // what a generated page was built from
    qType* m_builtForType = nullptr;
    std::string m_initCode, m_setActiveCode, m_killActiveCode;
    std::string m_itemDetachingCode, m_helpTopicIdExpr, m_popupTopicTextFile;
    long m_pageSignature = 0;
    bool m_built = false;
    bool m_sensorsForgotten = false;
    bool m_active = false;
    bool m_permanentActive = false;
    bool m_maximizeWhenOnlyActive = false;
    int m_scriptPhase = 0;
};
