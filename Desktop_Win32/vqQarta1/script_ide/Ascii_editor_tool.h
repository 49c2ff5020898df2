// Editing a text in place over any window: an editor and its viewer laid over a rectangle of the owner,
// a local message loop on that window until Enter, Escape, Tab (when allowed) or a click outside ends
// the edit, and the resulting text handed back.
#pragma once

#include "script_ide/CEditViewer.h"
#include "script_ide/Embedded_ascii_editor.h"

class Common_wnd;

// How an embedded editor reports to its host; a true answer means the host handled the event.
class Ascii_editor_observer {
public:
    virtual ~Ascii_editor_observer() = default;
    virtual bool caret_above_text(int, int, int, int) { return false; }
    virtual bool caret_below_text(int, int, int, int) { return false; }
    virtual bool caret_before_line(int) { return false; }
    virtual bool caret_after_line(int) { return false; }
    virtual bool line_count_changed(int, int, int) { return false; }
    virtual void view_scrolled(CDC*, int, int) {}
    virtual bool filter_key(UINT, UINT, UINT) { return false; }
    // Further reports of one word each; no editor sends them yet.
    virtual void notify_7(int) {}
    virtual void notify_8(int) {}
    virtual void notify_9(int) {}
    virtual void notify_10(int) {}
};

struct Ascii_editor_request {
    Ascii_editor_request() : self(this) {}
    HWND window = nullptr;
    unsigned loop_parameter = 0x752;
    Common_wnd* owner = nullptr;
    RECT rect{0, 0, 0, 0}; // in the owner's client coordinates
    vq_string new_text;    // when not empty the edit starts with it, already modified
    vq_string current_text;
    vq_string result;
    int start_mode = 1;
    int start_x = -1, start_y = -1, start_char = -1;
    bool at_end = false;
    bool tab_ends_edit = false;
    Ascii_editor* running_editor = nullptr;
    Ascii_editor_request* self;
};

class Embedded_editor_viewer : public CEditSyntaxViewer {
public:
    Embedded_editor_viewer();
    void GetClientRect(RECT* rc) override { *rc = frame; }
    void OnMouseMove(CDC* dc, int x, int y, UINT flags, int drag) override;
    void OnTextSizeChanged() override;

    RECT frame;
    RECT previous_frame;
    RECT cell;
    RECT limit;
    bool frame_changed = false;
};

class Ascii_editor_tool : public CTextEditMsgInterface, public Ascii_editor_observer {
public:
    Ascii_editor_tool();
    ~Ascii_editor_tool() override;

    // The whole edit; answers 0 when it has ended.
    int run(Ascii_editor_request& request);
    void finish(Ascii_editor_request& request);
    bool contains_screen_point(POINT pt) const;
    void paint_running_editor(CDC* dc);
    Embedded_ascii_editor& editor() { return m_editor; }
    Embedded_editor_viewer& viewer() { return m_viewer; }

    // Starts the caret timer on a window with the first free id from 1001; a window that takes no timer
    // gets none after a bounded number of tries, and the caret then simply does not blink.
    static UINT_PTR start_caret_timer(HWND window);
    static constexpr int timer_tries = 32;

    // Window glue.
    void GetTextOrigin(CDC*, int* x, int* y) override;
    void GetClientRect(RECT* rc) override { *rc = m_viewer.frame; }
    CDC* CreateDC() override;
    bool ReleaseDC(CDC* dc) override;
    void Invalidate(bool erase) override;
    HWND GetGlueWindow() const override { return m_pRequest ? m_pRequest->window : nullptr; }

    // Observer.
    bool caret_before_line(int) override { return true; }
    bool caret_after_line(int) override { return true; }
    bool filter_key(UINT key, UINT repeat, UINT flags) override;

private:
    // Answers 2 when the click ended the edit.
    int on_l_button_down(UINT flags, POINT pt);
    void handle(const MSG& msg);

    Embedded_ascii_editor m_editor;
    Embedded_editor_viewer m_viewer;
    Ascii_editor_request* m_pRequest = nullptr;
    bool m_bEnd = false;
};
