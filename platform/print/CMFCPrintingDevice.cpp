#include "print/CMFCPrintingDevice.h"

#include "figura/Printer_commander.h"
#include "mfc/afx_gdi.h"
#include "win32/win32_gdi.h"

CMFCPrintingDevice::~CMFCPrintingDevice() = default;

Printer_commander* CMFCPrintingDevice::GetPrinterCommander() const {
    return ::GetPrinterCommander();
}

bool CMFCPrintingDevice::GetPrinterSettings(HGLOBAL& hDevMode, HGLOBAL& hDevNames) const {
    hDevMode = nullptr;
    hDevNames = nullptr;
    Printer_commander* commander = GetPrinterCommander();
    if (!commander)
        return false;
    commander->get_current_printer_settings(hDevMode, hDevNames);
    return true;
}

bool CMFCPrintingDevice::GetPrinterDeviceDefaults(PRINTDLG& printDialog) const {
    Printer_commander* commander = GetPrinterCommander();
    return commander && commander->GetPrinterDeviceDefaults(printDialog);
}

CSize CMFCPrintingDevice::GetPageSize() const noexcept {
    return m_bLandscape ? CSize(m_nPaperHeight, m_nPaperWidth) : CSize(m_nPaperWidth, m_nPaperHeight);
}

bool CMFCPrintingDevice::SetPaperSize(long nWidth, long nHeight) noexcept {
    if (nWidth <= 0 || nHeight <= 0)
        return false;
    if (m_margins.left + m_margins.right >= nWidth || m_margins.top + m_margins.bottom >= nHeight ||
        m_margins.left + m_margins.right >= nHeight || m_margins.top + m_margins.bottom >= nWidth)
        m_margins = CRect(0, 0, 0, 0); // margins that would leave no page go
    m_nPaperWidth = nWidth;
    m_nPaperHeight = nHeight;
    return true;
}

bool CMFCPrintingDevice::SetMargins(const CRect& margins) noexcept {
    if (margins.left < 0 || margins.top < 0 || margins.right < 0 || margins.bottom < 0)
        return false;
    const CSize page = GetPageSize();
    if (margins.left + margins.right >= page.cx || margins.top + margins.bottom >= page.cy)
        return false;
    m_margins = margins;
    return true;
}

bool CMFCPrintingDevice::SetScale(int nPercent) noexcept {
    if (nPercent < 10 || nPercent > 400)
        return false;
    m_nScale = nPercent;
    return true;
}

bool CMFCPrintingDevice::SetFitPagesWide(int nPages) noexcept {
    if (nPages < 0 || nPages > 50)
        return false;
    m_nFitPagesWide = nPages;
    return true;
}

CRect CMFCPrintingDevice::GetPrintableRect() const noexcept {
    const CSize page = GetPageSize();
    return CRect(m_margins.left, m_margins.top, page.cx - m_margins.right, page.cy - m_margins.bottom);
}

bool CMFCPrintingDevice::UpdatePageSizeFromDC(HDC hDC) {
    if (!hDC)
        return false;
    if (Printer_commander* commander = GetPrinterCommander())
        commander->CalculatePageSize(CDC::FromHandle(hDC));
    return TakePaperFromDC(hDC);
}

bool CMFCPrintingDevice::TakePaperFromDC(HDC hDC) {
    if (!hDC)
        return false;
    const long width = GetDeviceCaps(hDC, HORZSIZE) * 100L;
    const long height = GetDeviceCaps(hDC, VERTSIZE) * 100L;
    if (width <= 0 || height <= 0)
        return false;
    // The context tells the paper as it lies; keep it in portrait terms.
    const bool landscape = width > height;
    SetPaperSize(landscape ? height : width, landscape ? width : height);
    m_bLandscape = landscape;
    return true;
}
