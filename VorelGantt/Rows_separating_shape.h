// Draws a separator line at the start of every row band it keeps and one after the last, across the
// whole visible chart. Whoever owns the rows keeps the bands in step through events: insert at the
// front, at the back or at a position, remove, resize, move, restyle. A band removed stays (still
// drawn, skipped by the events that count live bands) until the next drawing tidies it away.
#pragma once

#include "figura/CEntityDrawObject.h"
#include "win32/win32_gdi.h"

#include <cstdint>
#include <vector>

class iSensor_class;

class Rows_separating_shape : public CEntityDrawObject {
public:
    static constexpr long data_layer = 2;
    static constexpr long z_order = 1950;
    // The events, their arguments (a band: the address of a {pos, size} pair of 32-bit integers).
    enum : long {
        event_insert_front = 10600, // a band
        event_append = 10601,       // a band
        event_remove_first = 10602,
        event_remove_last = 10603,
        event_move = 10604,      // a live index, b the distance
        event_insert_at = 10605, // a position, b a band
        event_remove_at = 10606, // a position, b flags (bit 1: at once)
        event_style = 10607,     // a style record or null
        event_resize = 10608,    // a live index, b the size
        event_set = 10610,       // a live index, b a band
    };
    // Bits of a band's state.
    enum : std::uint8_t { band_removed = 0x40, band_fresh = 0x80, band_state = 0xC0 };

    struct Band {
        std::int32_t pos = 0, size = 0;
    };
    // The separators' look: bit 1 of flags says the record is valid.
    struct Style_record {
        std::uint32_t flags = 0;
        COLORREF colour = 0;
        std::int32_t width = 1;
        std::int32_t style = PS_SOLID;
        std::int32_t visible = 1;
    };
    // A band as kept: degenerate across the rows, (0, pos, 0, pos + size) with rows stacked, (pos, 0,
    // pos + size, 0) with rows side by side.
    struct Kept_band {
        RECT rect{0, 0, 0, 0};
        std::uint8_t flags = 0;
    };

    static iSensor_class& sensor_class();
    // The look changed (id, stage, change flags, subject): the shape is drawn again.
    void OnRepaintSensor(long id, long stage, long flags, void* subject);

    Rows_separating_shape(iSensor_class* sensor_class, CShapeManager* manager);
    ~Rows_separating_shape() override;

    void SetDocumentItem(qItem* item) override;
    void Draw(HDC dc, long flags, CDrawArea* area) override;
    RECT GetRect(const CDrawArea* area = nullptr, long flag = 0) const override;
    bool OnEvent(long code, long a, long b) override;
    bool CanBeSelected(const CDrawArea*) const override { return false; }
    bool CanBeDrawn(const CDrawArea*) const override { return false; }

    // Whether the bands hold no pending removal or fresh mark.
    bool is_clean() const noexcept { return m_clean; }
    // The draw-object flags (4: the separators show).
    enum : std::uint32_t { do_flag_shown = 4 };
    std::uint32_t do_flags() const noexcept { return m_do_flags; }
    const LOGPEN& pen() const noexcept { return m_pen; }
    const std::vector<Kept_band>& bands() const noexcept { return m_bands; }
    // Whether the rows are stacked vertically (horizontal separators): the chart's time (or location)
    // runs along x.
    bool rows_stacked() const;
    // Drops the bands removed and clears the fresh marks.
    void tidy();

private:
    Kept_band make_band(const Band& band) const;
    // The container position of the live band at that index (-1: none).
    long live_position(long index) const noexcept;

    bool m_clean = true;
    std::uint32_t m_do_flags = 0;
    LOGPEN m_pen{};
    std::vector<Kept_band> m_bands;
};
