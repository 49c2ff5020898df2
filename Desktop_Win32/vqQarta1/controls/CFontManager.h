// The installed fonts, listed once: a description per family and character set, and the maps between
// character sets and script names, from which the document fills the script collections of fonts and
// scripts.
#pragma once

#include "vqcore/vq_maps.h"
#include "win32/win32_gdi.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class qCollection;
class qThread;

class CFontManager {
public:
    class CFontDesc {
    public:
        CFontDesc(std::string face, std::string script, BYTE charset, BYTE pitch_and_family, DWORD type)
            : m_face(std::move(face)), m_script(std::move(script)), m_charset(charset),
              m_pitchAndFamily(pitch_and_family), m_type(type) {}
        virtual ~CFontDesc() = default;

        const std::string& GetFace() const { return m_face; }
        const std::string& GetScript() const { return m_script; }
        BYTE GetCharSet() const { return m_charset; }
        BYTE GetPitchAndFamily() const { return m_pitchAndFamily; }
        DWORD GetFontType() const { return m_type; }

    private:
        std::string m_face;
        std::string m_script;
        BYTE m_charset;
        BYTE m_pitchAndFamily;
        DWORD m_type; // 512 TrueType, 0 other
    };

    static constexpr BYTE mac_charset = 77;
    static constexpr DWORD truetype_type = TRUETYPE_FONTTYPE * 128;
    // The finer kinds the classifying callbacks give: other, TrueType and device fonts.
    enum : DWORD { kind_other = 256, kind_truetype = 768, kind_device = 1280 };

    // Lists the fonts of the character set the local configuration names, else of the default one: the
    // set is taken now, the fonts at the first look at the lists (or the first change of them), since
    // measuring every installed family takes a while and most runs never ask.
    CFontManager();
    // Lists nothing (for callers that feed the entries themselves, or list later).
    explicit CFontManager(bool list_now);
    // What the first constructor lists: the fonts of the configured character set (DEFAULT_CHARSET
    // when none is), vertical faces left out where the system has double-byte support.
    void ListDefaultFonts();
    static BYTE ListingCharSet();
    virtual ~CFontManager();

    void Enumerate(BYTE charset);
    void EnumerateEx(HDC dc, BYTE charset, const char* face = nullptr);
    // The TrueType families only, without scripts.
    void EnumerateFamilies(HDC dc);
    void Clear();

    // One enumerated entry: skipped for raster fonts, the Mac character set and, where double-byte
    // support is on, vertical faces (names beginning with '@'). Answers whether it was taken.
    bool AddEnumerated(const LOGFONTA& font, const std::string& script, DWORD font_type);
    void SetDoubleByteSystem(bool on) {
        ListPending();
        m_doubleByte = on;
    }

    // Two enumeration callbacks (of EnumFontFamiliesExA and EnumFontFamiliesA, the manager as the
    // parameter) that take entries by the same rules but record the finer kind of ClassifyFontType;
    // no listing of the manager uses them. Both answer 1, so that the enumeration goes on.
    static int CALLBACK OnClassifiedFontEx(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type,
                                           LPARAM manager);
    static int CALLBACK OnClassifiedFamily(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type,
                                           LPARAM manager);
    static DWORD ClassifyFontType(DWORD enumerated_type);

    // Empties the fonts collection, then adds an element per description (face, character set and
    // script name set as properties, never through script text); adds an element per character set
    // to the scripts collection when one is given.
    void FillFontCollections(qThread* thread, qCollection* fonts, qCollection* scripts) const;

    // The program's manager, which the application object owns (it names itself here while it lives);
    // null when there is none.
    static CFontManager* GetProgramManager() noexcept { return s_programManager; }
    static void SetProgramManager(CFontManager* manager) noexcept { s_programManager = manager; }
    // The program's manager, else `local` after listing the default fonts into it.
    static const CFontManager& ProgramOr(CFontManager& local);

    int RegisterFontControl(void* control);
    void UnregisterFontControl(void* control);
    int GetFontControlCount() const { return static_cast<int>(m_controls.size()); }

    const std::vector<std::unique_ptr<CFontDesc>>& GetFonts() const {
        ListPending();
        return m_fonts;
    }
    const long_to_string_map& GetCharsetMap() const {
        ListPending();
        return m_charsetToScript;
    }
    const string_to_long_map& GetScriptMap() const {
        ListPending();
        return m_scriptToCharset;
    }

private:
    // Lists the fonts the first constructor left to list, once, whichever thread looks first.
    void ListPending() const;
    void AddToMaps(const CFontDesc& desc);
    bool AddDescription(const LOGFONTA& font, const std::string& script, DWORD enumerated_type, DWORD kind);

    std::vector<void*> m_controls;
    std::vector<std::unique_ptr<CFontDesc>> m_fonts;
    long_to_string_map m_charsetToScript;
    string_to_long_map m_scriptToCharset;
    bool m_doubleByte = false;
    mutable std::recursive_mutex m_listing;
    mutable bool m_listPending = false;
    BYTE m_pendingCharset = DEFAULT_CHARSET;
    static inline CFontManager* s_programManager = nullptr;
};

// The face names of the screen's font families, sorted by the program's collation and listed once per
// run; vertical faces are left out.
const std::vector<std::string>& system_font_names();
// Inserts `name` keeping `names` sorted (equal names are kept too).
void insert_font_name(std::vector<std::string>& names, const std::string& name);
