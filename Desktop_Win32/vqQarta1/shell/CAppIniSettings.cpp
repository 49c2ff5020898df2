#include "shell/CAppIniSettings.h"

#include "win32/win32_system.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <strings.h>
#include <unistd.h>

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

// What the file must escape so that it reads back as it was written.
void append_escaped(std::string& out, const vq_string& text) {
    for (char c : text.view()) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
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
    if (!Load(m_strConfigDirectory + "qarta_config.xml"))
        Load(m_strConfigDirectory + "vqQarta.cfg");
}

bool CAppIniSettings::Load(const vq_string& path) {
    m_strFilePath = path;
    m_bLoaded = false;
    std::FILE* f = std::fopen(win32::detail::native_path(path.c_str()).c_str(), "rb");
    if (!f)
        return false;
    CAppIniHandler handler(this);
    CVQXMLExpatParser parser;
    parser.setDocumentHandler(&handler);
    m_strCurrentSection.Empty();
    m_strCurrentSet.Empty();
    std::vector<char> buffer(10000);
    for (;;) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        std::size_t n = std::fread(buffer.data(), 1, buffer.size() - 1, f);
        if (n == 0)
            break;
        parser.parse(buffer.data());
    }
    parser.parse("", true);
    std::fclose(f);
    m_strCurrentSection.Empty();
    m_strCurrentSet.Empty();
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
    std::string out = "<VQQartaEnvironment>\n";
    for (const vq_string& name : m_sectionOrder) {
        const Section_record* rec = lookup_section(name);
        if (!rec)
            continue;
        out += "\t<section name =\"";
        append_escaped(out, name);
        out += "\">\n";
        for (const vq_string& set : rec->sets) {
            out += "\t\t<set name=\"";
            append_escaped(out, set);
            out += "\">\n";
            for (const auto& [key, e] : rec->entries) {
                if (!(e.set == set))
                    continue;
                out += "\t\t\t<entry key =\"";
                append_escaped(out, key);
                out += "\" value =\"";
                append_escaped(out, e.value);
                out += "\"></entry>\n";
            }
            out += "\t\t</set>\n";
        }
        out += "\t</section>\n";
    }
    out += "</VQQartaEnvironment>";

    const std::string target = win32::detail::native_path(m_strFilePath.c_str());
    if (target.empty())
        return false;
    const std::string temp = target + ".saving";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
