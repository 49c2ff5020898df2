#include "forms/Whole_window_repaint.h"

#include "figura/Common_wnd.h"
#include "qvm_os/qvm_tss.h"
#include "win32/win32_user.h"

void repaint_whole_window(Common_wnd& window) {
    if (window.m_hWnd == nullptr)
        return;
    const Qarta_data_record* record = qarta_data.get();
    if (record != nullptr && record->kernel_thread != nullptr) {
        RECT client{};
        ::GetClientRect(window.m_hWnd, &client);
        window.InvalidateRect(&client, TRUE);
        return;
    }
    ::InvalidateRect(window.m_hWnd, nullptr, TRUE);
}
