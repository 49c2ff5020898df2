// Other running instances of the program: asking them whether one already shows a project or works on
// a database, and starting the program again, on a document or after a project was closed.
#pragma once

#include "vqcore/vq_string.h"
#include "win32/win32_types.h"

#include <string>
#include <vector>

namespace shell {

// The window class of every instance's main window.
constexpr const char* kMainWindowClass = "vqQartaMainWndClass";
// How long one instance may take to answer.
constexpr UINT kInstanceAnswerTimeoutMs = 20000;

// True when another instance answered that it shows this project with the same repositories; that
// instance comes to the front. Never asked by an instance started with switches (`has_no_switches`
// false), nor with a path that does not fit the request.
bool send_document_to_running_instance(const vq_string& repositories_path, const vq_string& document_path,
                                       bool has_no_switches, HWND own_main_window);

// True when another instance answered that it works on the database these texts name. The login texts
// travel only as salted digests.
bool send_request_to_running_instance(const vq_string& first_login, const vq_string& second_login,
                                      const vq_string& database_path, HWND own_main_window);

// The running program's own executable.
std::string own_executable_path();

// The executable path the application object keeps; empty without an application object.
vq_string get_application_executable_path();

// Starts another process of the program (the application's executable; without an application object,
// the running executable) on the document ("-new": make a new document from it). Answers
// 0; a failed start is silent.
int start_new_instance(const vq_string& document_path, bool new_document);

// The arguments a restarted program gets: those of this run without the files of projects, repositories
// and templates, without the one-shot and unattended switches (with their arguments), and never the
// password.
std::vector<std::string> restart_arguments(const std::vector<std::string>& arguments);

// Asks for the program to start again, with the restart arguments of `arguments` (this run's, program
// name excluded), once this run has ended: the process is then replaced in place, so it keeps its
// terminal and its process id (run_pending_restart). False when the program's own path is unknown.
bool start_program_again(const std::vector<std::string>& arguments);

// The program and arguments a requested restart will run; empty when none was asked for.
std::vector<std::string> pending_restart();

// Called as the program ends: when a restart was asked for, replaces the process with the program again,
// closing every file and socket of this run on the way. Returns only when none was asked for or the
// program could not be run (said on standard error).
void run_pending_restart();

} // namespace shell
