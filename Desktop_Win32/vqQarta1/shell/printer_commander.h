// The program's printer settings for the graphics library (custom tool 201).
#pragma once

#include "figura/Printer_commander.h"
#include "assistance/User_assistance_center.h"
#include "vqcore/qvm_plugin.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

class CWinApp;

// Watches the file a printout is written to: finished with 1 once the file exists and has kept its
// size over two looks (the writer is done), with 0 when the time allowed has passed first. The animator
// looks once per interval.
class Printout_monitor_job : public User_assistance::Animation_job {
public:
    // Seconds below 1 allow the default time.
    Printout_monitor_job(const vq_string& file, const vq_string& title, long seconds, int interval_ms = 500);
    // One look; false once the job has its result.
    bool look();
    void animate() override;
    const std::string& file() const noexcept { return m_file; }
    const std::string& title() const noexcept { return m_title; }
    // A job the animator dropped unfinished ends with 0.
    bool is_done() const noexcept { return is_closed(); }
    long result() const noexcept { return m_nResult.load(std::memory_order_acquire); }
    void finish(long result) noexcept {
        m_nResult.store(result, std::memory_order_release);
        close();
    }

    static constexpr long default_seconds = 120;

private:
    std::string m_file;
    std::string m_title;
    std::chrono::milliseconds m_interval;
    std::chrono::steady_clock::time_point m_deadline;
    std::chrono::steady_clock::time_point m_lastLook{};
    std::intmax_t m_lastSize = -1;
    std::atomic<long> m_nResult{0};
};

// Forwards to the application's printer settings; hands work to the user-interface thread.
class Mfc_printer_commnader : public Printer_commander {
public:
    Mfc_printer_commnader() = default;

    void get_current_printer_settings(HGLOBAL& hDevMode, HGLOBAL& hDevNames) override;
    // Adopts the dialog's handles as the application's printer.
    void update_current_printer_settings(PRINTDLG& settings) override;
    // The application's printer handles; true when it has a printer.
    bool GetPrinterDeviceDefaults(PRINTDLG& printDialog) override;
    // Runs the dialog on the application's printer and adopts what the user confirmed.
    int DoPrintDialog(CPrintDialog* pPrintDialog) override;
    void CalculatePageSize(CDC* pDC) override;
    // The unprintable margins of the printer, in device units; none for the document printer.
    CRect GetPhysicalPageOffsets() override;
    HGLOBAL get_dev_mode() override;
    HGLOBAL get_dev_names() override;
    // Makes the handles the application's printer.
    void SelectPrinter(HGLOBAL hDevNames, HGLOBAL hDevMode) override;
    // Waits until the animator has watched the printout file (first) to its end: 1 when it was written,
    // 0 when the seconds allowed (number) passed or no animator can run the job.
    long monitor_printout(vq_string& first, vq_string& second, long number) override;
    // Queued for the user-interface thread's idle time; the message is dropped when no assistance centre
    // reads it. Answers 0 without waiting.
    long post_ui_call(User_assistance_interface* target, long first, long second) override;

    static Custom_tool* create();
};

// Registers the creator with the graphics manager when the plug-ins are activated.
class Mfc_printer_commnader__Creator__register_dynamic_helper : public Qvm_plugin {
public:
    int activate() override;
};
// The registration object; start-up refers to it so that it is linked in.
extern Mfc_printer_commnader__Creator__register_dynamic_helper mfc_printer_commander_registration;

// The first operation of a target, called on the user-interface thread with the two words.
long call_first_virtual(User_assistance_interface* target, long first, long second);
