// The OLE message handler: an automation-enabled OLE client item without behaviour of its own, whose
// one interface is its dispatch interface.
#pragma once

#include "mfc/afx_ole.h"
#include "mfc/afx_oledisp.h"

class COleMsgHandler : public COleClientItem {
    DECLARE_DYNCREATE(COleMsgHandler)
public:
    COleMsgHandler();
    ~COleMsgHandler() override;
    // A change of the item is nothing to this handler.
    void OnChange(OLE_NOTIFICATION nCode, DWORD dwParam) override;

    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
};

// {13FB208B-1C46-48E7-B2EE-09BC3762F386}
extern const IID IID_IOleMsgHandler;
