// Container documents and their embedded items, on a system where no object server can run: items keep
// their extent, aspect and type, draw an empty frame, and every attempt to create or run an object fails
// with a status and a text that say why. Also the application's OLE initialisation, lock count and the
// per-thread message filter.
#pragma once

#include "mfc/afx_doc.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_geometry.h"
#include "mfc/afx_oledisp.h"

class COleClientItem;
class COleDocument;
class CView;

// Initialises OLE for the calling thread (and gives it a message filter); TRUE.
BOOL AfxOleInit();
// Application lock: while any lock is held the application should not end.
void AfxOleLockApp();
void AfxOleUnlockApp();
BOOL AfxOleCanExitApp();
namespace mfc::detail {
bool ole_initialised();
long ole_lock_count();
} // namespace mfc::detail

// How calls to a busy or unresponsive server are handled; servers never answer here, so this only keeps
// the settings that callers make.
class COleMessageFilter : public CCmdTarget {
    DECLARE_DYNAMIC(COleMessageFilter)
public:
    COleMessageFilter() = default;

    BOOL Register();
    void Revoke();
    BOOL IsRegistered() const { return m_bRegistered; }
    void BeginBusyState() { ++m_nBusyCount; }
    void EndBusyState();
    BOOL IsBusy() const { return m_nBusyCount > 0; }
    void SetBusyReply(int nBusyReply) { m_nBusyReply = nBusyReply; }
    void SetRetryReply(DWORD nRetryReply = 0) { m_nRetryReply = nRetryReply; }
    void SetMessagePendingDelay(DWORD nTimeout = 5000) { m_nTimeout = nTimeout; }
    void EnableBusyDialog(BOOL bEnableBusy = TRUE) { m_bEnableBusy = bEnableBusy; }
    void EnableNotRespondingDialog(BOOL bEnableNotResponding = TRUE) {
        m_bEnableNotResponding = bEnableNotResponding;
    }
    BOOL IsBusyDialogEnabled() const { return m_bEnableBusy; }
    BOOL IsNotRespondingDialogEnabled() const { return m_bEnableNotResponding; }

protected:
    BOOL m_bRegistered = FALSE;
    int m_nBusyCount = 0;
    int m_nBusyReply = 0;
    DWORD m_nRetryReply = 0;
    DWORD m_nTimeout = 5000;
    BOOL m_bEnableBusy = TRUE;
    BOOL m_bEnableNotResponding = TRUE;
};

// The calling thread's filter, made by AfxOleInit; null before.
COleMessageFilter* AfxOleGetMessageFilter();

// Aspects, object types and item states.
enum DVASPECT : int {
    DVASPECT_CONTENT = 1,
    DVASPECT_THUMBNAIL = 2,
    DVASPECT_ICON = 4,
    DVASPECT_DOCPRINT = 8,
};
enum USERCLASSTYPE : int { USERCLASSTYPE_FULL = 1, USERCLASSTYPE_SHORT = 2, USERCLASSTYPE_APPNAME = 3 };
enum OLERENDER : int { OLERENDER_NONE = 0, OLERENDER_DRAW = 1, OLERENDER_FORMAT = 2, OLERENDER_ASIS = 3 };
enum OLECLOSE : int { OLECLOSE_SAVEIFDIRTY = 0, OLECLOSE_NOSAVE = 1, OLECLOSE_PROMPTSAVE = 2 };
enum OLE_NOTIFICATION : int {
    OLE_CHANGED = 0,
    OLE_SAVED = 1,
    OLE_CLOSED = 2,
    OLE_RENAMED = 3,
    OLE_CHANGED_STATE = 4,
    OLE_CHANGED_ASPECT = 5,
};
using OLE_OBJTYPE = UINT;
#define OT_UNKNOWN 0
#define OT_LINK 1
#define OT_EMBEDDED 2
#define OT_STATIC 3
#define OLEIVERB_PRIMARY 0
#define OLEIVERB_SHOW (-1)
#define OLEIVERB_OPEN (-2)
#define OLEIVERB_HIDE (-3)

// Standard command ids of the OLE edit commands.
#ifndef ID_EDIT_PASTE
#define ID_EDIT_PASTE 0xE125
#endif
#define ID_EDIT_PASTE_LINK 0xE126
#define ID_OLE_INSERT_NEW 0xE200
#define ID_OLE_EDIT_LINKS 0xE201
#define ID_OLE_EDIT_CONVERT 0xE202
#define ID_OLE_VERB_FIRST 0xE210

// Anything a container document keeps in its item list.
class CDocItem : public CCmdTarget {
    DECLARE_DYNAMIC(CDocItem)
public:
    CDocItem() = default;
    ~CDocItem() override;

    CDocument* GetDocument() const;
    // A blank item holds nothing worth keeping; documents drop such items when they save.
    virtual BOOL IsBlank() const { return FALSE; }

protected:
    COleDocument* m_pDocument = nullptr;
    friend class COleDocument;
};

class COleDocument : public CDocument {
    DECLARE_DYNAMIC(COleDocument)
public:
    COleDocument() = default;
    // Deletes the items it still holds.
    ~COleDocument() override;

    // The document owns what it holds: AddItem takes the item out of any other document first.
    virtual void AddItem(CDocItem* pItem);
    virtual void RemoveItem(CDocItem* pItem);
    POSITION GetStartPosition() const { return m_docItemList.GetHeadPosition(); }
    virtual CDocItem* GetNextItem(POSITION& pos) const;
    // Only the client items, skipping other kinds of item.
    COleClientItem* GetNextClientItem(POSITION& pos) const;
    int GetItemCount() const { return static_cast<int>(m_docItemList.GetCount()); }
    BOOL HasBlankItems() const;
    // Marks the document modified when any of its client items has changed.
    virtual void UpdateModifiedFlag();
    // The item a view has selected, when exactly one is.
    virtual COleClientItem* GetPrimarySelectedItem(CView* pView);

    void EnableCompoundFile(BOOL bEnable = TRUE) { m_bCompoundFile = bEnable; }
    BOOL IsCompoundFile() const { return m_bCompoundFile; }

    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
    // Closes every item before the document goes.
    void OnCloseDocument() override;
    BOOL SaveModified() override;
    void DeleteContents() override;

    // The standard OLE edit commands, for derived documents' maps.
    afx_msg void OnUpdatePasteMenu(CCmdUI* pCmdUI);
    afx_msg void OnUpdatePasteLinkMenu(CCmdUI* pCmdUI);
    afx_msg void OnEditLinks();
    afx_msg void OnUpdateEditLinksMenu(CCmdUI* pCmdUI);
    afx_msg void OnEditConvert();
    afx_msg void OnUpdateObjectVerbMenu(CCmdUI* pCmdUI);

protected:
    CPtrList m_docItemList;
    BOOL m_bCompoundFile = FALSE;
    DECLARE_MESSAGE_MAP()
};

// An embedded or linked object of a container document. Nothing can be created or run here; items made
// empty keep an extent so that layouts hold, and draw as a frame.
class COleClientItem : public CDocItem {
    DECLARE_DYNAMIC(COleClientItem)
public:
    enum ItemState { emptyState = 0, loadedState = 1, openState = 2, activeState = 3, activeUIState = 4 };

    explicit COleClientItem(COleDocument* pContainerDoc = nullptr);
    ~COleClientItem() override;

    COleDocument* GetDocument() const { return m_pDocument; }
    UINT GetItemState() const { return m_nItemState; }
    // OT_UNKNOWN for an item that holds no object.
    OLE_OBJTYPE GetType() const { return m_nItemType; }
    BOOL IsModified() const { return m_bModified; }
    // Told of every change of the item; a change of content, extent or aspect makes the item modified.
    virtual void OnChange(OLE_NOTIFICATION nCode, DWORD dwParam);
    void SetModified(BOOL bModified) { m_bModified = bModified; }

    // Extent in HIMETRIC units (0.01 mm). GetExtent answers FALSE, with a zero size, when the item has no
    // extent for the aspect (-1: the item's current aspect).
    BOOL GetExtent(LPSIZE lpSize, DVASPECT nDrawAspect = static_cast<DVASPECT>(-1));
    void SetExtent(const CSize& size, DVASPECT nDrawAspect = DVASPECT_CONTENT);
    DVASPECT GetDrawAspect() const { return m_nDrawAspect; }
    virtual void SetDrawAspect(DVASPECT nDrawAspect);

    // The object's type name of the given kind; the item's kept names, or "Object" when it has none.
    void GetUserType(USERCLASSTYPE nUserClassType, CString& rString);
    // Draws an empty frame over the rectangle (the object's picture is never available here) with the
    // short type name inside; answers FALSE because no picture of the object was drawn.
    BOOL Draw(CDC* pDC, LPCRECT lpBounds, DVASPECT nDrawAspect = static_cast<DVASPECT>(-1));

    // Creation and running need an object server: each answers FALSE and sets the status and its text.
    BOOL CreateFromFile(LPCTSTR lpszFileName, REFCLSID clsid = CLSID_NULL, OLERENDER render = OLERENDER_DRAW,
                        WORD cfFormat = 0, void* lpFormatEtc = nullptr);
    BOOL CreateNewItem(REFCLSID clsid, OLERENDER render = OLERENDER_DRAW, WORD cfFormat = 0,
                       void* lpFormatEtc = nullptr);
    BOOL CreateLinkFromFile(LPCTSTR lpszFileName, OLERENDER render = OLERENDER_DRAW, WORD cfFormat = 0,
                            void* lpFormatEtc = nullptr);
    BOOL CreateFromClipboard(OLERENDER render = OLERENDER_DRAW, WORD cfFormat = 0,
                             void* lpFormatEtc = nullptr);
    BOOL UpdateLink();
    BOOL DoVerb(LONG nVerb, CView* pView, LPMSG lpMsg = nullptr);
    static BOOL CanPaste();
    static BOOL CanPasteLink();

    // Closes the running object (none runs here), then empties or removes the item.
    void Close(OLECLOSE dwCloseOption = OLECLOSE_SAVEIFDIRTY);
    void Release(OLECLOSE dwCloseOption = OLECLOSE_NOSAVE);
    // Empties the item; with bAutoDelete it also leaves its document and deletes itself.
    void Delete(BOOL bAutoDelete = TRUE);

    SCODE GetLastStatus() const { return m_scLast; }
    const CString& GetLastStatusText() const { return m_strLastStatus; }

protected:
    BOOL NoServer(LPCTSTR lpszWhat, SCODE sc);

    UINT m_nItemState = emptyState;
    OLE_OBJTYPE m_nItemType = OT_UNKNOWN;
    DVASPECT m_nDrawAspect = DVASPECT_CONTENT;
    CSize m_sizeExtent{0, 0};
    BOOL m_bHasExtent = FALSE;
    BOOL m_bModified = FALSE;
    CString m_strUserType[3];
    SCODE m_scLast = S_OK;
    CString m_strLastStatus;
};

// The insert-object dialog: there are no object classes to offer, so it tells the user and answers
// IDCANCEL; CreateItem fails as item creation does.
class COleInsertDialog {
public:
    enum Selection { createNewItem = 0, insertFromFile = 1, linkToFile = 2 };

    explicit COleInsertDialog(DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
    virtual ~COleInsertDialog() = default;

    virtual INT_PTR DoModal();
    BOOL CreateItem(COleClientItem* pItem);
    UINT GetSelectionType() const { return m_nSelectionType; }
    CString GetPathName() const { return m_strPathName; }
    REFCLSID GetClassID() const { return m_clsid; }

    DWORD m_dwFlags;

protected:
    CWnd* m_pParentWnd;
    UINT m_nSelectionType = createNewItem;
    CString m_strPathName;
    CLSID m_clsid{};
};
