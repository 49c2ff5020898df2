// A description of an activity as the Gantt chart draws it: a box with the description's text, laid in
// the activity's row at its date or pinned to the activity's bar. The chart makes one for each
// description it shows and keeps it while the description lives; the description tools speak to it
// through its events.
#pragma once

#include "figura/CShape.h"

#include <string>

class Gantt_description_shape : public CShape {
public:
    explicit Gantt_description_shape(CShapeManager* manager) noexcept : CShape(manager) {}

    // What the box shows.
    const std::string& text() const noexcept { return m_text; }
    void set_text(std::string text) { m_text = std::move(text); }

    // The shape it is pinned to: none (-1), detached (0), else the owner's address; bound again
    // after a move (the last 50000's flag).
    long owner() const noexcept { return m_owner; }
    bool rebound() const noexcept { return m_rebound; }

    // 50000 (owner, flag): bound to its owner; 10612 (x, y): stands at the point, its box centred
    // across it and starting at it along.
    bool OnEvent(long code, long a, long b) override;

    // The description tools carry a description (to a bar or a row, through its items); no drag of the
    // drawing's own moves it.
    bool CanBeTracked(const CDrawArea*) const override { return false; }

    void Draw(HDC dc, long flags, CDrawArea* area) override;
    // The box drawn at another place (a dotted frame: the description a drag carries there).
    void draw_at(HDC dc, const RECT& box, bool carried) const;

private:
    std::string m_text;
    long m_owner = -1;
    bool m_rebound = false;
};
