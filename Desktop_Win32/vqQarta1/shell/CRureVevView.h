// The view of a project window: what the project holds at a glance.
#pragma once

#include "mfc/afx_frame.h"

class CRureVevView : public CView {
    DECLARE_DYNCREATE(CRureVevView)
public:
    CRureVevView() = default;
    ~CRureVevView() override = default;

    void OnDraw(CDC* pDC) override;

protected:
    DECLARE_MESSAGE_MAP()
};
