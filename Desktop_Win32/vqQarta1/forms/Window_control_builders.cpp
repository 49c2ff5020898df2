// The control factory's builders of window controls: web views, OLE objects, report previews and
// pictures.
#include "forms/CContextToolbarWnd.h"
#include "forms/CDynControlsBuilder.h"
#include "forms/CIconSetCtrl.h"
#include "forms/COleControl.h"
#include "forms/CPictureControl.h"
#include "forms/CRaportPreviewCtrl.h"
#include "forms/CVQWebViewCtrl.h"
#include "vqkernel/CVQSuperDoc.h"

#include <memory>

CFitDlgControl* CDynControlsBuilder::CreateWebView(const RECT& rect, const CControlDef& def) {
    auto view = std::make_unique<CVQWebViewCtrl>();
    view->SetOwnerValue(GetDocument());
    if (!view->Create(0x50010000, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the web view's window could not be made");
        return nullptr;
    }
    view->SetUrlExpression(def.data_expression);
    CFitDlgControl* part = view.get();
    Append(std::move(view), part, def.id, def.name);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreateOleControl(const RECT& rect, const CControlDef& def) {
    auto ole = std::make_unique<COleControl>();
    ole->Setup(def.data_expression, def.action_code, GetDocument(), 0);
    if (!ole->Create(0x50000000, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the OLE control's window could not be made");
        return nullptr;
    }
    Append(std::move(ole), nullptr, def.id, def.name);
    return nullptr;
}

CFitDlgControl* CDynControlsBuilder::CreateReportPreview(const RECT& rect, const CControlDef& def) {
    auto preview = std::make_unique<CRaportPreviewCtrl>();
    preview->SetReport(def.data_expression, def.action_code, GetDocument(), nullptr);
    if (!preview->Create(0x50000007, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the report preview's window could not be made");
        return nullptr;
    }
    CFitDlgControl* part = preview.get();
    Append(std::move(preview), part, def.id, def.name);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreateIconSet(const RECT& rect, const CControlDef& def) {
    auto icons = std::make_unique<CIconSetCtrl>();
    icons->Setup(GetDocument(), def.data_expression, def.style);
    if (!icons->Create(0x50010000, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the icon set's window could not be made");
        return nullptr;
    }
    CFitDlgControl* part = icons.get();
    Append(std::move(icons), part, def.id, def.name);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreateContextToolbar(const RECT& rect, const CControlDef& def) {
    auto toolbar = std::make_unique<CContextToolbarWnd>();
    toolbar->SetStyleEx(def.style);
    toolbar->SetDocument(GetDocument());
    if (!toolbar->Create(WS_CHILD | WS_VISIBLE, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the context toolbar's window could not be made");
        return nullptr;
    }
    CFitDlgControl* part = toolbar.get();
    Append(std::move(toolbar), part, def.id, def.name);
    return part;
}

CFitDlgControl* CDynControlsBuilder::CreatePicture(const RECT& rect, const CControlDef& def) {
    auto picture = std::make_unique<CPictureControl>();
    if (!picture->Create(def.text.c_str(), 0x50000000, rect, m_host, static_cast<UINT>(def.id))) {
        Fail(def, "the picture's window could not be made");
        return nullptr;
    }
    picture->SetPictureExpression(def.data_expression);
    // Without presentation text, or without an interpreter to read it, the picture keeps its own
    // defaults.
    CVQSuperDoc* document = GetDocument();
    if (!def.presentation.empty() && document != nullptr && document->GetBasicInterpreter() != nullptr) {
        picture->SetKeepProportions(GetPresentationLong("_ppKeepProportions") != 0);
        picture->SetCtrlFrame(GetPresentationLong("_ppCtrlFrames"));
        picture->SetPictureFrame(GetPresentationLong("_ppPictureFrames"));
    }
    CFitDlgControl* part = picture.get();
    Append(std::move(picture), part, def.id, def.name);
    return part;
}
