// The document's script commands: the debugger window, exception debugging, the search in the
// project's script sources and the editor of a script module; and the font lists of the settings.
#pragma once

#include "vqframe/CVQDialog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CRureVevDoc;

namespace vqdoc {

enum : unsigned {
    ID_SHOW_DEBUGGER = 33090,
    ID_FIND_IN_BASIC_FILES = 33141,
    ID_TOGGLE_EXCEPTION_DEBUGGING = 33149,
    ID_EDIT_SCRIPT_MODULE = 33211,
};

// Shows the document's debugger window outside a break; false when the document has no debugger.
bool ShowDebugger(CRureVevDoc& doc);
// Exception debugging: while on, a script error stops in the debugger.
bool IsExceptionDebuggingOn(CRureVevDoc& doc);
void ToggleExceptionDebugging(CRureVevDoc& doc);

// The search options in the order the source search keeps them: match case, basic modules, type
// invariants, user interface, class templates, only local items, whole word.
using Search_options = std::array<std::uint8_t, 7>;
// The find dialog: shows the text and the options and answers true on OK with what the user chose.
using Find_in_files_dialog = std::function<bool(std::string& text, Search_options& options)>;
// The first text offered: the selection the script editor had last, else the last text searched.
std::string InitialSearchText();
// Runs the dialog and, on OK, keeps the options, searches and shows the results. Answers the results
// text, empty when the dialog was cancelled.
std::string FindInBasicFiles(CRureVevDoc& doc, const Find_in_files_dialog& dialog);

// Chooses a module to edit from the names given; answers the chosen name, empty for none.
using Module_chooser = std::function<std::string(const std::vector<std::string>& names)>;
// Opens the chosen module in its editor window; false when nothing was chosen or it could not open.
bool EditScriptModule(CRureVevDoc& doc, const Module_chooser& chooser);
// Opens a module at a one-based line (a message line's double click); false when there is no such module.
bool OpenScriptModule(CRureVevDoc& doc, const std::string& name, int line);
// The explorer page that shows the source of an item of that type: 0x40400220 for a form module
// (0x4040020E), 0x40400235 for a script module (0x404002C1), 0x4080021C for 0x40800201; 0 for others.
std::uint32_t ScriptSourcePage(std::uint32_t type_code) noexcept;
// Shows a module's source at a one-based line. A module item whose source page the repository defines
// is asked of the go-to queue with that page and line pending: the next go-to shows the item, brings
// the page up and puts its script editor at the line. Any other module opens in its editor window.
// False when there is no such module.
bool OpenModuleSource(CRureVevDoc& doc, const std::string& name, int line);
// Message lines that name a module and line (errors, the call stack) and the browser's "open source"
// show that module, in the editor's project (the program's first for an editor of none).
void InstallModuleSourceOpener();

// The program's settings as scripts see them ("settings"): the installed fonts' names and scripts, listed
// by the font manager the first time a script asks.
void BindScriptSettings(CRureVevDoc& doc);
// The interpreter's "data" item, where scripts leave their trace: one of the type "ScriptData" when the
// repository has it, made anew when the one bound has gone.
void BindScriptData(CRureVevDoc& doc);
// Fills the kernel collections that "settings.FontNames" and "settings.FontScripts" give, when they are
// kernel collections (a model that keeps them as item collections). Answers how many were filled.
int LoadFontLists(CRureVevDoc& doc);

} // namespace vqdoc

// "Find in project files": the search text and the seven options.
class CFindInFilesDlg : public CVQDialog {
public:
    enum {
        IDD = 329,
        IDC_TEXT = 1254,
        IDC_WHOLE_WORD = 1259,
        IDC_MATCH_CASE = 1255,
        IDC_ONLY_LOCAL = 1287,
        IDC_INVARIANTS = 1257,
        IDC_MODULES = 1007,
        IDC_INTERFACE = 1008,
        IDC_TEMPLATES = 1260,
    };
    explicit CFindInFilesDlg(CWnd* parent = nullptr);

    std::string m_strText;
    vqdoc::Search_options m_options{};

    BOOL OnInitDialog() override;
    void OnOK() override;
    // The control of each option, in the order of the options.
    static const std::array<int, 7> option_controls;
};

// The script modules to choose from.
class Module_choice_dialog : public CVQDialog {
public:
    enum { IDD = 526, IDC_MODULES = 1015 };
    explicit Module_choice_dialog(std::vector<std::string> names, CWnd* parent = nullptr);
    const std::string& chosen() const noexcept { return m_strChosen; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    std::vector<std::string> m_names;
    std::string m_strChosen;
};
