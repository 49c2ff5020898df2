// The small buttons at the right end of the info bar while the project windows are grouped in
// desktops: close the current item's window, hide it to its desktop button, or hide every item.
#pragma once

#include "controls/CPushButton.h"

#include <functional>

class CInfoBarButton : public CPushButton {
public:
    enum : int { kind_close = 0, kind_hide = 1, kind_hide_all = 9 };
    // The UI-mode bit of the program's new look: the buttons then draw the icons the info bar gave them.
    enum : int { ui_mode_new_look = 0x10 };

    // What the buttons do to the desktops, given by the program; an action that is not given does
    // nothing, and without `enabled` the desktops count as off.
    struct Desktop_actions {
        std::function<bool()> enabled; // the desktops are switched on: the info bar shows the buttons
        std::function<void()> close_current;
        std::function<void()> hide_current;
        std::function<void()> hide_all;
    };
    static void SetDesktopActions(Desktop_actions actions);
    static const Desktop_actions& GetDesktopActions();
    static bool DesktopsEnabled();

    explicit CInfoBarButton(int kind);
    int GetButtonKind() const noexcept { return m_buttonKind; }

    // The three buttons' rectangles in the bar's client rectangle, from the right end: the close
    // button, the hide button two pixels left of it, and the hide-all button beside that; each
    // min(menu height, 16) wide, min(menu height, 14) high and centred in the bar less a pixel above and
    // below.
    static void Layout(const RECT& client, int menuHeight, RECT& close, RECT& hide, RECT& hideAll);
    // The hide-all button's mark: a 3 by 3 square round the centre, a pixel further up and left when the
    // button is not pressed.
    static RECT HideAllMark(const RECT& client, bool pressed);

    void OnClick(int x, int y) override;
    void DrawContent(CDC* dc, int left, int top, int right, int bottom, int, int) override;

private:
    int m_buttonKind;
};
