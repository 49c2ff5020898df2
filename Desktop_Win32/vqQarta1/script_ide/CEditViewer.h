// The viewers of every text-editing surface and the window glue through which they reach their window:
// measuring, the caret, the key map, scrolling, and (in the syntax viewer) painting with colours from
// the script lexer's token codes.
#pragma once

#include "vqcore/lex_auto.h"
#include "vqcore/vq_string.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class Ascii_editor;
class CDC;
class CEditViewer;

class CVQDialog;
class CWnd;

// The dialog a window lies in: the window itself when it is one, else its nearest parent that is one;
// null when there is none (and for null).
CVQDialog* find_enclosing_dialog(CWnd* window);
// Whether a window lies in a dialog that runs modally: the first run-time dialog around it (the window
// itself included) answers whether it runs modally, the first modal sheet answers true; false with
// neither.
bool is_in_modal_dialog(CWnd* window);
// How a window says whether it is a run-time dialog that runs modally: -1 when it is none, else 0 or 1.
// The run-time dialogs lie above the viewer: the program installs the question at start-up; without
// it no window is one.
void set_user_dialog_modal_query(std::function<int(CWnd*)> query);

// The kernel's flag of the routine separators in every script editor; the first viewer takes it from
// the developer's settings.
extern bool g_bShowSymbolLinesGlobal;

// The window glue: device contexts, the client rectangle, invalidation and scroll bars for a viewer,
// and the road by which the host's messages reach the editor.
class CTextEditMsgInterface {
public:
    CTextEditMsgInterface();
    virtual ~CTextEditMsgInterface();
    CTextEditMsgInterface(const CTextEditMsgInterface&) = delete;
    CTextEditMsgInterface& operator=(const CTextEditMsgInterface&) = delete;

    virtual void UpdateVScrollBar(CDC*, int) {}
    virtual void UpdateHScrollBar(CDC*, int) {}
    virtual void UpdateScrollBars(CDC*, int) {}
    virtual void UpdateScrollBarsOwnDC(int) {}
    virtual int GetHScrollPos(CDC*) { return 0; }
    virtual void GetTextOrigin(CDC*, int* x, int* y) { *x = *y = 0; }
    virtual void GetClientRect(RECT* rc) { *rc = RECT{100, 100, 300, 300}; }
    // A device context the caller gives back with ReleaseDC.
    virtual CDC* CreateDC();
    virtual bool ReleaseDC(CDC* dc);
    virtual void Invalidate(bool) {}
    virtual void OnLButtonDown(UINT flags, int x, int y);
    virtual void OnLButtonDblClk(UINT flags, int x, int y);
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT key, UINT repeat, UINT flags);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnLButtonUp(UINT flags, int x, int y);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnMouseMove(UINT flags, int x, int y);
    virtual bool IsEditable() { return true; }
    virtual bool IsDisabled() { return false; }
    virtual bool IsVisible() { return true; }
    virtual int OnModalBegin() { return 0; }
    virtual void OnModalEnd() {}
    virtual void OnTextSizeChanged() {}
    virtual void NotifyWindow(int, int, int, int, int) {}
    virtual bool RelayoutWindow() { return false; }
    // Hooks a host may take: the script editor calls the first pair around its token list (the first
    // answers the token source, see Token_list_source) and the second pair around a console command.
    virtual LRESULT ForwardHook1(WPARAM, LPARAM, LPARAM, LPARAM, LPARAM) { return 0; }
    virtual void ForwardHook2(WPARAM, LPARAM, LPARAM, LPARAM) {}
    virtual void ForwardHook3(WPARAM, LPARAM, LPARAM, LPARAM) {}
    virtual void ForwardHook4(WPARAM, LPARAM, LPARAM, LPARAM) {}
    // The window the glue is, when it is one; points convert to the screen through it.
    virtual HWND GetGlueWindow() const { return nullptr; }

    CEditViewer* GetEditor() const { return m_pViewer; }
    // Attaches the viewer (and its editor) the glue shows; a host window that draws the viewer itself
    // follows the change.
    virtual Ascii_editor* SetEditor(CEditViewer* viewer);
    UINT_PTR m_nTimerId = 0;

protected:
    // The same three for a glue that is a window: its client rectangle and a device context on it;
    // without a window, an empty rectangle and the memory context above.
    void GetWindowClientRect(HWND wnd, RECT* rc);
    CDC* CreateWindowDC(HWND wnd);
    bool ReleaseWindowDC(HWND wnd, CDC* dc);

    CEditViewer* m_pViewer = nullptr;
    Ascii_editor* m_pEditor = nullptr;
};

class CEditViewer {
public:
    CEditViewer() = default;
    virtual ~CEditViewer() = default;
    CEditViewer(const CEditViewer&) = delete;
    CEditViewer& operator=(const CEditViewer&) = delete;

    virtual void GetClientRect(RECT* rc);
    virtual void SetEraseColor(COLORREF c) { m_crErase = c; }
    virtual void Invalidate(bool erase);
    virtual void Paint(CDC*, const RECT&, const RECT&) {}
    virtual void DrawCaret(CDC*, int) {}
    virtual void PrepareDC(CDC*) {}
    virtual void BlinkCaret(CDC*) {}
    virtual void OnChar(CDC*, UINT, UINT, UINT, int) { m_bCaretHeld = true; }
    virtual void OnKeyDown(CDC* dc, UINT key, UINT repeat, UINT flags, int modifiers);
    virtual void OnKeyUp(CDC*, UINT, UINT, UINT) { m_bCaretHeld = false; }
    virtual void OnLButtonDown(CDC*, int, int, UINT) { m_bCaretHeld = false; }
    virtual void OnLButtonDblClk(CDC*, int, int, UINT) { m_bCaretHeld = false; }
    virtual void OnMouseMove(CDC*, int, int, UINT, int) {}
    virtual void OnSetFocus(CDC*, HWND) { m_bCaretHeld = m_bCaretHidden = false; }
    virtual void OnKillFocus(CDC* dc, HWND other);
    virtual void OnSize(CDC*, UINT, int, int) {}
    virtual void OnHScroll(CDC*, UINT, UINT, HWND) {}
    virtual void OnVScroll(CDC*, UINT, UINT, HWND) {}
    // The editing commands the key map selects. Here they do nothing; the syntax viewer hands each to
    // the editor's operation of the same meaning.
    virtual void CaretUp(CDC*, int, int) {}
    virtual void CaretDown(CDC*, int, int) {}
    virtual void PageUp(CDC*, int) {}
    virtual void PageDown(CDC*, int) {}
    virtual void CaretRight(CDC*, int, int) {}
    virtual void CaretLeft(CDC*, int, int) {}
    virtual void DeleteForward(CDC*, int) {}
    virtual void DeleteBackward(CDC*, int) {}
    virtual void InsertLineBreak(CDC*, int) {}
    virtual void InsertTab(CDC*, int) {}
    virtual void InsertApostrophe(CDC*, int) {}
    virtual void CaretHome(CDC*, int) {}
    virtual void CaretEnd(CDC*, int) {}
    virtual void SelectAll(CDC*) {}
    virtual void StartFind(CDC*) {}
    virtual void Escape(CDC*, int) {}
    virtual void Copy(CDC*) {}
    virtual void Cut(CDC*) {}
    virtual void Paste(CDC*) {}
    virtual void SymbolKey(CDC*, int) {}
    virtual void KeyF8(CDC*) {}
    virtual void FindNext(CDC*, bool, bool, bool) {}
    virtual void GoToLine(CDC*) {}
    virtual void Undo(CDC*) {}
    virtual void Redo(CDC*) {}
    virtual void SetHorizontalScroll(CDC*, int) {}
    virtual void ResetScroll() {}
    virtual void EnsureCaretVisible(CDC*) {}
    virtual void UpdateScrollBars() {}
    virtual void UpdateVisibleLines(const RECT&) {}
    virtual int GetTextWidth(CDC*, const char*, int) { return 0; }
    virtual int GetCharWidth(CDC*, int) { return 0; }
    virtual int GetPageLines(CDC*, const RECT&) { return 1; }
    virtual int ReservedQuery(int) { return 0; }
    virtual bool GetWrapLines() const { return false; }
    // A context-menu command the editor took is offered here too.
    virtual int OnContextCommand(UINT) { return 0; }
    virtual int GetLineHeight(CDC*) { return 0; }
    virtual int GetLineSpacing() const { return 0; }
    virtual void SetMultiLine(bool on) { m_bMultiLine = on; }
    int OnModalBegin() { return m_pGlue ? m_pGlue->OnModalBegin() : 0; }
    void OnModalEnd() {
        if (m_pGlue)
            m_pGlue->OnModalEnd();
    }
    virtual void OnTextSizeChanged() {
        if (m_pGlue)
            m_pGlue->OnTextSizeChanged();
    }
    void NotifyWindow(int a, int b, int c, int d, int e) {
        if (m_pGlue)
            m_pGlue->NotifyWindow(a, b, c, d, e);
    }
    bool RelayoutWindow() { return m_pGlue && m_pGlue->RelayoutWindow(); }

    Ascii_editor* GetEditor() const { return m_pEditor; }
    void SetEditor(Ascii_editor* editor) { m_pEditor = editor; }
    void SetMsgInterface(CTextEditMsgInterface* glue);
    CTextEditMsgInterface* GetMsgInterface() const { return m_pGlue; }
    CDC* GetDC();
    void ReleaseDC(CDC* dc);
    void SetHorizontalScrollOwnDC(int x);
    int GetFirstVisibleLine() const { return m_nFirstVisible; }
    int GetLastVisibleLine() const { return m_nLastVisible; }
    void SetFirstVisibleLine(int n) { m_nFirstVisible = n; }
    void SetLastVisibleLine(int n) { m_nLastVisible = n; }
    void SetVisibleLines(int first, int last) {
        m_nFirstVisible = first;
        m_nLastVisible = last;
    }
    void ScrollLines(int delta);
    int GetPageSize(CDC* dc, const RECT& rc) { return GetPageLines(dc, rc); }
    int GetLineCount() const;
    int GetEditorTextWidth(CDC* dc) const;
    int GetHorizontalScroll() const { return m_nHScroll; }
    int GetVerticalOffset() const { return m_nVOffset; }
    int GetScrollMode() const { return m_nScrollMode; }
    void SetScrollMode(int mode) { m_nScrollMode = mode; }
    bool IsCaretHeld() const { return m_bCaretHeld; }
    void SetCaretHeld(bool on) { m_bCaretHeld = on; }
    bool IsCaretShown() const { return !m_bCaretHidden; }
    void ShowCaret(bool on) { m_bCaretHidden = !on; }
    bool IsMultiLine() const { return m_bMultiLine; }
    void GetMargins(int* l, int* t, int* r, int* b) const;
    void SetMargins(int l, int t, int r, int b);
    // The margins in device units (HIMETRIC through the context's mapping).
    RECT MarginsInPixels(CDC* dc) const;
    int GetMarkedLine() const { return m_nMarkedLine; }
    void SetMarkedLine(int line) { m_nMarkedLine = line; }
    COLORREF GetEraseColor() const { return m_crErase; }
    // A bitmap of the editor's document under the text (0: none), and how strongly the background
    // colour covers it (0 not at all, 255 wholly).
    int GetBackgroundBitmap() const { return m_nBackgroundBitmap; }
    void SetBackgroundBitmap(int id) { m_nBackgroundBitmap = id; }
    short GetBlendAlpha() const { return m_nBlendAlpha; }
    void SetBlendAlpha(short level) { m_nBlendAlpha = level; }
    // A point of the viewer's client area in screen coordinates, through the glue's window; left as it
    // is when the glue is no window.
    void ClientToScreen(POINT& pt) const;
    // Forwarded to the glue; 0 without one.
    LRESULT ForwardHook1(WPARAM a, LPARAM b, LPARAM c, LPARAM d, LPARAM e) {
        return m_pGlue ? m_pGlue->ForwardHook1(a, b, c, d, e) : 0;
    }
    void ForwardHook2(WPARAM a, LPARAM b, LPARAM c, LPARAM d) {
        if (m_pGlue)
            m_pGlue->ForwardHook2(a, b, c, d);
    }
    void ForwardHook3(WPARAM a, LPARAM b, LPARAM c, LPARAM d) {
        if (m_pGlue)
            m_pGlue->ForwardHook3(a, b, c, d);
    }
    void ForwardHook4(WPARAM a, LPARAM b, LPARAM c, LPARAM d) {
        if (m_pGlue)
            m_pGlue->ForwardHook4(a, b, c, d);
    }

    // Text the last viewer to lose the focus had selected.
    static vq_string get_last_selection_text();
    // Written by the browser on the animator thread too.
    static std::atomic<bool> symbol_help_flag;

protected:
    Ascii_editor* m_pEditor = nullptr;
    CTextEditMsgInterface* m_pGlue = nullptr;
    bool m_bCaretHeld = true;
    bool m_bCaretHidden = true;
    int m_nFirstVisible = 0;
    int m_nLastVisible = 0;
    int m_nHScroll = 0;
    int m_nVOffset = 0;
    int m_nScrollMode = 1;
    COLORREF m_crErase = RGB(255, 255, 255);
    bool m_bMultiLine = true;
    int m_margins[4] = {70, 50, 70, 50};
    int m_nMarkedLine = -1;
    int m_nBackgroundBitmap = 0;
    short m_nBlendAlpha = 0;
};

class CEditSyntaxViewer : public CEditViewer {
public:
    CEditSyntaxViewer();
    ~CEditSyntaxViewer() override;

    void SetEraseColor(COLORREF c) override;
    void Paint(CDC* dc, const RECT& client, const RECT& update) override;
    void DrawCaret(CDC* dc, int mode) override;
    void PrepareDC(CDC* dc) override;
    void BlinkCaret(CDC* dc) override;
    void OnChar(CDC* dc, UINT ch, UINT repeat, UINT flags, int modifiers) override;
    void OnKeyDown(CDC* dc, UINT key, UINT repeat, UINT flags, int modifiers) override;
    void OnKillFocus(CDC* dc, HWND other) override;
    void OnSize(CDC* dc, UINT type, int cx, int cy) override;
    void OnHScroll(CDC*, UINT, UINT, HWND) override { m_nScrollMode = 1; }
    void OnVScroll(CDC*, UINT, UINT, HWND) override { m_nScrollMode = 1; }
    void CaretUp(CDC* dc, int count, int mods) override;
    void CaretDown(CDC* dc, int count, int mods) override;
    void PageUp(CDC* dc, int mods) override;
    void PageDown(CDC* dc, int mods) override;
    void CaretRight(CDC* dc, int count, int mods) override;
    void CaretLeft(CDC* dc, int count, int mods) override;
    void DeleteForward(CDC* dc, int mods) override;
    void DeleteBackward(CDC* dc, int mods) override;
    void InsertLineBreak(CDC* dc, int mods) override;
    void InsertTab(CDC* dc, int mods) override;
    void InsertApostrophe(CDC* dc, int mods) override;
    void CaretHome(CDC* dc, int mods) override;
    void CaretEnd(CDC* dc, int mods) override;
    void SelectAll(CDC* dc) override;
    void StartFind(CDC* dc) override;
    void Escape(CDC* dc, int mods) override;
    void Copy(CDC* dc) override;
    void Cut(CDC* dc) override;
    void Paste(CDC* dc) override;
    void SymbolKey(CDC* dc, int mode) override;
    void KeyF8(CDC* dc) override;
    void FindNext(CDC* dc, bool clear_text, bool search_now, bool forward) override;
    void GoToLine(CDC* dc) override;
    void Undo(CDC* dc) override;
    void Redo(CDC* dc) override;
    void SetHorizontalScroll(CDC* dc, int x) override;
    void ResetScroll() override { m_nHScroll = m_nVOffset = 0; }
    void EnsureCaretVisible(CDC* dc) override;
    void UpdateScrollBars() override;
    void UpdateVisibleLines(const RECT& rc) override;
    int GetTextWidth(CDC* dc, const char* text, int count) override;
    int GetCharWidth(CDC* dc, int c) override;
    int GetPageLines(CDC* dc, const RECT& rc) override;
    bool GetWrapLines() const override { return m_bWrapLines; }
    int GetLineHeight(CDC* dc) override;
    int GetLineSpacing() const override { return m_nLineSpacing; }

    bool SetSyntaxColoring(bool on) {
        const bool old = m_bSyntaxColoring;
        m_bSyntaxColoring = on;
        return old;
    }
    bool GetSyntaxColoring() const { return m_bSyntaxColoring; }
    void SetWrapLines(bool on);
    // Shows the display line of the editor's caret (the view scrolls to it when it is out of sight).
    void ShowCaretLine();
    void SetSymbolLines(bool on);
    bool GetSymbolLines();
    // Whether a paint draws routine separators now: colouring and the setting on, and lines collected.
    bool AreSymbolLinesDrawn() const { return m_bSyntaxColoring && m_bSymbolLines && !m_symbolLines.empty(); }
    void CollectSymbolLines();
    void SetLogFont(const LOGFONT& font);
    const LOGFONT& GetLogFont() const { return m_font; }
    void SetLineSpacing(int n) { m_nLineSpacing = n; }
    COLORREF GetTextColor() const { return m_crText; }
    void SetTextColor(COLORREF c) { m_crText = c; }
    COLORREF GetBackgroundColor() const { return m_crBackground; }
    void SetBackgroundColor(COLORREF c) { m_crBackground = c; }
    // Text lines painted on a band of their own colour across the row, by text line from 0 (CLR_NONE
    // or past the end: the plain background): how a comparison marks its changed lines.
    void SetLineBands(std::vector<COLORREF> bands) { m_lineBands = std::move(bands); }
    const std::vector<COLORREF>& GetLineBands() const { return m_lineBands; }
    bool GetDrawBorder() const { return m_bDrawBorder; }
    void SetDrawBorder(bool on) { m_bDrawBorder = on; }
    void SetAverageWidthMode(int mode) {
        m_nAverageWidthMode = mode;
        m_bMeasured = false;
    }
    void ResetFont();
    // The caret's pens as the viewer starts: drawn on, the off pen white.
    void ResetCaretPens();
    void MeasureFont(CDC* dc);
    bool IsMeasured() const { return m_bMeasured; }
    void PaintText(CDC* dc, const RECT& client, const RECT& update, Ascii_editor* editor);
    COLORREF GetTokenColor(int token, bool* emphasis, bool advance);
    // The status text of the caret position, "Ln x, Col y", as last painted.
    const std::string& position_text() const { return m_strPosition; }
    // Where each paint reports the caret's "Ln n, Col m" text; the application points it at its
    // status bar's position pane.
    static std::function<void(const std::string& text)> position_pane;

    // Maps text directions to device directions (quarter turns).
    int m11 = 1, m12 = 0, m21 = 0, m22 = 1;
    static int nesting_depth;

private:
    POINT text_corner(const RECT& rc) const;
    POINT map(int u, int v) const { return POINT{m11 * u + m21 * v, m12 * u + m22 * v}; }
    int tabbed_width(CDC* dc, const char* text, int count);
    // Answers the width drawn.
    int draw_run(CDC* dc, POINT at, const char* text, int count, int tab_origin, COLORREF colour, bool opaque,
                 COLORREF back);

    Lex_auto m_lexer;
    LOGFONT m_font{};
    bool m_bCaretPenOn = true; // the blink's current pen
    COLORREF m_crOffPen = RGB(255, 255, 255);
    COLORREF m_crText = RGB(0, 0, 0);
    COLORREF m_crBackground;
    bool m_bSyntaxColoring = true;
    std::vector<int> m_symbolLines;
    std::vector<COLORREF> m_lineBands;
    bool m_bSymbolLines = false;
    bool m_bWrapLines = false;
    int m_widths[256] = {};
    int m_nLineHeight = 0;
    bool m_bMeasured = false;
    int m_nLineSpacing = 1;
    bool m_bDrawBorder = true;
    int m_nAverageWidthMode = 0;
    std::string m_strPosition;
    win32::Bitmap m_buffer;
    SIZE m_bufferSize{0, 0};
};
