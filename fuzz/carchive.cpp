// The class library's binary archive over a memory file. The input's first byte tells how many of the
// following bytes are a program of reads (each byte a kind of value and a buffer choice); the rest is
// the archive. Reading either gives values or ends in an archive exception; the values read, stored
// and read back again, come out the same.
#include "fuzz_support.h"

#include "mfc/afx_archive.h"
#include "mfc/afx_file.h"

#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

using Value = std::variant<BYTE, WORD, short, int, unsigned, long, unsigned long, long long,
                           unsigned long long, float, double, std::string, std::vector<BYTE>>;
constexpr int kinds = 13;

Value read_one(CArchive& ar, int kind, UINT block) {
    switch (kind) {
    case 0: {
        BYTE v;
        ar >> v;
        return v;
    }
    case 1: {
        WORD v;
        ar >> v;
        return v;
    }
    case 2: {
        short v;
        ar >> v;
        return v;
    }
    case 3: {
        int v;
        ar >> v;
        return v;
    }
    case 4: {
        unsigned v;
        ar >> v;
        return v;
    }
    case 5: {
        long v;
        ar >> v;
        return v;
    }
    case 6: {
        unsigned long v;
        ar >> v;
        return v;
    }
    case 7: {
        long long v;
        ar >> v;
        return v;
    }
    case 8: {
        unsigned long long v;
        ar >> v;
        return v;
    }
    case 9: {
        float v;
        ar >> v;
        return v;
    }
    case 10: {
        double v;
        ar >> v;
        return v;
    }
    case 11: {
        CString v;
        ar >> v;
        return std::string(static_cast<LPCTSTR>(v), static_cast<std::size_t>(v.GetLength()));
    }
    default: {
        std::vector<BYTE> v(block);
        v.resize(ar.Read(v.data(), block));
        return v;
    }
    }
}

void store_one(CArchive& ar, const Value& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
                ar << CString(std::string_view(v));
            else if constexpr (std::is_same_v<T, std::vector<BYTE>>)
                ar.Write(v.data(), static_cast<UINT>(v.size()));
            else
                ar << v;
        },
        value);
}

bool same(const Value& a, const Value& b) {
    // Floating values compare by their bits: a NaN read must come back as the same NaN.
    if (const float* fa = std::get_if<float>(&a))
        return std::holds_alternative<float>(b) && std::memcmp(fa, &std::get<float>(b), sizeof(float)) == 0;
    if (const double* da = std::get_if<double>(&a))
        return std::holds_alternative<double>(b) &&
               std::memcmp(da, &std::get<double>(b), sizeof(double)) == 0;
    return a == b;
}

struct Step {
    int kind;
    UINT block;
};

// Reads the program's values; stops at the first exception.
std::vector<Value> read_all(CFile& file, const std::vector<Step>& program, int buffer) {
    std::vector<Value> values;
    CArchive ar(&file, CArchive::load, buffer);
    try {
        for (const Step& s : program)
            values.push_back(read_one(ar, s.kind, s.block));
    } catch (const CArchiveException&) {
    }
    ar.Close();
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t program_size = std::min<std::size_t>(data[0], size - 1);
    std::vector<Step> program;
    for (std::size_t i = 1; i <= program_size; ++i)
        program.push_back({data[i] % kinds, static_cast<UINT>(data[i] / kinds) * 7u});
    const int buffer = program_size > 0 ? 16 + (data[1] & 0x3F) : 4096;
    std::vector<BYTE> body(data + 1 + program_size, data + size);

    CMemFile in(body.empty() ? nullptr : body.data(), static_cast<UINT>(body.size()));
    const std::vector<Value> values = read_all(in, program, buffer);

    CMemFile out;
    {
        CArchive ar(&out, CArchive::store, buffer);
        for (const Value& v : values)
            store_one(ar, v);
        ar.Close();
    }
    out.SeekToBegin();
    const std::vector<Step> replayed(program.begin(),
                                     program.begin() + static_cast<std::ptrdiff_t>(values.size()));
    std::vector<Step> exact = replayed;
    // A block read short at the end is read back at its short size.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (const auto* block = std::get_if<std::vector<BYTE>>(&values[i]))
            exact[i].block = static_cast<UINT>(block->size());
    const std::vector<Value> again = read_all(out, exact, buffer);
    if (again.size() != values.size())
        fuzz::fail("values stored did not all read back");
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!same(values[i], again[i]))
            fuzz::fail("a value stored and read back came out different");
    return 0;
}
