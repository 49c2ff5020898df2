// The core's file tracer: a tracer stands for the one trace file of the process, so assigning one
// tracer to another copies nothing.
#pragma once

class CFileTracer {
public:
    CFileTracer() = default;
    CFileTracer(const CFileTracer&) = default;
    // Copies nothing; answers the tracer assigned to.
    CFileTracer& operator=(const CFileTracer& /*other*/) noexcept { return *this; }
    ~CFileTracer() = default;
};
