#include "vqgrid/CVQTextObject.h"

#include "win32/ctl_common.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

namespace {
CVQTextObject* active_edit = nullptr;
const char* const text_object_prop = "VQTextObject";
} // namespace

CVQTextObject::Owner::~Owner() = default;

CVQTextObject::CVQTextObject() = default;

CVQTextObject::~CVQTextObject() {
    EndEdit(false);
}

void CVQTextObject::SetText(std::string text) {
    m_text = std::move(text);
    if (m_hEdit != nullptr)
        ::SetWindowTextA(m_hEdit, m_text.c_str());
}

std::string CVQTextObject::GetDisplayText() const {
    if (!m_bPassword)
        return m_text;
    // One mark per character, not per byte, so the length of a UTF-8 text shows no more than typed.
    std::size_t count = 0;
    for (unsigned char c : m_text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return std::string(count, '*');
}

namespace {

struct Font_metrics {
    HFONT font = nullptr;
    int height = 0;
    int max_char = 0;
};

// Grids paint hundreds of cells in one font: its metrics are read once.
const Font_metrics& metrics_of(HDC hdc, HFONT font) {
    static thread_local Font_metrics last;
    if (last.font != font || last.height == 0) {
        TEXTMETRIC tm{};
        ::GetTextMetrics(hdc, &tm);
        last = Font_metrics{font, static_cast<int>(tm.tmHeight), static_cast<int>(tm.tmMaxCharWidth)};
    }
    return last;
}

std::size_t char_count(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

void CVQTextObject::Draw(HDC hdc, const RECT& rect) const {
    if (m_hEdit != nullptr)
        return; // the edit window shows the text
    const std::string shown = GetDisplayText();
    if (shown.empty())
        return;
    RECT r{rect.left + m_nMargin, rect.top + 1, rect.right - m_nMargin, rect.bottom - 1};
    if (r.right <= r.left)
        return;
    HGDIOBJ oldFont = nullptr;
    if (m_hFont != nullptr)
        oldFont = ::SelectObject(hdc, m_hFont);
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, m_color);
    const int len = static_cast<int>(shown.size());
    bool drawn = false;
    if (m_bVCenter) {
        // A single line that fits is drawn straight away; only a text that may not fit is measured, and
        // only one that does not fit goes through the ellipsis.
        const Font_metrics& fm = metrics_of(hdc, static_cast<HFONT>(::GetCurrentObject(hdc, OBJ_FONT)));
        const int avail = r.right - r.left;
        int width = -1;
        const bool surely =
            fm.max_char > 0 && static_cast<long long>(char_count(shown)) * fm.max_char <= avail;
        if (!surely || (m_nAlign & (DT_CENTER | DT_RIGHT)) != 0) {
            SIZE size{};
            ::GetTextExtentPoint32(hdc, shown.c_str(), len, &size);
            width = size.cx;
        }
        if (surely || width <= avail) {
            int x = r.left;
            if (m_nAlign & DT_CENTER)
                x = r.left + (avail - width) / 2;
            else if (m_nAlign & DT_RIGHT)
                x = r.right - width;
            const int y = r.top + (r.bottom - r.top - fm.height) / 2;
            ::ExtTextOut(hdc, x, y, ETO_CLIPPED, &r, shown.c_str(), static_cast<UINT>(len), nullptr);
            drawn = true;
        }
    }
    if (!drawn) {
        UINT format = m_nAlign | DT_NOPREFIX | DT_END_ELLIPSIS;
        if (m_bVCenter)
            format |= DT_SINGLELINE | DT_VCENTER;
        else
            format |= DT_WORDBREAK;
        ::DrawText(hdc, shown.c_str(), len, &r, format);
    }
    if (oldFont != nullptr)
        ::SelectObject(hdc, oldFont);
}

bool CVQTextObject::BeginEdit(HWND parent, const RECT& rect, Owner* owner, const std::string* initial) {
    if (!m_bEditable || parent == nullptr)
        return false;
    if (active_edit == this && m_hEdit != nullptr)
        return true;
    if (active_edit != nullptr)
        active_edit->EndEdit(true);
    DWORD style = WS_CHILD | ES_AUTOHSCROLL;
    if (m_bPassword)
        style |= ES_PASSWORD;
    HWND edit =
        ::CreateWindowExA(0, "EDIT", "", style, rect.left, rect.top, rect.right - rect.left,
                          rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(101), nullptr, nullptr);
    if (edit == nullptr)
        return false;
    HFONT font = m_hFont ? m_hFont : reinterpret_cast<HFONT>(::SendMessageA(parent, WM_GETFONT, 0, 0));
    if (font != nullptr)
        ::SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    const std::string& start = initial ? *initial : m_text;
    ::SetWindowTextA(edit, start.c_str());
    if (initial != nullptr)
        ::SendMessageA(edit, EM_SETSEL, start.size(), start.size());
    else
        ::SendMessageA(edit, EM_SETSEL, 0, -1);
    ::SetPropA(edit, text_object_prop, this);
    m_pfnEditSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CVQTextObject::EditProc)));
    m_hEdit = edit;
    m_pOwner = owner;
    m_bCancelled = false;
    active_edit = this;
    ::ShowWindow(edit, SW_SHOW);
    ::SetFocus(edit);
    return true;
}

bool CVQTextObject::EndEdit(bool commit) {
    HWND edit = m_hEdit;
    if (edit == nullptr)
        return false;
    // Cleared first: destroying the edit moves the focus, which must not end the edit again.
    m_hEdit = nullptr;
    if (active_edit == this)
        active_edit = nullptr;
    bool changed = false;
    std::string value;
    if (commit && !m_bCancelled) {
        value = win32::detail::window_text(edit);
        changed = value != m_text;
    }
    HWND parent = ::GetParent(edit);
    const bool hadFocus = ::GetFocus() == edit;
    ::RemovePropA(edit, text_object_prop);
    ::SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnEditSuper));
    ::DestroyWindow(edit);
    if (hadFocus && parent != nullptr && ::IsWindow(parent))
        ::SetFocus(parent);
    Owner* owner = m_pOwner;
    m_pOwner = nullptr;
    if (changed) {
        m_text = value;
        if (owner != nullptr)
            owner->OnTextEdited(*this, value);
    }
    return changed;
}

CVQTextObject* CVQTextObject::GetActiveEdit() noexcept {
    return active_edit;
}

bool CVQTextObject::FlushEditedData() {
    if (active_edit == nullptr)
        return false;
    active_edit->EndEdit(true);
    return true;
}

LRESULT CALLBACK CVQTextObject::EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<CVQTextObject*>(::GetPropA(hwnd, text_object_prop));
    if (self == nullptr)
        return ::DefWindowProcA(hwnd, msg, wParam, lParam);
    WNDPROC super = self->m_pfnEditSuper;
    switch (msg) {
    case WM_GETDLGCODE:
        // Enter, Tab and Escape end the cell's edit, also on a dialog: they are not the dialog's OK,
        // next field and Cancel while a cell is being edited.
        return ::CallWindowProcA(super, hwnd, msg, wParam, lParam) | DLGC_WANTALLKEYS | DLGC_WANTTAB;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_TAB) {
            self->EndEdit(true);
            return 0;
        }
        if (wParam == VK_ESCAPE) {
            self->m_bCancelled = true;
            self->EndEdit(false);
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == '\r' || wParam == '\t' || wParam == 27)
            return 0;
        break;
    case WM_KILLFOCUS:
        // Leaving the edit keeps what was typed, as leaving any field does.
        {
            LRESULT r = ::CallWindowProcA(super, hwnd, msg, wParam, lParam);
            self->EndEdit(true);
            return r;
        }
    default:
        break;
    }
    return ::CallWindowProcA(super, hwnd, msg, wParam, lParam);
}
