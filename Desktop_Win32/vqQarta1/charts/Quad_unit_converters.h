// The four chart kinds' converters between the draw area's device units and the chart's data units
// (value against value, location against value, time against value, time against location), each
// with the routine that places a chart item by its shape kind in those data units.
#pragma once

#include "figura/CTimeLocShapeManager.h"
#include "figura/quad_chart.h"
#include "vqcore/vq_date.h"

#include <cstdint>

class Shape_property_record;
class qItem;
class variant;
struct Element_key;

// How the owner puts an element into the index.
namespace placement {
enum : int {
    rect_scaled = 0,
    rect_with_level = 1,
    point_with_level = 2,
    rect_partly_scaled = 3,
    whole_chart = 4,
    no_element = 5,
};
}

// Element kinds of rows that carry no shape kind of their own.
namespace chart_kind {
enum : std::int32_t {
    activity = 10,
    ruler = 11, // a multi-chart line when the shape has one, else a ruler
    calendar = 12,
    activity_link = 16,
    annotation = 17,
    whole_chart = 23, // spread over the whole chart in every time or location chart
    // Spread over the whole chart of a value-value chart; a figure in the other charts.
    whole_value_chart_or_figure = 26,
    multi_chart = 28,
    // Spread over the whole chart of a location-value chart only.
    loc_value_whole_chart_first = 102,
    loc_value_whole_chart_second = 103,
    // The elements of an XY chart's band rows (rows 20 and 21, 22, 23).
    band_first = 9000,
    band_second = 9001,
    band_third = 9002,
};
}

class Chart_converter_base : public Quad_unit_converter {
public:
    void attach_shape_manager(CTimeLocShapeManager* pManager) noexcept { m_pManager = pManager; }
    void attach_quad_index(Quad_index* pIndex) noexcept { m_pIndex = pIndex; }
    CTimeLocShapeManager* shape_manager() const noexcept { return m_pManager; }
    Quad_index* quad_index() const noexcept { return m_pIndex; }

    void device_to_data_rect(Quad_rect& result, const RECT& device) const override;
    std::int32_t second_coordinate_difference(std::int32_t from, std::int32_t to) const override {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(to) - from);
    }
    virtual void data_to_device_point(POINT& result, const POINT& data) const = 0;

    // The level of a rectangle (status 1 and 2): -1 when the index cannot make its roots.
    int level_of(const Quad_rect& r) const;

protected:
    // Zero, negative or non-finite densities give no extent.
    static bool sound(double density) noexcept;
    static std::int32_t trunc32(double v) noexcept;
    double dX() const;
    double dY() const;
    double mpH() const;
    double lpH() const;
    long horz_mode() const;
    long vert_mode() const;
    double device_to_himetric(long pixels) const;
    long himetric_to_device(double himetric) const;
    // A size through natural (or exchanged) densities.
    void to_data_size(SIZE& result, double hw, double hh, double d_first, double d_second,
                      bool natural) const;
    void to_device_size(SIZE& result, const SIZE& data, double d_first, double d_second, bool natural) const;
    CGHighPrecPoint device_to_values(const POINT& device) const;
    POINT values_to_device(double x, double y) const;

    CTimeLocShapeManager* m_pManager = nullptr;
    Quad_index* m_pIndex = nullptr;
};

// value against value
class Hi_hi_quad_unit_converter : public Chart_converter_base {
public:
    static constexpr long collection_tool_id = 1001;
    void device_to_data_point(POINT& result, const POINT& device) const override;
    void device_to_data_size(SIZE& result, const SIZE& device) const override;
    void himetric_to_data_size(SIZE& result, const SIZE& himetric) const override;
    void data_to_device_size(SIZE& result, const SIZE& data) const override;
    std::int32_t first_coordinate_difference(std::int32_t from, std::int32_t to) const override {
        return second_coordinate_difference(from, to);
    }
    void data_to_device_point(POINT& result, const POINT& data) const override;
    static POINT make_data_point(long first, long second) noexcept {
        return POINT{static_cast<LONG>(first), static_cast<LONG>(second)};
    }
    static void split_data_point(const POINT& p, long& first, long& second) noexcept {
        first = p.x;
        second = p.y;
    }
    int get_item_rect(Quad_rect& rect, std::int8_t& level, const qItem* item, std::int32_t kind,
                      const Shape_property_record& record) const;
};

// A value axis against time or location: the pair is drawn as it stands or with its axes exchanged.
class Value_axis_converter_base : public Chart_converter_base {
public:
    void himetric_to_data_size(SIZE& result, const SIZE& himetric) const override;
    void data_to_device_size(SIZE& result, const SIZE& data) const override;
    void data_to_device_point(POINT& result, const POINT& data) const override;
    int get_multichart_rect(Quad_rect& rect, const qItem* multichart,
                            const Shape_property_record& record) const;

protected:
    // Whether the first coordinate runs along the horizontal axis.
    virtual bool natural() const = 0;
    // The first coordinate of a multi-chart's or ruler's raw date.
    virtual std::int32_t date_coordinate(std::int32_t raw) const = 0;
};

// location against value: the value first, the location second.
class Loc_hi_quad_unit_converter : public Value_axis_converter_base {
public:
    static constexpr long collection_tool_id = 1003;
    void device_to_data_point(POINT& result, const POINT& device) const override;
    void device_to_data_size(SIZE& result, const SIZE& device) const override;
    std::int32_t first_coordinate_difference(std::int32_t from, std::int32_t to) const override {
        return second_coordinate_difference(from, to);
    }
    static POINT make_data_point(long value, double location) noexcept;
    static void split_data_point(const POINT& p, long& value, double& location) noexcept;
    int get_item_rect(Quad_rect& rect, std::int8_t& level, const qItem* item, std::int32_t kind,
                      const Shape_property_record& record) const;
    // Bit 1 (2): an axis shows time; bit 2 (4): an axis shows location.
    std::uint32_t axis_kind_mask() const;

    // A figure position read in this chart: its offsets and extents as its stretching mode makes them
    // (truncated; a mode outside 0 to 5 gives none).
    struct Figure_context {
        const CTimeLocShapeManager* manager = nullptr;
        const qItem* position = nullptr;
        const Shape_property_record* record = nullptr;

        long stretching_mode() const;
        std::int32_t delta_x() const;
        std::int32_t delta_y() const;
        std::int32_t width() const;
        std::int32_t height() const;

    private:
        // The densities across (s0) and along (s1) the figure, 0 both when either is unsound.
        void densities(double& s0, double& s1) const;
        double number(int no) const;
        // Property `no` through column `column` (0 DX, 1 DY, 2 W, 3 H) of the mode's conversions.
        std::int32_t extent(int column, int no) const;
    };

private:
    bool natural() const override;
    std::int32_t date_coordinate(std::int32_t raw) const override { return raw; }
};

// time against value: the time (a raw date, bit 31 clear) first.
class Time_hi_quad_unit_converter : public Value_axis_converter_base {
public:
    static constexpr long collection_tool_id = 1002;
    void device_to_data_point(POINT& result, const POINT& device) const override;
    void device_to_data_size(SIZE& result, const SIZE& device) const override;
    std::int32_t first_coordinate_difference(std::int32_t from, std::int32_t to) const override;
    static POINT make_data_point(const vq_date& time, long value) noexcept;
    static void split_data_point(const POINT& p, vq_date& time, long& value) noexcept;
    int get_item_rect(Quad_rect& rect, std::int8_t& level, const qItem* item, std::int32_t kind,
                      const Shape_property_record& record) const;

private:
    bool natural() const override;
    std::int32_t date_coordinate(std::int32_t raw) const override { return raw & 0x7fffffff; }
};

// time against location: the time (a raw date, bit 31 clear) first, the location second.
class Time_loc_quad_unit_converter : public Chart_converter_base {
public:
    static constexpr long collection_tool_id = 1000;
    void device_to_data_point(POINT& result, const POINT& device) const override;
    void device_to_data_size(SIZE& result, const SIZE& device) const override;
    void himetric_to_data_size(SIZE& result, const SIZE& himetric) const override;
    void data_to_device_size(SIZE& result, const SIZE& data) const override;
    std::int32_t first_coordinate_difference(std::int32_t from, std::int32_t to) const override;
    void data_to_device_point(POINT& result, const POINT& data) const override;
    static POINT make_data_point(const vq_date& time, double location) noexcept;
    static void split_data_point(const POINT& p, vq_date& time, double& location) noexcept;
    int get_item_rect(Quad_rect& rect, std::int8_t& level, const qItem* item, std::int32_t kind,
                      const Shape_property_record& record) const;
    int get_multichart_rect(Quad_rect& rect, const qItem* multichart,
                            const Shape_property_record& record) const;

private:
    bool natural() const;
};

// Element ordering by the item's (type id, item id), on the first key_count of the two (none compares
// equal); the answers are tIndex_order flags for the held element against the key.
std::uint32_t compare_item_keys(std::int32_t held_type, std::int32_t held_id, std::int32_t key_type,
                                std::int32_t key_id, int key_count = 2) noexcept;
// The element index's comparisons, each inside the calling thread's index-position section: of two
// elements, and of an element to key values (whole numbers by the value's own conversion).
std::uint32_t compare_elements(const Element_key& key, const Element_key& held, int key_count = 2);
std::uint32_t compare_element_to_values(const variant* values, int key_count, const Element_key& held);
// As compare_element_to_values with each value taken by its type (whole_number_of).
std::uint32_t compare_element_to_typed_values(const variant* values, int key_count, const Element_key& held);
// A whole number of a value by its type: whole-number types as they are, a text by its decimal value, a
// number by its whole part, a time span by its length; a null and every other type give 0.
std::int32_t whole_number_of(const variant& v);
