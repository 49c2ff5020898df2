#include "vqcore/qarta_os.h"

Qarta_os* qarta_os = nullptr;
