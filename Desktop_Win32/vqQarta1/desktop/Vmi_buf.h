// The script compiler's instruction buffer, as far as the register states go: while a script is
// translated, the buffer keeps what each virtual register of the machine holds and marks flags on the
// instruction it emitted last.
#pragma once

#include <cstdint>
#include <vector>

struct Symbol_info; // a variable of the kernel's compiler

// A register state kept outside the buffer.
struct reg_state {
    std::uint8_t source = 0;
    char type = 0;
    const void* value = nullptr;
    std::uint32_t type_code = 0;
};
using Vmi_reg_memo = reg_state;

class Vmi_buf {
public:
    // Sources and types the buffer itself gives a meaning to.
    static constexpr std::uint8_t source_literal = 3;   // the value is the literal's lexical text
    static constexpr std::uint8_t source_temporary = 4; // with type 2 or 3: a temporary object
    // Bits of an instruction word.
    static constexpr std::uint32_t length_mask = 0x700000; // bits 20 to 22
    static constexpr int length_shift = 20;
    static constexpr std::uint32_t extra_length_bit = 0x800000;
    static constexpr std::uint32_t temporary_object_bit = 0x8000000;
    static constexpr int default_registers = 256;

    // Registers 0 to registers - 1; a register number outside them reads as an empty register and
    // ignores what is written to it.
    explicit Vmi_buf(int registers = default_registers);

    // Appends an instruction word; it becomes the last instruction.
    void emit(std::uint32_t word) { m_code.push_back(word); }
    // The last instruction's word, null when none was emitted.
    const std::uint32_t* last_instruction() const noexcept {
        return m_code.empty() ? nullptr : &m_code.back();
    }

    void set_reg_state(short r, std::uint8_t source, char type, std::uint32_t type_code,
                       const Symbol_info* variable);
    void set_reg_state_unsafe(short r, std::uint8_t source, char type, std::uint32_t type_code,
                              const Symbol_info* variable);
    // Sets a literal register: its value is the literal's text.
    void set_reg_state(short r, std::uint8_t source, char type, std::uint32_t type_code, const char* lex_src);
    // The destination takes everything of the source register, which is left empty.
    void mov_reg_state(short destination, short source);
    static void setup_reg_memo_state(Vmi_reg_memo& memo, std::uint8_t source, char type,
                                     std::uint32_t type_code, const Symbol_info* variable);
    void store_reg_state(short r, reg_state& state) const;
    void restore_reg_state(short r, const reg_state& state);
    std::uint8_t get_reg_state(short r, char& type) const;
    std::uint8_t get_reg_source(short r) const;
    // Answers the previous source.
    std::uint8_t reset_reg_source(short r, std::uint8_t source);
    char get_reg_type(short r) const;
    std::uint32_t get_reg_type_code(short r) const;
    std::uint16_t get_vm_reg_type(short r) const;
    // Empties the register but for its machine register type.
    void reset_reg_state(short r);
    const Symbol_info* get_reg_variable(short r) const;
    // The literal's text of a literal register, else null.
    const char* get_value_lex_src(short r) const;
    void set_vm_reg_type(short r, std::uint16_t type, short unused = 0);

    // Adds n to the last instruction's length field; a length of 8 or more sets the extra-length bit,
    // which stays set, and keeps the low three bits in the field.
    void increment_last_instr(int n);
    void add_extra_length_bit();
    void add_temporary_object_bit();

private:
    struct Register {
        std::uint8_t source = 0;
        char type = 0;
        std::uint16_t vm_reg_type = 0;
        const void* value = nullptr;
        std::uint32_t type_code = 0;
    };

    Register* at(short r) noexcept;
    const Register* at(short r) const noexcept;
    void set(short r, std::uint8_t source, char type, std::uint32_t type_code, const void* value);
    // A register that holds a temporary object marks the last instruction.
    void mark_temporary(const Register& reg);

    std::vector<Register> m_registers;
    std::vector<std::uint32_t> m_code;
};
