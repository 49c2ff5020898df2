#include "controls/Modal_counter_guard.h"

#include "mfc/afx_app.h"
#include "vqframe/CVQMDIFrame.h"

namespace {

CVQMDIFrame* frame_of(HWND hwnd) {
    return hwnd != nullptr ? dynamic_cast<CVQMDIFrame*>(CWnd::FromHandlePermanent(hwnd)) : nullptr;
}

} // namespace

Modal_counter_guard::Modal_counter_guard() {
    CWinThread* thread = AfxGetThread();
    CWnd* main = thread != nullptr ? thread->GetMainWnd() : nullptr;
    auto* frame = dynamic_cast<CVQMDIFrame*>(main);
    if (frame != nullptr && frame->GetSafeHwnd() != nullptr) {
        frame->IncModalCounter();
        m_frame = frame->GetSafeHwnd();
    }
}

Modal_counter_guard::~Modal_counter_guard() {
    if (CVQMDIFrame* frame = frame_of(m_frame))
        frame->DecModalCounter();
}
