#include "desktop/Vmi_buf.h"
#include "vqcore/file_tracer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The compiler's variables are opaque to the buffer: any address stands for one.
const Symbol_info* variable_at(const void* p) {
    return static_cast<const Symbol_info*>(p);
}

TEST(Vmi_buf, AMoveHandsTheWholeStateOverAndEmptiesTheSource) {
    int var = 0;
    Vmi_buf buf;
    buf.set_reg_state(1, 5, 7, 0x1234, variable_at(&var));
    buf.set_vm_reg_type(1, 9, 0);
    buf.mov_reg_state(2, 1);
    char type = 0;
    EXPECT_EQ(buf.get_reg_state(2, type), 5);
    EXPECT_EQ(type, 7);
    EXPECT_EQ(buf.get_reg_type_code(2), 0x1234U);
    EXPECT_EQ(buf.get_reg_variable(2), variable_at(&var));
    EXPECT_EQ(buf.get_vm_reg_type(2), 9);
    EXPECT_EQ(buf.get_reg_source(1), 0);
    EXPECT_EQ(buf.get_reg_type(1), 0);
    EXPECT_EQ(buf.get_reg_type_code(1), 0U);
    EXPECT_EQ(buf.get_reg_variable(1), nullptr);
    EXPECT_EQ(buf.get_vm_reg_type(1), 0) << "a move empties all five fields of its source";

    // A reset keeps the machine register type; a new source answers the old one.
    EXPECT_EQ(buf.reset_reg_source(2, 6), 5);
    buf.reset_reg_state(2);
    EXPECT_EQ(buf.get_reg_source(2), 0);
    EXPECT_EQ(buf.get_reg_variable(2), nullptr);
    EXPECT_EQ(buf.get_vm_reg_type(2), 9);
}

TEST(Vmi_buf, ATemporaryObjectMarksTheLastInstruction) {
    struct Case {
        const char* name;
        std::uint8_t source;
        char type;
        bool marked;
    };
    const Case cases[] = {
        {"temporary of type 2", 4, 2, true},
        {"temporary of type 3", 4, 3, true},
        {"source 4, type 1", 4, 1, false},
        {"source 3, type 2", 3, 2, false},
    };
    enum Way { set, restore, move };
    for (const Case& c : cases)
        for (const Way way : {set, restore, move}) {
            SCOPED_TRACE(testing::Message() << c.name << ", way " << way);
            Vmi_buf buf;
            buf.set_reg_state(3, 0, 0, 0, variable_at(nullptr));
            buf.emit(0);
            if (way == set) {
                buf.set_reg_state(1, c.source, c.type, 0, variable_at(nullptr));
            } else if (way == restore) {
                reg_state saved;
                Vmi_buf::setup_reg_memo_state(saved, c.source, c.type, 0, nullptr);
                buf.restore_reg_state(1, saved);
            } else {
                buf.set_reg_state(3, c.source, c.type, 0, variable_at(nullptr));
                buf.emit(0); // the mark of the set went on the instruction before
                buf.mov_reg_state(1, 3);
            }
            EXPECT_EQ((*buf.last_instruction() & Vmi_buf::temporary_object_bit) != 0, c.marked);
        }
    // Without an instruction there is nothing to mark.
    Vmi_buf empty;
    empty.set_reg_state(1, 4, 2, 0, variable_at(nullptr));
    empty.add_extra_length_bit();
    empty.increment_last_instr(3);
    EXPECT_EQ(empty.last_instruction(), nullptr);
}

TEST(Vmi_buf, TheLengthFieldCarriesIntoTheExtraLengthBitThatStaysSet) {
    struct Case {
        std::uint32_t word;
        int n;
        std::uint32_t want;
    };
    const Case cases[] = {
        {0x00000042, 3, 0x00300042},  // bits outside the field are kept
        {0x00700000, 1, 0x00800000},  // 7 + 1: the field is 0, the extra bit set
        {0x00500000, 6, 0x00B00000},  // 5 + 6 = 11
        {0x00900000, -1, 0x00800000}, // a set extra bit is never cleared here
    };
    for (const Case& c : cases) {
        Vmi_buf buf;
        buf.emit(c.word);
        buf.increment_last_instr(c.n);
        EXPECT_EQ(*buf.last_instruction(), c.want) << std::hex << c.word << " + " << c.n;
    }
    Vmi_buf buf;
    buf.emit(0);
    buf.add_extra_length_bit();
    buf.add_temporary_object_bit();
    EXPECT_EQ(*buf.last_instruction(), 0x8800000U);
}

TEST(Vmi_buf, RegistersKeepTheirRecordsAndLiteralText) {
    Vmi_buf buf;
    buf.set_reg_state(4, Vmi_buf::source_literal, 1, 77, "12.5");
    EXPECT_STREQ(buf.get_value_lex_src(4), "12.5");
    reg_state saved;
    buf.store_reg_state(4, saved);
    EXPECT_EQ(saved.source, Vmi_buf::source_literal);
    EXPECT_EQ(saved.type_code, 77U);
    buf.reset_reg_state(4);
    EXPECT_EQ(buf.get_value_lex_src(4), nullptr) << "only a literal register has a text";
    buf.restore_reg_state(5, saved);
    EXPECT_STREQ(buf.get_value_lex_src(5), "12.5");

    // Numbers beyond the table neither write anywhere nor read anything.
    buf.set_reg_state(-1, 4, 2, 5, variable_at(&saved));
    buf.set_reg_state(Vmi_buf::default_registers, 4, 2, 5, variable_at(&saved));
    buf.mov_reg_state(6, -1);
    EXPECT_EQ(buf.get_reg_source(-1), 0);
    EXPECT_EQ(buf.get_reg_variable(Vmi_buf::default_registers), nullptr);
    EXPECT_EQ(buf.get_reg_source(6), 0);
}

TEST(CFileTracer, AssignmentCopiesNothingAndAnswersItsTarget) {
    CFileTracer a;
    const CFileTracer b;
    EXPECT_EQ(&(a = b), &a);
}

} // namespace
