#include "figura/menu_manager.h"

#include "figura/context_menu_items.h"
#include "figura/icon_manager.h"
#include "vqcore/activity_register.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/script_value.h"
#include "vqutil/CVQMenu.h"
#include "win32/gdi_scoped.h"

#include <algorithm>
#include <cctype>
#include <map>

CVQMenuManager menu_manager;

bool CVQMenuManager::loadSysMenu(CMenu& menu, unsigned id) {
    CMenu loaded;
    if (!loaded.LoadMenu(id))
        return false;
    // A menu resource is a bar; its first popup holds the entries.
    HMENU entries = ::GetSubMenu(loaded.GetSafeHmenu(), 0);
    if (entries == nullptr)
        entries = loaded.GetSafeHmenu();
    const bool made = menu.GetSafeHmenu() == nullptr;
    if (made && !menu.CreatePopupMenu())
        return false;
    CVQMenu target;
    target.Attach(menu.GetSafeHmenu());
    const bool copied = target.AppendOtherMenu(entries) != FALSE;
    target.Detach();
    if (!copied && made)
        menu.DestroyMenu();
    return copied;
}

CVQMenuManager::~CVQMenuManager() {
    DestroyMenus();
}

void CVQMenuManager::DestroyMenus() {
    if (m_hMainMenu)
        DestroyMenu(m_hMainMenu);
    if (m_hToolbarMenu)
        DestroyMenu(m_hToolbarMenu);
    m_hToolbarMenu = nullptr;
    m_hMainMenu = nullptr;
    m_hWindowMenu = nullptr;
    m_commands.clear();
    m_trayCommands.clear();
    m_nWindowEntries = 0;
    m_bMoreWindows = false;
}

void CVQMenuManager::SetMenuEntries(std::vector<Menu_entry> entries) {
    m_entries = std::move(entries);
}

int CVQMenuManager::create_menus() {
    DestroyMenus();
    m_hMainMenu = CreateMenu();
    // The popup open at each level; level 0 is the bar.
    std::vector<HMENU> open{m_hMainMenu};
    int dropped = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Menu_entry& entry = m_entries[i];
        const std::size_t level = static_cast<std::size_t>(entry.level < 0 ? 0 : entry.level);
        if (level >= open.size())
            continue; // nested under no popup
        open.resize(level + 1);
        HMENU parent = open.back();
        switch (entry.kind) {
        case Menu_entry::popup: {
            HMENU popup = CreatePopupMenu();
            AppendMenuA(parent, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), entry.caption.c_str());
            open.push_back(popup);
            if (entry.window_menu && !m_hWindowMenu)
                m_hWindowMenu = popup;
            break;
        }
        case Menu_entry::separator:
            AppendMenuA(parent, MF_SEPARATOR, 0, nullptr);
            break;
        default:
            if (m_commands.size() >= max_command_id) {
                ++dropped; // the frame routes only the command range
                break;
            }
            m_commands.push_back(i);
            AppendMenuA(parent, MF_STRING, m_commands.size(), entry.caption.c_str());
            break;
        }
    }
    if (dropped) {
        Activity_register log(8, 5);
        log << "Menu entries beyond the command range left out: " << dropped;
    }
    return static_cast<int>(m_commands.size());
}

int CVQMenuManager::ReloadMenus(CVQSuperDoc* pDoc) {
    if (pDoc)
        m_pDocument = pDoc;
    return create_menus();
}

HMENU CVQMenuManager::getToolbarMenu() {
    if (m_hToolbarMenu)
        return m_hToolbarMenu;
    HMENU popup = nullptr;
    for (std::size_t id = 1; id <= m_commands.size(); ++id) {
        const Menu_entry& entry = m_entries[m_commands[id - 1]];
        if (entry.icon_id <= 0)
            continue;
        if (!popup)
            popup = CreatePopupMenu();
        AppendMenuA(popup, MF_STRING, id, entry.caption.c_str());
    }
    m_hToolbarMenu = popup;
    return m_hToolbarMenu;
}

namespace {

// The entries a tray definition lists of its own: split at line ends and at ';' outside quotes.
std::vector<std::string> tray_definition_lines(const std::string& definition) {
    std::vector<std::string> lines(1);
    bool quoted = false;
    for (char c : definition) {
        if (c == '"')
            quoted = !quoted;
        if (c == '\n' || c == '\r' || (c == ';' && !quoted)) {
            lines.emplace_back();
            continue;
        }
        lines.back() += c;
    }
    for (std::string& line : lines) {
        const auto first = line.find_first_not_of(" \t");
        const auto last = line.find_last_not_of(" \t");
        line = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
    }
    return lines;
}

} // namespace

int CVQMenuManager::prepare_own_tray_menu(HMENU hPopup, const std::string& definition) {
    int added = 0;
    unsigned next = max_command_id;
    for (const std::string& line : tray_definition_lines(definition)) {
        if (line == "-") {
            if (added > 0)
                AppendMenuA(hPopup, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const auto eq = line.find('=');
        if (line.empty() || eq == 0 || eq == std::string::npos)
            continue; // not an entry
        if (next <= m_commands.size())
            break; // the menus use every id left
        Menu_entry entry;
        entry.caption = line.substr(0, eq);
        entry.action = line.substr(eq + 1);
        AppendMenuA(hPopup, MF_STRING, next, entry.caption.c_str());
        m_trayCommands.emplace_back(next, std::move(entry));
        --next;
        ++added;
    }
    return added;
}

int CVQMenuManager::prepareTrayMenu(HMENU hPopup, const std::string& definition) {
    if (!hPopup || definition.empty())
        return 0;
    m_trayCommands.clear();
    const auto bare = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
        return text;
    };
    std::size_t at = 0;
    while (at < m_entries.size() &&
           !(m_entries[at].kind == Menu_entry::popup && bare(m_entries[at].caption) == definition))
        ++at;
    if (at == m_entries.size())
        return prepare_own_tray_menu(hPopup, definition);
    const int level = m_entries[at].level + 1;
    int added = 0;
    for (std::size_t i = at + 1; i < m_entries.size() && m_entries[i].level >= level; ++i) {
        const Menu_entry& entry = m_entries[i];
        if (entry.level != level)
            continue;
        if (entry.kind == Menu_entry::separator) {
            AppendMenuA(hPopup, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        if (entry.kind != Menu_entry::command)
            continue;
        const auto id = std::find(m_commands.begin(), m_commands.end(), i);
        if (id == m_commands.end())
            continue; // beyond the command range
        AppendMenuA(hPopup, MF_STRING, static_cast<UINT_PTR>(id - m_commands.begin() + 1),
                    entry.caption.c_str());
        ++added;
    }
    return added;
}

HMENU CVQMenuManager::GetWindowMenuPopup(HMENU hMenuBar) const {
    if (hMenuBar && hMenuBar != m_hMainMenu)
        return nullptr;
    return m_hWindowMenu;
}

void CVQMenuManager::OnDocumentActivated(CVQSuperDoc* pDoc, bool bActivate) {
    if (bActivate)
        m_pDocument = pDoc;
    else if (m_pDocument == pDoc)
        m_pDocument = nullptr;
}

const Menu_entry* CVQMenuManager::EntryOfCommand(unsigned nId) const {
    if (nId == 0)
        return nullptr;
    if (nId <= m_commands.size())
        return &m_entries[m_commands[nId - 1]];
    for (const auto& [id, entry] : m_trayCommands)
        if (id == nId)
            return &entry;
    return nullptr;
}

namespace {
CVQMenuManager::Operation_command_lookup operation_command_lookup = nullptr;
} // namespace

void CVQMenuManager::SetOperationCommandLookup(Operation_command_lookup lookup) noexcept {
    operation_command_lookup = lookup;
}

bool CVQMenuManager::ExecuteAction(unsigned nId, int) {
    const Menu_entry* entry = EntryOfCommand(nId);
    if (!entry) {
        if (m_pOperationRecord == nullptr || operation_command_lookup == nullptr ||
            !operation_command_lookup(nId, *m_pOperationRecord))
            return false;
        m_bOperationLeft = true;
        return true;
    }
    if (!entry->action.empty() && m_pDocument) {
        kernel::script::Value result;
        // A failing action reports through the document; the command was still the manager's.
        if (!m_pDocument->NoncontextEvaluate(result, entry->action))
            m_pDocument->ReportError(m_pDocument->GetLastErrorText());
    }
    return true;
}

std::string CVQMenuManager::GetHintString(unsigned nId) const {
    const Menu_entry* entry = EntryOfCommand(nId);
    return entry ? entry->hint : std::string();
}

long CVQMenuManager::GetMenuCommandHelpTopicId(unsigned nId) const {
    const Menu_entry* entry = EntryOfCommand(nId);
    return entry && entry->help_topic > 0 ? entry->help_topic : 0;
}

void CVQMenuManager::onInitMenu(HMENU, int) {
    m_nSelectedId = 0;
}

void CVQMenuManager::onInitSubMenu(HMENU, int) {}

namespace context_menu_items {
namespace {

struct Entry {
    std::string text;
    long icon_id = 0;
};

// By the data each entry carries: a serial number, never an address.
std::map<ULONG_PTR, Entry>& entries() {
    static std::map<ULONG_PTR, Entry> all;
    return all;
}

ULONG_PTR next_serial = 1;

constexpr int text_gap = 6;
constexpr int side_margin = 4;

} // namespace

bool add(HMENU popup, UINT command, const std::string& text, long icon_id) {
    if (popup == nullptr)
        return false;
    const ULONG_PTR serial = next_serial++;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): an owner-drawn entry's data travels in the text's place
    if (!AppendMenuA(popup, MF_OWNERDRAW, command, reinterpret_cast<LPCSTR>(serial)))
        return false;
    entries()[serial] = Entry{text, icon_id};
    return true;
}

void reset() {
    entries().clear();
}

bool find(ULONG_PTR data, std::string& text, long& icon_id) {
    const auto it = entries().find(data);
    if (it == entries().end())
        return false;
    text = it->second.text;
    icon_id = it->second.icon_id;
    return true;
}

} // namespace context_menu_items

bool CVQMenuManager::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    std::string text;
    long icon = 0;
    if (lpMeasureItemStruct == nullptr || lpMeasureItemStruct->CtlType != ODT_MENU ||
        !context_menu_items::find(lpMeasureItemStruct->itemData, text, icon))
        return false;
    SIZE extent{};
    {
        const win32::Memory_dc dc(nullptr);
        const win32::Selection font(dc.get(), GetStockObject(DEFAULT_GUI_FONT));
        GetTextExtentPoint32(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent);
    }
    using namespace context_menu_items;
    lpMeasureItemStruct->itemWidth =
        static_cast<UINT>(side_margin + icon_size + text_gap + extent.cx + side_margin);
    lpMeasureItemStruct->itemHeight = static_cast<UINT>(std::max<LONG>(icon_size + 4, extent.cy + 6));
    return true;
}

bool CVQMenuManager::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    std::string text;
    long icon = 0;
    if (lpDrawItemStruct == nullptr || lpDrawItemStruct->CtlType != ODT_MENU ||
        lpDrawItemStruct->hDC == nullptr || !context_menu_items::find(lpDrawItemStruct->itemData, text, icon))
        return false;
    using namespace context_menu_items;
    HDC dc = lpDrawItemStruct->hDC;
    const RECT r = lpDrawItemStruct->rcItem;
    const bool selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
    const bool grayed = (lpDrawItemStruct->itemState & ODS_GRAYED) != 0;
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    const int icon_top = r.top + (r.bottom - r.top - icon_size) / 2;
    SIZE size{};
    if (HICON handle = icon != 0 ? icon_manager.GetIconHandleById(icon, icon_size, icon_size,
                                                                  CIconManager::fit_largest, &size)
                                 : nullptr)
        DrawIconEx(dc, r.left + side_margin, icon_top, handle, size.cx, size.cy, 0, nullptr, DI_NORMAL);
    RECT text_rect{r.left + side_margin + icon_size + text_gap, r.top, r.right - side_margin, r.bottom};
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF old_colour = SetTextColor(dc, GetSysColor(grayed     ? COLOR_GRAYTEXT
                                                             : selected ? COLOR_HIGHLIGHTTEXT
                                                                        : COLOR_MENUTEXT));
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &text_rect,
             DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, old_font);
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
    return true;
}

int CVQMenuManager::OnMenuChar(unsigned nChar, unsigned, HMENU hMenu, int, unsigned& nItem) {
    nItem = 0;
    if (!hMenu)
        return MNC_IGNORE;
    const int wanted = std::tolower(static_cast<unsigned char>(nChar));
    const int count = GetMenuItemCount(hMenu);
    for (int pos = 0; pos < count; ++pos) {
        char text[256] = {};
        GetMenuStringA(hMenu, static_cast<UINT>(pos), text, sizeof(text), MF_BYPOSITION);
        for (const char* p = text; *p; ++p) {
            if (*p != '&')
                continue;
            if (p[1] == '&') {
                ++p; // "&&" is a plain ampersand
                continue;
            }
            if (std::tolower(static_cast<unsigned char>(p[1])) == wanted) {
                nItem = static_cast<unsigned>(pos);
                return MNC_EXECUTE;
            }
            break;
        }
    }
    return MNC_IGNORE;
}

void CVQMenuManager::OnExitMenuLoop(bool) noexcept {
    m_bInMenuLoop = false;
    m_nSelectedId = 0;
}

void CVQMenuManager::onInitMenuAssocjatedWith(unsigned nPosOrId, HMENU, unsigned) {
    m_nSelectedId = nPosOrId;
}

bool CVQMenuManager::whantMessageKey(unsigned, unsigned) const {
    return false;
}

void CVQMenuManager::ClearWindowEntries(HMENU hWindowMenu) {
    for (int pos = GetMenuItemCount(hWindowMenu) - 1; pos >= 0; --pos) {
        const UINT id = GetMenuItemID(hWindowMenu, pos);
        if (id >= first_window_id && id <= more_windows_id)
            DeleteMenu(hWindowMenu, static_cast<UINT>(pos), MF_BYPOSITION);
    }
    m_nWindowEntries = 0;
    m_bMoreWindows = false;
}

void CVQMenuManager::addWindow2WindowMenu(const char* pszText, int nIndex, HICON, HICON) {
    if (!m_hWindowMenu || nIndex < 0 || nIndex >= max_window_entries)
        return;
    if (nIndex == 0)
        ClearWindowEntries(m_hWindowMenu);
    AppendMenuA(m_hWindowMenu, MF_STRING, first_window_id + static_cast<unsigned>(nIndex),
                pszText ? pszText : "");
    ++m_nWindowEntries;
}

void CVQMenuManager::addMoreeWindowsPos() {
    if (!m_hWindowMenu || m_bMoreWindows)
        return;
    AppendMenuA(m_hWindowMenu, MF_STRING, more_windows_id, "More windows...");
    m_bMoreWindows = true;
}

namespace {
CVQMenuManager::Popup_context_filler g_popupContextFiller = nullptr;
}

void CVQMenuManager::SetPopupContextFiller(Popup_context_filler filler) noexcept {
    g_popupContextFiller = filler;
}

int CVQMenuManager::BuildPopupContextMenu(HMENU popup, long a, long b) {
    if (popup == nullptr || g_popupContextFiller == nullptr)
        return 0;
    return g_popupContextFiller(popup, a, b);
}
