// The script editor's token list (F8): a popup of the host's tokens beside the caret; the chosen token
// is put into the text between braces.
#include "script_ide/CBasicEditor.h"
#include "script_ide/CEditViewer.h"

#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"
#include "win32/win32_controls.h"

#include <algorithm>
#include <cstring>

std::function<std::string(HWND, POINT, const std::vector<std::string>&)> CBasicEditor::choose_token =
    &CBasicEditor::popup_token_list;

namespace {

constexpr const char* token_variable = "g_sTokenString";

std::string list_text(HWND list, int index) {
    const LRESULT length = ::SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

} // namespace

std::string CBasicEditor::popup_token_list(HWND owner, POINT at, const std::vector<std::string>& tokens) {
    if (tokens.empty())
        return {};
    const int rows = static_cast<int>(std::min<std::size_t>(tokens.size(), 12));
    HWND list = ::CreateWindowExA(0, WC_LISTBOX, "", WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, at.x,
                                  at.y, 150, rows * 16 + 4, owner, nullptr, nullptr, nullptr);
    if (!list)
        return {};
    for (const std::string& t : tokens)
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    ::SendMessageA(list, LB_SETCURSEL, 0, 0);
    ::ShowWindow(list, SW_SHOW);
    HWND focus = ::GetFocus();
    ::SetFocus(list);
    std::string chosen;
    bool done = false;
    MSG msg{};
    while (!done && ::IsWindow(list)) {
        const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // The program is closing: the quit stays for its own loop.
            if (got == 0)
                ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        switch (msg.message) {
        case WM_KEYDOWN:
            // Keys count wherever they were sent: the list has the keyboard while it shows.
            if (msg.wParam == VK_RETURN) {
                const LRESULT index = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
                if (index >= 0)
                    chosen = list_text(list, static_cast<int>(index));
                done = true;
            } else if (msg.wParam == VK_ESCAPE) {
                done = true;
            } else {
                ::SendMessageA(list, WM_KEYDOWN, msg.wParam, msg.lParam);
            }
            continue;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
            if (msg.hwnd != list) {
                done = true;
                continue;
            }
            break;
        case WM_LBUTTONDBLCLK:
            if (msg.hwnd == list) {
                ::DispatchMessageA(&msg);
                const LRESULT index = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
                if (index >= 0)
                    chosen = list_text(list, static_cast<int>(index));
                done = true;
                continue;
            }
            break;
        default:
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    if (::IsWindow(list))
        ::DestroyWindow(list);
    if (focus && ::IsWindow(focus))
        ::SetFocus(focus);
    return chosen;
}

void CBasicEditor::show_token_list(CDC*) {
    if ((!m_pDocument && !m_pViewer) || !m_pInterpreter)
        return;
    Token_list_source source;
    POINT at{m_caret.x + 1, m_caret.y + 1};
    if (m_pViewer) {
        at.x -= m_pViewer->GetHorizontalScroll();
        at.y -= m_pViewer->GetVerticalOffset();
        m_pViewer->ForwardHook1(reinterpret_cast<WPARAM>(&source), 0, 0, 0, 0);
    }
    if (source.window)
        ::ClientToScreen(source.window, &at);
    m_pInterpreter->SetValue(kernel::script::Value::from_text(""), token_variable);
    if (source.tokens.empty())
        return;
    if (choose_token) {
        const std::string picked = choose_token(source.window, at, source.tokens);
        if (!picked.empty())
            m_pInterpreter->SetValue(kernel::script::Value::from_text(picked), token_variable);
    }
    const std::string token = kernel::script::to_text(m_pInterpreter->GetValue(token_variable));
    if (token.empty() || !(is_modified() || can_edit()))
        return;
    replace_range(m_caret.position, m_caret.position, vq_string("{" + token + "}"));
    if (m_pViewer) {
        if (CDC* dc = m_pViewer->GetDC()) {
            m_pViewer->EnsureCaretVisible(dc);
            m_pViewer->ReleaseDC(dc);
        }
        m_pViewer->ForwardHook2(0, 0, 0, 0);
    }
}
