// A standard button that keeps one number for its owner.
#pragma once

#include "mfc/afx_controls.h"

#include <cstdint>

class CVQToolButton : public CButton {
public:
    CVQToolButton() = default;
    ~CVQToolButton() override = default;

    void SetToolValue(std::int32_t value) noexcept { m_toolValue = value; }
    std::int32_t GetToolValue() const noexcept { return m_toolValue; }

private:
    std::int32_t m_toolValue = 0;
};
