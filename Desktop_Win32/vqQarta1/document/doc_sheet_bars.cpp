// The property sheets of the project's user toolbars on the main frame: made from, and brought in line
// with, the bar layout records.
#include "document/CRureVevDoc.h"
#include "document/Document_host.h"

#include "vqkernel/qThread.h"

CControlBar* CRureVevDoc::CreatePropertySheetBar(std::uint64_t toolbar_id, UINT control_id) {
    Document_host* host = Document_host::get();
    return host != nullptr ? host->create_property_sheet_bar(*this, toolbar_id, control_id) : nullptr;
}

void CRureVevDoc::ReloadPropertySheetBars() {
    if (Document_host* host = Document_host::get())
        host->reload_property_sheet_bars(*this, m_nNextBarId);
}

void CRureVevDoc::UpdatePropertySheetBar(CControlBar* pBar) {
    Document_host* host = Document_host::get();
    if (host == nullptr || pBar == nullptr)
        return;
    qThread* thread = GetCallingThread();
    const int saved = thread != nullptr ? thread->m_nRunMode : 0;
    if (thread != nullptr)
        thread->m_nRunMode = qThread::run_saving;
    try {
        host->save_property_sheet_bar(pBar);
    } catch (...) {
        if (thread != nullptr)
            thread->m_nRunMode = saved;
        throw;
    }
    if (thread != nullptr)
        thread->m_nRunMode = saved;
}

Presentation_header* CRureVevDoc::FetchUserToolbars() {
    Document_host* host = Document_host::get();
    return host != nullptr ? host->user_toolbars() : nullptr;
}

void CRureVevDoc::ExportUserToolbars() {
    if (Document_host* host = Document_host::get())
        host->export_user_toolbars();
}

void CRureVevDoc::OnExportToolbars() {
    if (ShowMessageBox("Are you sure to overwrite toolbars in database ?", MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (thread != nullptr && thread->m_pDocument == this)
        ExportUserToolbars();
}

void CRureVevDoc::ApplyToolbarPreset(bool refresh) {
    if (Document_host* host = Document_host::get())
        host->apply_toolbar_preset(true, refresh);
}

void CRureVevDoc::ReapplyToolbarPreset(bool refresh) {
    if (Document_host* host = Document_host::get())
        host->apply_toolbar_preset(false, refresh);
}
