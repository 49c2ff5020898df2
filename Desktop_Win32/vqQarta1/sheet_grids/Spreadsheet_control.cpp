#include "sheet_grids/Spreadsheet_control.h"

#include "forms/Dropped_files_handler.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_user.h"

#include <vector>

Spreadsheet_control::Spreadsheet_control() = default;

Spreadsheet_control::~Spreadsheet_control() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

std::string Spreadsheet_control::PresentationName() const {
    return !m_info.preset_expression.empty() ? m_info.preset_expression : CollectionName(m_dataExpression);
}

bool Spreadsheet_control::Rebind(std::string* error) {
    qCollection* collection = FindCollection(GetEvaluatorItem(), m_dataExpression, error);
    if (collection == m_collection && (collection == nullptr || is_open()))
        return collection != nullptr;
    m_collection = collection;
    if (collection == nullptr) {
        close();
        return false;
    }
    if (GetSafeHwnd() == nullptr)
        return true;
    // The form says whether the sheet takes several rows at once; a failing expression leaves one.
    if (!m_info.multi_select.empty()) {
        kernel::script::Value on;
        set_multi_select(EvaluateOn(GetEvaluatorItem(), on, m_info.multi_select, VM_EVALUATE) &&
                         !on.is_invalid() && !on.is_nullish() && kernel::script::to_long(on) != 0);
    }
    if (!open(collection, PresentationName())) {
        if (error != nullptr)
            *error = last_error();
        return false;
    }
    return true;
}

void Spreadsheet_control::on_data_server_changed(CFitServer* server, long a, long b) {
    CFitDlgControl::on_data_server_changed(server, a, b);
    Rebind();
}

LRESULT Spreadsheet_control::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DROPFILES) {
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    }
    return Spreadsheet_frame::WindowProc(message, wParam, lParam);
}

void Spreadsheet_control::OnDropFiles(HDROP drop) {
    std::vector<std::string> paths;
    const UINT count = ::DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::string path(::DragQueryFileA(drop, i, nullptr, 0), '\0');
        ::DragQueryFileA(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
        paths.push_back(std::move(path));
    }
    POINT at{};
    ::DragQueryPoint(drop, &at);
    ::DragFinish(drop);
    if (paths.empty() || m_info.drop_files_action.empty() || GetControlState() > state_normal)
        return;
    // The row under the drop, when it lands on one.
    qItem* row = nullptr;
    if (const Data_set_spreadsheet_presenter_with_sensors* p = table_presenter()) {
        const Sheet_hit hit = table().hit_test(at);
        if (hit.row >= 0 && !hit.beyond_rows)
            row = p->item_at(hit.row);
    }
    const Dropped_files_handler::Result r =
        Dropped_files_handler::run(m_info.drop_files_action, paths, row, GetEvaluatorItem());
    // The handler's own error is the user's to see; the other files of the drop ran nonetheless.
    if (!r.error.empty())
        ::MessageBoxA(GetSafeHwnd(), r.error.c_str(), "Dropped files", MB_OK | MB_ICONEXCLAMATION);
}

namespace {

Grid_control make_spreadsheet_control(CWnd* host, const RECT& rect, const CControlDef& def, CVQSuperDoc*,
                                      const CDynControlsBuilder::Sheet_create_info& info) {
    Grid_control made;
    auto sheet = std::make_unique<Spreadsheet_control>();
    sheet->SetCreateInfo(info);
    if (!sheet->CreateFrame(host, rect, static_cast<UINT>(def.id))) {
        made.error = "the spreadsheet's window could not be made";
        return made;
    }
    if (!info.drop_files_action.empty())
        ::DragAcceptFiles(sheet->GetSafeHwnd(), TRUE);
    sheet->SetDataExpression(def.data_expression);
    made.control = sheet.get();
    made.window = std::move(sheet);
    return made;
}

} // namespace

void install_spreadsheet_control_maker() {
    CDynControlsBuilder::SetSpreadsheetMaker(make_spreadsheet_control);
}
