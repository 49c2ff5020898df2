// The base of the program's document views: an MFC view that is also a data server of the kernel's
// binding layer, keeps the application's active view in step with view activation, and measures in
// hundredths of an inch.
#pragma once

#include "mfc/afx_frame.h"
#include "vqcore/vq_string.h"
#include "vqkernel/fit_binding.h"

class CDocument;

class CVQView : public CView, public CFitServer {
    DECLARE_DYNCREATE(CVQView)
public:
    CVQView();
    ~CVQView() override;
    CVQView(const CVQView&) = delete;
    CVQView& operator=(const CVQView&) = delete;

    // One logical unit is a hundredth of an inch, on screen and printer alike.
    void OnPrepareDC(CDC* pDC, void* pInfo = nullptr) override;
    // Becomes data link 2 of its document's data client.
    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnDraw(CDC* pDC) override;

    // Codes 0x10000 and 0x10001 answer the view's document; the rest is the server's.
    int Get(long code, long value, void* arg, void** out, long stamp) override;

    vq_string GetViewName() const { return m_strViewName; }
    void SetViewName(const vq_string& name) { m_strViewName = name; }
    // True when the view's frame is the topmost child of its MDI client.
    BOOL IsFrameTopmost() const;

    // The data client of a document, when the document has one.
    static CFitClient* GetDocumentClient(CDocument* pDoc);
    // Shared by all views: the view last deactivated (null once it is gone or a view was activated),
    // and the window of the view that last took over the user interface.
    static CVQView* GetLastDeactivatedView() noexcept;
    static HWND GetLastUIViewWindow() noexcept;
    static void ResetActivationTracking() noexcept;

protected:
    vq_string m_strViewName;

    DECLARE_MESSAGE_MAP()
};
