// The control factory's builders of window controls: web views, OLE objects, report previews and
// pictures.
#include "forms/CContextToolbarWnd.h"
#include "forms/CDynControlsBuilder.h"
#include "forms/CIconSetCtrl.h"
#include "forms/COleControl.h"
#include "forms/CPictureControl.h"
#include "forms/CRaportPreviewCtrl.h"
#include "forms/CVQWebViewCtrl.h"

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
    Icon_set_settings settings;
    // The presentation's values are the expressions the control watches.
    settings.list_mode = GetPresentationText("_ppListMode");
    settings.background = GetPresentationText("_ppBkgColorExpression");
    settings.background_bitmap = GetPresentationText("_ppBkgBitmap");
    settings.bitmap_x = GetPresentationText("_ppBkgBitmapX");
    settings.bitmap_y = GetPresentationText("_ppBkgBitmapY");
    settings.bitmap_stretch_mode = GetPresentationText("_ppBkgBitmapStretchMode");
    settings.text_colour = GetPresentationText("_ppTextColorExpression");
    settings.on_key_down = GetPresentationText("_ppOnKeyDown");
    settings.new_element = GetPresentationText("_ppActionOnNewElement");
    settings.delete_element = GetPresentationText("_ppActionOnDeleteElement");
    settings.item_choice = GetPresentationText("_ppActionOnItemChoice");
    settings.item_dbl_click = GetPresentationText("_ppActionOnItemDblClick");
    settings.label_change = GetPresentationText("_ppLabelChangeExpr");
    settings.item_text = GetPresentationText("_ppItemTextExpr");
    settings.item_icon = GetPresentationText("_ppItemIconExpr");
    icons->Setup(GetDocument(), def.data_expression, def.style, settings);
    if (!icons->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, m_host, static_cast<UINT>(def.id))) {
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
    if (!toolbar->Create(rect, m_host, static_cast<UINT>(def.id))) {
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
    if (!def.presentation.empty()) {
        picture->SetKeepProportions(GetPresentationLong("_ppKeepProportions") != 0);
        picture->SetCtrlFrame(GetPresentationLong("_ppCtrlFrames"));
        picture->SetPictureFrame(GetPresentationLong("_ppPictureFrames"));
    }
    CFitDlgControl* part = picture.get();
    Append(std::move(picture), part, def.id, def.name);
    return part;
}
