// The user-interface storage: dialog definitions (the controls of run-time pages and dialogs) and the
// page templates that name them. Both are kept as repository items, so they travel with the repository
// file; a dialog's controls are its source text, read again (and checked again) when it is used.
//
//   dialog 100 "Project" [type tl_Project] [size 420 220] [design 420 220] [arrange] [const 40]
//       [icon 2001]
//     page "_ppPageInitCode = \"\""
//     gridtype 2 [flags 0x10] [context 3] [uiserver] [server]
//     control edit 2 "Name" at 104 8 200 22 data "self.Name" [action "..."] [state "..."] [pp "..."]
//         [style 0x10] [link 3] [parent 5] [name "EdtName"] [datatype 0x4080005C] [gridtype 2] [number 1]
//         [anchor left|right|top|bottom <offset> <percent> <reference>]
//   end
//   page "Project" dialog 100 [for tl_Project] [order 1] [maximize]
#pragma once

#include "vqkernel/grid_type_def.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class qItem;
class qThread;

// One edge of a control: percentage of the reference's extent plus an offset in design units; the
// reference 0 is the host window.
struct CControlAnchor {
    std::int16_t offset = 0;
    std::int16_t percent = 0;
    std::int32_t reference = 0;
    bool set = false;
};

// The font a font-sample definition describes: style flags, colour, height in points and face.
struct Font_spec {
    enum : std::uint32_t { bold = 0x1, italic = 0x2, underline = 0x4, strike_out = 0x8 };
    std::uint32_t style = 0;
    std::uint32_t colour = 0; // 0x00BBGGRR
    std::uint8_t height = 0;  // points
    std::string face;
};

struct CControlDef {
    std::int32_t id = 0;
    std::uint32_t data_type = 0;
    std::int16_t kind = -1;
    std::uint16_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t link_target = 0;
    // The control this one stands inside (its expressions are read in that control's context); 0 for
    // none.
    std::int32_t parent_id = 0;
    std::uint32_t style = 0;
    CControlAnchor left, right, top, bottom;
    std::int32_t presentation_number = 0;
    std::int32_t grid_type_id = 0;
    std::shared_ptr<const CGridTypeDef> grid_type; // null when the definition has none
    std::string text;
    std::string data_expression;
    std::string action_code;
    std::string state_expression;
    std::string presentation;
    std::string name; // what scripts find the control by; empty for none
    // A text editor's options: a 16-bit word and a 32-bit word (all off without a description).
    std::uint16_t editor_options = 0;
    std::uint32_t editor_options_ex = 0;
    // A button's description: six words (kind, icon, layout, face, command, flags) and the target and
    // drop-down expressions; `has_button_info` false without one.
    bool has_button_info = false;
    std::int32_t button_info[6] = {0, 0, 0, 0, 0, 0};
    std::string button_target;
    std::string button_drop_down;
    // A font sample's font; null without one.
    std::shared_ptr<const Font_spec> font;
    int source_line = 0;

    // The design rectangle (left, top, right, bottom) in design units.
    void GetRect(int& l, int& t, int& r, int& b) const {
        l = x;
        t = y;
        r = x + width;
        b = y + height;
    }
};

struct CDialogDef {
    std::int32_t id = 0;
    std::string name;
    int width = 0, height = 0;               // optimal size
    int design_width = 0, design_height = 0; // design size
    int min_width = 0, min_height = 0;       // least window size, screen pixels as they stand
    std::uint16_t const_area_height = 0;
    std::string entity_type; // the type whose items the dialog shows; empty for any
    bool arrange = false;    // the controls manager arranges the controls itself
    std::int32_t context_number = 0; // what the operations offered on the page are told of it
    // The icon of the icon manager that a page of this dialog shows on its tab; 0 for none.
    std::int32_t icon_id = 0;
    std::string page_code;   // the "_pp" page properties
    std::vector<CControlDef> controls;
    // Control lines that could not be read; the others stand.
    std::vector<std::string> errors;

    // The control definition of that id; null when the dialog has none.
    const CControlDef* GetControl(std::int32_t control_id) const noexcept {
        for (const CControlDef& c : controls)
            if (c.id == control_id)
                return &c;
        return nullptr;
    }
};

struct CPageTemplate {
    std::string name;
    std::int32_t dialog_id = 0;
    std::string type_name; // the type of the items the page shows; empty for the project
    int order = 0;
    bool maximize = false;
};

// Another item whose pages the items of a type show as their own: the type's extra data server.
struct CPageServerTemplate {
    std::string type_name;             // the type whose items borrow the pages
    std::string server_expression;     // evaluated on such an item, gives the other item
    std::string visibility_expression; // empty: the pages always show
    std::string caption_expression;    // its text extends the display prefix of the borrowed pages
    int order = 0;
    bool item_as_is = false;
    bool enabled = true;
};

namespace kernel::ui_source {

// Type codes and names of the repository items that hold the storage.
inline constexpr std::uint32_t dialog_type_code = 0x404802F0;
inline constexpr std::uint32_t page_type_code = 0x404802F1;
inline constexpr const char* dialog_type_name = "UIDialog";
inline constexpr const char* page_type_name = "UIPage";
inline constexpr std::uint32_t page_server_type_code = 0x404802F2;
inline constexpr const char* page_server_type_name = "UIPageServer";
// The types that hold the storage itself: no type of the user's.
inline constexpr bool is_storage_type(std::uint32_t code) {
    return code == dialog_type_code || code == page_type_code || code == page_server_type_code;
}
// Page templates kept in a project (saved from its pages) and their controls.
inline constexpr const char* template_type_name = "PageType";
inline constexpr const char* template_control_type_name = "PageControl";
// The dialog ids of kept templates start here, above the repositories' own.
inline constexpr std::int32_t first_template_dialog_id = 100000;
// The page design a kept template's controls share out by their percentages.
inline constexpr int template_design_width = 400;
inline constexpr int template_design_height = 300;
// Kept templates come after the repositories' pages of their type.
inline constexpr int kept_template_order = 32767;

// The dialog a kept template answers with: its controls as the template's elements describe them. A
// template without a name or id gives none (false).
bool dialog_from_template(qItem* page_template, CDialogDef& out);

// The number of a control kind's name ("static", "edit", "check", "button", ...) or of a number
// written out; -2 when the word is neither.
int kind_from_name(const std::string& word);

// Reads a dialog block (head line "dialog ...", body lines, without "end"). A malformed control line
// is reported in `errors` as "line N: message" and left out; a malformed head or page line fails the
// whole block (false).
bool parse_dialog(const std::vector<std::string>& lines, int first_line, CDialogDef& out,
                  std::vector<std::string>& errors);
// Reads a page line ("page "Name" dialog N [for Type] [order N] [maximize]").
bool parse_page(const std::string& line, CPageTemplate& out, std::string& error);
// Reads a page-server line ("pages of "<server expression>" for Type [order N] [visible "<expression>"]
// [caption "<expression>"] [asis] [disabled]").
bool parse_page_server(const std::string& line, CPageServerTemplate& out, std::string& error);

} // namespace kernel::ui_source

// The storage as the program reads it: every dialog and page item of the loaded repositories and the
// project. Definitions are read when the kernel's model changes (a repository comes or goes), on Reset,
// and whenever the page templates are asked for.
class CUIStorage {
public:
    static CUIStorage& instance();

    // The definition of the id, or null; its `errors` list the control lines left out.
    const CDialogDef* GetDialogDef(std::int32_t id);
    const CDialogDef* GetDialogDef(const std::string& name);
    // Extra controls kept for a dialog apart from its definition (none in this storage).
    const std::vector<const CControlDef*>& GetExtraControls(std::int32_t id, bool);
    // The page templates, in their order.
    std::vector<CPageTemplate> GetPageTemplates();
    // The extra data servers the repositories declare, in their order.
    std::vector<CPageServerTemplate> GetPageServers();
    // Drops what was read, so the next request reads the items again.
    void Reset();
    // Reads every dialog and page again, as the interface build does, and answers each definition that
    // does not read: "dialog 100 "Project": line 4: ..." and pages naming a dialog that is not there.
    std::vector<std::string> Compile();
    // The kept template item whose dialog id is this one, or null.
    static qItem* FindTemplateItem(std::int32_t dialogId);
    // An id no dialog and no kept template uses yet.
    std::int32_t NewTemplateDialogId();

    // Grid type definitions by id and name: a registered one whose item still lives, else one over
    // the project's "GridType" item of that "SpecialRows" and "GridName" (then registered). Null when
    // there is neither.
    std::shared_ptr<CGridTypeDef> findGridTypeDef(std::int32_t id, const std::string& name);
    void addGridTypeDef(std::shared_ptr<CGridTypeDef> def);

    // The grid presets the user changed in the project come back to the repository's defaults: a
    // project "GridType" item that stands for a repository's (same "GridName" and "SpecialRows") is
    // deleted and the definitions that read it read the repository's again; every column preset the
    // project's presentations use takes the columns of the default preset of the base repositories.
    // Grid settings the project made for itself, and presets without a repository default, stay.
    // Answers how many presets were put back.
    int RestoreDefaultGridPresets(qThread* thread);

private:
    void refresh();
    std::uint64_t m_generation = ~0ull;
    std::map<std::int32_t, std::unique_ptr<CDialogDef>> m_dialogs;
    std::vector<CPageTemplate> m_pages;
    std::vector<CPageServerTemplate> m_servers;
    std::vector<const CControlDef*> m_noExtra;
    std::vector<std::shared_ptr<CGridTypeDef>> m_gridTypes;
};
