// A data-bound push button showing an icon; it gives the focus back and drops the default look after
// a click.
#pragma once

#include "controls/CFitTextEdit.h"

class CFitIconButton : public CFitButton {
public:
    explicit CFitIconButton(UINT icon_id = 0);
    // Loads the icon from the program's resources and gives it to the button.
    void SetIcon(UINT icon_id);
    UINT GetIconId() const { return m_iconId; }
    // Taken over by its page; an icon given before the window existed is shown now.
    void PreSubclassWindow() override;

private:
    UINT m_iconId = 0;
};
