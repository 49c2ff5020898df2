#include "controls/CFontManager.h"

#include "figura/ui_settings.h"
#include "vqcore/string_collate.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqutil/charset.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstring>

using CFontDesc = CFontManager::CFontDesc;

namespace {

constexpr int sm_dbcs_enabled = 42; // the system metric telling double-byte support

struct Enum_context {
    CFontManager* manager;
    bool truetype_only;
};

int CALLBACK on_font(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM param) {
    auto* ctx = reinterpret_cast<Enum_context*>(param);
    if (ctx->truetype_only && (type & TRUETYPE_FONTTYPE) == 0)
        return 1;
    std::string script;
    if (!ctx->truetype_only) {
        const auto* ex = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
        script.assign(reinterpret_cast<const char*>(ex->elfScript),
                      strnlen(reinterpret_cast<const char*>(ex->elfScript), LF_FACESIZE));
    }
    ctx->manager->AddEnumerated(*font, script, type);
    return 1;
}

std::string face_of(const LOGFONTA& font) {
    return std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
}

void set_by_name(qThread* thread, qItem* item, const char* name, const variant& value) {
    const int no = item->get_type()->get_property_no(name);
    if (no >= 0)
        item->set_property(thread, no, value);
}

} // namespace

CFontManager::CFontManager() : CFontManager(false) {
    m_pendingCharset = ListingCharSet();
    m_listPending = true;
}

void CFontManager::ListPending() const {
    const std::lock_guard lock(m_listing);
    if (!m_listPending)
        return;
    m_listPending = false;
    // Only the lists change, as they would have in the constructor; the manager itself is never const.
    const_cast<CFontManager*>(this)->Enumerate(m_pendingCharset);
}

BYTE CFontManager::ListingCharSet() {
    return User_interface_settings::instance().try_to_find_local_default_charset()
               ? static_cast<BYTE>(vqGetDefaultCharSet())
               : static_cast<BYTE>(DEFAULT_CHARSET);
}

void CFontManager::ListDefaultFonts() {
    m_doubleByte = ::GetSystemMetrics(sm_dbcs_enabled) != 0;
    Enumerate(ListingCharSet());
}

CFontManager::CFontManager(bool list_now) : m_doubleByte(::GetSystemMetrics(sm_dbcs_enabled) != 0) {
    if (list_now)
        Enumerate(ListingCharSet());
}

CFontManager::~CFontManager() {
    if (s_programManager == this)
        s_programManager = nullptr;
    Clear();
}

const CFontManager& CFontManager::ProgramOr(CFontManager& local) {
    if (s_programManager != nullptr)
        return *s_programManager;
    local.ListDefaultFonts();
    return local;
}

void CFontManager::Clear() {
    {
        // Fonts still to be listed would be cleared at once: they are not listed at all.
        const std::lock_guard lock(m_listing);
        m_listPending = false;
    }
    m_charsetToScript.RemoveAll();
    m_scriptToCharset.RemoveAll();
    m_fonts.clear();
}

void CFontManager::Enumerate(BYTE charset) {
    const win32::Memory_dc dc(win32::Window_dc(nullptr).get());
    EnumerateEx(dc.get(), charset);
}

void CFontManager::EnumerateEx(HDC dc, BYTE charset, const char* face) {
    Clear();
    LOGFONTA lf{};
    lf.lfCharSet = charset;
    if (face != nullptr)
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    Enum_context ctx{this, false};
    ::EnumFontFamiliesEx(dc, &lf, &on_font, reinterpret_cast<LPARAM>(&ctx), 0);
}

void CFontManager::EnumerateFamilies(HDC dc) {
    Clear();
    Enum_context ctx{this, true};
    ::EnumFontFamilies(dc, nullptr, &on_font, reinterpret_cast<LPARAM>(&ctx));
}

bool CFontManager::AddEnumerated(const LOGFONTA& font, const std::string& script, DWORD font_type) {
    return AddDescription(font, script, font_type, (font_type & TRUETYPE_FONTTYPE) != 0 ? truetype_type : 0);
}

bool CFontManager::AddDescription(const LOGFONTA& font, const std::string& script, DWORD enumerated_type,
                                  DWORD kind) {
    ListPending();
    if ((enumerated_type & RASTER_FONTTYPE) != 0 || font.lfCharSet == mac_charset)
        return false;
    const std::string face = face_of(font);
    if (m_doubleByte && !face.empty() && face[0] == '@')
        return false;
    m_fonts.push_back(std::make_unique<CFontDesc>(face, script, font.lfCharSet, font.lfPitchAndFamily, kind));
    AddToMaps(*m_fonts.back());
    return true;
}

DWORD CFontManager::ClassifyFontType(DWORD enumerated_type) {
    if ((enumerated_type & TRUETYPE_FONTTYPE) != 0)
        return kind_truetype;
    if ((enumerated_type & DEVICE_FONTTYPE) != 0)
        return kind_device;
    return kind_other;
}

int CALLBACK CFontManager::OnClassifiedFontEx(const LOGFONTA* font, const TEXTMETRICA*, DWORD type,
                                              LPARAM manager) {
    const auto* ex = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
    const std::string script(reinterpret_cast<const char*>(ex->elfScript),
                             strnlen(reinterpret_cast<const char*>(ex->elfScript), LF_FACESIZE));
    // The enumeration hands back the manager it was given.
    auto* self = reinterpret_cast<CFontManager*>(manager); // NOLINT(performance-no-int-to-ptr)
    self->AddDescription(*font, script, type, ClassifyFontType(type));
    return 1;
}

int CALLBACK CFontManager::OnClassifiedFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD type,
                                              LPARAM manager) {
    auto* self = reinterpret_cast<CFontManager*>(manager); // NOLINT(performance-no-int-to-ptr)
    self->AddDescription(*font, std::string(), type, ClassifyFontType(type));
    return 1;
}

void CFontManager::AddToMaps(const CFontDesc& desc) {
    vq_string known;
    if (desc.GetScript().empty() || m_charsetToScript.Lookup(desc.GetCharSet(), known))
        return;
    const vq_string script(desc.GetScript());
    m_charsetToScript.SetAt(desc.GetCharSet(), script);
    m_scriptToCharset.SetAt(script, desc.GetCharSet());
}

void CFontManager::FillFontCollections(qThread* thread, qCollection* fonts, qCollection* scripts) const {
    if (fonts == nullptr)
        return;
    ListPending();
    while (fonts->GetElementsNo() > 0)
        if (!fonts->DeleteElement(thread, fonts->GetAt(fonts->GetElementsNo() - 1)))
            break;
    for (const auto& desc : m_fonts) {
        qItem* element = fonts->CreateNewElement(thread);
        if (element == nullptr)
            continue;
        set_by_name(thread, element, "Value", variant(desc->GetFace().c_str()));
        set_by_name(thread, element, "CharSet", variant(static_cast<long>(desc->GetCharSet())));
        set_by_name(thread, element, "ScriptName", variant(desc->GetScript().c_str()));
    }
    if (scripts == nullptr)
        return;
    for (const auto& [charset, script] : m_charsetToScript) {
        qItem* element = scripts->CreateNewElement(thread);
        if (element == nullptr)
            continue;
        set_by_name(thread, element, "ScriptName", variant(script.c_str()));
        set_by_name(thread, element, "CharSet", variant(charset));
    }
}

int CFontManager::RegisterFontControl(void* control) {
    const int before = GetFontControlCount();
    if (std::find(m_controls.begin(), m_controls.end(), control) == m_controls.end())
        m_controls.push_back(control);
    return before;
}

void CFontManager::UnregisterFontControl(void* control) {
    if (auto it = std::find(m_controls.begin(), m_controls.end(), control); it != m_controls.end())
        m_controls.erase(it);
}

void insert_font_name(std::vector<std::string>& names, const std::string& name) {
    const auto at =
        std::lower_bound(names.begin(), names.end(), name, [](const std::string& a, const std::string& b) {
            return string_collate_fun(a.c_str(), b.c_str()) < 0;
        });
    names.insert(at, name);
}

const std::vector<std::string>& system_font_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        HDC dc = ::GetDC(::GetDesktopWindow());
        ::EnumFontFamilies(
            dc, nullptr,
            [](const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM param) -> int {
                const std::string face = face_of(*font);
                if (!face.empty() && face[0] != '@')
                    insert_font_name(*reinterpret_cast<std::vector<std::string>*>(param), face);
                return 1;
            },
            reinterpret_cast<LPARAM>(&out));
        ::ReleaseDC(::GetDesktopWindow(), dc);
        return out;
    }();
    return names;
}
