// The environment configuration: an XML file beside the program that groups keys into sections, and
// inside a section into named sets.
#pragma once

#include "vqcore/ini_settings.h"
#include "vqkernel/xml_expat_parser.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class CAppIniSettings;

class CAppIniSettings : public CAbstractIniSettings {
public:
    // Feeds a CAppIniSettings while its file is parsed: "section", "set" and "entry" elements, matched
    // without regard to case, attributes taken by position.
    class CAppIniHandler : public CVQDocumentHandler {
    public:
        explicit CAppIniHandler(CAppIniSettings* settings) : m_pSettings(settings) {}

        void startElement(const char* name, const char** attributes) override;
        void endElement(const char* name) override;

    private:
        CAppIniSettings* m_pSettings;
    };

    CAppIniSettings();
    ~CAppIniSettings() override;

    // Loads "qarta_config.xml" of the program's folder, else "vqQarta.cfg" there.
    void Init(const vq_string& executable_path) override;
    // False for a missing file and for one that is not well-formed XML; a refused file changes
    // nothing that was read before and GetErrorText() tells where it is broken.
    bool Load(const vq_string& path) override;
    bool GetInt(const vq_string& section, const vq_string& key, int& value) override;
    bool GetString(const vq_string& section, const vq_string& key, vq_string& value) override;
    // GetString under the name the toolbar layout's readers use: an empty section is the default one.
    bool ReadString(const vq_string& section, const vq_string& key, vq_string& value) {
        return GetString(section, key, value);
    }
    bool SetInt(const vq_string& section, const vq_string& set, const vq_string& key, int value) override;
    bool SetString(const vq_string& section, const vq_string& set, const vq_string& key,
                   const vq_string& value) override;
    void GetSetEntries(const vq_string& section, const vq_string& set, string_array& keys,
                       string_array& values) override;
    bool IsLoaded() override { return m_bLoaded; }
    bool HasSet(const vq_string& set) override;
    void SetDefaultSection(const vq_string& section) override { m_strDefaultSection = section; }
    // A folder path made absolute against the configuration folder, ending with a separator; "." and
    // ".." count only as whole path components.
    vq_string ResolvePath(const vq_string& path) override;

    // Writes everything back to the file last loaded, replacing it only once the new content is
    // complete; false (and GetErrorText()) when it cannot be written, when a text holds characters
    // XML cannot carry, or when that file was refused by Load.
    bool Save();
    // Why the last Load or Save failed (empty for a file that is simply missing).
    const vq_string& GetErrorText() const noexcept { return m_strErrorText; }

    const vq_string& GetFilePath() const noexcept { return m_strFilePath; }
    const vq_string& GetDefaultSection() const noexcept { return m_strDefaultSection; }
    // The program's folder, ending with a separator (empty: the current folder).
    const vq_string& GetConfigDirectory() const noexcept { return m_strConfigDirectory; }

private:
    friend class CAppIniHandler;

    struct Entry_record {
        vq_string value;
        vq_string set;
    };
    // Entries keep the order in which their keys were first stored.
    struct Section_record {
        string_array sets;
        std::vector<std::pair<vq_string, Entry_record>> entries;
        Entry_record* find(const vq_string& key);
    };

    const vq_string& section_name(const vq_string& section) const {
        return section.IsEmpty() ? m_strDefaultSection : section;
    }
    Section_record& find_section(const vq_string& name, const vq_string& set);
    Section_record* lookup_section(const vq_string& name) const;
    void add_entry(const vq_string& section, const vq_string& key, const vq_string& value);
    void clear();

    bool m_bLoaded = false;
    bool m_bFileRefused = false;
    bool m_bDamaged = false; // refused for what it holds, not for being unreadable
    vq_string m_strErrorText;
    vq_string m_strFilePath;
    vq_string m_strDefaultSection = "Default";
    vq_string m_strCurrentSection;
    std::map<vq_string, std::unique_ptr<Section_record>> m_sections;
    string_array m_sectionOrder;
    vq_string m_strCurrentSet;
    vq_string m_strConfigDirectory;
};

namespace shell::detail {
// The parent of a folder path: trailing separators skipped, then up to and including the separator
// before; a path without one is answered whole ("C:\a\b\" gives "C:\a\", "C:\" itself).
vq_string parent_directory(const vq_string& path);
// Whole "." components removed and ".." components applied to the component before them (never above
// the root); the separators used are the path's own (its first one).
vq_string normalize_components(const vq_string& path);
} // namespace shell::detail
