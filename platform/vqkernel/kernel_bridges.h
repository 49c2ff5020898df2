// What the kernel asks of the user interface: the communicator of an entity document item, the page
// signature of the dialog a window lies in, and navigation to an item in the current project. The
// program installs one object of each before any kernel code runs; a null global means the kernel goes
// without that service.
#pragma once

#include "win32/win32_types.h"

#include <string>

class CFitServer;
class qItem;

class Do_wyrzucenia_przelotka_do_qartaa {
public:
    virtual ~Do_wyrzucenia_przelotka_do_qartaa() = default;
    // The item's communicator; null when there is none.
    virtual CFitServer* create_communicator(qItem* item) = 0;
};

class Do_wyrzucenia_przelotka_qkernel_qarta {
public:
    virtual ~Do_wyrzucenia_przelotka_qkernel_qarta() = default;
    // The page signature of the dialog enclosing the window; empty outside any.
    virtual std::string get_page_signature(HWND window) = 0;
    // Shows the item in the calling thread's project; 0 when there is no project.
    virtual int goto_item(qItem* item) = 0;
};

extern Do_wyrzucenia_przelotka_do_qartaa* do_wyrzucenia_przelotka_do_qartaa;
extern Do_wyrzucenia_przelotka_qkernel_qarta* do_wyrzucenia_przelotka_qkernel_qarta;
