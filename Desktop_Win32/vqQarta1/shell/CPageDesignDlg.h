// The page designer's dialog.
#pragma once

#include "shell/Page_design_drawing.h"

#include "mfc/afx_controls.h"
#include "vqframe/CVQDialog.h"

#include <memory>
#include <vector>

class CRureVevDoc;
class qItem;

// "Progettazione pagina": the project's kept pages in a list, the drawing of the chosen one, and the
// buttons that pick the pointer or the wizard. A project without kept pages gets one on "Nuova pagina".
class CPageDesignDlg : public CVQDialog {
public:
    enum : UINT {
        IDD = 367,
        page_list_id = 1001,
        pointer_button_id = 1002,
        wizard_button_id = 1003,
        drawing_id = 1004,
        new_page_button_id = 1005,
    };

    CPageDesignDlg(CRureVevDoc& document, CWnd* parent);
    ~CPageDesignDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The project's kept pages, in their collection's order.
    static std::vector<qItem*> KeptPages();
    // Makes a kept page with a new dialog id, named "Pagina <id>"; null when the project keeps none.
    static qItem* NewKeptPage();

    // The page open for design (null before the dialog shows one) and its drawing.
    qItem* GetDesignedPage() const;
    CPageDesignControl* GetDrawing() const noexcept { return m_drawing.get(); }
    // Opens the page at the list's position for design.
    void OpenPage(int index);

private:
    void FillPageList(qItem* select);

    CRureVevDoc& m_document;
    CComboBox m_pages;
    std::vector<qItem*> m_kept;
    std::unique_ptr<Page_design_server> m_server;
    std::unique_ptr<CPageDesignControl> m_drawing;
};
