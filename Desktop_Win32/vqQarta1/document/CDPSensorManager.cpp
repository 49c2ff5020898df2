#include "document/CDPSensorManager.h"

#include "figura/CEntityDocItem.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/qItem.h"

CDPSensorManager::~CDPSensorManager() = default;

void CDPSensorManager::OnElementsAmountChanges(qCollection* collection, long kind, qItem* item, long position,
                                               long extra) {
    if (collection == nullptr)
        return;
    if (item != nullptr)
        CreateItemCommunicator(item);
    CCollectionSensorManager::OnElementsAmountChanges(collection, kind, item, position, extra);
}

CFitServer* CDPSensorManager::CreateCollectionCommunicator(qCollection* collection) {
    return CVQCollectionDocPort::GetCollectionCommunicator(collection, 0);
}

CFitServer* CDPSensorManager::CreateItemCommunicator(qItem* item) {
    return CEntityDocItem::CreateItemCommunicator(item);
}
