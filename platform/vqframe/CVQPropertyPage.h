// A page of the frame library that is also a data server of the kernel's binding layer: the controls
// on it and the windows it holds are its clients, and it answers what they ask of the data it shows.
#pragma once

#include "vqframe/CVQPage.h"
#include "vqkernel/fit_binding.h"

class CVQPropertyPage : public CVQPage, public CFitServer {
    DECLARE_DYNAMIC(CVQPropertyPage)
public:
    explicit CVQPropertyPage(UINT nIDTemplate = 0, CWnd* pParentWnd = nullptr);
    ~CVQPropertyPage() override;
    CVQPropertyPage(const CVQPropertyPage&) = delete;
    CVQPropertyPage& operator=(const CVQPropertyPage&) = delete;
};
