// The script editor's token list (F8): a popup of the host's tokens beside the caret; the chosen token
// is put into the text between braces.
#include "script_ide/CBasicEditor.h"
#include "script_ide/CEditViewer.h"
#include "script_ide/Token_combo_box_presenter.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>

namespace {

CBasicEditor::Token_popup_factory& token_popup_factory() {
    static CBasicEditor::Token_popup_factory factory;
    return factory;
}

// A popup that would run off the work area is moved back into it, its top left corner kept on it.
void keep_on_screen(RECT& rect) {
    RECT work{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const LONG dx = std::max(std::min(work.right - rect.right, LONG{0}), work.left - rect.left);
    const LONG dy = std::max(std::min(work.bottom - rect.bottom, LONG{0}), work.top - rect.top);
    ::OffsetRect(&rect, dx, dy);
}

} // namespace

void CBasicEditor::set_token_popup_factory(Token_popup_factory factory) {
    token_popup_factory() = std::move(factory);
}

void CBasicEditor::show_token_list(CDC*) {
    if ((!m_pDocument && !m_pViewer) || !m_pInterpreter)
        return;
    Token_list_source source;
    POINT at{m_caret.x + 1, m_caret.y + 1};
    if (m_pViewer) {
        at.x -= m_pViewer->GetHorizontalScroll();
        at.y -= m_pViewer->GetVerticalOffset();
        const LRESULT window = m_pViewer->ForwardHook1(reinterpret_cast<WPARAM>(&source), 0, 0, 0, 0);
        if (source.window == nullptr)
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the hook answers the host's window handle
            source.window = reinterpret_cast<HWND>(window);
    }
    if (source.window)
        ::ClientToScreen(source.window, &at);
    m_pInterpreter->SetValue(kernel::script::Value::from_text(""), Token_combo_box_presenter::token_variable);
    // A host that opened for the list hears that it ended, whatever came of it: it holds back its
    // commit on focus loss while the list is open.
    const auto closed = [this] {
        if (m_pViewer)
            m_pViewer->ForwardHook2(0, 0, 0, 0);
    };
    if (source.collection.is_nullish()) {
        closed();
        return;
    }
    qItem* item =
        source.item != nullptr ? source.item : kernel::binding::answered_item(m_pInterpreter->GetSelfRef());
    Token_combo_box_presenter presenter(*m_pInterpreter, source.collection, item);
    presenter.set_select_action(source.select_action);
    presenter.set_combo_filter(source.combo_filter);
    Open_combo_request request;
    LONG extra[2] = {0, 0};
    if (presenter.prepare(request, extra) && token_popup_factory()) {
        std::unique_ptr<Open_combo_popup> popup = token_popup_factory()();
        if (popup && popup->create_popup(source.window, token_popup_width, token_popup_height)) {
            popup->refresh_content(request);
            RECT rect{at.x, at.y, at.x + request.popup_width, at.y + request.popup_height};
            keep_on_screen(rect);
            if (popup->run_popup(source.window, rect, request) == 1)
                presenter.accept(request);
        }
    }
    const std::string token =
        kernel::script::to_text(m_pInterpreter->GetValue(Token_combo_box_presenter::token_variable));
    if (token.empty() || !(is_modified() || can_edit())) {
        closed();
        return;
    }
    replace_range(m_caret.position, m_caret.position, vq_string("{" + token + "}"));
    if (m_pViewer) {
        if (CDC* dc = m_pViewer->GetDC()) {
            m_pViewer->EnsureCaretVisible(dc);
            m_pViewer->ReleaseDC(dc);
        }
    }
    closed();
}
