// A window that holds data-bound controls built for it (a run-time page, a user dialog, a drop-down
// dialog). The dialog-wide operations of the controls and their state updater reach the controls
// through it, and a button that ends its dialog asks it to close.
#pragma once

#include "win32/win32_types.h"

#include <vector>

class CFitDlgControl;

class Fit_controls_host {
public:
    virtual ~Fit_controls_host() = default;

    // The host's data-bound controls, in the order they were built.
    virtual void GetFitControls(std::vector<CFitDlgControl*>& controls) = 0;
    // Whether the host has an expression that can disable all its controls, and its answer now.
    virtual bool HasDisabledExpression() const { return false; }
    virtual bool IsHostDisabled() { return false; }
    // Whether the host lays its controls out again when one is shown or hidden, and doing it.
    virtual bool ArrangesControls() const { return false; }
    virtual void ArrangeControls() {}
    // The page window that moves the focus on when a focused control hides; null for other hosts.
    virtual HWND GetPageWindow() const { return nullptr; }
    // Ends the host with OK (1) or Cancel (2); false when the host is not ended that way (the caller
    // then ends it as a plain dialog).
    virtual bool CloseWithResult(int result) {
        (void)result;
        return false;
    }
    // A drop-down under a button: closing it only queues it, and the button leaves it alone after.
    virtual bool IsDropDownHost() const { return false; }
};
