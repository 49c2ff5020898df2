#include "desktop/Vmi_buf.h"

#include <algorithm>

Vmi_buf::Vmi_buf(int registers) : m_registers(static_cast<std::size_t>(std::max(0, registers))) {}

Vmi_buf::Register* Vmi_buf::at(short r) noexcept {
    return r >= 0 && static_cast<std::size_t>(r) < m_registers.size()
               ? &m_registers[static_cast<std::size_t>(r)]
               : nullptr;
}

const Vmi_buf::Register* Vmi_buf::at(short r) const noexcept {
    return r >= 0 && static_cast<std::size_t>(r) < m_registers.size()
               ? &m_registers[static_cast<std::size_t>(r)]
               : nullptr;
}

void Vmi_buf::mark_temporary(const Register& reg) {
    if (reg.source == source_temporary && (reg.type == 2 || reg.type == 3))
        add_temporary_object_bit();
}

void Vmi_buf::set(short r, std::uint8_t source, char type, std::uint32_t type_code, const void* value) {
    Register* reg = at(r);
    if (!reg)
        return;
    reg->source = source;
    reg->type = type;
    reg->type_code = type_code;
    reg->value = value;
    mark_temporary(*reg);
}

void Vmi_buf::set_reg_state(short r, std::uint8_t source, char type, std::uint32_t type_code,
                            const Symbol_info* variable) {
    set(r, source, type, type_code, variable);
}

void Vmi_buf::set_reg_state_unsafe(short r, std::uint8_t source, char type, std::uint32_t type_code,
                                   const Symbol_info* variable) {
    set(r, source, type, type_code, variable);
}

void Vmi_buf::set_reg_state(short r, std::uint8_t source, char type, std::uint32_t type_code,
                            const char* lex_src) {
    set(r, source, type, type_code, lex_src);
}

void Vmi_buf::mov_reg_state(short destination, short source) {
    Register* from = at(source);
    Register* to = at(destination);
    if (!from || !to || from == to)
        return;
    *to = *from;
    mark_temporary(*to);
    *from = Register{};
}

void Vmi_buf::setup_reg_memo_state(Vmi_reg_memo& memo, std::uint8_t source, char type,
                                   std::uint32_t type_code, const Symbol_info* variable) {
    memo.source = source;
    memo.type = type;
    memo.value = variable;
    memo.type_code = type_code;
}

void Vmi_buf::store_reg_state(short r, reg_state& state) const {
    const Register* reg = at(r);
    const Register empty;
    if (!reg)
        reg = &empty;
    state.source = reg->source;
    state.type = reg->type;
    state.value = reg->value;
    state.type_code = reg->type_code;
}

void Vmi_buf::restore_reg_state(short r, const reg_state& state) {
    set(r, state.source, state.type, state.type_code, state.value);
}

std::uint8_t Vmi_buf::get_reg_state(short r, char& type) const {
    const Register* reg = at(r);
    type = reg ? reg->type : char{0};
    return reg ? reg->source : std::uint8_t{0};
}

std::uint8_t Vmi_buf::get_reg_source(short r) const {
    const Register* reg = at(r);
    return reg ? reg->source : std::uint8_t{0};
}

std::uint8_t Vmi_buf::reset_reg_source(short r, std::uint8_t source) {
    Register* reg = at(r);
    if (!reg)
        return 0;
    const std::uint8_t previous = reg->source;
    reg->source = source;
    return previous;
}

char Vmi_buf::get_reg_type(short r) const {
    const Register* reg = at(r);
    return reg ? reg->type : char{0};
}

std::uint32_t Vmi_buf::get_reg_type_code(short r) const {
    const Register* reg = at(r);
    return reg ? reg->type_code : 0U;
}

std::uint16_t Vmi_buf::get_vm_reg_type(short r) const {
    const Register* reg = at(r);
    return reg ? reg->vm_reg_type : std::uint16_t{0};
}

void Vmi_buf::reset_reg_state(short r) {
    if (Register* reg = at(r)) {
        reg->source = 0;
        reg->type = 0;
        reg->type_code = 0;
        reg->value = nullptr;
    }
}

const Symbol_info* Vmi_buf::get_reg_variable(short r) const {
    const Register* reg = at(r);
    return reg ? static_cast<const Symbol_info*>(reg->value) : nullptr;
}

const char* Vmi_buf::get_value_lex_src(short r) const {
    const Register* reg = at(r);
    return reg && reg->source == source_literal ? static_cast<const char*>(reg->value) : nullptr;
}

void Vmi_buf::set_vm_reg_type(short r, std::uint16_t type, short /*unused*/) {
    if (Register* reg = at(r))
        reg->vm_reg_type = type;
}

void Vmi_buf::increment_last_instr(int n) {
    if (m_code.empty())
        return;
    std::uint32_t& w = m_code.back();
    const int length = static_cast<int>((w & length_mask) >> length_shift) + n;
    // Lengths the compiler never asks for (below 0, above 15) keep their low four bits.
    const auto sum = static_cast<std::uint32_t>(length) & 0xFU;
    w = (w & ~length_mask) | ((sum & 7U) << length_shift);
    if (sum & 8U)
        w |= extra_length_bit;
}

void Vmi_buf::add_extra_length_bit() {
    if (!m_code.empty())
        m_code.back() |= extra_length_bit;
}

void Vmi_buf::add_temporary_object_bit() {
    if (!m_code.empty())
        m_code.back() |= temporary_object_bit;
}
