// What an entity grid passes on to another view: the grid owns at most one slave and destroys it with
// itself. The base hears every notification and does nothing with it.
#pragma once

#include <cstdint>
#include <memory>

class CShape;

// An object a value is passed into: its value field, and the notice it gets once the value is in.
class Grid_slave_value {
public:
    virtual ~Grid_slave_value();
    // Told (code, extra) after a slave wrote `value`.
    virtual void value_passed(long code, long extra);

    std::int32_t value = 0;
};

class Grid_remote_slave {
public:
    static constexpr long slave_kind = 18;

    Grid_remote_slave() = default;
    virtual ~Grid_remote_slave();
    Grid_remote_slave(const Grid_remote_slave&) = delete;
    Grid_remote_slave& operator=(const Grid_remote_slave&) = delete;

    virtual long GetSlaveKind() const;
    // a1 not 0: the slave's view has changed its drawing.
    virtual void RefreshShapeManager(long a1, long a2, long a3, long a4, long a5);
    // a4 goes into the object a5.
    virtual void PassValue(long a1, long a2, long a3, long a4, Grid_slave_value* a5);
    // The shape a5 leaves the chart; the caller takes it back (null when it was in no chart).
    virtual std::unique_ptr<CShape> RemoveShapeFromChart(long a1, long a2, long a3, long a4, CShape* a5);

    std::int32_t GetWord() const noexcept { return m_nWord; }

private:
    std::int32_t m_nWord = 0;
};
