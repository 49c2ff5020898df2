// Files written beside the file they replace: made exclusively in the target's folder, private until
// renamed over it, and found again when a killed save left them behind.
#pragma once

#include <string>

namespace win32::save_files {

// Why `target` may not be saved over: empty when it is missing or a regular file; otherwise a text
// naming the file and what it is (a link, a folder, a pipe, a device).
std::string refusal(const std::string& target);

// What a file of that mode (st_mode) that is no regular file is, in the words the user is told: "a
// symbolic link", "a folder", "a pipe", "a socket" or "a device".
const char* kind_of_file(unsigned mode);

// The file a symbolic link named `path` leads to, every link on the way followed: a file opened through
// a link is kept, locked and saved in place as that file. `path` itself when it is no link, or a link
// that leads nowhere.
std::string link_target(const std::string& path);
// Why `target` may not be saved over because it is read-only: empty unless it exists and this user may not
// write it, or none of its write permissions is set (the superuser, who may write anything, is held to
// those too). "<target> is read-only: it cannot be saved over."
std::string read_only_refusal(const std::string& target);

// Creates a new file beside `target` (`<target>.<tag>-<pid>-<n>`, n unguessable), refusing any existing file
// or link of that name, readable and writable by the owner only. Answers the open descriptor and sets `name`;
// -1 with errno set when no file could be made.
// While the file lives it is noted in the user's state folder (`$XDG_STATE_HOME/vqQARTA1/saving`, else
// `~/.local/state/...`), under a lock this process holds: a process killed meanwhile leaves the note
// behind, and the next start finds the file by it (remove_files_of_ended_saves).
int create_beside(const std::string& target, const char* tag, std::string& name);

// Tells that the file `name` made by create_beside is renamed over its target or removed: its note goes.
void forget_beside(const std::string& name);

// Removes the files made by create_beside that processes no longer running left, wherever they were
// written, and their notes: only files noted by a process whose lock is gone, still of the names
// create_beside makes beside the noted target, regular and owned by this user. The notes of running
// processes (another instance saving now) are left alone. Answers how many files were removed.
int remove_files_of_ended_saves();

// The same, closed at once, for writers that open the file by name themselves.
bool make_beside(const std::string& target, const char* tag, std::string& name);

// Gives a file made by create_beside the mode it keeps once renamed: that of the file it replaces,
// else a new file's under the umask.
void set_final_mode(const std::string& temp, const std::string& target);

// Writes `bytes` as `target` through such a file, flushed and renamed over it. 0 or the errno of the
// failure (EINVAL when the target is a link or not a regular file); the old file stays whole on failure.
int write_replacing(const std::string& target, const std::string& bytes);

// Copies the regular file `from` to `to` the same way. 0 or the errno of the failure.
int copy_replacing(const std::string& from, const std::string& to);

// Moves a damaged file aside (`<path>.damaged`, or `.damaged.<n>` when that is taken) so that the
// program starts afresh and the user keeps what was there. Answers the report to show:
// "<path>: <reason>; moved to <aside>" (or "; could not be moved aside").
std::string set_aside_damaged(const std::string& path, const std::string& reason);

// Removes what saves of `target` killed before they finished left beside it: files of the names
// create_beside makes (and the older `<target>.saving-<pid>` and `<target>.tmp<pid>-<n>`), owned by
// this user, regular, whose process is gone. Answers how many were removed.
int remove_leftovers(const std::string& target);

// True when `name` (a file name without folder) is such a file beside `target_name`; `pid` is its maker.
bool is_leftover_name(const std::string& target_name, const std::string& name, long& pid);

} // namespace win32::save_files
