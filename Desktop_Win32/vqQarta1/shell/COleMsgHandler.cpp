#include "shell/COleMsgHandler.h"

const IID IID_IOleMsgHandler = {0x13FB208B, 0x1C46, 0x48E7, {0xB2, 0xEE, 0x09, 0xBC, 0x37, 0x62, 0xF3, 0x86}};

IMPLEMENT_DYNCREATE(COleMsgHandler, COleClientItem)

COleMsgHandler::COleMsgHandler() : COleClientItem(nullptr) {
    EnableAutomation();
}

COleMsgHandler::~COleMsgHandler() = default;

void COleMsgHandler::OnChange(OLE_NOTIFICATION, DWORD) {}

// clang-format off
BEGIN_DISPATCH_MAP(COleMsgHandler, COleClientItem)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(COleMsgHandler, COleClientItem)
    INTERFACE_PART(COleMsgHandler, IID_IOleMsgHandler, Dispatch)
END_INTERFACE_MAP()
// clang-format on
