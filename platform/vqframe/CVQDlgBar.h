// A frame-library bar that shows one page (a dialog built from its template) under its caption; the
// page follows the bar's size.
#pragma once

#include "vqframe/CVQBar.h"

struct CCreateContext;
class CVQPage;

class CVQDlgBar : public CVQBar {
    DECLARE_DYNAMIC(CVQDlgBar)
public:
    explicit CVQDlgBar(CCreateContext* pContext = nullptr);
    ~CVQDlgBar() override;

    // Makes the page's window from the template inside the bar (the bar keeps showing the page, which
    // stays its caller's); FALSE with no page, no bar window or a template that cannot be built.
    BOOL LoadDialog(CVQPage* pPage, UINT nIDTemplate);
    CVQPage* GetPage() const noexcept { return m_pPage; }
    CCreateContext* GetCreateContext() const noexcept { return m_pContext; }

private:
    CCreateContext* m_pContext;
    CVQPage* m_pPage = nullptr;
};
