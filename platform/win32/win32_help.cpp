#include "win32/win32_help.h"

#include "display/help_window.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>

namespace win32 {

bool show_help_window(const std::string& html_file) {
    return display::show_help_page(html_file);
}

} // namespace win32

namespace {

constexpr const char* popup_class = "vqHelpTextPopup";
// Wider texts wrap.
constexpr int popup_max_text_width = 320;

struct Popup_state {
    std::string text;
    COLORREF foreground = 0;
    COLORREF background = 0;
    RECT margins{};
    HFONT font = nullptr;
};

std::map<HWND, Popup_state>& popups() {
    static std::map<HWND, Popup_state> open;
    return open;
}

// "Arial 9", "Arial,9" or "Arial": the face and the size in points (9 when none is given).
HFONT popup_font(LPCSTR spec) {
    if (spec == nullptr || *spec == '\0')
        return nullptr;
    std::string face(spec);
    int points = 9;
    const std::size_t cut = face.find_last_of(" ,");
    if (cut != std::string::npos) {
        const std::string size = face.substr(cut + 1);
        if (!size.empty() &&
            std::all_of(size.begin(), size.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            size.size() < 4) {
            points = std::atoi(size.c_str());
            face.erase(cut);
        }
    }
    while (!face.empty() && (face.back() == ' ' || face.back() == ','))
        face.pop_back();
    LOGFONTA lf{};
    lf.lfHeight = -MulDiv(points, 96, 72);
    lf.lfWeight = FW_NORMAL;
    face.copy(lf.lfFaceName, sizeof lf.lfFaceName - 1);
    return CreateFontIndirect(&lf);
}

void close_popup(HWND hwnd) {
    if (IsWindow(hwnd))
        DestroyWindow(hwnd);
}

LRESULT CALLBACK popup_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        const auto it = popups().find(hwnd);
        if (it != popups().end()) {
            const Popup_state& s = it->second;
            RECT client{};
            GetClientRect(hwnd, &client);
            HBRUSH fill = CreateSolidBrush(s.background);
            FillRect(dc, &client, fill);
            DeleteObject(fill);
            HGDIOBJ old = s.font != nullptr ? SelectObject(dc, s.font) : nullptr;
            SetTextColor(dc, s.foreground);
            SetBkMode(dc, TRANSPARENT);
            RECT text{client.left + 1 + s.margins.left, client.top + 1 + s.margins.top,
                      client.right - 1 - s.margins.right, client.bottom - 1 - s.margins.bottom};
            DrawText(dc, s.text.c_str(), static_cast<int>(s.text.size()), &text, DT_LEFT | DT_WORDBREAK);
            if (old != nullptr)
                SelectObject(dc, old);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KILLFOCUS:
        close_popup(hwnd);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            close_popup(hwnd);
        return 0;
    case WM_NCDESTROY: {
        const auto it = popups().find(hwnd);
        if (it != popups().end()) {
            if (it->second.font != nullptr)
                DeleteObject(it->second.font);
            popups().erase(it);
        }
        break;
    }
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

bool register_popup_class() {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = popup_proc;
        wc.lpszClassName = popup_class;
        return RegisterClassA(&wc) != 0;
    }();
    return registered;
}

// The popup text file a "<help file>::/<name>" argument names; empty when it names none.
std::string popup_file_of(std::string_view argument) {
    const std::size_t sep = argument.find("::/");
    if (sep == std::string_view::npos)
        return std::string();
    const std::filesystem::path help(std::string(argument.substr(0, sep)));
    const std::string name(argument.substr(sep + 3));
    // A plain name: the argument cannot reach a file elsewhere.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
        return std::string();
    for (const std::filesystem::path& folder : {help.parent_path(), help.parent_path() / help.stem()}) {
        std::error_code ec;
        const std::filesystem::path file = folder / name;
        if (std::filesystem::is_regular_file(file, ec))
            return file.string();
    }
    return std::string();
}

HWND show_text_popup(LPCSTR file, const HH_POPUP& record) {
    std::string text;
    if (record.pszText != nullptr && *record.pszText != '\0')
        text = record.pszText;
    else if (file != nullptr)
        text = win32::detail::popup_topic_text(popup_file_of(file), static_cast<int>(record.idString));
    if (text.empty() || !register_popup_class())
        return nullptr;
    for (const auto& [open, state] : std::map<HWND, Popup_state>(popups()))
        close_popup(open);

    Popup_state state{text, record.clrForeground, record.clrBackground, record.rcMargins,
                      popup_font(record.pszFont)};
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = state.font != nullptr ? SelectObject(dc, state.font) : nullptr;
    RECT measure{0, 0, popup_max_text_width, 0};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &measure, DT_LEFT | DT_WORDBREAK | DT_CALCRECT);
    if (old != nullptr)
        SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    const int width = measure.right - measure.left + record.rcMargins.left + record.rcMargins.right + 2;
    const int height = measure.bottom - measure.top + record.rcMargins.top + record.rcMargins.bottom + 2;
    // Kept on the screen.
    const int screen_w = GetSystemMetrics(SM_CXSCREEN);
    const int screen_h = GetSystemMetrics(SM_CYSCREEN);
    const int x = std::max(0, std::min(static_cast<int>(record.pt.x), screen_w - width));
    const int y = std::max(0, std::min(static_cast<int>(record.pt.y), screen_h - height));
    HWND popup =
        CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, popup_class, text.c_str(), WS_POPUP | WS_BORDER, x,
                        y, width, height, nullptr, nullptr, nullptr, nullptr);
    if (popup == nullptr) {
        if (state.font != nullptr)
            DeleteObject(state.font);
        return nullptr;
    }
    popups()[popup] = std::move(state);
    ShowWindow(popup, SW_SHOW);
    SetFocus(popup);
    UpdateWindow(popup);
    return popup;
}

} // namespace

HWND HtmlHelpA(HWND, LPCSTR file, UINT command, DWORD_PTR data) {
    if (command != HH_DISPLAY_TEXT_POPUP || data == 0)
        return nullptr;
    // The data word carries the address of the caller's record.
    const auto* record = reinterpret_cast<const HH_POPUP*>(data); // NOLINT(performance-no-int-to-ptr)
    if (record->cbStruct != static_cast<int>(sizeof(HH_POPUP)))
        return nullptr;
    return show_text_popup(file, *record);
}

namespace win32::detail {

std::string popup_topic_text(const std::string& file, int topic) {
    if (file.empty())
        return std::string();
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::string();
    const std::string head = ".topic " + std::to_string(topic);
    std::string line;
    std::string text;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(".topic", 0) == 0) {
            if (inside)
                break;
            inside = line == head;
            continue;
        }
        if (inside)
            text += (text.empty() ? "" : "\n") + line;
    }
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::string help_popup_text(HWND popup) {
    const auto it = popups().find(popup);
    return it != popups().end() ? it->second.text : std::string();
}

} // namespace win32::detail
