// What the in-process benchmarks of a planning project share: an application that answers every message
// box as an unattended run does, the process's peak memory, the kernel set to a calling thread of the
// run's own and back, a scratch folder, and a new document on the default repository.
#pragma once

#include "document/CRureVevDoc.h"

#include "mfc/afx_app.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

class Quiet_app : public CWinApp {
public:
    int DoMessageBox(LPCTSTR, UINT, UINT) override { return IDOK; }
};

// The most resident memory this process has had, in MB.
inline double peak_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The kernel's items unloaded and a calling thread of the run's own made current.
inline qThread* new_calling_thread() {
    qEngine_resources::instance().unload(0, true);
    qThread* thread = Qarta_server::instance().allocate_qthread("", 2);
    Qarta_server::set_current_calling_thread(thread);
    return thread;
}

// The same after closing whatever document and repositories an earlier run left open.
inline qThread* fresh_calling_thread() {
    auto& archive = qarta_archive::instance();
    archive.close_document(nullptr);
    archive.close_repositories();
    return new_calling_thread();
}

// The repositories closed, the items unloaded and the run's calling thread given back.
inline void release_calling_thread(qThread* thread) {
    qarta_archive::instance().close_repositories();
    qEngine_resources::instance().unload(0, true);
    Qarta_server::set_current_calling_thread(nullptr);
    Qarta_server::instance().free_qthread(thread);
}

// The default repository, as the build puts it beside the benchmark, opened for the thread; false when it
// does not load.
inline bool open_default_repository(qThread* thread) {
    const std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    return qarta_archive::instance().open_repository(thread, "Vorel20.qvr", folder,
                                                     qarta_archive::repository_default) ==
           qarta_archive::result_loaded;
}

// A new project of the default repository's planning type, the thread's journal off (a benchmark undoes
// nothing): the project's activities; null when the repository has no project type.
inline qCollection* new_project_activities(qThread* thread) {
    auto& engine = qEngine_resources::instance();
    qType* project_type = engine.get_qtype("tl_Project");
    if (!project_type)
        return nullptr;
    thread->set_journaling(false);
    return engine.create_item(thread, project_type)->get_collection("Activities");
}

// A new folder under the system's temporary one, its name `prefix` and six characters.
inline std::string new_scratch_folder(const std::string& prefix) {
    std::string templ = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (::mkdtemp(templ.data()) == nullptr)
        std::abort();
    return templ;
}

// A new document with the default repository loaded into it; the benchmark cannot run without, so it
// stops when either fails.
inline CRureVevDoc* new_planning_document() {
    auto* doc = new CRureVevDoc;
    if (!doc->OnNewDocument() || doc->LoadRepositoryDocument(doc->GetExecutableDirectory().str() +
                                                             "/Vorel20.qvr") != qarta_archive::result_loaded)
        std::abort();
    return doc;
}

} // namespace bench
