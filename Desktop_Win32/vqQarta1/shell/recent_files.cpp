#include "shell/recent_files.h"

#include "mfc/afx_menu.h"
#include "mfc/afx_resource.h"
#include "shell/app_open.h"
#include "vqcore/informer.h"
#include "vqcore/string_collate.h"
#include "vqcore/vq_string.h"
#include "vqkernel/qarta_archive.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr UINT kCannotOpenString = 62869;

// Menu text of one entry: the mnemonic, then the name with every '&' shown as itself.
std::string entry_text(int number, const CString& name) {
    std::string text = "&" + std::to_string(number % 10) + " ";
    for (const char c : name.str()) {
        text += c;
        if (c == '&')
            text += '&';
    }
    return text;
}

bool readable(const CString& path) {
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr)
        return false;
    std::fclose(f);
    return true;
}

} // namespace

Vq_recent_file_list::Vq_recent_file_list(int count)
    : CRecentFileList(0, "Recent File List", "File%d", count, 30) {}

Vq_recent_file_list::~Vq_recent_file_list() = default;

void Vq_recent_file_list::UpdateMenu(CCmdUI* pCmdUI) {
    if (pCmdUI == nullptr || pCmdUI->m_pMenu == nullptr)
        return;
    CMenu* menu = pCmdUI->m_pMenu;
    if (m_strOriginal.IsEmpty())
        menu->GetMenuString(pCmdUI->m_nID, m_strOriginal, MF_BYCOMMAND);
    if (m_arrNames[0].IsEmpty()) {
        if (!m_strOriginal.IsEmpty())
            pCmdUI->SetText(m_strOriginal);
        pCmdUI->Enable(FALSE);
        return;
    }
    UINT index = pCmdUI->m_nIndex;
    if (CMenu* sub = menu->GetSubMenu(static_cast<int>(pCmdUI->m_nIndex))) {
        // A cascading list fills its own submenu from the top.
        menu = sub;
        index = 0;
    }
    for (int i = 0; i < m_nSize; ++i)
        menu->RemoveMenu(pCmdUI->m_nID + static_cast<UINT>(i), MF_BYCOMMAND);

    std::error_code ec;
    std::string cur = std::filesystem::current_path(ec).string();
    if (ec)
        cur.clear();
    else
        cur += '/';
    UINT id = pCmdUI->m_nID;
    int inserted = 0;
    for (int i = 0; i < m_nSize; ++i) {
        CString name;
        if (!GetDisplayName(name, i, cur.c_str(), static_cast<int>(cur.size()), TRUE))
            break;
        const std::string text = entry_text(i + static_cast<int>(m_nStart) + 1, name);
        menu->InsertMenu(index, MF_STRING | MF_BYPOSITION, id, text.c_str());
        ++index;
        ++id;
        ++inserted;
    }
    if (inserted > 0)
        --index;
    pCmdUI->m_nIndex = index;
    pCmdUI->m_nIndexMax = static_cast<UINT>(menu->GetMenuItemCount());
    pCmdUI->m_bEnableChanged = TRUE;
}

namespace shell {

void load_recent_file_list(CWinApp& app, UINT max_count) {
    if (max_count != 0) {
        delete app.m_pRecentFileList;
        app.m_pRecentFileList = new Vq_recent_file_list(static_cast<int>(max_count));
        app.m_pRecentFileList->ReadList();
    }
    app.m_nNumPreviewPages = static_cast<int>(app.GetProfileInt("Settings", "PreviewPages", 0));
}

BOOL open_recent_file(CWinApp& app, UINT command_id) {
    CRecentFileList* list = app.m_pRecentFileList;
    if (list == nullptr || command_id < ID_FILE_MRU_FILE1)
        return FALSE;
    const int slot = static_cast<int>(command_id - ID_FILE_MRU_FILE1);
    if (slot >= list->GetSize())
        return FALSE;
    const std::uint32_t startup = qarta_archive::instance().m_nStartupFlags;
    const std::uint32_t state = qarta_archive::instance().m_nDocumentState;
    if ((startup & qarta_archive::startup_kernel_started) == 0 &&
        (state & qarta_archive::doc_opened_by_application) != 0)
        return TRUE;
    const CString name = list->m_arrNames[slot];
    int index = slot;
    for (int i = 0; i < list->GetSize(); ++i) {
        if (vq_string_eq_vq_string(vq_string(list->m_arrNames[i].str()), vq_string(name.str()))) {
            index = i;
            break;
        }
    }
    if (index < 0 || index >= list->GetSize())
        return FALSE;
    if (!readable(list->m_arrNames[index])) {
        CString text;
        AfxLoadString(kCannotOpenString, text);
        // The name, quoted, tells which of the recent files has gone.
        const std::string message = shell::detail::tidy_message_text(static_cast<LPCTSTR>(text)) + " \"" +
                                    std::string(static_cast<LPCTSTR>(list->m_arrNames[index])) + "\"";
        informer->MessageBoxA(message.c_str(), 0);
        return FALSE;
    }
    return app.CWinApp::OnOpenRecentFile(ID_FILE_MRU_FILE1 + static_cast<UINT>(index));
}

} // namespace shell
