#include "script_ide/Ascii_editor_tool.h"

#include "figura/gdi_objects.h"
#include "mfc/afx_gdi.h"
#include "vqkernel/qThread.h"

#include <algorithm>

namespace {
constexpr RECT empty_marker{0x7FFFFFFF, 0x7FFFFFFF, static_cast<LONG>(0x80000000),
                            static_cast<LONG>(0x80000000)};
} // namespace

// --- the viewer

Embedded_editor_viewer::Embedded_editor_viewer()
    : frame(empty_marker), previous_frame(empty_marker), cell(empty_marker), limit(empty_marker) {}

void Embedded_editor_viewer::OnMouseMove(CDC* dc, int x, int y, UINT flags, int drag) {
    CEditSyntaxViewer::OnMouseMove(dc, x, y, flags, drag);
    const POINT p{x, y};
    if (PtInRect(&frame, p))
        SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
}

void Embedded_editor_viewer::OnTextSizeChanged() {
    CEditSyntaxViewer::OnTextSizeChanged();
    CDC* dc = GetDC();
    if (!dc || !m_pEditor) {
        ReleaseDC(dc);
        return;
    }
    PrepareDC(dc);
    const vq_string text = m_pEditor->get_text();
    SIZE sz{};
    ::GetTextExtentPoint32(dc->m_hDC, text.c_str(), text.GetLength(), &sz);
    ReleaseDC(dc);
    // The frame grows with the text to the right and down, within the limit, never below the cell.
    RECT next = frame;
    next.left = cell.left;
    next.right = std::max(cell.right, cell.left + static_cast<int>(sz.cx) + 20);
    if (next.right > limit.right) {
        next.left = std::max(next.left - (next.right - limit.right), limit.left);
        next.right = limit.right;
    }
    next.bottom = std::min(std::max(cell.bottom, next.top + static_cast<int>(sz.cy)), limit.bottom);
    if (!EqualRect(&next, &frame)) {
        previous_frame = frame;
        frame = next;
        frame_changed = true;
        Invalidate(true);
    }
}

// --- the tool

Ascii_editor_tool::Ascii_editor_tool() = default;

Ascii_editor_tool::~Ascii_editor_tool() {
    if (m_pRequest && m_nTimerId)
        KillTimer(m_pRequest->window, m_nTimerId);
}

UINT_PTR Ascii_editor_tool::start_caret_timer(HWND window) {
    for (UINT_PTR id = 1001; id < 1001 + timer_tries; ++id)
        if (SetTimer(window, id, 400, nullptr) == id)
            return id;
    return 0;
}

int Ascii_editor_tool::run(Ascii_editor_request& r) {
    r.running_editor = &m_editor;
    m_pRequest = &r;
    m_bEnd = false;
    m_editor.set_start_mode(r.start_mode);
    m_viewer.SetEditor(&m_editor);
    m_viewer.SetMsgInterface(this);
    m_editor.observer = this;
    m_editor.set_viewer(&m_viewer);
    // The document of the script machine the calling thread runs.
    if (qThread* thread = Qarta_server::get_current_calling_thread())
        m_editor.set_document(thread->m_pDocument);
    m_editor.SetEditorKind(2);
    m_editor.set_accepts_tab(true);
    m_editor.set_write_back(true);
    m_editor.set_input_commit_suppressed(false);
    m_editor.set_single_line(true);
    m_viewer.SetSyntaxColoring(false);
    m_viewer.SetLineSpacing(0);
    m_viewer.SetWrapLines(true);
    m_viewer.SetMargins(0, 0, 0, 0);
    m_viewer.SetDrawBorder(false);
    m_viewer.SetBackgroundBitmap(0);
    m_viewer.SetBlendAlpha(0);
    m_viewer.SetTextColor(RGB(0, 0, 0));
    m_viewer.SetBackgroundColor(RGB(255, 255, 255));
    LOGFONT font{};
    CGDIObjectManager::GetDefaultLogFont(font);
    m_viewer.SetLogFont(font);
    m_viewer.cell = m_viewer.limit = r.rect;
    m_editor.set_cell_rect(r.rect);

    const bool fresh = !r.new_text.IsEmpty();
    const vq_string start = fresh ? r.new_text : r.current_text;
    m_editor.set_initial_text(start);
    m_viewer.frame_changed = true;
    m_editor.start_editing(start, r.at_end, r.start_x, r.start_y, r.start_char);
    if (fresh)
        m_editor.set_modified();

    m_nTimerId = start_caret_timer(r.window);
    if (CDC* dc = m_viewer.GetDC()) {
        m_editor.on_set_focus(dc, nullptr);
        m_viewer.ReleaseDC(dc);
    }
    MSG msg;
    while (!m_bEnd) {
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            // The application is closing: end the edit and leave the quit for the outer loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            finish(r);
            break;
        }
        handle(msg);
    }
    r.running_editor = nullptr;
    m_pRequest = nullptr;
    return 0;
}

void Ascii_editor_tool::handle(const MSG& msg) {
    Ascii_editor_request& r = *m_pRequest;
    if (msg.hwnd != r.window) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        return;
    }
    const POINT pt{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
    const UINT wp = static_cast<UINT>(msg.wParam);
    const UINT lp = static_cast<UINT>(msg.lParam);
    switch (msg.message) {
    case WM_LBUTTONDOWN:
        on_l_button_down(wp, pt);
        return;
    case WM_MOUSEMOVE:
        if (PtInRect(&m_viewer.frame, pt))
            OnMouseMove(wp, pt.x, pt.y);
        return;
    case WM_LBUTTONUP:
        OnLButtonUp(wp, pt.x, pt.y);
        return;
    case WM_KEYDOWN:
        TranslateMessage(&msg);
        OnKeyDown(wp, lp & 0xFFFF, lp >> 16);
        return;
    case WM_KEYUP:
        OnKeyUp(wp, lp & 0xFFFF, lp >> 16);
        return;
    case WM_CHAR:
        OnChar(wp, lp & 0xFFFF, lp >> 16);
        return;
    case WM_TIMER:
        if (msg.wParam == m_nTimerId && m_nTimerId) {
            if (CDC* dc = CreateDC()) {
                m_viewer.BlinkCaret(dc);
                ReleaseDC(dc);
            }
            return;
        }
        break;
    default:
        break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

int Ascii_editor_tool::on_l_button_down(UINT flags, POINT pt) {
    POINT screen = pt;
    ClientToScreen(m_pRequest->window, &screen);
    if (!contains_screen_point(screen)) {
        finish(*m_pRequest);
        return 2;
    }
    OnLButtonDown(flags, pt.x, pt.y);
    return 0;
}

bool Ascii_editor_tool::filter_key(UINT key, UINT, UINT) {
    if (!m_pRequest)
        return false;
    switch (key) {
    case VK_RETURN:
        finish(*m_pRequest);
        return true;
    case VK_ESCAPE:
        m_editor.revert_to_initial();
        finish(*m_pRequest);
        return true;
    case VK_TAB:
        if (m_pRequest->tab_ends_edit && !(GetKeyState(VK_CONTROL) & 0x8000)) {
            finish(*m_pRequest);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void Ascii_editor_tool::finish(Ascii_editor_request& r) {
    if (m_bEnd || !m_editor.get_viewer())
        return;
    if (m_nTimerId) {
        KillTimer(r.window, m_nTimerId);
        m_nTimerId = 0;
    }
    if (CDC* dc = CreateDC()) {
        m_editor.on_kill_focus(dc, nullptr);
        ReleaseDC(dc);
    }
    const bool write_back = m_editor.get_write_back();
    r.result = r.current_text;
    if (m_editor.is_modified()) {
        vq_string text = m_editor.get_text_and_clear_modified();
        if (write_back)
            r.result = text;
    }
    const RECT was = m_viewer.frame;
    m_viewer.frame = m_viewer.previous_frame = empty_marker;
    m_viewer.frame_changed = false;
    m_editor.load_text("", {}, "", "", true, true, false);
    // The owner shows again what the editor covered.
    if (r.owner && r.window)
        InvalidateRect(r.window, &was, TRUE);
    m_bEnd = true;
}

bool Ascii_editor_tool::contains_screen_point(POINT pt) const {
    if (!m_pRequest)
        return false;
    POINT tl{m_viewer.frame.left, m_viewer.frame.top}, br{m_viewer.frame.right, m_viewer.frame.bottom};
    ClientToScreen(m_pRequest->window, &tl);
    ClientToScreen(m_pRequest->window, &br);
    const RECT r{tl.x, tl.y, br.x, br.y};
    return PtInRect(&r, pt) != FALSE;
}

void Ascii_editor_tool::paint_running_editor(CDC* dc) {
    if (m_pRequest)
        m_viewer.Paint(dc, m_viewer.frame, m_viewer.frame);
}

void Ascii_editor_tool::GetTextOrigin(CDC*, int* x, int* y) {
    *x = m_viewer.frame.left;
    *y = m_viewer.frame.top;
}

CDC* Ascii_editor_tool::CreateDC() {
    if (!m_pRequest || !m_pRequest->window)
        return nullptr;
    HDC h = ::GetDC(m_pRequest->window);
    if (!h)
        return nullptr;
    auto* dc = new CDC;
    dc->Attach(h);
    return dc;
}

bool Ascii_editor_tool::ReleaseDC(CDC* dc) {
    if (!dc)
        return false;
    ::ReleaseDC(m_pRequest ? m_pRequest->window : nullptr, dc->Detach());
    delete dc;
    return true;
}

void Ascii_editor_tool::Invalidate(bool erase) {
    if (!m_pRequest || !m_pRequest->window || !m_viewer.frame_changed)
        return;
    RECT both = m_viewer.frame;
    if (m_viewer.previous_frame.left <= m_viewer.previous_frame.right)
        UnionRect(&both, &m_viewer.frame, &m_viewer.previous_frame);
    InvalidateRect(m_pRequest->window, &both, erase);
}
