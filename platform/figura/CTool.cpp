#include "figura/CTool.h"

#include "figura/CShape.h"

long tool_message_loop_semaphore = 0;

CTool::~CTool() = default;

void CTool::Delete() {
    delete this;
}

CTracker::~CTracker() = default;

void CTracker::Delete() {
    delete this;
}

Custom_tool::~Custom_tool() = default;

Shapes_collection_tool::~Shapes_collection_tool() = default;

CShape::~CShape() = default;

CShapeManager::~CShapeManager() = default;
