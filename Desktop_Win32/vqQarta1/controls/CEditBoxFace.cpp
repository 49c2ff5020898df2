#include "controls/CEditBoxFace.h"

CEditBoxFace::~CEditBoxFace() = default;
