// The application's printing device: the page the report engine lays out on, and the printer settings
// it reaches through the program's printer commander.
#pragma once

#include "mfc/afx_geometry.h"
#include "win32/win32_dialogs.h"

class Printer_commander;

class CMFCPrintingDevice {
public:
    // Sizes in HIMETRIC (0.01 mm).
    static constexpr long a4_width = 21000;
    static constexpr long a4_height = 29700;
    static constexpr long default_margin = 1000;

    // Touches nothing else: the application object makes it before the program starts.
    CMFCPrintingDevice() = default;
    virtual ~CMFCPrintingDevice();
    CMFCPrintingDevice(const CMFCPrintingDevice&) = delete;
    CMFCPrintingDevice& operator=(const CMFCPrintingDevice&) = delete;

    // The program's printer commander (custom tool 201 of the graphics manager); null without one.
    virtual Printer_commander* GetPrinterCommander() const;

    // The current printer's settings handles; false, both null, without a commander.
    bool GetPrinterSettings(HGLOBAL& hDevMode, HGLOBAL& hDevNames) const;
    // The default printer's settings; false without a commander or a printer.
    bool GetPrinterDeviceDefaults(PRINTDLG& printDialog) const;

    // The paper, portrait or landscape as set.
    CSize GetPageSize() const noexcept;
    // Sets the paper in portrait terms; sizes of 0 or less are refused.
    bool SetPaperSize(long nWidth, long nHeight) noexcept;
    bool IsLandscape() const noexcept { return m_bLandscape; }
    void SetLandscape(bool bLandscape) noexcept { m_bLandscape = bLandscape; }
    // Margins on each side; negative ones are refused, and so are margins that leave no page.
    bool SetMargins(const CRect& margins) noexcept;
    const CRect& GetMargins() const noexcept { return m_margins; }
    // Printouts at a scale in per cent (10..400), or fitted as wide as a number of pages (1..50; 0
    // prints at the scale). Values outside are refused and nothing changes.
    bool SetScale(int nPercent) noexcept;
    int GetScale() const noexcept { return m_nScale; }
    bool SetFitPagesWide(int nPages) noexcept;
    int GetFitPagesWide() const noexcept { return m_nFitPagesWide; }
    // The part of the page inside the margins, from (0, 0) at the paper's top-left corner.
    CRect GetPrintableRect() const noexcept;
    // Takes the paper of a printer context (its size in millimetres); false, nothing changed, when
    // the context gives none. The commander, when there is one, sees the context first.
    bool UpdatePageSizeFromDC(HDC hDC);
    // The same without the commander.
    bool TakePaperFromDC(HDC hDC);

private:
    long m_nPaperWidth = a4_width;
    long m_nPaperHeight = a4_height;
    bool m_bLandscape = false;
    int m_nScale = 100;
    int m_nFitPagesWide = 0;
    CRect m_margins{default_margin, default_margin, default_margin, default_margin};
};
