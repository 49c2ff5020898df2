// The child frame of a project window.
#pragma once

#include "vqframe/CVQDockingChildFrame.h"

class CRureVevChildFrame : public CVQDockingChildFrame {
    DECLARE_DYNCREATE(CRureVevChildFrame)
public:
    CRureVevChildFrame() = default;
    ~CRureVevChildFrame() override = default;

protected:
    DECLARE_MESSAGE_MAP()
};
