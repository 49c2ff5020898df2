// The recent-file list of the program: shown either in the File menu or, when the menu's recent-files
// entry is a popup, as a cascading submenu; an entry is opened only while its file still exists.
#pragma once

#include "mfc/afx_app.h"

class CCmdUI;

class Vq_recent_file_list : public CRecentFileList {
public:
    // Entries "File1".."File<count>" of the section "Recent File List", shown at most 30 characters wide.
    explicit Vq_recent_file_list(int count);
    ~Vq_recent_file_list() override;

    // Writes the entries, numbered with mnemonics 1..9 and 0, into the menu (or its submenu) in place of
    // the previous ones; with an empty list the placeholder comes back, disabled.
    void UpdateMenu(CCmdUI* pCmdUI) override;
};

namespace shell {

// What the application's LoadStdProfileSettings does: with a count, a list of that many entries is
// installed in the application and read from the settings; the preview page count is read in any case.
void load_recent_file_list(CWinApp& app, UINT max_count);

// What the application's OnOpenRecentFile does: the entry is found again by name and opened through
// the application's opening only while its file can be read; otherwise the user is told (and the list
// stays as it was). TRUE when the command was handled and the file opened.
BOOL open_recent_file(CWinApp& app, UINT command_id);

} // namespace shell
