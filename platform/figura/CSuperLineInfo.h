// What the drawing of report superlines shares: the factor their line widths are scaled by on the
// device being drawn on. A draw manager sets it before it draws an area and puts it back to 1 after.
#pragma once

class CSuperLineInfo {
public:
    // A factor that is not a positive finite number stands for 1.
    static void SetLineWidthFactor(float factor) noexcept;
    static float GetLineWidthFactor() noexcept;
};
