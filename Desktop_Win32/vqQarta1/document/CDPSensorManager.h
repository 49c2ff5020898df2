// A document's collection sensor manager as the program makes it: the kernel's manager, reaching items
// through the communicators the program's controls share.
#pragma once

#include "vqkernel/sensors.h"

class CDPSensorManager : public CCollectionSensorManager {
public:
    CDPSensorManager() = default;
    ~CDPSensorManager() override;

    // The changed item gets its communicator first, so the controls that show it find their server.
    void OnElementsAmountChanges(qCollection* collection, long kind, qItem* item, long position,
                                 long extra) override;
    CFitServer* CreateCollectionCommunicator(qCollection* collection) override;
    CFitServer* CreateItemCommunicator(qItem* item) override;
};
