// Told of a ruler shape's new value, while the user drags a chart's ruler: a service the program plugs
// into the library under a custom tool number.
#pragma once

#include "figura/CTool.h"

#include <cstdint>

class CShape;

class Ruler_observer : public Custom_tool {
public:
    virtual void on_ruler_changed(CShape* ruler, std::int32_t value) = 0;
};
