#include "document/upgrade_copy.h"

#include "vqcore/folder_path.h"

#include "document/archives_list.h"

#include "document/CRureVevDoc.h"
#include "document/doc_detail.h"
#include "mfc/afx_app.h"
#include "vqframe/CVQApp.h"
#include "vqframe/CVQDialog.h"
#include "vqkernel/qarta_archive.h"
#include "win32/save_files.h"
#include "win32/win32_controls.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace vqdoc {

namespace {

constexpr unsigned mb_yesno = 0x4, mb_iconquestion = 0x20, mb_iconhand = 0x10, mb_iconinformation = 0x40;
constexpr int idyes = 6;
enum : unsigned {
    IDS_CANNOT_COPY_FILE = 62839,
    IDS_COPY_FILE_TO = 62817,
    IDS_TRY_AGAIN = 62838,
    IDS_NEWER_VERSION = 62840,
};

std::string text_of(unsigned id, const char* shipped) {
    return detail::load_text(id, shipped).str();
}

// "Cannot copy file 'from' to 'to'." and the system's words for the error on the next line.
std::string copy_failed_text(const std::string& from, const std::string& to, int error) {
    std::string text = text_of(IDS_CANNOT_COPY_FILE, "Cannot copy file");
    text += " '";
    text += from;
    text += text_of(IDS_COPY_FILE_TO, "' to '");
    text += to;
    text += "'.\n";
    text += std::strerror(error);
    return text;
}

// Copies `from` to a new file beside `to` and renames it over, so the old target stays whole until the
// new one is complete. 0 or the errno of the failure.
int copy_whole(const std::string& from, const std::string& to) {
    return win32::save_files::copy_replacing(from, to);
}

// Blanks would split the argument for the upgrade program, which reads them back from asterisks.
std::string starred(std::string text) {
    for (char& c : text)
        if (c == ' ')
            c = '*';
    return text;
}

bool spawn_detached(const std::string& program, const std::vector<std::string>& argv) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    return ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ) == 0;
}

// The running program's arguments after its name, as the system holds them.
std::vector<std::string> own_arguments() {
    std::vector<std::string> args;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    bool first = true;
    while (std::getline(in, arg, '\0')) {
        if (!first)
            args.push_back(arg);
        first = false;
    }
    return args;
}

std::string owner_check(const std::string& path, const struct stat& st) {
    if (st.st_uid != ::getuid() && st.st_uid != 0)
        return path + " belongs to another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return path + " can be changed by other users";
    return {};
}

} // namespace

std::string untrusted_program_reason(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return path + ": " + std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return path + " is not a plain file";
    if (std::string r = owner_check(path, st); !r.empty())
        return r;
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty())
        folder = ".";
    if (::stat(folder.c_str(), &st) != 0)
        return folder.string() + ": " + std::strerror(errno);
    return owner_check(folder.string(), st);
}

int CopyRepositoriesAndUpgrade(const std::string& source, const std::string& target,
                               Upgrade_environment& env) {
    if (source.empty() || target.empty())
        return 0;
    auto ask = [&](const std::string& text, unsigned type) {
        return env.message_box ? env.message_box(text, type) : 0;
    };
    auto step = [&] {
        if (env.progress_step)
            env.progress_step();
    };
    auto end_progress = [&] {
        if (env.progress_end)
            env.progress_end();
    };
    if (env.progress_start)
        env.progress_start(9 * static_cast<int>(env.archives.size()));
    const std::string from_folder = with_separator(source), to_folder = with_separator(target);
    for (const std::string& archive : env.archives) {
        for (int k = 0; k <= 8; ++k) {
            std::string from = from_folder + archive, to = to_folder + archive;
            // Volumes carry the archive's name with its last character replaced by their digit.
            if (k > 0) {
                from.back() = static_cast<char>('0' + k);
                to.back() = static_cast<char>('0' + k);
            }
            for (;;) {
                const int e = copy_whole(from, to);
                if (e == 0 || (e == ENOENT && k > 0)) {
                    step();
                    break;
                }
                std::string text = copy_failed_text(from, to, e);
                text += "\n";
                text += text_of(IDS_TRY_AGAIN, "Try again?");
                if (ask(text, mb_yesno | mb_iconquestion) != idyes) {
                    end_progress();
                    return 0;
                }
            }
        }
    }
    end_progress();

    if (env.update_folder.empty())
        return 1;
    const std::string program_folder = with_separator(env.program_folder);
    const std::string update_folder = with_separator(env.update_folder);
    const std::string offered = update_folder + upgrade_program_name;
    const std::string program = program_folder + upgrade_program_name;
    // A program fetched from a shared folder runs only when no one but its owner could have put it there.
    if (std::string why = untrusted_program_reason(offered); !why.empty()) {
        ask("The upgrade program was not started.\n" + why, mb_iconhand);
        return 0;
    }
    if (int e = copy_whole(offered, program); e != 0) {
        ask(copy_failed_text(offered, program, e), mb_iconhand);
        return 0;
    }
    ::chmod(program.c_str(), 0700);
    ask(text_of(IDS_NEWER_VERSION, "There is newer version of Nalqarta available on the server. It will be "
                                   "copied now to your machine."),
        mb_iconinformation);
    std::vector<std::string> argv{upgrade_program_name, starred(update_folder), starred(program_folder)};
    for (const auto& a : env.arguments)
        argv.push_back(starred(a));
    const bool started = env.spawn ? env.spawn(program, argv) : spawn_detached(program, argv);
    if (!started) {
        ask("The upgrade program could not be started.\n" + program, mb_iconhand);
        return 0;
    }
    if (env.close_application)
        env.close_application();
    return 0;
}

// The window that shows the copying: made without a parent and not modal, its range given before it
// is made; each step moves its bar one further.
class CUpgradeRepProgress : public CVQDialog {
public:
    enum : UINT { IDD = 101, IDC_PROGRESS = 1000 };
    explicit CUpgradeRepProgress(int steps) : CVQDialog(IDD, nullptr), m_nSteps(steps) {}

    BOOL OnInitDialog() override {
        CVQDialog::OnInitDialog();
        CenterWindow();
        if (CWnd* bar = GetDlgItem(IDC_PROGRESS)) {
            bar->SendMessage(PBM_SETRANGE32, 0, m_nSteps);
            bar->SendMessage(PBM_SETPOS, 0, 0);
        }
        return TRUE;
    }
    void Step() {
        if (CWnd* bar = GetDlgItem(IDC_PROGRESS)) {
            const LRESULT position = bar->SendMessage(PBM_GETPOS, 0, 0);
            bar->SendMessage(PBM_SETPOS, static_cast<WPARAM>(position + 1), 0);
        }
    }

private:
    int m_nSteps;
};

int CopyRepositoriesAndUpgrade(CRureVevDoc& doc, const std::string& source, const std::string& target) {
    Upgrade_environment env;
    // The document's list of archives, emptied and filled afresh from the repositories loaded.
    CLoadRepositoryStruct_array& list = doc.GetArchivesList();
    list.set_size(0);
    Archive_origins listed;
    prepare_archives_list(list, listed);
    for (const CLoadRepositoryStruct& archive : list)
        env.archives.push_back(archive.name.str());
    if (auto* app = dynamic_cast<CVQApp*>(AfxGetApp()))
        env.update_folder = app->GetUpdateExePath().str();
    const std::string exe = doc.GetExecutablePath().str();
    env.program_folder = fs::path(exe).parent_path().string();
    env.arguments = own_arguments();
    env.message_box = [&doc](const std::string& text, unsigned type) {
        return doc.ShowMessageBox(text, type);
    };
    std::unique_ptr<CUpgradeRepProgress> progress;
    env.progress_start = [&progress](int range) {
        progress = std::make_unique<CUpgradeRepProgress>(range);
        // Without a display (an unattended run) the copy goes on without the window.
        if (!progress->Create(CUpgradeRepProgress::IDD, nullptr))
            progress.reset();
        else
            progress->ShowWindow(SW_SHOW);
    };
    env.progress_step = [&progress] {
        if (progress)
            progress->Step();
    };
    env.progress_end = [&progress] {
        if (progress && progress->GetSafeHwnd() != nullptr)
            progress->DestroyWindow();
        progress.reset();
    };
    env.close_application = [&doc] {
        doc.SetModifiedFlag(FALSE);
        if (CWnd* main = AfxGetMainWnd())
            ::PostMessage(main->GetSafeHwnd(), WM_CLOSE, 0, 0);
    };
    return CopyRepositoriesAndUpgrade(source, target, env);
}

} // namespace vqdoc

int CRureVevDoc::CopyRepositoriesAndUpgrade(const vq_string& source, const vq_string& target) {
    return vqdoc::CopyRepositoriesAndUpgrade(*this, source.str(), target.str());
}
