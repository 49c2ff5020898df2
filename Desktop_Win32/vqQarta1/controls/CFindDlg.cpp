#include "controls/CFindDlg.h"

#include "controls/text_find.h"

#include "mfc/afx_app.h"
#include "script_ide/CBasicEditor.h"
#include "win32/win32_dialogs.h"

#include <optional>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    }
    return lines;
}

// Line and column of a text position (a line break counts one).
void locate(const std::vector<std::string>& lines, int pos, int& line, int& column) {
    line = 0;
    column = pos;
    while (line + 1 < static_cast<int>(lines.size()) &&
           column > static_cast<int>(lines[static_cast<std::size_t>(line)].size())) {
        column -= static_cast<int>(lines[static_cast<std::size_t>(line)].size()) + 1;
        ++line;
    }
}

int position_of(const std::vector<std::string>& lines, int line, int column) {
    int pos = 0;
    for (int i = 0; i < line; ++i)
        pos += static_cast<int>(lines[static_cast<std::size_t>(i)].size()) + 1;
    return pos + column;
}

} // namespace

BEGIN_MESSAGE_MAP(CFindDlg, CDialog)
ON_COMMAND(CFindDlg::IDC_FIND_NEXT, CFindDlg::OnFindNext)
ON_COMMAND(CFindDlg::IDC_MARK_ALL, CFindDlg::OnMarkAll)
END_MESSAGE_MAP()

CFindDlg::CFindDlg(CWnd* parent, CBasicEditor* editor) : CDialog(IDD, parent), m_editor(editor) {}

void CFindDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FIND_TEXT, m_findEdit);
    DDX_Text(pDX, IDC_FIND_TEXT, m_findText);
    DDX_Check(pDX, IDC_MATCH_CASE, m_matchCase);
    // The radio group: up or down.
    if (pDX->m_bSaveAndValidate)
        m_direction = ::IsDlgButtonChecked(m_hWnd, IDC_UP) == BST_CHECKED ? 0 : 1;
    else
        ::CheckRadioButton(m_hWnd, IDC_UP, IDC_DOWN, m_direction == 0 ? IDC_UP : IDC_DOWN);
}

BOOL CFindDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (HWND edit = ::GetDlgItem(m_hWnd, IDC_FIND_TEXT); edit != nullptr)
        ::SetFocus(edit);
    return TRUE;
}

bool CFindDlg::FindNext() {
    m_searchText = static_cast<const char*>(m_findText);
    if (m_searchText.empty() || m_editor == nullptr)
        return false;
    const std::vector<std::string> lines = lines_of(m_editor->get_text().str());
    const Edit_caret& caret = m_editor->get_caret();
    controls::Find_request request;
    request.text = m_searchText;
    request.match_case = m_matchCase != 0;
    request.down = m_direction != 0;
    request.selection = caret.has_selection();
    locate(lines, caret.selection_start(), request.line, request.position);
    const std::optional<controls::Text_match> match = controls::find_next(lines, request);
    if (!match) {
        m_lastMessage = "Cannot find the string '" + m_searchText + "'.";
        if (GetSafeHwnd() != nullptr)
            AfxMessageBox(m_lastMessage.c_str());
        return false;
    }
    // The match becomes the selection, the caret just after it; the caret keeps it while the dialog
    // has the focus, until the editor gets the focus back.
    const int start = position_of(lines, match->line, match->column);
    Edit_caret& placed = m_editor->get_caret();
    placed.keep_selection = false;
    m_editor->set_caret_position(start + static_cast<int>(m_searchText.size()));
    placed.assign_anchor(start);
    placed.keep_selection = true;
    m_editor->refresh(false);
    return true;
}

int CFindDlg::MarkAll() {
    m_searchText = static_cast<const char*>(m_findText);
    if (m_searchText.empty() || m_editor == nullptr)
        return 0;
    const auto found =
        controls::lines_containing(lines_of(m_editor->get_text().str()), m_searchText, m_matchCase != 0);
    for (int line : found)
        m_editor->toggle_bookmark(line, 0);
    return static_cast<int>(found.size());
}

void CFindDlg::OnFindNext() {
    UpdateData(TRUE);
    FindNext();
}

void CFindDlg::OnMarkAll() {
    UpdateData(TRUE);
    MarkAll();
}
