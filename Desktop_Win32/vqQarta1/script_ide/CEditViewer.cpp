#include "script_ide/CEditViewer.h"

#include "mfc/afx_app.h"
#include "mfc/afx_gdi.h"
#include "script_ide/Ascii_editor.h"
#include "script_ide/CBasicEditor.h"
#include "script_ide/edit_workspace.h"
#include "vqframe/CModalSheet.h"
#include "vqframe/CVQDialog.h"
#include "win32/gdi_scoped.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
vq_string& last_selection() {
    static vq_string text;
    return text;
}
} // namespace

std::atomic<bool> CEditViewer::symbol_help_flag{false};
int CEditSyntaxViewer::nesting_depth = 0;
std::function<void(const std::string& text)> CEditSyntaxViewer::position_pane;

// --- window glue

CTextEditMsgInterface::CTextEditMsgInterface() = default;

CTextEditMsgInterface::~CTextEditMsgInterface() = default;

CDC* CTextEditMsgInterface::CreateDC() {
    // The DC owns its memory DC: deleting it deletes that too.
    auto* dc = new CDC;
    dc->CreateCompatibleDC(nullptr);
    return dc;
}

bool CTextEditMsgInterface::ReleaseDC(CDC* dc) {
    if (!dc)
        return false;
    delete dc;
    return true;
}

void CTextEditMsgInterface::GetWindowClientRect(HWND wnd, RECT* rc) {
    *rc = RECT{0, 0, 0, 0};
    if (wnd != nullptr)
        ::GetClientRect(wnd, rc);
}

CDC* CTextEditMsgInterface::CreateWindowDC(HWND wnd) {
    if (wnd == nullptr)
        return CTextEditMsgInterface::CreateDC();
    HDC h = ::GetDC(wnd);
    if (h == nullptr)
        return nullptr;
    auto* dc = new CDC;
    dc->Attach(h);
    return dc;
}

bool CTextEditMsgInterface::ReleaseWindowDC(HWND wnd, CDC* dc) {
    if (dc == nullptr)
        return false;
    if (wnd == nullptr)
        return CTextEditMsgInterface::ReleaseDC(dc);
    if (HDC h = dc->Detach())
        ::ReleaseDC(wnd, h);
    delete dc;
    return true;
}

Ascii_editor* CTextEditMsgInterface::SetEditor(CEditViewer* viewer) {
    m_pViewer = viewer;
    m_pEditor = viewer ? viewer->GetEditor() : nullptr;
    return m_pEditor;
}

namespace {
template <class F> void with_dc(CTextEditMsgInterface* glue, Ascii_editor* editor, F f) {
    if (!editor)
        return;
    CDC* dc = glue->CreateDC();
    f(dc);
    glue->ReleaseDC(dc);
}
} // namespace

void CTextEditMsgInterface::OnLButtonDown(UINT flags, int x, int y) {
    with_dc(this, m_pEditor, [&](CDC* dc) { m_pEditor->on_left_button_down(dc, flags, x, y); });
}
void CTextEditMsgInterface::OnLButtonDblClk(UINT flags, int x, int y) {
    with_dc(this, m_pEditor, [&](CDC* dc) { m_pEditor->on_left_button_double_click(dc, flags, x, y); });
}
void CTextEditMsgInterface::OnLButtonUp(UINT flags, int x, int y) {
    with_dc(this, m_pEditor, [&](CDC* dc) { m_pEditor->on_left_button_up(dc, flags, x, y); });
}
void CTextEditMsgInterface::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    with_dc(this, m_pEditor, [&](CDC* dc) { m_pEditor->on_key_down(dc, key, repeat, flags); });
}
void CTextEditMsgInterface::OnKeyUp(UINT key, UINT repeat, UINT flags) {
    with_dc(this, m_pEditor, [&](CDC* dc) { m_pEditor->on_key_up(dc, key, repeat, flags); });
}
void CTextEditMsgInterface::OnChar(UINT ch, UINT repeat, UINT flags) {
    if (ch != 127)
        with_dc(this, m_pEditor, [&](CDC* dc) { m_pEditor->on_char(dc, ch, repeat, flags); });
}
void CTextEditMsgInterface::OnMouseMove(UINT flags, int x, int y) {
    with_dc(this, m_pEditor, [&](CDC* dc) { m_pEditor->on_mouse_move(dc, flags, x, y); });
}
void CTextEditMsgInterface::OnTimer(UINT_PTR id) {
    if (id != m_nTimerId || !m_pEditor)
        return;
    with_dc(this, m_pEditor, [&](CDC* dc) { m_pEditor->on_timer(dc, id); });
    Invalidate(false);
}

// --- CEditViewer

void CEditViewer::GetClientRect(RECT* rc) {
    if (m_pGlue)
        m_pGlue->GetClientRect(rc);
    else
        *rc = RECT{0, 0, 0, 0};
}

void CEditViewer::Invalidate(bool erase) {
    if (m_pGlue)
        m_pGlue->Invalidate(erase);
}

void CEditViewer::SetMsgInterface(CTextEditMsgInterface* glue) {
    m_pGlue = glue;
    if (glue)
        glue->SetEditor(this);
}

CDC* CEditViewer::GetDC() {
    return m_pGlue ? m_pGlue->CreateDC() : nullptr;
}

void CEditViewer::ReleaseDC(CDC* dc) {
    if (dc && m_pGlue)
        m_pGlue->ReleaseDC(dc);
}

void CEditViewer::SetHorizontalScrollOwnDC(int x) {
    if (CDC* dc = GetDC()) {
        SetHorizontalScroll(dc, x);
        ReleaseDC(dc);
    }
}

void CEditViewer::ScrollLines(int delta) {
    m_nFirstVisible += delta;
    m_nLastVisible += delta;
    const int last = std::max(GetLineCount() - 1, 0);
    if (delta > 0) {
        m_nFirstVisible = std::min(m_nFirstVisible, last);
        m_nLastVisible = std::min(m_nLastVisible, last);
    } else {
        m_nFirstVisible = std::max(m_nFirstVisible, 0);
        m_nLastVisible = std::max(m_nLastVisible, 0);
    }
}

int CEditViewer::GetLineCount() const {
    return m_pEditor ? m_pEditor->get_display_line_count() : 0;
}

int CEditViewer::GetEditorTextWidth(CDC* dc) const {
    return m_pEditor ? m_pEditor->get_text_width(dc) : 0;
}

void CEditViewer::ClientToScreen(POINT& pt) const {
    if (HWND window = m_pGlue ? m_pGlue->GetGlueWindow() : nullptr)
        ::ClientToScreen(window, &pt);
}

void CEditViewer::GetMargins(int* l, int* t, int* r, int* b) const {
    *l = m_margins[0];
    *t = m_margins[1];
    *r = m_margins[2];
    *b = m_margins[3];
}

void CEditViewer::SetMargins(int l, int t, int r, int b) {
    m_margins[0] = l;
    m_margins[1] = t;
    m_margins[2] = r;
    m_margins[3] = b;
}

RECT CEditViewer::MarginsInPixels(CDC*) const {
    // HIMETRIC (0.01 mm) at the screen's 96 pixels per inch.
    auto px = [](int himetric) { return static_cast<int>((static_cast<long>(himetric) * 96 + 1270) / 2540); };
    return RECT{px(m_margins[0]), px(m_margins[1]), px(m_margins[2]), px(m_margins[3])};
}

void CEditViewer::OnKeyDown(CDC*, UINT, UINT, UINT, int) {
    m_bCaretHeld = true;
}

void CEditViewer::OnKillFocus(CDC*, HWND) {
    m_bCaretHeld = m_bCaretHidden = true;
    // What a search in files starts from: the selection, empty when nothing is selected (the search
    // then starts from its own last text).
    last_selection() = m_pEditor ? m_pEditor->get_selected_text() : vq_string();
}

vq_string CEditViewer::get_last_selection_text() {
    return last_selection();
}

CVQDialog* find_enclosing_dialog(CWnd* window) {
    if (window == nullptr)
        return nullptr;
    if (auto* dialog = dynamic_cast<CVQDialog*>(window))
        return dialog;
    for (HWND h = ::GetParent(window->GetSafeHwnd()); h != nullptr && ::IsWindow(h); h = ::GetParent(h))
        if (auto* dialog = dynamic_cast<CVQDialog*>(CWnd::FromHandlePermanent(h)))
            return dialog;
    return nullptr;
}

namespace {
std::function<int(CWnd*)>& user_dialog_modal_query() {
    static std::function<int(CWnd*)> query;
    return query;
}
} // namespace

void set_user_dialog_modal_query(std::function<int(CWnd*)> query) {
    user_dialog_modal_query() = std::move(query);
}

bool is_in_modal_dialog(CWnd* window) {
    const auto& query = user_dialog_modal_query();
    HWND h = window != nullptr ? window->GetSafeHwnd() : nullptr;
    // The window, then each parent that is an object of the program.
    for (CWnd* w = window; w != nullptr || h != nullptr;) {
        if (w != nullptr) {
            if (const int modal = query ? query(w) : -1; modal >= 0)
                return modal != 0;
            if (dynamic_cast<CModalSheet*>(w) != nullptr)
                return true;
        }
        h = h != nullptr ? ::GetParent(h) : nullptr;
        w = h != nullptr ? CWnd::FromHandlePermanent(h) : nullptr;
    }
    return false;
}

// --- CEditSyntaxViewer: state, measuring

CEditSyntaxViewer::CEditSyntaxViewer() : m_crBackground(GetSysColor(COLOR_WINDOW)) {
    ResetFont();
    m_nScrollMode = 1;
    m_crErase = RGB(255, 255, 255);
    // The developer's setting that the main frame keeps reaches the script editors' flag with the next
    // viewer made while the flag is off.
    if (!g_bShowSymbolLinesGlobal)
        if (CWinApp* app = AfxGetApp())
            g_bShowSymbolLinesGlobal = app->GetProfileInt("Developer settings", "Show symbol lines", 0) != 0;
}

CEditSyntaxViewer::~CEditSyntaxViewer() = default;

void CEditSyntaxViewer::ResetCaretPens() {
    m_bCaretPenOn = true;
    m_crOffPen = RGB(255, 255, 255);
}

void CEditSyntaxViewer::ResetFont() {
    m_font = LOGFONT{};
    m_font.lfHeight = 15;
    m_font.lfWeight = 400;
    m_font.lfCharSet = DEFAULT_CHARSET;
    m_font.lfPitchAndFamily = 1;
    std::strcpy(m_font.lfFaceName, "Courier New");
    m_bMeasured = false;
}

void CEditSyntaxViewer::SetLogFont(const LOGFONT& font) {
    if (&font == &m_font)
        return;
    const bool same = std::memcmp(&font, &m_font, sizeof(LOGFONT)) == 0;
    m_font = font;
    if (!same)
        m_bMeasured = false;
}

void CEditSyntaxViewer::SetEraseColor(COLORREF c) {
    m_crErase = c;
    m_crOffPen = c;
}

void CEditSyntaxViewer::PrepareDC(CDC* dc) {
    if (!dc || !dc->m_hDC)
        return;
    // The font object stays alive for the process: one per distinct font record.
    static std::vector<std::pair<LOGFONT, HFONT>> fonts;
    HFONT font = nullptr;
    for (auto& [lf, f] : fonts)
        if (std::memcmp(&lf, &m_font, sizeof(LOGFONT)) == 0)
            font = f;
    if (!font) {
        font = ::CreateFontIndirect(&m_font);
        fonts.emplace_back(m_font, font);
    }
    ::SelectObject(dc->m_hDC, font);
    if (!m_bMeasured)
        MeasureFont(dc);
}

void CEditSyntaxViewer::MeasureFont(CDC* dc) {
    CDC* own = dc ? nullptr : GetDC();
    dc = dc ? dc : own;
    if (!dc)
        return;
    HDC h = dc->m_hDC;
    m_widths[0] = 0;
    int sum = 0, count = 0;
    for (int c = 1; c < 256; ++c) {
        char s[20];
        std::memset(s, c, sizeof s);
        SIZE sz{};
        ::GetTextExtentPoint32(h, s, 20, &sz);
        m_widths[c] = static_cast<int>(sz.cx * 0.05);
        if (std::isalnum(c) && c < 128) {
            sum += m_widths[c];
            ++count;
        }
    }
    SIZE kj{};
    ::GetTextExtentPoint32(h, "kj", 2, &kj);
    m_nLineHeight = kj.cy;
    int average = count ? static_cast<int>(static_cast<double>(sum) / count + 0.5) : 8;
    if (m_nAverageWidthMode == 1) {
        TEXTMETRIC tm{};
        ::GetTextMetrics(h, &tm);
        average = tm.tmAveCharWidth;
    } else if (m_nAverageWidthMode == 2) {
        average = m_widths[static_cast<int>('x')];
    }
    m_widths[9] = std::max(4 * average, 1);
    m_bMeasured = true;
    if (own)
        ReleaseDC(own);
}

int CEditSyntaxViewer::GetCharWidth(CDC* dc, int c) {
    if (!m_bMeasured)
        MeasureFont(dc);
    return m_widths[c & 0xFF];
}

int CEditSyntaxViewer::GetLineHeight(CDC* dc) {
    if (!m_bMeasured)
        MeasureFont(dc);
    return m_nLineHeight;
}

int CEditSyntaxViewer::tabbed_width(CDC* dc, const char* text, int count) {
    if (count <= 0)
        return 0;
    int tab = GetCharWidth(dc, 9);
    return static_cast<int>(LOWORD(::GetTabbedTextExtent(dc->m_hDC, text, count, 1, &tab)));
}

int CEditSyntaxViewer::GetTextWidth(CDC* dc, const char* text, int count) {
    if (!text || count <= 0)
        return 0;
    CDC* own = nullptr;
    if (!dc) {
        own = GetDC();
        if (!own)
            return 0;
        PrepareDC(own);
        dc = own;
    }
    // Measured in chunks of 1000 characters; the sum is kept whole, never cut to 16 bits.
    long width = 0;
    for (int done = 0; done < count; done += 1000)
        width += tabbed_width(dc, text + done, std::min(1000, count - done));
    if (own)
        ReleaseDC(own);
    return static_cast<int>(std::min(width, 0x7FFFFFFFL));
}

int CEditSyntaxViewer::GetPageLines(CDC* dc, const RECT& rc) {
    const RECT m = MarginsInPixels(dc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    const int height = std::max(std::abs(m21 * w) + std::abs(m22 * h) - m.top - m.bottom, 0);
    const int lh = GetLineHeight(dc) + m_nLineSpacing;
    return lh > 0 ? height / lh : 1;
}

// --- caret

POINT CEditSyntaxViewer::text_corner(const RECT& rc) const {
    if (m11 > 0 && m22 > 0)
        return POINT{rc.left, rc.top};
    if (m12 >= 1 && m21 < 0)
        return POINT{rc.right, rc.top};
    if (m11 < 0 && m22 < 0)
        return POINT{rc.right, rc.bottom};
    if (m12 < 0 && m21 > 0)
        return POINT{rc.left, rc.bottom};
    return POINT{0, 0};
}

void CEditSyntaxViewer::DrawCaret(CDC* dc, int mode) {
    if (!dc || !dc->m_hDC || !m_pEditor)
        return;
    const int saved = ::SaveDC(dc->m_hDC);
    PrepareDC(dc);
    const RECT m = MarginsInPixels(dc);
    RECT rc{};
    GetClientRect(&rc);
    const Edit_caret& caret = m_pEditor->get_caret();
    const int x = caret.x - m_nHScroll + m.left;
    const int y = caret.y - m_nVOffset + m.top;
    const POINT corner = text_corner(rc);
    const POINT d = map(x, y);
    const POINT p{corner.x + d.x, corner.y + d.y};
    if (p.x >= rc.left && p.x <= rc.right && p.y >= rc.top && p.y <= rc.bottom) {
        ::SetROP2(dc->m_hDC, R2_COPYPEN);
        const bool editable = !m_pGlue || m_pGlue->IsEditable();
        m_crOffPen = editable ? m_crBackground : GetSysColor(COLOR_BTNFACE);
        bool on;
        if (m_bCaretHidden || mode == 2)
            on = false;
        else if (m_bCaretHeld || mode == 1)
            on = true;
        else
            on = m_bCaretPenOn;
        const win32::Pen caret_pen{::CreatePen(PS_SOLID, 1, on ? RGB(0, 0, 0) : m_crOffPen)};
        const win32::Selection pen(dc->m_hDC, caret_pen.get());
        const POINT e = map(0, m_nLineHeight);
        ::MoveToEx(dc->m_hDC, p.x, p.y, nullptr);
        ::LineTo(dc->m_hDC, p.x + e.x, p.y + e.y);
    }
    ::RestoreDC(dc->m_hDC, saved);
}

void CEditSyntaxViewer::BlinkCaret(CDC* dc) {
    m_bCaretPenOn = !m_bCaretPenOn;
    DrawCaret(dc, m_bCaretHeld || !m_bCaretPenOn ? 2 : 1);
}

void CEditSyntaxViewer::OnChar(CDC* dc, UINT ch, UINT repeat, UINT flags, int modifiers) {
    CEditViewer::OnChar(dc, ch, repeat, flags, modifiers);
    m_nScrollMode = 1;
}

void CEditSyntaxViewer::OnKillFocus(CDC* dc, HWND other) {
    CEditViewer::OnKillFocus(dc, other);
    DrawCaret(dc, 2);
}

void CEditSyntaxViewer::OnSize(CDC* dc, UINT, int, int) {
    if (m_pEditor && m_bWrapLines) {
        m_pEditor->rebuild_wrap_map();
        m_pEditor->recalc_caret_position(dc);
        ShowCaretLine();
    }
    if (m_pEditor)
        m_pEditor->refresh(false);
}

void CEditSyntaxViewer::SetWrapLines(bool on) {
    m_bWrapLines = on;
    if (m_pEditor)
        ShowCaretLine();
}

void CEditSyntaxViewer::ShowCaretLine() {
    // The caret's line moves when the lines are wrapped anew; the view follows it there. A host that
    // has not laid out its area yet shows no lines to follow.
    RECT rc{};
    GetClientRect(&rc);
    if (rc.right <= rc.left || rc.bottom <= rc.top)
        return;
    Editor_line_iterator walker(m_pEditor, true);
    const int line = walker.display_line_of_position(m_pEditor->get_caret().position);
    m_pEditor->show_line(std::max(line, 0), false, false, -1, 0, &walker);
}

// --- key map

void CEditSyntaxViewer::CaretUp(CDC* dc, int count, int mods) {
    if (m_pEditor)
        m_pEditor->caret_up(dc, count, mods);
}
void CEditSyntaxViewer::CaretDown(CDC* dc, int count, int mods) {
    if (m_pEditor)
        m_pEditor->caret_down(dc, count, mods);
}
void CEditSyntaxViewer::PageUp(CDC* dc, int mods) {
    if (m_pEditor)
        m_pEditor->page_up(dc, mods);
}
void CEditSyntaxViewer::PageDown(CDC* dc, int mods) {
    if (m_pEditor)
        m_pEditor->page_down(dc, mods);
}
void CEditSyntaxViewer::CaretRight(CDC* dc, int count, int mods) {
    if (m_pEditor)
        m_pEditor->caret_right(dc, count, mods);
}
void CEditSyntaxViewer::CaretLeft(CDC* dc, int count, int mods) {
    if (m_pEditor)
        m_pEditor->caret_left(dc, count, mods);
}
void CEditSyntaxViewer::DeleteForward(CDC* dc, int mods) {
    if (m_pEditor)
        m_pEditor->delete_forward(dc, 1, mods);
}
void CEditSyntaxViewer::DeleteBackward(CDC* dc, int mods) {
    if (m_pEditor)
        m_pEditor->delete_backward(dc, mods);
}
void CEditSyntaxViewer::InsertLineBreak(CDC* dc, int mods) {
    if (m_pEditor)
        m_pEditor->insert_line_break(dc, mods);
}
void CEditSyntaxViewer::InsertTab(CDC* dc, int mods) {
    if (m_pEditor)
        m_pEditor->insert_tab(dc, mods);
}
void CEditSyntaxViewer::InsertApostrophe(CDC* dc, int mods) {
    if (m_pEditor)
        m_pEditor->insert_apostrophe(dc, mods);
}
void CEditSyntaxViewer::CaretHome(CDC* dc, int mods) {
    if (m_pEditor)
        m_pEditor->caret_home(dc, mods);
}
void CEditSyntaxViewer::CaretEnd(CDC* dc, int mods) {
    if (m_pEditor)
        m_pEditor->caret_end(dc, mods);
}
void CEditSyntaxViewer::SelectAll(CDC* dc) {
    if (m_pEditor)
        m_pEditor->select_all(dc);
}
void CEditSyntaxViewer::StartFind(CDC* dc) {
    if (m_pEditor)
        m_pEditor->start_find(dc, vq_string());
}
void CEditSyntaxViewer::Escape(CDC* dc, int mods) {
    if (m_pEditor)
        m_pEditor->on_escape(dc, mods);
}
void CEditSyntaxViewer::Copy(CDC* dc) {
    if (m_pEditor)
        m_pEditor->copy(dc);
}
void CEditSyntaxViewer::Cut(CDC* dc) {
    if (m_pEditor)
        m_pEditor->cut(dc);
}
void CEditSyntaxViewer::Paste(CDC* dc) {
    if (m_pEditor)
        m_pEditor->paste(dc);
}
void CEditSyntaxViewer::SymbolKey(CDC* dc, int mode) {
    if (m_pEditor)
        m_pEditor->browse_symbol(dc, mode);
}
void CEditSyntaxViewer::KeyF8(CDC* dc) {
    if (m_pEditor)
        m_pEditor->show_token_list(dc);
}
void CEditSyntaxViewer::FindNext(CDC* dc, bool clear_text, bool search_now, bool forward) {
    if (m_pEditor)
        m_pEditor->find_next(dc, clear_text, search_now, forward);
}
void CEditSyntaxViewer::GoToLine(CDC* dc) {
    if (m_pEditor)
        m_pEditor->go_to_line_dialog(dc);
}
void CEditSyntaxViewer::Undo(CDC* dc) {
    if (m_pEditor)
        m_pEditor->undo(dc);
}
void CEditSyntaxViewer::Redo(CDC* dc) {
    if (m_pEditor)
        m_pEditor->redo(dc);
}

void CEditSyntaxViewer::OnKeyDown(CDC* dc, UINT key, UINT repeat, UINT flags, int mods) {
    CEditViewer::OnKeyDown(dc, key, repeat, flags, mods);
    m_nScrollMode = 1;
    Ascii_editor* e = m_pEditor;
    if (!e || e->pre_translate_key(dc, key, repeat, flags, mods))
        return;
    const bool ctrl_only = mods == Ascii_editor::mod_ctrl;
    const bool ctrl = (mods & Ascii_editor::mod_ctrl) != 0;
    const bool shift = (mods & Ascii_editor::mod_shift) != 0;
    const bool alt = (mods & Ascii_editor::mod_alt) != 0;
    const int n = static_cast<int>(std::max(repeat, 1u));
    switch (key) {
    case VK_BACK:
        alt ? Undo(dc) : DeleteBackward(dc, mods);
        break;
    case VK_TAB:
        InsertTab(dc, mods);
        break;
    case VK_RETURN:
        InsertLineBreak(dc, mods);
        break;
    case VK_ESCAPE:
        symbol_help_flag = false;
        Escape(dc, mods);
        break;
    case VK_SPACE:
        if (ctrl_only) {
            symbol_help_flag = true;
            SymbolKey(dc, 0);
        } else if (ctrl && shift && !alt) {
            // The symbol list is the script editor's own, not one of the text editor's operations.
            if (auto* script = dynamic_cast<CBasicEditor*>(e))
                script->show_symbol_list(dc);
        }
        break;
    case VK_PRIOR:
        PageUp(dc, mods);
        break;
    case VK_NEXT:
        PageDown(dc, mods);
        break;
    case VK_END:
        CaretEnd(dc, mods);
        break;
    case VK_HOME:
        CaretHome(dc, mods);
        break;
    case VK_LEFT:
        CaretLeft(dc, n, mods);
        break;
    case VK_UP:
        CaretUp(dc, n, mods);
        break;
    case VK_RIGHT:
        CaretRight(dc, n, mods);
        break;
    case VK_DOWN:
        CaretDown(dc, n, mods);
        break;
    case VK_INSERT:
        if (shift)
            Paste(dc);
        else if (ctrl)
            Copy(dc);
        break;
    case VK_DELETE:
        shift ? Cut(dc) : DeleteForward(dc, mods);
        break;
    case 'A':
        if (ctrl_only)
            SelectAll(dc);
        break;
    case 'C':
        if (ctrl_only)
            Copy(dc);
        break;
    case 'F':
        if (ctrl_only)
            StartFind(dc);
        break;
    case 'G':
        if (ctrl_only)
            GoToLine(dc);
        break;
    case 'I':
        if (ctrl_only)
            FindNext(dc, true, false, true);
        break;
    case 'V':
        if (ctrl_only)
            Paste(dc);
        break;
    case 'X':
        if (ctrl_only)
            Cut(dc);
        break;
    case 'Z':
        if (ctrl && !alt)
            shift ? Redo(dc) : Undo(dc);
        break;
    case VK_F3:
        if (ctrl) {
            if (!e->get_caret().has_selection())
                e->select_word_at_caret(dc);
            e->take_selection_as_search_text();
        }
        FindNext(dc, false, true, !shift);
        break;
    case VK_F8:
        KeyF8(dc);
        break;
    case VK_F12:
        SymbolKey(dc, shift ? 2 : ctrl ? 4 : 1);
        break;
    case 222: // the apostrophe key
        if (ctrl)
            InsertApostrophe(dc, mods);
        break;
    default:
        break;
    }
}

// --- scrolling

void CEditSyntaxViewer::SetHorizontalScroll(CDC* dc, int x) {
    if (x == -2)
        x = m_pEditor ? m_pEditor->get_horizontal_scroll(dc) : m_nHScroll;
    else if (x == -1)
        x = m_pGlue ? m_pGlue->GetHScrollPos(dc) : 0;
    m_nHScroll = std::max(x, 0);
    m_nVOffset = m_pEditor ? m_pEditor->get_vertical_scroll(dc) : 0;
}

void CEditSyntaxViewer::UpdateScrollBars() {
    if (m_pGlue)
        m_pGlue->UpdateScrollBarsOwnDC(1);
}

void CEditSyntaxViewer::UpdateVisibleLines(const RECT& rc) {
    CDC* own = GetDC();
    if (own)
        PrepareDC(own);
    const int page = std::max(GetPageLines(own, rc), 1);
    const int count = GetLineCount();
    m_nFirstVisible = std::clamp(m_nFirstVisible, 0, std::max(count - 1, 0));
    m_nLastVisible = std::max(std::min(m_nFirstVisible + page, count - 1), 0);
    const int exec = m_pEditor ? m_pEditor->get_execution_line() : -1;
    if (m_nScrollMode == 2 && exec >= 0) {
        // The execution line is kept in view with one line of context above it.
        if (exec <= m_nFirstVisible) {
            m_nFirstVisible = std::max(exec - 1, 0);
        } else if (exec >= m_nFirstVisible + page - 1) {
            const int half = page / 2;
            const int c = std::max(std::min(m_nFirstVisible + half, count - 1), 0);
            m_nFirstVisible = exec - 1 > c ? exec - 1 : c;
            // Still below the page: bring it onto the second line.
            if (exec >= m_nFirstVisible + page - 1)
                m_nFirstVisible = std::max(exec - 1, 0);
        }
        m_nLastVisible = std::max(std::min(m_nFirstVisible + page, count - 1), 0);
    }
    m_nVOffset = m_pEditor ? m_pEditor->get_vertical_scroll(own) : 0;
    ReleaseDC(own);
}

void CEditSyntaxViewer::EnsureCaretVisible(CDC* dc) {
    if (!m_pEditor)
        return;
    CDC* own = nullptr;
    if (!dc) {
        own = GetDC();
        if (!own)
            return;
        PrepareDC(own);
        dc = own;
    }
    RECT rc{};
    GetClientRect(&rc);
    const int page = std::max(GetPageLines(dc, rc), 1);
    const Edit_caret& caret = m_pEditor->get_caret();
    const int d = caret.display_line;
    bool scrolled = false;
    if (d < m_nFirstVisible) {
        ScrollLines(d - m_nFirstVisible);
        scrolled = true;
    } else if (d > m_nFirstVisible + page - 1) {
        ScrollLines(d - (m_nFirstVisible + page - 1));
        scrolled = true;
    }
    if (scrolled) {
        m_nLastVisible = std::max(std::min(m_nFirstVisible + page, GetLineCount() - 1), 0);
        m_nVOffset = m_pEditor->get_vertical_scroll(dc);
        if (m_pGlue)
            m_pGlue->UpdateVScrollBar(dc, 1);
        Invalidate(false);
    }
    const RECT m = MarginsInPixels(dc);
    const int w =
        std::max(std::abs(m11 * (rc.right - rc.left) + m12 * (rc.bottom - rc.top)) - m.left - m.right, 1);
    const int step = std::min(w / 3, 100);
    if (caret.x < m_nHScroll) {
        m_nHScroll = std::max(caret.x - step, 0);
        Invalidate(false);
    } else if (caret.x >= m_nHScroll + w) {
        const int width = m_pEditor->get_text_width(dc);
        if (m_nHScroll + w > width || caret.x + step > width)
            m_pEditor->set_text_width(std::max(width, caret.x + step) + step);
        m_nHScroll = std::min(caret.x + step - w, m_pEditor->get_text_width(dc));
        Invalidate(false);
    }
    if (m_pGlue)
        m_pGlue->UpdateScrollBars(dc, 0);
    if (own)
        ReleaseDC(own);
}

// --- symbol lines

// The setting lives in the module's record of the edit workspace, so that every view of the module
// shares it and the workspace keeps it.
void CEditSyntaxViewer::SetSymbolLines(bool on) {
    m_bSymbolLines = on;
    if (m_pEditor && m_pEditor->get_edit_workspace())
        if (SDocWorkspace* record = m_pEditor->ensure_doc_workspace())
            record->ShowSymbolLines(on);
    Invalidate(true);
}

bool CEditSyntaxViewer::GetSymbolLines() {
    if (m_pEditor && m_pEditor->get_edit_workspace())
        if (SDocWorkspace* record = m_pEditor->ensure_doc_workspace())
            m_bSymbolLines = record->symbol_lines();
    return m_bSyntaxColoring && m_bSymbolLines;
}

void CEditSyntaxViewer::CollectSymbolLines() {
    m_symbolLines.clear();
    if (!m_pEditor || !GetSymbolLines())
        return;
    Editor_line_iterator it(m_pEditor, true);
    int line = m_nFirstVisible;
    for (const char* text = it.at_display_line(line); text && line <= m_nLastVisible;
         text = it.next(), ++line) {
        m_lexer.set_source(text, static_cast<std::size_t>(it.current_length(false)));
        m_lexer.state[0] = m_lexer.state[1] = 0;
        int prev = 0;
        for (int t = m_lexer.lexem_ex(true); t != vqcore::lex::end_of_text; t = m_lexer.lexem_ex(true)) {
            if (t == 0 || t == vqcore::lex::white_space)
                continue;
            if (t == vqcore::lex::kw_method ||
                ((t == vqcore::lex::kw_type || t == vqcore::lex::kw_function || t == vqcore::lex::kw_sub ||
                  t == vqcore::lex::kw_property) &&
                 prev != vqcore::lex::kw_end && prev != vqcore::lex::kw_exit)) {
                m_symbolLines.push_back(line);
                break;
            }
            prev = t;
        }
    }
}
