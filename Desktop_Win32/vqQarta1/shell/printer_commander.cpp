#include "shell/printer_commander.h"

#include "assistance/User_assistance_center.h"

#include "figura/CGraphicsManager.h"
#include "mfc/afx_app.h"
#include "mfc/afx_geometry.h"
#include "mfc/afx_stddlg.h"
#include "vqcore/string_collate.h"
#include "vqcore/update_request.h"
#include "vqframe/CVQApp.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

namespace {

CWinApp* application() {
    return AfxGetApp();
}

// Printer handles are made and released by the print set-up that owns them; the application only
// refers to the current ones.
void adopt(CWinApp& app, HGLOBAL hDevNames, HGLOBAL hDevMode) {
    app.m_hDevMode = hDevMode;
    app.m_hDevNames = hDevNames;
}

} // namespace

Mfc_printer_commnader__Creator__register_dynamic_helper mfc_printer_commander_registration;

int Mfc_printer_commnader__Creator__register_dynamic_helper::activate() {
    Graph_resources::get_instance()->m_pGraphicsManager->add_custom_tool(Printer_commander::custom_tool_id,
                                                                         &Mfc_printer_commnader::create);
    return Qvm_plugin::activate();
}

Custom_tool* Mfc_printer_commnader::create() {
    return new (std::nothrow) Mfc_printer_commnader;
}

void Mfc_printer_commnader::get_current_printer_settings(HGLOBAL& hDevMode, HGLOBAL& hDevNames) {
    hDevMode = nullptr;
    hDevNames = nullptr;
    if (CVQApp* app = CVQApp::GetVQApp())
        app->get_current_printer_settings(hDevMode, hDevNames);
    else if (CWinApp* plain = application()) {
        hDevMode = plain->m_hDevMode;
        hDevNames = plain->m_hDevNames;
    }
}

void Mfc_printer_commnader::update_current_printer_settings(PRINTDLG& settings) {
    if (CWinApp* app = application())
        adopt(*app, settings.hDevNames, settings.hDevMode);
}

bool Mfc_printer_commnader::GetPrinterDeviceDefaults(PRINTDLG& printDialog) {
    CWinApp* app = application();
    if (app == nullptr || app->m_hDevNames == nullptr)
        return false;
    printDialog.hDevMode = app->m_hDevMode;
    printDialog.hDevNames = app->m_hDevNames;
    return true;
}

int Mfc_printer_commnader::DoPrintDialog(CPrintDialog* pPrintDialog) {
    CWinApp* app = application();
    if (pPrintDialog == nullptr)
        return IDCANCEL;
    if (app != nullptr) {
        pPrintDialog->m_pd.hDevMode = app->m_hDevMode;
        pPrintDialog->m_pd.hDevNames = app->m_hDevNames;
    }
    const int result = static_cast<int>(pPrintDialog->DoModal());
    if (app != nullptr && result == IDOK)
        adopt(*app, pPrintDialog->m_pd.hDevNames, pPrintDialog->m_pd.hDevMode);
    return result;
}

void Mfc_printer_commnader::CalculatePageSize(CDC* pDC) {
    if (CVQApp* app = CVQApp::GetVQApp())
        app->CalculatePageSize(pDC);
}

CRect Mfc_printer_commnader::GetPhysicalPageOffsets() {
    return CRect(0, 0, 0, 0);
}

HGLOBAL Mfc_printer_commnader::get_dev_mode() {
    CWinApp* app = application();
    return app != nullptr ? app->m_hDevMode : nullptr;
}

HGLOBAL Mfc_printer_commnader::get_dev_names() {
    CWinApp* app = application();
    return app != nullptr ? app->m_hDevNames : nullptr;
}

void Mfc_printer_commnader::SelectPrinter(HGLOBAL hDevNames, HGLOBAL hDevMode) {
    if (CWinApp* app = application())
        adopt(*app, hDevNames, hDevMode);
}

Printout_monitor_job::Printout_monitor_job(const vq_string& source, const vq_string& destination,
                                           long timeout_ms, std::uint32_t interval_ms)
    : Animation_job(false), m_source(source.str()), m_destination(destination.str()),
      m_timeout(std::max(0L, timeout_ms)), m_interval(interval_ms) {}

void Printout_monitor_job::end(long result) {
    m_nResult.store(result, std::memory_order_release);
    m_state.store(done, std::memory_order_release);
    close();
}

void Printout_monitor_job::animate() {
    if (state() == done || is_closed())
        return;
    const std::uint32_t now = GetTickCount();
    if (m_looked && now - m_lastTick < m_interval)
        return;
    m_looked = true;
    m_lastTick = now;
    if (m_firstTick == 0)
        m_firstTick = now;
    const bool late = now - m_firstTick > static_cast<std::uint32_t>(m_timeout);
    const auto opens = [this](const char* mode) {
        std::FILE* file = std::fopen(m_source.c_str(), mode);
        if (file != nullptr)
            std::fclose(file);
        return file != nullptr;
    };
    // The file is there once it opens for reading, and the printer has let go of it once it opens for
    // appending.
    m_appeared = m_appeared || opens("r");
    if (!m_appeared || !opens("a")) {
        if (late)
            end(timed_out);
        return;
    }
    if (m_source.size() == m_destination.size() &&
        string_collate_compare(m_source.c_str(), m_destination.c_str()) == 0) {
        end(copied);
        return;
    }
    copy();
}

void Printout_monitor_job::copy() {
    m_state.store(copying, std::memory_order_release);
    long result = copied;
    if (std::FILE* in = std::fopen(m_source.c_str(), "rb")) {
        if (std::FILE* out = std::fopen(m_destination.c_str(), "wb")) {
            char block[512];
            std::size_t got = 0;
            while ((got = std::fread(block, 1, sizeof block, in)) > 0)
                if (std::fwrite(block, 1, got, out) != got) {
                    result = destination_not_made;
                    break;
                }
            if (std::fclose(out) != 0)
                result = destination_not_made;
        } else {
            result = destination_not_made;
        }
        std::fclose(in);
    } else {
        result = source_unreadable;
    }
    std::remove(m_source.c_str());
    end(result);
}

long Mfc_printer_commnader::monitor_printout(vq_string& first, vq_string& second, long number) {
    using User_assistance::User_assistance_center;
    auto job = std::make_shared<Printout_monitor_job>(first, second, number);
    User_assistance_center* centre = User_assistance_center::instance();
    // The job goes to the animator (code 307, which wakes it). Nothing can carry it: the file was not
    // copied, which must not read as a copy.
    if (centre == nullptr || !centre->ensure_animator_thread() || !centre->add_job(job))
        return Printout_monitor_job::timed_out;
    // The job always ends: by its result, or the animator stopping. A bound beyond the job's own time
    // keeps a lost job from holding the caller for ever.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0L, number)) +
                         std::chrono::seconds(5);
    while (!job->is_done()) {
        if (std::chrono::steady_clock::now() > give_up) {
            job->close();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A job closed before it ended (the animator stopped) did not copy anything.
    return job->state() == Printout_monitor_job::done ? job->result() : Printout_monitor_job::timed_out;
}

long Mfc_printer_commnader::post_ui_call(User_assistance_interface* target, long first, long second) {
    if (target == nullptr)
        return 0;
    User_assistance::User_assistance_center* centre = User_assistance::User_assistance_center::instance();
    if (centre == nullptr)
        return 0;
    centre->post_ui_message([target, first, second] { call_first_virtual(target, first, second); });
    return 0;
}

long call_first_virtual(User_assistance_interface* target, long first, long second) {
    return target != nullptr ? target->perform_action(first, second) : 0;
}
