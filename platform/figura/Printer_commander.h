// The printer settings the library prints with, supplied by the program as custom tool 201.
#pragma once

#include "figura/CTool.h"
#include "win32/win32_dialogs.h"

class CDC;
class CPrintDialog;
class CRect;
class User_assistance_interface;
class vq_string;

class Printer_commander : public Custom_tool {
public:
    static constexpr long custom_tool_id = 201;

    virtual void get_current_printer_settings(HGLOBAL& hDevMode, HGLOBAL& hDevNames) = 0;
    virtual void update_current_printer_settings(PRINTDLG& settings) = 0;
    virtual bool GetPrinterDeviceDefaults(PRINTDLG& printDialog) = 0;
    virtual int DoPrintDialog(CPrintDialog* pPrintDialog) = 0;
    virtual void CalculatePageSize(CDC* pDC) = 0;
    virtual CRect GetPhysicalPageOffsets() = 0;
    virtual HGLOBAL get_dev_mode() = 0;
    virtual HGLOBAL get_dev_names() = 0;
    virtual void SelectPrinter(HGLOBAL hDevNames, HGLOBAL hDevMode) = 0;
    // Runs a printout monitor job on the assistance thread and waits for its result word.
    virtual long monitor_printout(vq_string& first, vq_string& second, long number) = 0;
    // Has the user-interface thread call the target's first operation with the two words; no wait.
    virtual long post_ui_call(User_assistance_interface* target, long first, long second) = 0;
};

// The printer commander of the graphics manager; null when the program registered none.
Printer_commander* GetPrinterCommander();
