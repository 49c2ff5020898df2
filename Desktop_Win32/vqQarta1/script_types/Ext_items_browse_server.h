// The members of the external objects whose members the system knows (the printer object and the
// automation object), described for the data-binding layer so that a grid can list them: one entry per
// member with its name, a display text that shows its argument slots, and whether it is an operation
// or a property. Objects are told apart by the kernel's value-type codes.
#pragma once

#include "vqkernel/fit_binding.h"

#include "vqcore/vq_string.h"

#include <cstdint>
#include <vector>

class variant_array;

class CExtItemsBrowseServer : public CFitServer {
public:
    // Object kinds with member lists.
    enum : std::uint32_t {
        kind_printer = 0x530000,
        kind_automation = 0x930000,
        kind_none = 0,
        kind_long = 0x330000,
        kind_date = 0xF30000,
    };
    // Data indexes the server answers.
    enum : long { data_display_text = 115000, data_display_text_2 = 115100, data_member_kind = 200060 };
    // Member kinds.
    enum : long { member_operation = 5, member_property = 6 };
    // A signature code of 100000 or more marks a variable argument list.
    static constexpr long variable_arguments = 100000;
    static constexpr long class_id = 0xF003F;
    static constexpr long property_flags = 2;

    // The two further values are kept for the caller; the server does not read them.
    explicit CExtItemsBrowseServer(std::uint32_t kind, std::uint32_t a = 0, std::uint32_t b = 0);
    ~CExtItemsBrowseServer() override;

    long GetClassId() override { return class_id; }
    long GetObjectId() override { return 1; }
    // Nothing is written or read by name.
    int SetVData(const variant& value, const char* property, variant_array* args, long index, void* context);
    int SetVData(const variant& value, long property, variant_array* args, long index, void* context);
    int GetVData(variant& out, const char* property, variant_array* args, long index, void* context,
                 variant* extra, int flags);
    // The entry's display text (data indexes 115000 and 115100) or member kind (200060); 0 for an
    // entry outside the list or another data index, leaving the value alone.
    int GetVData(variant& out, long data_index, variant_array* args, long entry, void* context,
                 variant* extra, int flags);
    long GetPropertiesCount(long reserved, void* context);
    // The entry's name into the value; the flags become 2; answers the entry.
    long GetProperty(long entry, variant& out, long& flags, long reserved, void* context);

    std::uint32_t GetKind() const noexcept { return m_kind; }
    // The entry's display text: its name, with its argument slots behind it for an operation.
    vq_string GetSignatureText(long entry) const;
    // The display text of a name with a signature code.
    static vq_string FormatSignature(const vq_string& name, long code);
    // The lists of a kind; null for a kind outside the table.
    const string_array* GetNameList(std::uint32_t kind) const;
    const std::vector<long>* GetSignatureCodeList(std::uint32_t kind) const;

private:
    static constexpr int kinds = 5;
    static int kind_slot(std::uint32_t kind) noexcept;
    void FillLists();
    bool is_entry(long entry) const;

    std::uint32_t m_kind;
    string_array m_names[kinds];
    std::vector<long> m_codes[kinds];
};
