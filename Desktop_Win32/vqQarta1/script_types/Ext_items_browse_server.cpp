#include "script_types/Ext_items_browse_server.h"

#include "vqcore/variant.h"

#include <iterator>

namespace {

struct Member {
    const char* name;
    long code;
};

constexpr Member printer_operations[] = {
    {"Circle", 3000}, {"Ellipse", 4000},      {"EndDoc", 0},     {"EndPage", 0},   {"KillDoc", 0},
    {"Line", 4000},   {"PaintPicture", 5000}, {"Print", 1002},   {"Rect", 4000},   {"Scale", 4},
    {"StartDoc", 0},  {"StartPage", 0},       {"TextHeight", 1}, {"TextWidth", 1},
};

constexpr const char* printer_properties[] = {
    "ColorMode", "Copies",          "CurrentX",     "CurrentY",       "DeviceName",      "DrawMode",
    "DrawStyle", "DrawWidth",       "DriverName",   "Duplex",         "FillColor",       "FillStyle",
    "FontBold",  "FontCharset",     "FontColor",    "FontCount",      "FontEscapement",  "FontItalic",
    "FontName",  "FontOrientation", "FontSize",     "FontStrikethru", "FontTransparent", "FontUnderline",
    "ForeColor", "Height",          "Orientation",  "Page",           "PaperBin",        "PaperSize",
    "Port",      "PrintQuality",    "RightToLeft",  "ScaleHeight",    "ScaleLeft",       "ScaleMode",
    "ScaleTop",  "ScaleWidth",      "TrackDefault", "TwipsPerPixelX", "TwipsPerPixelY",  "Width",
    "Zoom",
};
static_assert(std::size(printer_operations) == 14 && std::size(printer_properties) == 43);

constexpr Member automation_operations[] = {{"CloseSession", 0}, {"OpenSession", 1000}};

} // namespace

CExtItemsBrowseServer::CExtItemsBrowseServer(std::uint32_t kind, std::uint32_t /*a*/, std::uint32_t /*b*/)
    : CFitServer(1, -1, 0, 0, 0), m_kind(kind) {
    FillLists();
}

CExtItemsBrowseServer::~CExtItemsBrowseServer() = default;

int CExtItemsBrowseServer::kind_slot(std::uint32_t kind) noexcept {
    switch (kind) {
    case kind_printer:
        return 0;
    case kind_automation:
        return 1;
    case kind_none:
        return 2;
    case kind_long:
        return 3;
    case kind_date:
        return 4;
    default:
        return -1;
    }
}

void CExtItemsBrowseServer::FillLists() {
    const int slot = kind_slot(m_kind);
    if (m_kind == kind_printer) {
        for (const Member& m : printer_operations) {
            m_names[slot].Add(vq_string(m.name));
            m_codes[slot].push_back(m.code);
        }
        for (const char* name : printer_properties)
            m_names[slot].Add(vq_string(name));
    } else if (m_kind == kind_automation) {
        for (const Member& m : automation_operations) {
            m_names[slot].Add(vq_string(m.name));
            m_codes[slot].push_back(m.code);
        }
    }
}

const string_array* CExtItemsBrowseServer::GetNameList(std::uint32_t kind) const {
    const int slot = kind_slot(kind);
    return slot < 0 ? nullptr : &m_names[slot];
}

const std::vector<long>* CExtItemsBrowseServer::GetSignatureCodeList(std::uint32_t kind) const {
    const int slot = kind_slot(kind);
    return slot < 0 ? nullptr : &m_codes[slot];
}

bool CExtItemsBrowseServer::is_entry(long entry) const {
    const string_array* names = GetNameList(m_kind);
    return names && entry >= 0 && entry < names->GetSize();
}

vq_string CExtItemsBrowseServer::GetSignatureText(long entry) const {
    if (!is_entry(entry))
        return vq_string();
    const vq_string& name = GetNameList(m_kind)->GetAt(static_cast<int>(entry));
    const std::vector<long>& codes = *GetSignatureCodeList(m_kind);
    if (entry >= static_cast<long>(codes.size()))
        return name;
    return FormatSignature(name, codes[static_cast<std::size_t>(entry)]);
}

vq_string CExtItemsBrowseServer::FormatSignature(const vq_string& name, long c) {
    const bool variable = c >= variable_arguments;
    if (variable)
        c -= variable_arguments;
    const long required = c / 1000;
    const long n = required + c % 1000;
    if (!variable && n == 0)
        return name;
    vq_string text = name;
    text += "(";
    bool bracket = false;
    for (long k = 0; k < n; ++k) {
        if (required != n && k > required - 2 && !bracket) {
            text += "[";
            bracket = true;
        } else {
            text += " ";
        }
        if (k < n - 1)
            text += ",";
        else if (bracket) {
            if (variable)
                text += "...";
            text += "]";
        }
    }
    text += ")";
    return text;
}

int CExtItemsBrowseServer::SetVData(const variant&, const char*, variant_array*, long, void*) {
    return 1;
}

int CExtItemsBrowseServer::SetVData(const variant&, long, variant_array*, long, void*) {
    return 1;
}

int CExtItemsBrowseServer::GetVData(variant&, const char*, variant_array*, long, void*, variant*, int) {
    return 1;
}

int CExtItemsBrowseServer::GetVData(variant& out, long data_index, variant_array*, long entry, void*,
                                    variant*, int) {
    if (!is_entry(entry))
        return 0;
    switch (data_index) {
    case data_display_text:
    case data_display_text_2:
        out.AssignKeepType(variant(GetSignatureText(entry)));
        return 1;
    case data_member_kind: {
        const long kind = m_kind == kind_printer && entry >= 14 ? member_property : member_operation;
        out.AssignKeepType(variant(kind));
        return 1;
    }
    default:
        return 0;
    }
}

long CExtItemsBrowseServer::GetPropertiesCount(long, void*) {
    const string_array* names = GetNameList(m_kind);
    return names ? names->GetSize() : 0;
}

long CExtItemsBrowseServer::GetProperty(long entry, variant& out, long& flags, long, void*) {
    // The caller asks for entries below the count; one beyond it gets no name.
    if (is_entry(entry))
        out.AssignKeepType(variant(GetNameList(m_kind)->GetAt(static_cast<int>(entry))));
    flags = property_flags;
    return entry;
}
