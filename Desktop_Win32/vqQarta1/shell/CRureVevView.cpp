#include "shell/CRureVevView.h"

#include "mfc/afx_doc.h"
#include "mfc/afx_gdi.h"
#include "vqkernel/qarta_archive.h"

#include <filesystem>
#include <string>

IMPLEMENT_DYNCREATE(CRureVevView, CView)

BEGIN_MESSAGE_MAP(CRureVevView, CView)
END_MESSAGE_MAP()

void CRureVevView::OnDraw(CDC* pDC) {
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, RGB(255, 255, 255));
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(0, 0, 0));
    int y = 12;
    auto line = [&](const std::string& text) {
        pDC->TextOut(12, y, CString(text.c_str()));
        y += 20;
    };
    CDocument* doc = GetDocument();
    line(std::string("Progetto: ") + (doc ? static_cast<const char*>(doc->GetTitle()) : ""));
    const CString path = doc ? doc->GetPathName() : CString();
    line(std::string("File: ") + (path.IsEmpty() ? "(nuovo)" : static_cast<const char*>(path)));
    for (const std::string& repository : qarta_archive::instance().repositories())
        line("Repository: " + std::filesystem::path(repository).filename().string());
}
