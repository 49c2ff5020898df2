#include "vqkernel/archive_codec.h"

#include "vqkernel/qItem.h"

namespace kernel::storage {

namespace {
constexpr int max_depth = 32;
}

void encode_value(Byte_writer& w, const variant& v) {
    const std::uint32_t type = v.GetType();
    if (type == variant::vt_long_ref) {
        const std::int32_t* p = v.GetLongRef();
        w.u32(variant::vt_long | v.GetFlags());
        w.i32(p ? *p : 0);
        return;
    }
    w.u32(v.GetWord());
    switch (type) {
    case variant::vt_empty:
    case variant::vt_null:
        break;
    case variant::vt_long:
    case variant::vt_bool:
    case variant::vt_value32:
        w.i32(v.GetLong());
        break;
    case variant::vt_date:
        w.i32(v.GetDate().GetData());
        break;
    case variant::vt_span:
        w.i32(v.GetSpan().GetData());
        break;
    case variant::vt_string:
        w.str(v.GetString().view());
        break;
    case variant::vt_number:
    case variant::vt_currency: {
        const vq_number* n = v.GetNumber();
        w.u8(n ? 1 : 0);
        if (n)
            w.i64(n->GetRaw());
        break;
    }
    case variant::vt_memory: {
        const vq_memory* m = v.GetMemory();
        w.u8(m ? 1 : 0);
        if (m) {
            w.i32(m->GetType());
            w.bytes(m->GetData(), m->GetSize());
        }
        break;
    }
    case variant::vt_array: {
        const variant_array* a = v.GetArray();
        const int n = a ? a->GetElementsNo() : 0;
        w.u32(static_cast<std::uint32_t>(n));
        for (int i = 0; i < n; ++i)
            encode_value(w, a->GetAt(i));
        break;
    }
    case variant::vt_item: {
        const qItem* item = v.GetItem();
        w.u32(item ? item->get_id_hi() : 0);
        w.u32(item ? item->get_id_lo() : 0);
        break;
    }
    default:
        throw format_error("encode_value - type " + std::to_string(type >> 16) + " cannot be stored");
    }
}

variant decode_value(Byte_reader& r, const Item_resolver& resolve, int depth) {
    if (depth > max_depth)
        r.fail("values nested too deep");
    const std::uint32_t word = r.u32();
    if (word & ~(variant::full_type_mask | variant::flags_mask))
        r.fail("bad value header");
    const std::uint32_t type = word & variant::type_mask;
    variant v;
    switch (type) {
    case variant::vt_empty:
    case variant::vt_null:
        v.Reset(type);
        break;
    case variant::vt_long:
        v.SetLong(r.i32());
        break;
    case variant::vt_bool:
        v.SetBool(r.i32() != 0);
        break;
    case variant::vt_value32:
        v.SetValue32(r.i32());
        break;
    case variant::vt_date:
        v.SetDate(vq_date::FromData(r.i32()));
        break;
    case variant::vt_span:
        v.SetSpan(date_time_span(r.i32()));
        break;
    case variant::vt_string:
        v.SetString(vq_string(r.str_view()));
        break;
    case variant::vt_number:
    case variant::vt_currency:
        if (r.u8()) {
            const std::int64_t raw = r.i64();
            if (raw > vq_number::max_raw || raw < -vq_number::max_raw)
                r.fail("number " + std::to_string(raw) + " hundredths is out of range");
            v.SetNumber(vq_number::FromRaw(raw), type);
        } else {
            v.Reset(type);
        }
        break;
    case variant::vt_memory:
        if (r.u8()) {
            const int mem_type = r.i32();
            const auto bytes = r.blob();
            v.SetMemory(vq_memory(bytes.data(), bytes.size(), mem_type));
        } else {
            v.Reset(type);
        }
        break;
    case variant::vt_array: {
        const std::uint32_t n = r.count(4);
        variant_array a;
        a.SetElementsNo(static_cast<int>(n));
        for (std::uint32_t i = 0; i < n; ++i)
            a.GetAt(static_cast<int>(i)) = decode_value(r, resolve, depth + 1);
        v.SetArray(a);
        break;
    }
    case variant::vt_item: {
        const std::uint32_t hi = r.u32();
        const std::uint32_t lo = r.u32();
        qItem* item = (hi || lo) && resolve ? resolve(hi, lo) : nullptr;
        if (!item)
            return v; // the item is gone: no value, no flags
        v.SetItem(item, word & variant::full_type_mask);
        break;
    }
    default:
        r.fail("unknown value type " + std::to_string(type >> 16));
    }
    if (word & variant::flags_mask)
        v.SetFlag(word & variant::flags_mask, true);
    return v;
}

} // namespace kernel::storage
