// The program's entry and its one application object.
#include "shell/CRureVevApp.h"
#include "shell/CVQCommandLineInfo.h"
#include "shell/instances.h"

CRureVevApp theApp;

int main(int argc, char** argv) {
    // The password is of no use to this program; it is taken out and wiped before anything reads or
    // copies the arguments.
    shell::detail::take_password(argc, argv);
    const int code = AfxWinMain(argc, argv);
    // Closing a project restarts the program: this process becomes the new run, in the same terminal.
    shell::run_pending_restart();
    return code;
}
