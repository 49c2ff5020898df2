// One super-line part of a document: the figure a styled line draws for it and the two scales (length
// and width, in per mille) the figure is drawn at.
#pragma once

#include <cstddef>
#include <string>

class FigPartDef {
public:
    FigPartDef() = default;
    FigPartDef(long id, long scale1, long scale2, std::size_t figures, std::string name)
        : m_id(id), m_scale1(scale1), m_scale2(scale2), m_figures(figures), m_name(std::move(name)) {}

    long GetId() const noexcept { return m_id; }
    long GetScale1() const noexcept { return m_scale1; }
    long GetScale2() const noexcept { return m_scale2; }
    // How many figures the part's pattern is made of.
    std::size_t GetFigureCount() const noexcept { return m_figures; }
    const std::string& GetName() const noexcept { return m_name; }

private:
    long m_id = 0;
    long m_scale1 = 1000;
    long m_scale2 = 1000;
    std::size_t m_figures = 0;
    std::string m_name;
};
