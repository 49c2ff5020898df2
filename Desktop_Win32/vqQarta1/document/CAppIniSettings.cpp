#include "document/CAppIniSettings.h"

#include "vqcore/informer.h"
#include "win32/save_files.h"
#include "win32/win32_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

using CAppIniHandler = CAppIniSettings::CAppIniHandler;

using namespace std::string_view_literals;

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// The separator a path already uses (its first one), '\' when it has none.
char separator_of(std::string_view path) {
    for (char c : path)
        if (is_separator(c))
            return c;
    return '\\';
}

bool has_dot_component(std::string_view path) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !is_separator(path[i]))
            continue;
        std::string_view part = path.substr(start, i - start);
        if (part == "."sv || part == ".."sv)
            return true;
        start = i + 1;
    }
    return false;
}

// Attribute value n (0-based) of an element, null when it has fewer.
const char* attribute_value(const char** attributes, int n) {
    for (int i = 0; attributes && attributes[i]; i += 2)
        if (i / 2 == n)
            return attributes[i + 1];
    return nullptr;
}

// Length of the UTF-8 sequence at the start of `text` when it is a character XML can carry, else 0.
std::size_t xml_char_length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
        code == 0xFFFF)
        return 0;
    return length;
}

// Appends text as an attribute value that reads back exactly: markup characters, and the blanks a
// reader would turn into spaces, go as references. False for text that XML cannot carry at all.
bool append_attribute(std::string& out, std::string_view text) {
    while (!text.empty()) {
        const std::size_t n = xml_char_length(text);
        if (n == 0)
            return false;
        switch (text.front()) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out.append(text.substr(0, n));
        }
        text.remove_prefix(n);
    }
    return true;
}

// Writes `content` as `path` through a new file beside it, renamed over it once complete; the file
// keeps the permissions of the one it replaces.
bool replace_file(const std::string& path, const std::string& content) {
    return win32::save_files::write_replacing(path, content) == 0;
}

} // namespace

namespace shell::detail {

vq_string parent_directory(const vq_string& path) {
    std::string_view p = path.view();
    std::size_t end = p.size();
    while (end > 0 && is_separator(p[end - 1]))
        --end;
    while (end > 0 && !is_separator(p[end - 1]))
        --end;
    if (end == 0)
        return path;
    return vq_string(p.substr(0, end));
}

vq_string normalize_components(const vq_string& path) {
    std::string_view p = path.view();
    const char sep = separator_of(p);
    std::string prefix;
    std::size_t at = 0;
    while (at < p.size() && is_separator(p[at]))
        prefix += p[at++];
    std::vector<std::string_view> parts;
    std::size_t start = at;
    for (std::size_t i = at; i <= p.size(); ++i) {
        if (i < p.size() && !is_separator(p[i]))
            continue;
        std::string_view part = p.substr(start, i - start);
        start = i + 1;
        if (part.empty())
            continue;
        const bool drive = prefix.empty() && parts.empty() && i == 2 && part.size() == 2 && part[1] == ':';
        if (drive) {
            prefix = std::string(part) + sep;
            continue;
        }
        if (part == "."sv)
            continue;
        if (part == ".."sv) {
            if (!parts.empty() && parts.back() != ".."sv)
                parts.pop_back();
            else if (prefix.empty())
                parts.push_back(part); // a relative path may still climb
            continue;                  // never above the root
        }
        parts.push_back(part);
    }
    std::string out = prefix;
    for (std::string_view part : parts) {
        out += part;
        out += sep;
    }
    if (out.empty())
        out = std::string(".") + sep;
    return vq_string(std::string_view(out));
}

} // namespace shell::detail

// ---------------------------------------------------------------------------------------------------------

void CAppIniHandler::startElement(const char* name, const char** attributes) {
    CAppIniSettings& s = *m_pSettings;
    if (::strcasecmp(name, "section") == 0) {
        const char* section = attribute_value(attributes, 0);
        if (!section)
            return; // a section without a name holds nothing that could be found again
        s.find_section(section, vq_string());
        s.m_strCurrentSection = section;
    } else if (::strcasecmp(name, "set") == 0) {
        const char* set = attribute_value(attributes, 0);
        s.m_strCurrentSet = set ? set : "";
        if (s.m_strCurrentSet.IsEmpty() || s.m_strCurrentSection.IsEmpty())
            return;
        if (CAppIniSettings::Section_record* rec = s.lookup_section(s.m_strCurrentSection))
            if (rec->sets.Find(s.m_strCurrentSet) < 0)
                rec->sets.Add(s.m_strCurrentSet);
    } else if (::strcasecmp(name, "entry") == 0) {
        const char* key = attribute_value(attributes, 0);
        const char* value = attribute_value(attributes, 1);
        if (key && value && !s.m_strCurrentSection.IsEmpty())
            s.add_entry(s.m_strCurrentSection, key, value);
    }
}

void CAppIniHandler::endElement(const char* name) {
    if (::strcasecmp(name, "section") == 0)
        m_pSettings->m_strCurrentSection.Empty();
    else if (::strcasecmp(name, "set") == 0)
        m_pSettings->m_strCurrentSet.Empty();
}

// ---------------------------------------------------------------------------------------------------------

CAppIniSettings::Entry_record* CAppIniSettings::Section_record::find(const vq_string& key) {
    for (auto& [k, rec] : entries)
        if (k == key)
            return &rec;
    return nullptr;
}

CAppIniSettings::CAppIniSettings() = default;

CAppIniSettings::~CAppIniSettings() {
    if (GetIniSettings() == this)
        SetIniSettings(nullptr);
    clear();
}

void CAppIniSettings::clear() {
    m_sections.clear();
    m_sectionOrder.RemoveAll();
}

CAppIniSettings::Section_record* CAppIniSettings::lookup_section(const vq_string& name) const {
    auto it = m_sections.find(name);
    return it == m_sections.end() ? nullptr : it->second.get();
}

CAppIniSettings::Section_record& CAppIniSettings::find_section(const vq_string& name, const vq_string& set) {
    if (Section_record* rec = lookup_section(name)) {
        if (!set.IsEmpty() && rec->sets.Find(set) < 0)
            rec->sets.Add(set);
        return *rec;
    }
    auto rec = std::make_unique<Section_record>();
    if (!set.IsEmpty())
        rec->sets.Add(set);
    Section_record& out = *rec;
    m_sections.emplace(name, std::move(rec));
    m_sectionOrder.Add(name);
    m_strCurrentSection = name;
    return out;
}

void CAppIniSettings::add_entry(const vq_string& section, const vq_string& key, const vq_string& value) {
    Section_record* rec = lookup_section(section);
    if (!rec)
        return;
    if (Entry_record* e = rec->find(key))
        *e = Entry_record{value, m_strCurrentSet};
    else
        rec->entries.emplace_back(key, Entry_record{value, m_strCurrentSet});
}

void CAppIniSettings::Init(const vq_string& executable_path) {
    std::string_view p = executable_path.view();
    std::size_t cut = p.find_last_of("\\/");
    // A bare program name was found in the current folder, which the empty directory stands for.
    std::string dir = cut == std::string_view::npos ? std::string() : std::string(p.substr(0, cut + 1));
    m_strConfigDirectory = vq_string(std::string_view(dir));
    if (Load(m_strConfigDirectory + "qarta_config.xml"))
        return;
    // A file that is not well formed is set aside, as the settings store does, and the user told; the
    // program goes on as without it.
    if (m_bFileRefused && m_bDamaged) {
        const std::string report = win32::save_files::set_aside_damaged(
            win32::detail::native_path(m_strFilePath.c_str()),
            "damaged environment settings (" + std::string(m_strErrorText.c_str()) + ")");
        m_strErrorText = vq_string(std::string_view(report));
        if (informer)
            informer->MessageBoxA(
                (report + "\nThe program starts with its default environment settings.").c_str(),
                0x30 /* exclamation */);
    }
    const vq_string first_error = m_strErrorText;
    if (!Load(m_strConfigDirectory + "vqQarta.cfg") && m_strErrorText.IsEmpty())
        m_strErrorText = first_error;
}

bool CAppIniSettings::Load(const vq_string& path) {
    m_strFilePath = path;
    m_bLoaded = false;
    m_bFileRefused = false;
    m_bDamaged = false;
    m_strErrorText.Empty();
    // Only a regular file: a pipe under the name would be waited on for ever.
    struct stat st {};
    const std::string native = win32::detail::native_path(path.c_str());
    if (::stat(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        m_strErrorText = path + ": not a regular file";
        m_bFileRefused = true;
        return false;
    }
    std::FILE* f = std::fopen(native.c_str(), "rb");
    if (!f)
        return false;
    // What was read before, put back when this file is refused.
    std::vector<std::pair<vq_string, Section_record>> before;
    for (const vq_string& name : m_sectionOrder)
        if (const Section_record* rec = lookup_section(name))
            before.emplace_back(name, *rec);
    const string_array order_before = m_sectionOrder;

    CAppIniHandler handler(this);
    CVQXMLExpatParser parser;
    parser.setDocumentHandler(&handler);
    m_strCurrentSection.Empty();
    m_strCurrentSet.Empty();
    std::vector<char> buffer(65536);
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
        if (!parser.parse(buffer.data(), n, false))
            break;
    const bool read_error = std::ferror(f) != 0;
    std::fclose(f);
    if (!read_error)
        parser.parse(nullptr, 0, true);
    m_strCurrentSection.Empty();
    m_strCurrentSet.Empty();
    if (read_error || parser.has_error()) {
        m_strErrorText =
            path + ": " + (read_error ? std::string("cannot be read") : parser.error_text()).c_str();
        m_sections.clear();
        for (auto& [name, rec] : before)
            m_sections.emplace(name, std::make_unique<Section_record>(std::move(rec)));
        m_sectionOrder = order_before;
        m_bFileRefused = true;
        m_bDamaged = !read_error;
        return false;
    }
    m_bLoaded = true;
    return true;
}

bool CAppIniSettings::GetInt(const vq_string& section, const vq_string& key, int& value) {
    vq_string text;
    if (!GetString(section, key, text))
        return false;
    errno = 0;
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    value = static_cast<int>(v);
    return true;
}

bool CAppIniSettings::GetString(const vq_string& section, const vq_string& key, vq_string& value) {
    Section_record& rec = find_section(section_name(section), vq_string());
    const Entry_record* e = rec.find(key);
    if (!e)
        return false;
    value = e->value;
    return true;
}

bool CAppIniSettings::SetInt(const vq_string& section, const vq_string& set, const vq_string& key,
                             int value) {
    vq_string text;
    text.Format("%d", value);
    return SetString(section, set, key, text);
}

bool CAppIniSettings::SetString(const vq_string& section, const vq_string& set, const vq_string& key,
                                const vq_string& value) {
    Section_record& rec = find_section(section_name(section), set);
    if (Entry_record* e = rec.find(key))
        *e = Entry_record{value, set};
    else
        rec.entries.emplace_back(key, Entry_record{value, set});
    return true;
}

void CAppIniSettings::GetSetEntries(const vq_string& section, const vq_string& set, string_array& keys,
                                    string_array& values) {
    keys.RemoveAll();
    values.RemoveAll();
    const Section_record* rec = lookup_section(section_name(section));
    if (!rec)
        return;
    for (const auto& [key, e] : rec->entries) {
        if (e.set == set) {
            keys.Add(key);
            values.Add(e.value);
        }
    }
}

bool CAppIniSettings::HasSet(const vq_string& set) {
    if (set.IsEmpty())
        return false;
    const Section_record* rec = lookup_section(m_strDefaultSection);
    return rec && rec->sets.Find(set) >= 0;
}

vq_string CAppIniSettings::ResolvePath(const vq_string& path) {
    if (path.IsEmpty())
        return path;
    vq_string p = path;
    if (!is_separator(p[p.GetLength() - 1])) {
        // A bare name takes the separator of the program's folder.
        const bool bare = p.view().find_first_of("\\/") == std::string_view::npos;
        p += separator_of(bare ? m_strConfigDirectory.view() : p.view());
    }
    if (!has_dot_component(p.view()))
        return p;
    std::string_view v = p.view();
    std::size_t first_sep = v.find_first_of("\\/");
    std::string_view first = v.substr(0, first_sep);
    std::string_view rest = v.substr(first_sep + 1);
    if (first == "."sv)
        p = m_strConfigDirectory + vq_string(rest);
    else if (first == ".."sv)
        p = shell::detail::parent_directory(m_strConfigDirectory) + vq_string(rest);
    return shell::detail::normalize_components(p);
}

bool CAppIniSettings::Save() {
    m_strErrorText.Empty();
    if (m_bFileRefused) {
        // Replacing it would lose what could not be read.
        m_strErrorText = m_strFilePath + ": not replaced, it could not be read";
        return false;
    }
    std::string out = "<VQQartaEnvironment>\n";
    const vq_string* unwritable = nullptr;
    const auto attribute = [&](const vq_string& text) {
        if (!append_attribute(out, text.view()) && !unwritable)
            unwritable = &text;
    };
    const auto entry = [&](const char* indent, const vq_string& key, const Entry_record& e) {
        out += indent;
        out += "<entry key =\"";
        attribute(key);
        out += "\" value =\"";
        attribute(e.value);
        out += "\"></entry>\n";
    };
    for (const vq_string& name : m_sectionOrder) {
        const Section_record* rec = lookup_section(name);
        if (!rec)
            continue;
        out += "\t<section name =\"";
        attribute(name);
        out += "\">\n";
        // Entries of no set belong to the section itself; sets named only by entries follow the
        // listed ones.
        std::vector<vq_string> sets(rec->sets.begin(), rec->sets.end());
        for (const auto& [key, e] : rec->entries) {
            if (e.set.IsEmpty())
                entry("\t\t", key, e);
            else if (std::find(sets.begin(), sets.end(), e.set) == sets.end())
                sets.push_back(e.set);
        }
        for (const vq_string& set : sets) {
            out += "\t\t<set name=\"";
            attribute(set);
            out += "\">\n";
            for (const auto& [key, e] : rec->entries)
                if (!e.set.IsEmpty() && e.set == set)
                    entry("\t\t\t", key, e);
            out += "\t\t</set>\n";
        }
        out += "\t</section>\n";
    }
    out += "</VQQartaEnvironment>";
    if (unwritable) {
        m_strErrorText = "\"" + *unwritable + "\" holds characters an XML file cannot keep";
        return false;
    }
    const std::string target = win32::detail::native_path(m_strFilePath.c_str());
    if (target.empty() || !replace_file(target, out)) {
        m_strErrorText = m_strFilePath + ": cannot be written";
        return false;
    }
    return true;
}
