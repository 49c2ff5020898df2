// A point of a chart by location: the location along the chart and the linear position across its
// rows, both in the chart's own units (what a high-precision point holds there).
#pragma once

struct CGLocLinPoint {
    double location = 0.0, linear = 0.0;
};
