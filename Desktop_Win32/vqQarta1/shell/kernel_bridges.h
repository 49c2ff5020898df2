// The program's answers to the kernel's questions about the user interface.
#pragma once

#include "vqkernel/kernel_bridges.h"

class Do_wyrzucenia_przelotka_do_qartaa_qkernel : public Do_wyrzucenia_przelotka_do_qartaa {
public:
    CFitServer* create_communicator(qItem* item) override;
};

class Do_wyrzucenia_przelotka_qkernel_qarta_vqqarta : public Do_wyrzucenia_przelotka_qkernel_qarta {
public:
    std::string get_page_signature(HWND window) override;
    int goto_item(qItem* item, long mode, int a, int b) override;
    int popup_item(qItem* item, const std::string& caption, const std::string& close_text,
                   const std::string& third_text, bool first_flag, int number, int page_group,
                   bool second_flag, unsigned options) override;
};

// Puts one object of each class into the kernel's globals, once; the objects live as long as the
// process. Runs while the application object is constructed, before any kernel code can ask.
void install_kernel_bridges();
