// The program's entry and its one application object.
#include "document/CVQCommandLineInfo.h"
#include "forms/CInfoBarButton.h"
#include "qvm_os/address_sanitizer.h"
#include "shell/CDesktopManager.h"
#include "shell/CRureVevApp.h"
#include "shell/instances.h"
#include "vqcore/process_heap.h"

#include <csignal>

// The heap is set up before anything fills it: before the libraries' own initialisers, which make the
// display, and before the application object. A sanitizer keeps its own heap, untuned, and must set
// itself up first: there the call comes with the application object.
namespace {
#if VQ_ADDRESS_SANITIZED
[[maybe_unused]] const vq_heap::Tuning heap_tuning =
    vq_heap::tune_process_heap(vq_heap::Heap_growth::gradual);
#else
void tune_heap_first(int, char**, char**) {
    // The start makes many small blocks over a few megabytes: on small pages only the pages written
    // become resident, where each large page would be cleared whole (2 MB) at its first byte. Opening a
    // project asks for large pages while it fills the heap.
    vq_heap::tune_process_heap(vq_heap::Heap_growth::gradual);
}
[[gnu::used, gnu::section(".preinit_array")]] void (*const heap_tuning)(int, char**, char**) = &tune_heap_first;
#endif
} // namespace

CRureVevApp theApp;

int main(int argc, char** argv) {
    // The password is of no use to this program; it is taken out and wiped before anything reads or
    // copies the arguments.
    shell::detail::take_password(argc, argv);
    // A file-size limit ends a save with an error the user sees (and its private file removed), not
    // with the process killed half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    // The info bar's desktop buttons work on the program's desktops.
    CInfoBarButton::Desktop_actions desktops;
    desktops.enabled = [] { return g_DesktopManager.IsEnabled(); };
    desktops.close_current = [] { g_DesktopManager.CloseItem(-1); };
    desktops.hide_current = [] { g_DesktopManager.MinimizeCurrentItem(); };
    desktops.hide_all = [] { g_DesktopManager.MinimizeAll(); };
    CInfoBarButton::SetDesktopActions(std::move(desktops));
    theApp.SetProcessEndsWithRun(true);
    const int code = AfxWinMain(argc, argv);
    // Closing a project restarts the program: this process becomes the new run, in the same terminal.
    shell::run_pending_restart();
    return code;
}
