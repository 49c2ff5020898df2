// Helpers shared by the project document's source files.
#pragma once

#include "mfc/afx_string.h"
#include "vqkernel/qarta_archive.h"

#include <cstdint>
#include <string>

class CCmdTarget;
class qThread;

namespace vqdoc::detail {

// The wait cursor for as long as it lives.
class Wait_cursor {
public:
    explicit Wait_cursor(CCmdTarget* target);
    ~Wait_cursor();
    Wait_cursor(const Wait_cursor&) = delete;
    Wait_cursor& operator=(const Wait_cursor&) = delete;

private:
    CCmdTarget* m_pTarget;
};

// The thread in the kernel's saving run mode for as long as this lives; the mode it had comes back on
// every exit. A null thread is left alone.
class Saving_run_mode {
public:
    explicit Saving_run_mode(qThread* thread);
    ~Saving_run_mode();
    Saving_run_mode(const Saving_run_mode&) = delete;
    Saving_run_mode& operator=(const Saving_run_mode&) = delete;

private:
    qThread* m_pThread;
    int m_nSaved;
};

// Marks a save command as running in the archive's document state from entry to every exit. The
// archive marks its own write the same way, so the mark is lifted while the archive writes. Both put
// back the state they found: a write outside any command must not leave the mark behind, or automatic
// saves wait for ever and the archive refuses the next save as already running.
class Save_command_mark {
public:
    Save_command_mark();
    ~Save_command_mark();
    Save_command_mark(const Save_command_mark&) = delete;
    Save_command_mark& operator=(const Save_command_mark&) = delete;

    class Writing {
    public:
        Writing();
        ~Writing();
        Writing(const Writing&) = delete;
        Writing& operator=(const Writing&) = delete;

    private:
        bool m_bWasMarked;
    };

private:
    bool m_bWasMarked;
};

// A string resource of the program, or the text it ships with when the program has none.
CString load_text(unsigned id, const char* shipped);

// True when the path ends with the text, letters compared without case.
bool ends_with_no_case(const std::string& path, const char* ending);

// Projects are saved zipped.
inline bool saving_zipped() {
    return (qarta_archive::instance().m_nStartupFlags & qarta_archive::startup_save_zipped) != 0;
}

// A folder as the settings keep it, joined with a file pattern.
std::string folder_and_name(const std::string& folder, const char* name);

} // namespace vqdoc::detail
