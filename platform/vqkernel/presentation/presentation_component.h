// The common head of every presentation component: type id, role flags and preset name.
#pragma once

#include "vqcore/vq_string.h"

#include <cstdint>
#include <memory>

namespace kernel::storage {
class Byte_writer;
class Byte_reader;
} // namespace kernel::storage

class Presentation_component {
public:
    // Bits of `flags`; the others are kept as they are.
    enum : std::uint16_t {
        flag_active = 0x1,         // the component in use for its type and key
        flag_default = 0x2,        // copied when a header needs an active one and has none
        flag_owned = 0x4,          // belongs to a header's content arrays, which delete it
        format_mark_mask = 0x0FF0, // bits 4 to 11: the format the component was made in
    };
    // A type id with this bit is current-only: never written to a header's base array, never saved.
    static constexpr std::uint16_t type_current_only = 0x8000;

    std::uint16_t type_id = 0;
    std::uint16_t flags = 0;
    vq_string preset_name;

    virtual ~Presentation_component() = default;

    bool is_active() const noexcept { return (flags & flag_active) != 0; }
    bool is_default() const noexcept { return (flags & flag_default) != 0; }
    bool is_owned() const noexcept { return (flags & flag_owned) != 0; }
    bool is_current_only() const noexcept { return (type_id & type_current_only) != 0; }
    std::uint8_t get_format_mark() const noexcept {
        return static_cast<std::uint8_t>((flags & format_mark_mask) >> 4);
    }
    void set_format_mark(std::uint8_t mark) noexcept {
        flags = static_cast<std::uint16_t>((flags & ~format_mark_mask) | (mark << 4));
    }
    vq_string get_preset_name() const { return preset_name; }

    // A full copy of the same class (head included).
    virtual std::unique_ptr<Presentation_component> clone_component() const = 0;

    // The class's own fields in the versioned binary form of the archive (the head is stored apart).
    virtual void write_payload(kernel::storage::Byte_writer& w) const = 0;
    // Replaces the class's own fields from a payload; throws kernel::storage::format_error on damage
    // and then leaves the component as it was.
    virtual void read_payload(kernel::storage::Byte_reader& r) = 0;

protected:
    Presentation_component() = default;
    explicit Presentation_component(std::uint16_t type) : type_id(type) {}
    Presentation_component(const Presentation_component&) = default;
    Presentation_component& operator=(const Presentation_component&) = default;
};
