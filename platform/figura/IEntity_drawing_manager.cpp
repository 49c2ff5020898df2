#include "figura/IEntity_drawing_manager.h"

IEntity_drawing_manager::~IEntity_drawing_manager() = default;
