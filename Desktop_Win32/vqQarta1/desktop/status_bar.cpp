#include "desktop/status_bar.h"

#include "mfc/afx_app.h"
#include "mfc/afx_bars.h"
#include "mfc/afx_controls.h"
#include "mfc/afx_frame.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace shell {

const UINT status_bar_indicators[6] = {ID_SEPARATOR, 1, 2, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_SEPARATOR};

bool reset_status_bar_panes(CStatusBar& bar, bool monitor_running, int position_width) {
    const bool ok = bar.SetIndicators(status_bar_indicators, monitor_running ? 6 : 5) != FALSE;
    if (monitor_running)
        bar.SetPaneInfo(5, 0, 0, kMonitorPaneWidth);
    set_position_text(bar, position_width, nullptr);
    bar.SetPaneInfo(1, bar.GetItemID(1), 0, kStatusPaneWidth);
    return ok;
}

void set_position_text(CStatusBar& bar, int position_width, const vq_string* text) {
    if (bar.GetCount() <= 2)
        return;
    bar.SetPaneInfo(2, bar.GetItemID(2), 0, position_width);
    bar.SetPaneText(2, text != nullptr ? text->c_str() : "");
}

Status_progress::Status_progress() = default;

Status_progress::~Status_progress() {
    // The bar may be gone already; only the control is ours to remove.
    if (m_pProgressCtrl && ::IsWindow(m_pProgressCtrl->m_hWnd))
        m_pProgressCtrl->DestroyWindow();
}

void Status_progress::start(CStatusBar& bar, const vq_string& text, int lower, int upper, int step) {
    end();
    m_pBar = &bar;
    bar.SetPaneText(0, text.c_str());
    // Measured in the bar's own font, so that the bar starts where the text ends.
    SIZE extent{0, 0};
    if (HDC dc = ::GetDC(bar.m_hWnd)) {
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessageA(bar.m_hWnd, WM_GETFONT, 0, 0));
        HGDIOBJ old = font != nullptr ? ::SelectObject(dc, font) : nullptr;
        ::GetTextExtentPoint32(dc, text.c_str(), text.GetLength(), &extent);
        if (old != nullptr)
            ::SelectObject(dc, old);
        ::ReleaseDC(bar.m_hWnd, dc);
    }
    m_nPaneWidth = kStatusPaneWidth;
    RECT client{};
    bar.GetClientRect(&client);
    const RECT r{extent.cx, 4, kStatusPaneWidth, client.bottom - 2};
    auto control = std::make_unique<CProgressCtrl>();
    if (!control->Create(WS_CHILD | WS_VISIBLE, r, &bar, 1))
        return;
    // The range message carries each end in 16 bits.
    control->SendMessage(PBM_SETRANGE, 0,
                         MAKELPARAM(static_cast<WORD>(lower & 0xFFFF), static_cast<WORD>(upper & 0xFFFF)));
    control->SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step), 0);
    m_pProgressCtrl = std::move(control);
}

void Status_progress::step(int step, const vq_string& text) {
    if (!m_pProgressCtrl || !::IsWindow(m_pProgressCtrl->m_hWnd))
        return;
    if (step != -1)
        m_pProgressCtrl->SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step), 0);
    if (!text.IsEmpty() && m_pBar != nullptr && ::IsWindow(m_pBar->m_hWnd))
        m_pBar->SetPaneText(0, text.c_str());
    m_pProgressCtrl->SendMessage(PBM_STEPIT, 0, 0);
}

void Status_progress::end() {
    if (!m_pProgressCtrl)
        return;
    if (::IsWindow(m_pProgressCtrl->m_hWnd))
        m_pProgressCtrl->DestroyWindow();
    m_pProgressCtrl.reset();
    if (m_pBar != nullptr && ::IsWindow(m_pBar->m_hWnd))
        m_pBar->SetPaneText(0, "");
}

int recent_file_tool_hit(HWND frame, UINT menu_select_id, TOOLINFOA* info) {
    if (menu_select_id < ID_FILE_MRU_FILE1 || menu_select_id > ID_FILE_MRU_FILE16)
        return -1;
    if (info != nullptr) {
        info->hwnd = frame;
        info->uId = menu_select_id;
        info->lpszText = LPSTR_TEXTCALLBACKA;
    }
    return 0;
}

vq_string recent_file_tooltip(const CRecentFileList* list, UINT command_id) {
    if (list == nullptr || command_id < ID_FILE_MRU_FILE1 || command_id > ID_FILE_MRU_FILE16)
        return vq_string();
    const int index = static_cast<int>(command_id - ID_FILE_MRU_FILE1);
    if (index >= list->GetSize())
        return vq_string();
    std::string text = list->m_arrNames[index].str();
    if (const auto lf = text.find('\n'); lf != std::string::npos)
        text.erase(lf);
    return abbreviate_path(vq_string(text), 79, true);
}

void set_tooltip_text(NMTTDISPINFOA& info, const vq_string& text) {
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), sizeof info.szText - 1);
    std::memcpy(info.szText, text.c_str(), n);
    info.szText[n] = '\0';
    info.lpszText = info.szText;
}

} // namespace shell

namespace {
shell::Progress_frame* main_progress_frame() {
    return dynamic_cast<shell::Progress_frame*>(AfxGetMainWnd());
}
} // namespace

void start_progress(const vq_string& text, int lower, int upper, int step) {
    if (shell::Progress_frame* frame = main_progress_frame())
        frame->StartProgress(text, lower, upper, step);
}

void step_progress(int step, const vq_string& text) {
    if (shell::Progress_frame* frame = main_progress_frame())
        frame->StepProgress(step, text);
}

void end_progress() {
    if (shell::Progress_frame* frame = main_progress_frame())
        frame->EndProgress();
}

void set_status_line_text(const vq_string& text) {
    if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
        frame->SetMessageText(text.c_str());
}

vq_string abbreviate_path(const vq_string& path, int maximum, bool keep_name) {
    const std::string p = path.str();
    const auto is_sep = [](char c) { return c == '\\' || c == '/'; };
    const std::size_t name_at = p.find_last_of("\\/:") == std::string::npos ? 0 : p.find_last_of("\\/:") + 1;
    const std::string name = p.substr(name_at);
    const std::size_t max = maximum < 0 ? 0 : static_cast<std::size_t>(maximum);
    if (p.size() <= max)
        return path;
    if (name.size() > max)
        return keep_name ? vq_string(name) : vq_string();
    // The root: a UNC server, a drive, or nothing before the first separator of an absolute path.
    std::size_t cur = 0;
    if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
        cur = 2;
        while (cur < name_at && p[cur] != '\\')
            ++cur;
    } else if (p.size() >= 2 && p[1] == ':') {
        cur = 2;
    }
    // The root keeps its first folder too, when there is more than a short folder part.
    if (name_at > 3 && cur < name_at) {
        ++cur;
        while (cur < name_at && !is_sep(p[cur]))
            ++cur;
    }
    if (cur >= name_at || !is_sep(p[cur]) || cur + 5 + name.size() > max)
        return vq_string(name);
    const std::size_t root = cur;
    const char sep = p[cur];
    // Drop whole folders after the root until root, separator, "..." and the rest fit.
    while (root + 4 + (p.size() - cur) > max && cur + 1 < name_at) {
        ++cur;
        while (cur < name_at && !is_sep(p[cur]))
            ++cur;
    }
    return vq_string(p.substr(0, root) + sep + "..." + p.substr(cur));
}
