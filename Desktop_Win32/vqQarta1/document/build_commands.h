// The document's build, interface-rebuild and settings commands: the build with its refusal in the
// real-types state, the check-document message, the rebuild of the compiled interface with its flags
// word, the menu actions, and the document type chosen in the application settings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CRureVevDoc;

namespace vqdoc {

// Command ids of the build output, the link check and the small switches.
enum : unsigned {
    ID_SHOW_LINK_ERRORS = 33187,
    ID_SHOW_SCAN_OUTPUT = 33120,
    ID_SHOW_BUILD_OUTPUT = 33122,
    ID_SHOW_SYSTEM_NOTIFICATIONS = 33076,
    ID_APPLY_PROJECT_CHANGES = 33065,
    ID_HIDE_ERROR_MESSAGES = 33198,
    ID_BASE_SWITCH = 33102,
    ID_NEW_TOOLBAR = 33070,
    ID_APPLICATION_SETTINGS = 33156,
    ID_FULL_BUILD_SWITCH = 33166,
    ID_BUILD_SETTING_0 = 33181,
    ID_BUILD_SETTING_1 = 33201,
    ID_BUILD_SETTING_3 = 33202,
    ID_BUILD_PROJECT = 33212,
};

// The build output titles.
extern const char* const build_output_title;
// The member of the interpreter's settings that holds the text the build output showed last.
extern const char* const build_output_setting;
// The dialog definition of the output's page in a property sheet.
extern const char* const build_output_dialog;
extern const char* const link_errors_title;

// The link check: the invariant output becomes the missing-symbols report, a line feed and the
// debug-information state, and is shown under "LINKING ERRORS DETECTED:". Answers the shown text.
std::string ShowLinkErrors();

// The process-wide interface-rebuild word: bit 0 while the user toolbar presets are applied, bit 1
// while the interface is rebuilt. Dynamic property pages keep their windows enabled while either is set.
enum : std::uint32_t { rebuild_applying_presets = 0x1, rebuild_interface = 0x2 };
std::uint32_t interface_rebuild_flags() noexcept;

// Sets bits of the word for its lifetime and puts back exactly what it found, also when an exception
// leaves the scope.
class Interface_rebuild_mark {
public:
    explicit Interface_rebuild_mark(std::uint32_t bits) noexcept;
    ~Interface_rebuild_mark();
    Interface_rebuild_mark(const Interface_rebuild_mark&) = delete;
    Interface_rebuild_mark& operator=(const Interface_rebuild_mark&) = delete;

private:
    std::uint32_t m_saved;
};

// The build (command of the developer menu and the "precompile" switch): refused with a message in
// the real-types developer state (2), otherwise pending editor input is committed and the kernel
// builds. True when the kernel's build succeeded.
bool BuildProjectCommand(CRureVevDoc& doc);
// The build a start-up switch asks for: the developer state becomes 1 and the full-build mark is set
// first, so every module is compiled.
bool RequestBuild(CRureVevDoc& doc, const std::string& name);
// The build command of the Build menu: the build, its report in the build output window.
bool BuildAndShowOutput(CRureVevDoc& doc);
// The full-build switch: nothing while the mark and its companion are both set; else the mark flips
// (unless locked), the developer state leaves bit 2 for bit 1, and the next build follows the mark.
void ToggleFullBuild(CRureVevDoc& doc);
// The resource build: the interface data of the project's repositories, then the build.
bool CompileRepositoryResources(CRureVevDoc& doc);

// The message for a failed document check: code 100 is the system-files-too-old text with the detail
// in parentheses; other codes give `kernel_message`.
std::string GetCheckDocumentFailedMessage(int code, const std::string& detail,
                                          const std::string& kernel_message);

// The "rd" start-up switch: an empty text clears the release date, a date in the current format sets
// it; anything else changes nothing and answers false.
bool ApplyReleaseDate(CRureVevDoc& doc, const std::string& text);

// Compiles the interface data again, rebuilds menus and icons and refreshes what is on screen. False
// when a definition did not read (the document's last error lists them); the rest is rebuilt anyway.
bool RebuildUserInterface(CRureVevDoc& doc);
// The refresh and the sheets' pages of the rebuild, then "Pronto": no compilation, no flags word.
// Answers how many dynamic pages were rebuilt.
int RefreshPropertySheetPages(CRureVevDoc& doc);
// The grid presets the user changed go back to the repository's defaults, the interface is refreshed and
// the main frame laid out again. Answers how many presets were put back.
int ResetDefaultGridPresets(CRureVevDoc& doc);
// Runs a menu manager's action (ids 1 to 254 of the main frame); false for an id it does not know.
bool ExecuteMenuAction(unsigned id);

// The application settings dialog for the document type: answers IDOK with the chosen type id.
using Application_settings_dialog = std::function<int(long& type_id)>;
// Runs the dialog; a changed document type is taken, and a database type chosen as document type loses
// its database flag with a message. True when the document type changed.
bool EditApplicationSettings(CRureVevDoc& doc, const Application_settings_dialog& dialog);
// The settings command: tells the user to reopen the project when the document type changed.
void OnApplicationSettings(CRureVevDoc& doc, const Application_settings_dialog& dialog);

} // namespace vqdoc
