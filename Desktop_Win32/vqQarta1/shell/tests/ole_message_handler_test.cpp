// The OLE message handler: made by its run-time class name, it answers for its dispatch interface and
// for nothing else.
#include "shell/COleMsgHandler.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(Ole_message_handler, MadeByNameItExposesItsDispatchInterfaceOnly) {
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("COleMsgHandler"));
    auto* handler = dynamic_cast<COleMsgHandler*>(made.get());
    ASSERT_NE(handler, nullptr);
    void* found = nullptr;
    EXPECT_EQ(handler->ExternalQueryInterface(&IID_IOleMsgHandler, &found), S_OK);
    EXPECT_NE(found, nullptr);
    if (found != nullptr)
        handler->ExternalRelease();
    const IID other = {0x13FB208B, 0x1C46, 0x48E7, {0xB2, 0xEE, 0x09, 0xBC, 0x37, 0x62, 0xF3, 0x87}};
    found = nullptr;
    EXPECT_NE(handler->ExternalQueryInterface(&other, &found), S_OK);
    EXPECT_EQ(found, nullptr);
    handler->OnChange(OLE_CHANGED, 0); // nothing to do, nothing happens
}

} // namespace
