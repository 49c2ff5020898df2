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
    // Shows the item in the calling thread's project, with GotoItem's mode and two flags; 0 when there
    // is no project.
    virtual int goto_item(qItem* item, long mode, int a, int b) = 0;
    // Shows the item in a modal sheet of its pages: caption, close text and third text, the first
    // flag, the number, the page group (-1: every group), the second flag and the options, as the
    // scripts' system.PopupItem takes them. Answers the sheet's result; 0 where nothing can show it.
    virtual int popup_item(qItem* item, const std::string& caption, const std::string& close_text,
                           const std::string& third_text, bool first_flag, int number, int page_group,
                           bool second_flag, unsigned options) {
        (void)item, (void)caption, (void)close_text, (void)third_text, (void)first_flag, (void)number,
            (void)page_group, (void)second_flag, (void)options;
        return 0;
    }
};

extern Do_wyrzucenia_przelotka_do_qartaa* do_wyrzucenia_przelotka_do_qartaa;
extern Do_wyrzucenia_przelotka_qkernel_qarta* do_wyrzucenia_przelotka_qkernel_qarta;
