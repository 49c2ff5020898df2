#include "shell/CVQView.h"

#include "mfc/afx_doc.h"
#include "mfc/afx_gdi.h"
#include "vqframe/CUIServer.h"
#include "vqframe/CVQApp.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

namespace {
CVQView* last_deactivated_view = nullptr;
HWND last_ui_view_window = nullptr;

// The kernel's message to a document that it became (or already was) the application's data server.
constexpr long run_document_activated = 0xB000;
} // namespace

IMPLEMENT_DYNCREATE(CVQView, CView)

BEGIN_MESSAGE_MAP(CVQView, CView)
END_MESSAGE_MAP()

CVQView::CVQView() : CFitServer(1, -1, 0, 0, 0) {}

CVQView::~CVQView() {
    if (last_deactivated_view == this)
        last_deactivated_view = nullptr;
}

CFitClient* CVQView::GetDocumentClient(CDocument* pDoc) {
    return dynamic_cast<CFitClient*>(pDoc);
}

CVQView* CVQView::GetLastDeactivatedView() noexcept {
    return last_deactivated_view;
}

HWND CVQView::GetLastUIViewWindow() noexcept {
    return last_ui_view_window;
}

void CVQView::ResetActivationTracking() noexcept {
    last_deactivated_view = nullptr;
    last_ui_view_window = nullptr;
}

void CVQView::OnPrepareDC(CDC* pDC, void* pInfo) {
    CView::OnPrepareDC(pDC, pInfo);
    if (pDC == nullptr || pDC->m_hDC == nullptr)
        return;
    const HDC attrib = pDC->m_hAttribDC != nullptr ? pDC->m_hAttribDC : pDC->m_hDC;
    pDC->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    pDC->SetBkColor(::GetSysColor(COLOR_WINDOW));
    ::SetMapMode(pDC->m_hDC, MM_ANISOTROPIC);
    ::SetViewportExtEx(pDC->m_hDC, ::GetDeviceCaps(attrib, LOGPIXELSX), ::GetDeviceCaps(attrib, LOGPIXELSY),
                       nullptr);
    ::SetWindowExtEx(pDC->m_hDC, 100, 100, nullptr);
}

void CVQView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    if (CFitClient* doc = GetDocumentClient(GetDocument())) {
        doc->link(this, 0, 2);
        doc->SetMultiDataServers(2, 3);
    }
}

void CVQView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
    if (bActivate) {
        if (last_deactivated_view != nullptr && last_deactivated_view != this)
            if (CFitClient* previous = GetDocumentClient(last_deactivated_view->GetDocument()))
                previous->link(nullptr, 0, 1);
        last_deactivated_view = nullptr;
        CVQApp* app = CVQApp::GetVQApp();
        CDocument* document = GetDocument();
        CFitClient* doc = GetDocumentClient(document);
        if (app != nullptr) {
            CFitClient& app_client = app->GetAppClient();
            if (doc != nullptr) {
                // Link 1 of the document is the application's client.
                if (auto* app_server = dynamic_cast<CFitServer*>(&app_client))
                    doc->link(app_server, 0, 1);
                doc->link(this, 0, 2);
            }
            app->SetActiveVQView(this);
            if (doc != nullptr) {
                auto* doc_server = dynamic_cast<CFitServer*>(doc);
                if (doc_server != nullptr && app_client.GetServer(1) != doc_server) {
                    app_client.link(doc_server, 0, 1);
                    app_client.SetDataServer(1);
                    doc->Run(run_document_activated, 0, doc, 0);
                } else {
                    doc->Run(run_document_activated, 1, doc, 0);
                }
            }
        }
    } else {
        last_deactivated_view = this;
    }

    const HWND activated = pActivateView != nullptr ? pActivateView->GetSafeHwnd() : nullptr;
    if (pActivateView != nullptr && activated != last_ui_view_window)
        CView::OnActivateView(bActivate, pActivateView, pDeactiveView);

    if (bActivate && pActivateView != nullptr && activated != last_ui_view_window) {
        if (auto* previous = dynamic_cast<CVQView*>(CWnd::FromHandlePermanent(last_ui_view_window)))
            if (CFrameWnd* frame = previous->GetParentFrame())
                if (CVQApp* app = CVQApp::GetVQApp())
                    if (CUIServer* ui = app->GetUIServer())
                        ui->RejectUI(frame);
        if (activated != nullptr && ::IsWindowVisible(activated))
            last_ui_view_window = activated;
    }
}

void CVQView::OnDraw(CDC*) {}

int CVQView::Get(long code, long value, void* arg, void** out, long stamp) {
    if ((code & ~1L) == 0x10000) {
        if (out != nullptr)
            *out = GetDocument();
        return 1;
    }
    return CFitServer::Get(code, value, arg, out, stamp);
}

BOOL CVQView::IsFrameTopmost() const {
    const HWND frame = ::GetParent(GetSafeHwnd());
    if (frame == nullptr)
        return FALSE;
    const HWND client = ::GetParent(frame);
    return client != nullptr && ::GetWindow(client, GW_CHILD) == frame;
}
