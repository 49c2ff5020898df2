#include "forms/CVQToolButton.h"

BEGIN_MESSAGE_MAP(CVQToolButton, CButton)
END_MESSAGE_MAP()

const AFX_MSGMAP* CVQToolButton::GetBaseMessageMap() const {
    return CWnd::GetThisMessageMap();
}
