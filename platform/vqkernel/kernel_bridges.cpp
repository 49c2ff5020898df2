#include "vqkernel/kernel_bridges.h"

Do_wyrzucenia_przelotka_do_qartaa* do_wyrzucenia_przelotka_do_qartaa = nullptr;
Do_wyrzucenia_przelotka_qkernel_qarta* do_wyrzucenia_przelotka_qkernel_qarta = nullptr;
