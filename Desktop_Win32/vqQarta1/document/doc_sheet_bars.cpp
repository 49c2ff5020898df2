// The property sheets of the project's user toolbars on the main frame: made from, and brought in line
// with, the bar layout records.
#include "document/CRureVevDoc.h"

#include "figura/ui_settings.h"
#include "mfc/afx_app.h"
#include "shell/CEntityPropertySheet.h"
#include "shell/User_toolbar_presets.h"
#include "vqframe/CVQMDIFrame.h"
#include "vqkernel/qThread.h"

namespace {

constexpr const char* sheet_window_name = "Velquist Property Sheet";

CVQMDIFrame* main_frame() {
    return DYNAMIC_DOWNCAST(CVQMDIFrame, AfxGetMainWnd());
}

void actualise(CEntityPropertySheet* sheet) {
    sheet->PutPages(0);
    sheet->ActualizeBar(0);
    sheet->ActualizeTabs();
}

} // namespace

CEntityPropertySheet* CRureVevDoc::CreatePropertySheetBar(std::uint64_t toolbar_id, UINT control_id) {
    CVQMDIFrame* frame = main_frame();
    if (frame == nullptr)
        return nullptr;
    auto* sheet = new CEntityPropertySheet(Multi_tab_ctrl_info{}, this, toolbar_id);
    if (!sheet->Create(frame, sheet_window_name, control_id, WS_CHILD | CBRS_LEFT)) {
        delete sheet;
        return nullptr;
    }
    sheet->ShowWindow(SW_HIDE);
    sheet->SetBarStyle(sheet->GetBarStyle() | 0x4);
    sheet->EnableDocking((GetUIMode() & 2) != 0 ? CBRS_ALIGN_BOTTOM : CBRS_ALIGN_ANY);
    frame->AddUserBar(sheet);
    return sheet;
}

void CRureVevDoc::ReloadPropertySheetBars() {
    CVQMDIFrame* frame = main_frame();
    if (frame == nullptr)
        return;
    // Applying a record may make the document change its records: each is applied from a copy.
    const std::vector<Bar_layout_record> records = GetBarLayoutRecords();
    for (const Bar_layout_record& record : records) {
        if (CEntityPropertySheet* sheet = find_entity_property_sheet(frame, record.key)) {
            sheet->ApplyLayoutRecord(record);
            actualise(sheet);
            sheet->SetCreatedByReload(false);
            continue;
        }
        auto* sheet = DYNAMIC_DOWNCAST(CEntityPropertySheet, frame->GetControlBar(m_nNextBarId));
        if (sheet == nullptr)
            sheet = CreatePropertySheetBar(record.id, m_nNextBarId);
        if (sheet == nullptr)
            continue; // no bar for this record this time; the next reload tries again
        sheet->ApplyLayoutRecord(record);
        actualise(sheet);
        ++m_nNextBarId;
        sheet->SetCreatedByReload(true);
    }
    CEntityPropertySheet::ClearVisibilityOverrides();
}

void CRureVevDoc::UpdatePropertySheetBar(CControlBar* pBar) {
    auto* sheet = DYNAMIC_DOWNCAST(CEntityPropertySheet, pBar);
    if (sheet == nullptr)
        return;
    qThread* thread = GetCallingThread();
    const int saved = thread != nullptr ? thread->m_nRunMode : 0;
    if (thread != nullptr)
        thread->m_nRunMode = qThread::run_saving;
    try {
        sheet->SaveLayoutRecord();
    } catch (...) {
        if (thread != nullptr)
            thread->m_nRunMode = saved;
        throw;
    }
    if (thread != nullptr)
        thread->m_nRunMode = saved;
}

Presentation_header* CRureVevDoc::FetchUserToolbars() {
    return User_toolbar_presets::get_presentation();
}

void CRureVevDoc::ExportUserToolbars() {
    User_toolbar_presets::export_current_preset();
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
    User_toolbar_presets::apply_saved_preset(refresh);
}

void CRureVevDoc::ReapplyToolbarPreset(bool refresh) {
    User_toolbar_presets::apply_base_preset(refresh);
}
