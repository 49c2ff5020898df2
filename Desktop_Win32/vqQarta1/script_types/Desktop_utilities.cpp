#include "script_types/Desktop_utilities.h"

#include "vqkernel/iSystem.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include "vqcore/vq_date.h"
#include "vqcore/vq_number.h"

#include "figura/gdi_objects.h"
#include "mfc/afx_app.h"
#include "win32/win32_clipboard.h"
#include "win32/win32_system.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace script_types {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

std::int32_t count_occurrences(std::string_view text, std::string_view part) {
    if (part.empty())
        return 0;
    std::int32_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size()))
        ++n;
    return n;
}

int group_size(const char* grouping) {
    const int n = grouping ? std::atoi(grouping) : 0;
    return n > 0 ? n : 3;
}

namespace {

std::string locale_text(LCID locale, LCTYPE type) {
    std::vector<char> buffer(1000, '\0');
    if (::GetLocaleInfoA(locale, type, buffer.data(), static_cast<int>(buffer.size())) <= 0)
        return {};
    return std::string(buffer.data());
}

HWND main_window() {
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

std::string clipboard_text() {
    if (!::OpenClipboard(main_window()))
        return {};
    std::string text;
    if (HANDLE mem = ::GetClipboardData(CF_TEXT)) {
        const SIZE_T size = ::GlobalSize(mem);
        if (const char* p = static_cast<const char*>(::GlobalLock(mem))) {
            // Up to the terminating zero, never past the block.
            text.assign(p, strnlen(p, size));
            ::GlobalUnlock(mem);
        }
    }
    ::CloseClipboard();
    return text;
}

void set_clipboard_text(const std::string& text) {
    if (!v_system.set_clipboard_text(vq_string(text)))
        AfxMessageBox("Cannot open clipboard");
}

// The face of the drawing-object manager's default font.
std::string default_face_name() {
    LOGFONT font{};
    CGDIObjectManager::GetDefaultLogFont(font);
    return std::string(font.lfFaceName);
}

} // namespace

void install_desktop_utilities(kernel::script::Name_table& system) {
    system.set_function(
        "ReadSystemNumberFormats",
        [](Script_machine&, Args) {
            const char decimal = locale_text(LOCALE_SYSTEM_DEFAULT, 0x16)[0];
            const char thousands = locale_text(LOCALE_SYSTEM_DEFAULT, 0x17)[0];
            const int group = group_size(locale_text(LOCALE_SYSTEM_DEFAULT, 0x18).c_str());
            vq_number::SetNumberFormatChars(thousands, decimal, group, 2);
            vq_number::SetCurrencyFormatChars(thousands, decimal, group, 2);
            vq_number::PrepareDefaultFormatStr();
            return Value();
        },
        0, 0);
    system.set_function(
        "GetClipboardText", [](Script_machine&, Args) { return Value::from_text(clipboard_text()); }, 0, 0);
    system.set_function(
        "SetClipboardText",
        [](Script_machine&, Args a) {
            set_clipboard_text(kernel::script::to_text(a[0]));
            return Value();
        },
        1, 1);
    system.set_function(
        "ParseDate",
        [](Script_machine&, Args a) {
            const std::string text = kernel::script::to_text(a[0]);
            const std::string format = a.size() > 1 ? kernel::script::to_text(a[1]) : std::string();
            vq_date date;
            const bool read = format.empty() ? date.ScanByFormat(text.c_str())
                                             : date.ScanByFormat(text.c_str(), format.c_str());
            // A text that is no date gives nothing: the script tests the result.
            if (!read || date.IsNull() || !kernel::script::date_in_range(date.GetData()))
                return Value();
            return Value::from_date(date.GetData());
        },
        1, 2);
    system.set_function(
        "GetIniString",
        [](Script_machine&, Args a) {
            std::vector<char> buffer(1000, '\0');
            const std::string file = kernel::script::to_text(a[0]), section = kernel::script::to_text(a[1]),
                              key = kernel::script::to_text(a[2]);
            ::GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(),
                                       static_cast<DWORD>(buffer.size()), file.c_str());
            return Value::from_text(std::string(buffer.data()));
        },
        3, 3);
    system.set_function(
        "GetIniInt",
        [](Script_machine&, Args a) {
            const std::string file = kernel::script::to_text(a[0]), section = kernel::script::to_text(a[1]),
                              key = kernel::script::to_text(a[2]);
            return Value::from_long(static_cast<std::int32_t>(
                ::GetPrivateProfileIntA(section.c_str(), key.c_str(), 0, file.c_str())));
        },
        3, 3);
    system.set_function(
        "GetLocaleInfo",
        [](Script_machine&, Args a) {
            const LCID locale = kernel::script::to_bool(a[0]) ? LOCALE_USER_DEFAULT : LOCALE_SYSTEM_DEFAULT;
            return Value::from_text(locale_text(locale, static_cast<LCTYPE>(kernel::script::to_long(a[1]))));
        },
        2, 2);
    system.set_function(
        "CountOccurrences",
        [](Script_machine&, Args a) {
            return Value::from_long(
                count_occurrences(kernel::script::to_text(a[0]), kernel::script::to_text(a[1])));
        },
        2, 2);
    system.set_function(
        "GetAvailableFontName",
        [](Script_machine&, Args a) {
            const std::string name = kernel::script::to_text(a[0]);
            return Value::from_text(gdi.is_font_available(name.c_str()) ? name : default_face_name());
        },
        1, 1);
}

} // namespace script_types
