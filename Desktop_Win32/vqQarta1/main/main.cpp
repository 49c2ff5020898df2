// The program's entry and its one application object.
#include "shell/CRureVevApp.h"

CRureVevApp theApp;

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
