// The File New and File Open sheets, the actions that carry out the start sheet's choice, new projects
// made from templates, the project and archive dialogs, the history commands and the document-server
// operations this edition refuses.
#pragma once

#include "win32/win32_system.h"

#include <cstdint>
#include <string>

class CDocument;
class CFitClient;
class CNewDocPage;
class COpenDocPage;
class CRureVevApp;
class CStartSheet;
class CStartSheetPage;
class OpenRecentProjectPage;

// ---- The start sheet
// Runs the start sheet (new project, open project and recent pages) with the page of that bit first and,
// unless it was cancelled, carries out the choice of the page that was active last. Answers the sheet's
// modal result (IDCANCEL without showing anything in quiet mode).
INT_PTR run_start_sheet(CRureVevApp& app, int nFirstPage);
// Carries out the choice of the sheet's last activated page; false when there was nothing to do.
bool carry_out_start_sheet_choice(CRureVevApp& app, CStartSheet& sheet);

// ---- New projects from templates (the page actions and the template opening are the application's:
// CRureVevApp::NewFromSheetTemplate, OpenFromSheet..., NewDocumentFromTemplate)
// Turns the opened document into a new untitled one: archive state 0x80, no path, the template's
// default title, its template start-up text run once, and a new identity.
void prepare_document_from_template(CDocument* pDoc);

// What identifies a project apart from its path, and the script a template runs in every project made
// from it. Kept with the document's archive.
struct Document_identity {
    GUID guid{};
    std::string template_startup_text;
};
// The identity of the document (made empty on first use); forgotten when forget_document_identity is
// called as the document goes away.
Document_identity& document_identity(const CDocument* pDoc);
void forget_document_identity(const CDocument* pDoc);
// Registers the identity as a content of the project archive (id 11, "DIDN"), so it is saved with the
// project and read back with it. Safe to call more than once.
bool register_document_identity_content();

// ---- The file dialogs (flags 8: the current folder is kept)
enum class File_kind { template_file, project_file, repository_file };
// Asks for a file of that kind in its default folder; false when the user did not confirm.
bool ask_file_name(File_kind kind, std::string& chosen);

// ---- History commands: the application's data client asks its data server.
enum : long { history_back_data_id = 141071, history_forward_data_id = 142072 };
void run_history_command(CFitClient& client, long nDataId);
bool is_history_command_enabled(CFitClient& client, long nDataId);

// ---- Document server (not in this edition)
// Says that this is not the server version and fails.
bool start_serving_document(CDocument* pDoc);
void stop_serving_document(CDocument* pDoc);
void document_server_idle();

// True when the file can be opened for reading.
bool file_exists(const char* path);
