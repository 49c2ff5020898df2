// The windowless combo box: a sunken white field with a text or a sample, an optional icon on the left
// and a drop-down arrow button on the right, painted inside a host window. Clicking it, the down-arrow
// key or typing opens the drop-down list that its presenter fills; in the editable modes the text is
// also edited in place.
#pragma once

#include "controls/Open_combo_request.h"
#include "forms/vcButton.h"

#include <functional>
#include <memory>

class Ascii_editor_tool;
class Common_wnd;

// Receives the text of an in-place edit that changed it.
class Ascii_editor_executor {
public:
    virtual ~Ascii_editor_executor() = default;
    virtual void execute(const vq_string& text) = 0;
};

class vcCombo_box : public Virtual_control {
public:
    enum : LONG { part_arrow = 1, part_field = 2, part_text = 3, part_icon = 4 };
    enum Mode : LONG {
        mode_text = 0,
        mode_editable = 3,
        mode_editable_text = 7,
        mode_hatch = 8,
        mode_line = 12,
        mode_super_line = 20
    };
    using Popup_factory = std::function<std::unique_ptr<Open_combo_popup>()>;
    // Runs an in-place edit over the text part; answers the edited text.
    using Editor_runner =
        std::function<vq_string(vcCombo_box& combo, const vq_string& start, const RECT& rect)>;

    explicit vcCombo_box(Common_wnd* host);
    vcCombo_box(Common_wnd* host, LONG id, const RECT& bounds, unsigned long style);
    ~vcCombo_box() override;

    void paint(CDC* dc) override;
    void set_rect(const RECT& r) override;
    bool on_left_button_down(unsigned flags, const POINT& pt) override;
    bool on_left_button_double_click(unsigned flags, const POINT& pt) override;
    bool on_key_down(unsigned key, unsigned repeat, unsigned flags) override;
    virtual Virtual_control* find_child(LONG id) const { return m_parts.find(id); }
    virtual bool on_char(unsigned ch, unsigned repeat, unsigned flags);

    void set_presenter(Combo_presenter* presenter) { m_pPresenter = presenter; }
    void set_executor(Ascii_editor_executor* executor) { m_pExecutor = executor; }
    // The popup is made on the first opening by this factory, kept for later ones and deleted with
    // the combo.
    void set_popup_factory(Popup_factory factory) { m_popupFactory = std::move(factory); }
    void set_editor_runner(Editor_runner runner) { m_editorRunner = std::move(runner); }
    vq_string get_text() const;
    void set_text(const vq_string& text);
    void set_icon(LONG icon);
    LONG get_icon() const;
    void set_text_image(LONG image);
    LONG get_text_image() const;
    void set_mode(LONG mode);
    LONG get_mode() const { return m_nMode; }
    bool is_editable() const { return m_nMode == mode_editable || m_nMode == mode_editable_text; }
    void show_disabled();
    void show_enabled();
    void show_focus();
    void hide_focus();
    void open_popup(char start, unsigned flags);
    void edit_in_place(const vq_string& start);

    Open_combo_popup* get_popup() const { return m_pPopup.get(); }
    bool is_popup_opened() const { return m_bPopupOpened; }
    bool is_editing() const { return m_bEditing; }

private:
    void build_parts();
    void invalidate_in_host(const RECT& r);
    vcFrame* field() const { return static_cast<vcFrame*>(m_parts.find(part_field)); }
    vcLabel* text_part() const { return static_cast<vcLabel*>(m_parts.find(part_text)); }
    vcButton* arrow() const { return static_cast<vcButton*>(m_parts.find(part_arrow)); }
    vcLabel* icon_part() const { return static_cast<vcLabel*>(m_parts.find(part_icon)); }

    Virtual_control_list m_parts;
    std::unique_ptr<Open_combo_popup> m_pPopup;
    Common_wnd* m_pHost;
    Combo_presenter* m_pPresenter = nullptr;
    LONG m_nMode = mode_text;
    bool m_bLaidOut = false;
    bool m_bEditing = false;
    Ascii_editor_tool* m_pEditor = nullptr;
    Ascii_editor_executor* m_pExecutor = nullptr;
    bool m_bPopupOpened = false;
    Popup_factory m_popupFactory;
    Editor_runner m_editorRunner;
};
