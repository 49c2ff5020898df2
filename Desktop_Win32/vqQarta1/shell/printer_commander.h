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

// Waits for the file a printout is written to and copies it where the caller wants it: every interval
// (500 ms) it looks whether the source has appeared and can be opened for appending, then copies it to
// the destination in blocks of 512 bytes and deletes the source. Results: 0 copied (or source and
// destination are the same file), 1 the source cannot be read, 2 the destination cannot be made, 3 the
// file did not show up or was not released within the time-out, counted from the first look.
class Printout_monitor_job : public User_assistance::Animation_job {
public:
    enum : int { waiting = 0, copying = 1, done = 2 };
    enum : long { copied = 0, source_unreadable = 1, destination_not_made = 2, timed_out = 3 };
    static constexpr std::uint32_t look_interval_ms = 500;

    Printout_monitor_job(const vq_string& source, const vq_string& destination, long timeout_ms,
                         std::uint32_t interval_ms = look_interval_ms);
    void animate() override;
    const std::string& source() const noexcept { return m_source; }
    const std::string& destination() const noexcept { return m_destination; }
    int state() const noexcept { return m_state.load(std::memory_order_acquire); }
    bool is_done() const noexcept { return is_closed(); }
    long result() const noexcept { return m_nResult.load(std::memory_order_acquire); }

private:
    void end(long result);
    void copy();

    std::string m_source;
    std::string m_destination;
    long m_timeout;
    std::uint32_t m_interval;
    bool m_appeared = false;
    std::uint32_t m_firstTick = 0;
    std::uint32_t m_lastTick = 0;
    bool m_looked = false;
    std::atomic<int> m_state{waiting};
    std::atomic<long> m_nResult{copied};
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
