// A device context's saved state, kept by a saver that gives it back once, and the metafile tool,
// which stands for the one metafile being played and so copies nothing.
#pragma once

#include "win32/win32_gdi.h"

struct CDCState {
    HDC dc = nullptr;
    int saved = 0; // SaveDC's answer; 0: nothing saved
};

class CDCStateSaver {
public:
    CDCStateSaver() = default;
    CDCStateSaver(const CDCStateSaver&) = default;
    CDCStateSaver& operator=(const CDCStateSaver&) = default;

    // Saves the context's state.
    void Save(HDC dc) {
        m_state.dc = dc;
        m_state.saved = dc ? ::SaveDC(dc) : 0;
    }
    // Gives the saved state back once.
    void Restore() {
        if (m_state.dc && m_state.saved > 0)
            ::RestoreDC(m_state.dc, m_state.saved);
        m_state.saved = 0;
    }
    const CDCState& GetState() const noexcept { return m_state; }

private:
    CDCState m_state;
};

class CWmfTool {
public:
    CWmfTool() = default;
    CWmfTool(const CWmfTool&) = default;
    // Copies nothing; answers the tool assigned to.
    CWmfTool& operator=(const CWmfTool& /*other*/) noexcept { return *this; }
};
