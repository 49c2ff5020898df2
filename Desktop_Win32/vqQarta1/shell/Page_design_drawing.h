// The page designer: a page template kept in the project, open for design in a drawing area. The area's
// data server answers what the designer's tools ask (the document, the page's id, definition,
// rectangle and next tab order) and shows the page's controls again on a full refresh; the controls
// stand where their x, y, cx and cy place them, in the page's units.
#pragma once

#include "charts/CDrawingControl.h"
#include "shell/CPageWizardTool.h"

#include "vqkernel/fit_binding.h"

#include <functional>
#include <memory>
#include <string>

class CRureVevDoc;
class qItem;

class Page_design_server : public CFitServer {
public:
    Page_design_server(CRureVevDoc* document, qItem* page);
    ~Page_design_server() override;
    Page_design_server(const Page_design_server&) = delete;
    Page_design_server& operator=(const Page_design_server&) = delete;

    qItem* GetPage() const noexcept { return GetServerItem(); }
    CRureVevDoc* GetDocument() const noexcept { return m_document.GetDocument(); }
    // The page's rectangle: the design size of a kept page.
    static RECT PageRect();
    // One more than the highest tab order of the page's controls (1 for a page without controls).
    long NextTabOrder() const;
    // What a full refresh does (the designer shows the controls again).
    void SetRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }

    int GetLongData(long& out, long id) override;
    int Get(long code, long value, void* arg, void** out, long stamp) override;
    int OnRun(long code, long index, CFitFace* sender, long extra) override;

private:
    CPageWizardTool::Document_face m_document;
    std::function<void()> m_refresh;
};

// The drawing of a page being designed: one framed rectangle per control, captioned with its name.
class CPageDesignControl : public CDrawingControl {
public:
    explicit CPageDesignControl(Page_design_server& server) : m_server(server) {}
    ~CPageDesignControl() override;
    CPageDesignControl(const CPageDesignControl&) = delete;
    CPageDesignControl& operator=(const CPageDesignControl&) = delete;

    bool CreateDrawArea() override;
    // Draws the page's controls anew from their elements.
    void ShowControls();
    // Selects a tool of the document's tool set for the area; false when there is none of that id.
    bool SelectTool(long nToolId);

    // What a control element shows as its caption: its ControlName, else its Name.
    static std::string Caption(qItem* control);

private:
    Page_design_server& m_server;
};
