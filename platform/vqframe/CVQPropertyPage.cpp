#include "vqframe/CVQPropertyPage.h"

IMPLEMENT_DYNAMIC(CVQPropertyPage, CVQPage)

CVQPropertyPage::CVQPropertyPage(UINT nIDTemplate, CWnd* pParentWnd)
    : CVQPage(nIDTemplate, pParentWnd), CFitServer(1, -1, 0, 0, 0) {}

CVQPropertyPage::~CVQPropertyPage() = default;
