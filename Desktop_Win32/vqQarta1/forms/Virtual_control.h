// Windowless controls: plain objects with a rectangle in their host window's client coordinates, a style
// word, an id and a kind. The host paints them with its own device context, forwards mouse and
// keyboard input to them and asks them whether a point hits them.
#pragma once

#include "vqcore/dynamic_array.h"
#include "win32/win32_types.h"

class CDC;

class Virtual_control {
public:
    enum Kind : LONG {
        kind_button = 0,
        kind_frame = 1,
        kind_combo = 2,
        kind_label = 3,
        kind_splitter = 4,
        kind_push_button = 5
    };
    enum Style : unsigned long {
        style_visible = 0x1,
        style_highlighted = 0x2,
        style_pressed = 0x4,
        // Marks that a splitter reads on the host's other controls.
        style_follows_splitter = 0x8,
        style_keeps_size = 0x10,
    };

    explicit Virtual_control(LONG kind) noexcept : m_nKind(kind) {}
    Virtual_control(LONG kind, LONG id, const RECT& bounds, unsigned long style) noexcept
        : m_bounds(bounds), m_nStyle(style), m_nId(id), m_nKind(kind) {}
    Virtual_control(const Virtual_control&) = delete;
    Virtual_control& operator=(const Virtual_control&) = delete;
    virtual ~Virtual_control() = default;

    virtual void paint(CDC* dc) = 0;
    // Strictly inside: the edge pixels never hit, and an empty rectangle is never hit.
    virtual bool hit_test(LONG x, LONG y) const {
        return m_bounds.left < x && x < m_bounds.right && m_bounds.top < y && y < m_bounds.bottom;
    }
    virtual bool hit_test(const POINT& pt) const { return hit_test(pt.x, pt.y); }
    virtual LONG get_id() const { return m_nId; }
    virtual void set_id(LONG id) { m_nId = id; }
    virtual bool is_kind(LONG kind) const { return m_nKind == kind; }
    virtual RECT* get_rect() { return &m_bounds; }
    virtual void set_rect(const RECT& r) { m_bounds = r; }
    virtual LONG get_width() const { return m_bounds.right - m_bounds.left; }
    virtual void set_width(LONG w) { m_bounds.right = m_bounds.left + w; }
    virtual LONG get_height() const { return m_bounds.bottom - m_bounds.top; }
    virtual void set_height(LONG h) { m_bounds.bottom = m_bounds.top + h; }
    virtual POINT get_position() const { return POINT{m_bounds.left, m_bounds.top}; }
    virtual void move_to(const POINT& pt);
    virtual unsigned long get_style() const { return m_nStyle; }
    virtual void add_style(unsigned long mask) { m_nStyle |= mask; }
    virtual void remove_style(unsigned long mask) { m_nStyle &= ~mask; }
    virtual void clear_style() { m_nStyle = 0; }
    virtual bool is_visible() const { return (m_nStyle & style_visible) != 0; }
    virtual void set_visible(bool on) { set_bit(style_visible, on); }
    virtual bool is_highlighted() const { return (m_nStyle & style_highlighted) != 0; }
    virtual void set_highlighted(bool on) { set_bit(style_highlighted, on); }
    virtual bool is_pressed() const { return (m_nStyle & style_pressed) != 0; }
    virtual void set_pressed(bool on) { set_bit(style_pressed, on); }
    // Input: true when the control handled the message.
    virtual bool on_mouse_move(const POINT&) { return false; }
    virtual bool on_left_button_down(unsigned, const POINT&) { return false; }
    virtual bool on_left_button_double_click(unsigned, const POINT&) { return false; }
    virtual bool on_key_down(unsigned, unsigned, unsigned) { return false; }

    LONG get_kind() const noexcept { return m_nKind; }

protected:
    void set_bit(unsigned long bit, bool on) { on ? add_style(bit) : remove_style(bit); }

    RECT m_bounds{0, 0, 0, 0};
    unsigned long m_nStyle = 0;
    LONG m_nId = 0;
    const LONG m_nKind;
};

// The parts of a container control, in creation order, owned by it.
class Virtual_control_list {
public:
    Virtual_control_list() = default;
    Virtual_control_list(const Virtual_control_list&) = delete;
    Virtual_control_list& operator=(const Virtual_control_list&) = delete;
    ~Virtual_control_list() { clear(); }

    // Takes ownership; answers the control.
    template <class T> T* add(T* control) {
        m_items.insert_at(control, -1);
        return control;
    }
    // The first control with the id, or null.
    Virtual_control* find(LONG id) const;
    void paint(CDC* dc) const;
    // Deletes every part and gives the storage back.
    void clear();
    int count() const noexcept { return m_items.get_count(); }
    Virtual_control* at(int i) const noexcept { return m_items[i]; }
    Virtual_control* const* begin() const noexcept { return m_items.begin(); }
    Virtual_control* const* end() const noexcept { return m_items.end(); }

private:
    dynamic_array<Virtual_control*> m_items;
};
