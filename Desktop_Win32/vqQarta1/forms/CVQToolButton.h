// A standard button that keeps one number for its owner beside what the button itself holds.
#pragma once

#include "mfc/afx_controls.h"

#include <cstdint>

class CVQToolButton : public CButton {
public:
    CVQToolButton() = default;

    void SetToolValue(std::int32_t value) noexcept { m_toolValue = value; }
    std::int32_t GetToolValue() const noexcept { return m_toolValue; }

    // The map the button's own (empty) map leads to: the plain window's.
    virtual const AFX_MSGMAP* GetBaseMessageMap() const;

protected:
    DECLARE_MESSAGE_MAP()

private:
    std::int32_t m_toolValue = 0;
};
